// 4 lanes: determinant and the inverses; their minors and adjugate written
// once for 4 and 8 lanes.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// mat4::inverted's minors, determinant and adjugate, and the cross products
// of mat4::inverseRows3, in the scalar formulas' products and order, lane by
// lane. The minors, the determinant and the adjugate are written once for
// a group G of lanes: FourPoints holds one matrix, avx::EightPoints two, one
// per 128-bit half. Every shuffle acts within a half, so each half takes the
// operations of the one-matrix kernel in its order.
//
// The minors of rows i < j, both kinds in one register:
// y_ij = (t_ij, t_ij, s_ij, s_ij) = u_i*v_j - u_j*v_i with
// u_i = (at(2,i), at(2,i), at(0,i), at(0,i)), v_i = (at(3,i), at(3,i), at(1,i), at(1,i)).
// (mat4::Minors holds the same twelve minors as floats.)
template <class G>
struct VEXO_DETAIL_ABI PackedMinors {
  using V = typename G::V;
  V y01, y02, y03, y12, y13, y23;

  PackedMinors(V c0, V c1, V c2, V c3) noexcept {
    const V u0 = G::template shuffle<_MM_SHUFFLE(0, 0, 0, 0)>(c2, c0);
    const V u1 = G::template shuffle<_MM_SHUFFLE(1, 1, 1, 1)>(c2, c0);
    const V u2 = G::template shuffle<_MM_SHUFFLE(2, 2, 2, 2)>(c2, c0);
    const V u3 = G::template shuffle<_MM_SHUFFLE(3, 3, 3, 3)>(c2, c0);
    const V v0 = G::template shuffle<_MM_SHUFFLE(0, 0, 0, 0)>(c3, c1);
    const V v1 = G::template shuffle<_MM_SHUFFLE(1, 1, 1, 1)>(c3, c1);
    const V v2 = G::template shuffle<_MM_SHUFFLE(2, 2, 2, 2)>(c3, c1);
    const V v3 = G::template shuffle<_MM_SHUFFLE(3, 3, 3, 3)>(c3, c1);
    y01 = G::term(u0, v1) - G::term(u1, v0);
    y02 = G::term(u0, v2) - G::term(u2, v0);
    y03 = G::term(u0, v3) - G::term(u3, v0);
    y12 = G::term(u1, v2) - G::term(u2, v1);
    y13 = G::term(u1, v3) - G::term(u3, v1);
    y23 = G::term(u2, v3) - G::term(u3, v2);
  }

  // ((((s01*t23 - s02*t13) + s03*t12) + s12*t03) - s13*t02) + s23*t01 in
  // lanes 0 and 1. y_ij times y_kl with its halves swapped is
  // (t_ij*s_kl, t_ij*s_kl, s_ij*t_kl, s_ij*t_kl): three such products hold
  // the six terms, the first three in lanes 2 and 3, the last three in 0
  // and 1.
  V determinant() const noexcept {
    constexpr int kSwap = _MM_SHUFFLE(1, 0, 3, 2);
    const V p05 = G::term(y01, G::template permute<kSwap>(y23));
    const V p14 = G::term(y02, G::template permute<kSwap>(y13));
    const V p23 = G::term(y03, G::template permute<kSwap>(y12));
    const V first = (p05 - p14) + p23;
    return ((G::highPairs(first, first) + p23) - p14) + p05;
  }

  // Column c of the adjugate over the determinant (d, from divisor()), lane
  // r its row. Its
  // factors a come from r_k = (at(1,k), at(0,k), at(3,k), at(2,k)), row k of
  // the columns 1, 0, 3 and 2, and its x from y_ij. The formula negates the
  // a where c + r is odd; lanes 1 and 3 are divided by -det instead, their
  // factors as they stand: rounding to nearest is symmetric, so negating
  // every product negates the sum (an exact zero stays +0) and then the
  // quotient, and the + 0 that follows makes every zero +0. So the even
  // columns sum (a0*x0 - a1*x1) + a2*x2 as stated. The odd ones, whose
  // lanes 0 and 2 carry the negations, sum (a1*x1 - a0*x0) - a2*x2: in
  // lanes 0 and 2 that is (-a0*x0 - -a1*x1) + -a2*x2 bit for bit (x - y is
  // x + -y, and a sum does not depend on the order of its operands), in
  // lanes 1 and 3 the stated sum negated.
  // (det, -det, det, -det) in each half, the divisor of adjugateOver.
  V divisor(V det) const noexcept { return G::negateOddLanes(G::lowPairs(det, det)); }
  void adjugateOver(V d, V c0, V c1, V c2, V c3, V& q0, V& q1, V& q2, V& q3) const noexcept {
    const V low1 = G::unpackLow(c1, c0), low3 = G::unpackLow(c3, c2);
    const V high1 = G::unpackHigh(c1, c0), high3 = G::unpackHigh(c3, c2);
    const V r0 = G::lowPairs(low1, low3), r1 = G::highPairs(low1, low3);
    const V r2 = G::lowPairs(high1, high3), r3 = G::highPairs(high1, high3);
    const V a0 = (G::term(r1, y23) - G::term(r2, y13)) + G::term(r3, y12);
    const V a1 = (G::term(r2, y03) - G::term(r0, y23)) - G::term(r3, y02);
    const V a2 = (G::term(r0, y13) - G::term(r1, y03)) + G::term(r3, y01);
    const V a3 = (G::term(r1, y02) - G::term(r0, y12)) - G::term(r2, y01);
    q0 = a0 / d;
    q1 = a1 / d;
    q2 = a2 / d;
    q3 = a3 / d;
  }
};
// Zero or not finite, the inverses' singular case, from lane 0's bits:
// doubled (the sign shifted out) and less 1, a zero wraps around to the top
// and an inf or NaN is 0xFEFFFFFF or above.
VEXO_DETAIL_ABI inline bool singular(__m128 det) noexcept {
  const auto bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(det)));
  return bits + bits - 1u >= 0xFEFFFFFFu;
}
// Whether every lane of v is finite: v - v is 0 where it is, NaN where not.
VEXO_DETAIL_ABI inline bool allFinite(__m128 v) noexcept {
  const __m128 d = _mm_sub_ps(v, v);
  return _mm_movemask_ps(_mm_cmpunord_ps(d, d)) == 0;
}
// A sum is inf or NaN when one of its terms is, so a finite sum of the
// registers says they are all finite; one that overflows, from finite lanes
// near FLT_MAX, leaves the registers to be checked one by one.
VEXO_DETAIL_ABI inline bool allFinite(__m128 a, __m128 b, __m128 c) noexcept {
  if (allFinite(_mm_add_ps(_mm_add_ps(a, b), c))) return true;
  return allFinite(a) && allFinite(b) && allFinite(c);
}
VEXO_DETAIL_ABI inline bool allFinite(__m128 a, __m128 b, __m128 c, __m128 d) noexcept {
  if (allFinite(_mm_add_ps(_mm_add_ps(a, b), _mm_add_ps(c, d)))) return true;
  return allFinite(a) && allFinite(b) && allFinite(c) && allFinite(d);
}

// ------------------------------ determinant
// mat4::determinant's minors in three registers, t and s of the same rows
// side by side, (t_ij, s_ij, t_kl, s_kl) with {i, j, k, l} = {0, 1, 2, 3}.
// With p_i = (at(2,i), at(0,i)) and q_i = (at(3,i), at(1,i)) as lane pairs,
// each pair of minors is p_i*q_j - p_j*q_i:
//   (t01, s01, t23, s23) = (p0, p2)*(q1, q3) - (p1, p3)*(q0, q2)
//   (t02, s02, t13, s13) = (p0, p1)*(q2, q3) - (p2, p3)*(q0, q1)
//   (t03, s03, t12, s12) = (p0, p1)*(q3, q2) - (p3, p2)*(q0, q1)
// Each register times itself reversed holds the terms of its minors:
// s_ij*t_kl in lane 1, the sum's first three (s01*t23, s02*t13, s03*t12),
// and t_ij*s_kl in lane 0, its last three (s23*t01, s13*t02, s12*t03: a
// product does not depend on the order of its factors). Lane 1 sums the
// first three, which then move to lane 0 to take the last three in order.
VEXO_DETAIL_ABI inline float determinant(const mat4& m) noexcept {
  const __m128 c0 = _mm_loadu_ps(m.m), c1 = _mm_loadu_ps(m.m + 4);
  const __m128 c2 = _mm_loadu_ps(m.m + 8), c3 = _mm_loadu_ps(m.m + 12);
  const __m128 p01 = _mm_unpacklo_ps(c2, c0), p23 = _mm_unpackhi_ps(c2, c0);
  const __m128 q01 = _mm_unpacklo_ps(c3, c1), q23 = _mm_unpackhi_ps(c3, c1);
  const __m128 y0123 = _mm_sub_ps(term(_mm_movelh_ps(p01, p23), _mm_movehl_ps(q23, q01)),
                                  term(_mm_movehl_ps(p23, p01), _mm_movelh_ps(q01, q23)));
  const __m128 y0213 = _mm_sub_ps(term(p01, q23), term(p23, q01));
  const __m128 y0312 = _mm_sub_ps(term(p01, permute<_MM_SHUFFLE(1, 0, 3, 2)>(q23)),
                                  term(permute<_MM_SHUFFLE(1, 0, 3, 2)>(p23), q01));
  const __m128 a = term(y0123, permute<_MM_SHUFFLE(0, 1, 2, 3)>(y0123));
  const __m128 b = term(y0213, permute<_MM_SHUFFLE(0, 1, 2, 3)>(y0213));
  const __m128 c = term(y0312, permute<_MM_SHUFFLE(0, 1, 2, 3)>(y0312));
  const __m128 first = _mm_add_ps(_mm_sub_ps(a, b), c);
  const __m128 sum = _mm_add_ss(_mm_sub_ss(_mm_add_ss(broadcast<1>(first), c), b), a);
  return _mm_cvtss_f32(sum);
}

// ------------------------------ inverted
VEXO_DETAIL_ABI inline mat4 inverted(const mat4& m) noexcept {
  const __m128 c0 = _mm_loadu_ps(m.m), c1 = _mm_loadu_ps(m.m + 4);
  const __m128 c2 = _mm_loadu_ps(m.m + 8), c3 = _mm_loadu_ps(m.m + 12);
  const PackedMinors<FourPoints> y(c0, c1, c2, c3);
  const __m128 det = y.determinant();
  if (singular(det)) return mat4();
  __m128 q0, q1, q2, q3;
  y.adjugateOver(y.divisor(det), c0, c1, c2, c3, q0, q1, q2, q3);
  if (!allFinite(q0, q1, q2, q3)) return mat4();
  const __m128 zero = _mm_setzero_ps();
  return columns(_mm_add_ps(q0, zero), _mm_add_ps(q1, zero), _mm_add_ps(q2, zero),
                 _mm_add_ps(q3, zero));
}

// (v.y, v.z, v.x, v.w)
VEXO_DETAIL_ABI inline __m128 yzx(__m128 v) noexcept { return permute<_MM_SHUFFLE(3, 0, 2, 1)>(v); }
// The determinant a0.dot(w0) of the upper 3x3 in every lane, from column 0
// and the turned first cross w0 = (c0.z, c0.x, c0.y) below:
// (a0.x*c0.x + a0.y*c0.y) + a0.z*c0.z.
VEXO_DETAIL_ABI inline __m128 determinant3(__m128 a0, __m128 w0) noexcept {
  const __m128 p = term(permute<_MM_SHUFFLE(3, 1, 0, 2)>(a0), w0);
  return _mm_add_ps(_mm_add_ps(broadcast<1>(p), broadcast<2>(p)), broadcast<0>(p));
}
// The rows b0, b1, b2 of the inverse 3x3 (mat4::inverseRows3) with their
// lanes turned, (b.z, b.x, b.y): a*b.yzx - a.yzx*b is the cross product's
// (z, x, y), the differences of vec3::cross; lane 3 is a3*b3 - a3*b3.
// False when the determinant is zero or not finite.
VEXO_DETAIL_ABI inline bool inverseRows3(__m128 a0, __m128 a1, __m128 a2, __m128& q0, __m128& q1,
                                         __m128& q2) noexcept {
  const __m128 y0 = yzx(a0), y1 = yzx(a1), y2 = yzx(a2);
  const __m128 w0 = _mm_sub_ps(term(a1, y2), term(y1, a2));
  const __m128 w1 = _mm_sub_ps(term(a2, y0), term(y2, a0));
  const __m128 w2 = _mm_sub_ps(term(a0, y1), term(y0, a1));
  const __m128 det = determinant3(a0, w0);
  if (singular(det)) return false;
  const __m128 zero = _mm_setzero_ps();
  q0 = _mm_add_ps(_mm_div_ps(w0, det), zero);
  q1 = _mm_add_ps(_mm_div_ps(w1, det), zero);
  q2 = _mm_add_ps(_mm_div_ps(w2, det), zero);
  return true;
}

// ------------------------------ invertedAffine
// The turned rows transposed into columns 0..2 (lane 3 zero), then the three
// translation dots lane by lane, ((x*t.x + y*t.y) + z*t.z), in the order of
// vec3::dot. Every element of the 3x3 feeds one of them, and an inf or NaN
// times any number is inf or NaN, so column 3 alone tells whether all 16
// elements are finite. Its lane 3 is 1 - ((0*t.x + 0*t.y) + 0*t.z): 1 for a
// finite t, and a t that is not makes every dot inf or NaN anyway.
VEXO_DETAIL_ABI inline mat4 invertedAffine(const mat4& m) noexcept {
  __m128 q0, q1, q2;
  if (!inverseRows3(_mm_loadu_ps(m.m), _mm_loadu_ps(m.m + 4), _mm_loadu_ps(m.m + 8), q0, q1, q2)) {
    return mat4();
  }
  const __m128 t = _mm_loadu_ps(m.m + 12), zero = _mm_setzero_ps();
  const __m128 low01 = _mm_unpacklo_ps(q0, q1), high01 = _mm_unpackhi_ps(q0, q1);
  const __m128 low2 = _mm_unpacklo_ps(q2, zero), high2 = _mm_unpackhi_ps(q2, zero);
  const __m128 x = _mm_movehl_ps(low2, low01);
  const __m128 y = _mm_movelh_ps(high01, high2);
  const __m128 z = _mm_movelh_ps(low01, low2);
  const __m128 dots = _mm_add_ps(_mm_add_ps(term(x, broadcast<0>(t)), term(y, broadcast<1>(t))),
                                 term(z, broadcast<2>(t)));
  const __m128 translation = _mm_sub_ps(_mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f), dots);
  if (!allFinite(translation)) return mat4();
  return columns(x, y, z, translation);
}

// ------------------------------ normalMatrix
// Lane 3 of the columns cleared first, so that lane 3 of each row is
// 0*0 - 0*0 over the determinant, plus 0: +0.
VEXO_DETAIL_ABI inline mat4 normalMatrix(const mat4& m) noexcept {
  const __m128 keep = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  __m128 q0, q1, q2;
  if (!inverseRows3(_mm_and_ps(_mm_loadu_ps(m.m), keep), _mm_and_ps(_mm_loadu_ps(m.m + 4), keep),
                    _mm_and_ps(_mm_loadu_ps(m.m + 8), keep), q0, q1, q2)) {
    return mat4();
  }
  if (!allFinite(q0, q1, q2)) return mat4();
  return columns(yzx(q0), yzx(q1), yzx(q2), _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
