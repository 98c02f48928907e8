// x
#if defined(VEXO_DETAIL_AVX)
namespace vexo {
namespace detail {
namespace avx {

// ------------------------------ invertedPair
// sse2::inverted twice over, a's matrix in the low 128-bit half of every
// register and b's in the high half: each half takes that kernel's
// operations in its order (every shuffle, unpack and permute here acts
// within a half), so each inverse has the bits of mat4::inverted. Both
// inverses run to the end; a singular or overflowing one is then cleared
// to the zero matrix, as its own kernel returns it.
//
// (x0, x1, y0, y1) and (x2, x3, y2, y3) in each half, as movelh(x, y) and
// movehl(y, x).
VEXO_DETAIL_ABI inline F8 lowPairs(F8 x, F8 y) noexcept {
  return __builtin_shufflevector(x, y, 0, 1, 8, 9, 4, 5, 12, 13);
}
VEXO_DETAIL_ABI inline F8 highPairs(F8 x, F8 y) noexcept {
  return __builtin_shufflevector(x, y, 2, 3, 10, 11, 6, 7, 14, 15);
}
// Bit 0: every lane of the low half is finite; bit 1: of the high half.
VEXO_DETAIL_ABI inline unsigned finiteHalves(F8 v) noexcept {
  const F8 d = v - v;
  const int unordered = __builtin_ia32_movmskps256(reinterpret_cast<F8>(d != d));
  return ((unordered & 0x0F) == 0 ? 1u : 0u) | ((unordered & 0xF0) == 0 ? 2u : 0u);
}
VEXO_DETAIL_ABI inline void invertedPair(const mat4& a, const mat4& b, mat4& inverseA,
                                         mat4& inverseB) noexcept {
  using G = EightPoints;
  const auto column = [&](int k) {
    return G::halves(_mm_loadu_ps(a.m + 4 * k), _mm_loadu_ps(b.m + 4 * k));
  };
  const F8 c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
  // sse2::minors
  const F8 u0 = G::shuffle<_MM_SHUFFLE(0, 0, 0, 0)>(c2, c0);
  const F8 u1 = G::shuffle<_MM_SHUFFLE(1, 1, 1, 1)>(c2, c0);
  const F8 u2 = G::shuffle<_MM_SHUFFLE(2, 2, 2, 2)>(c2, c0);
  const F8 u3 = G::shuffle<_MM_SHUFFLE(3, 3, 3, 3)>(c2, c0);
  const F8 v0 = G::shuffle<_MM_SHUFFLE(0, 0, 0, 0)>(c3, c1);
  const F8 v1 = G::shuffle<_MM_SHUFFLE(1, 1, 1, 1)>(c3, c1);
  const F8 v2 = G::shuffle<_MM_SHUFFLE(2, 2, 2, 2)>(c3, c1);
  const F8 v3 = G::shuffle<_MM_SHUFFLE(3, 3, 3, 3)>(c3, c1);
  const F8 y01 = term(u0, v1) - term(u1, v0), y02 = term(u0, v2) - term(u2, v0);
  const F8 y03 = term(u0, v3) - term(u3, v0), y12 = term(u1, v2) - term(u2, v1);
  const F8 y13 = term(u1, v3) - term(u3, v1), y23 = term(u2, v3) - term(u3, v2);
  // sse2::determinant4, in lanes 0 and 1 of each half
  constexpr int kSwap = _MM_SHUFFLE(1, 0, 3, 2);
  const F8 p05 = term(y01, permute<kSwap>(y23));
  const F8 p14 = term(y02, permute<kSwap>(y13));
  const F8 p23 = term(y03, permute<kSwap>(y12));
  const F8 first = (p05 - p14) + p23;
  const F8 det = ((highPairs(first, first) + p23) - p14) + p05;
  // sse2::inverted's rows and adjugate columns
  const F8 low1 = G::unpackLow(c1, c0), low3 = G::unpackLow(c3, c2);
  const F8 high1 = G::unpackHigh(c1, c0), high3 = G::unpackHigh(c3, c2);
  const F8 r0 = lowPairs(low1, low3), r1 = highPairs(low1, low3);
  const F8 r2 = lowPairs(high1, high3), r3 = highPairs(high1, high3);
  const F8 a0 = (term(r1, y23) - term(r2, y13)) + term(r3, y12);
  const F8 a1 = (term(r2, y03) - term(r0, y23)) - term(r3, y02);
  const F8 a2 = (term(r0, y13) - term(r1, y03)) + term(r3, y01);
  const F8 a3 = (term(r1, y02) - term(r0, y12)) - term(r2, y01);
  const I8 oddLanes = {0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN};
  const F8 d = reinterpret_cast<F8>(reinterpret_cast<I8>(lowPairs(det, det)) ^ oddLanes);
  const F8 q0 = a0 / d, q1 = a1 / d, q2 = a2 / d, q3 = a3 / d;
  // sse2::singular of each half's lane 0, and sse2::allFinite of each half
  unsigned keep = (sse2::singular(G::low(det)) ? 0u : 1u) | (sse2::singular(G::high(det)) ? 0u : 2u);
  const unsigned finite = finiteHalves((q0 + q1) + (q2 + q3));
  if (finite != 3u) {
    keep &= finite | (finiteHalves(q0) & finiteHalves(q1) & finiteHalves(q2) & finiteHalves(q3));
  }
  const F8 zero = {};
  F8 e0 = q0 + zero, e1 = q1 + zero, e2 = q2 + zero, e3 = q3 + zero;
  if (keep != 3u) {
    const int ka = (keep & 1u) ? -1 : 0, kb = (keep & 2u) ? -1 : 0;
    const I8 mask = {ka, ka, ka, ka, kb, kb, kb, kb};
    e0 = reinterpret_cast<F8>(reinterpret_cast<I8>(e0) & mask);
    e1 = reinterpret_cast<F8>(reinterpret_cast<I8>(e1) & mask);
    e2 = reinterpret_cast<F8>(reinterpret_cast<I8>(e2) & mask);
    e3 = reinterpret_cast<F8>(reinterpret_cast<I8>(e3) & mask);
  }
  inverseA = sse2::columns(G::low(e0), G::low(e1), G::low(e2), G::low(e3));
  inverseB = sse2::columns(G::high(e0), G::high(e1), G::high(e2), G::high(e3));
}

// ------------------------------ normalMatrix
// sse2::normalMatrix with the turned crosses w0 and w1 of sse2::inverseRows3
// side by side, (a1, a2) * (y2, y0) - (y1, y2) * (a2, a0) with y = yzx(a),
// and divided at once: one 8-lane division costs what a 4-lane one does.
// w2 and its division take 4 lanes. Lane 3 of each column is cleared first,
// as there.
VEXO_DETAIL_ABI inline mat4 normalMatrix(const mat4& m) noexcept {
  const I8 keep = {-1, -1, -1, 0, -1, -1, -1, 0};
  const F8 c01 = reinterpret_cast<F8>(reinterpret_cast<I8>(load(m.m)) & keep);
  const F8 c12 = reinterpret_cast<F8>(reinterpret_cast<I8>(load(m.m + 4)) & keep);
  const F8 c20 = __builtin_shufflevector(c12, c01, 4, 5, 6, 7, 8, 9, 10, 11);
  const F8 w01 = term(c12, permute<_MM_SHUFFLE(3, 0, 2, 1)>(c20)) -
                 term(permute<_MM_SHUFFLE(3, 0, 2, 1)>(c12), c20);
  const __m128 a0 = __builtin_shufflevector(c01, c01, 0, 1, 2, 3);
  const __m128 a1 = __builtin_shufflevector(c12, c12, 0, 1, 2, 3);
  const __m128 w0 = __builtin_shufflevector(w01, w01, 0, 1, 2, 3);
  const __m128 w2 = _mm_sub_ps(sse2::term(a0, sse2::yzx(a1)), sse2::term(sse2::yzx(a0), a1));
  const __m128 det = sse2::determinant3(a0, w0);
  if (sse2::singular(det)) return mat4();
  const F8 q01 = w01 / __builtin_shufflevector(det, det, 0, 1, 2, 3, 0, 1, 2, 3);
  const __m128 q2 = _mm_div_ps(w2, det);
  // Not finite: all exponent bits set. Tested on the integer bits, off the
  // floating-point ports and a few cycles after the quotients.
  const I8 exponent = {0x7F800000, 0x7F800000, 0x7F800000, 0x7F800000,
                       0x7F800000, 0x7F800000, 0x7F800000, 0x7F800000};
  const I8 wide = (reinterpret_cast<I8>(q01) & exponent) == exponent;
  const __m128i e4 = _mm_set1_epi32(0x7F800000);
  const __m128i narrow = _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(q2), e4), e4);
  if ((__builtin_ia32_movmskps256(reinterpret_cast<F8>(wide)) |
       _mm_movemask_ps(_mm_castsi128_ps(narrow))) != 0) {
    return mat4();
  }
  mat4 out;
  store(out.m, permute<_MM_SHUFFLE(3, 0, 2, 1)>(q01 + splat(0.0f)));
  _mm_storeu_ps(out.m + 8, sse2::yzx(_mm_add_ps(q2, _mm_setzero_ps())));
  _mm_storeu_ps(out.m + 12, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
  return out;
}

}  // namespace avx
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_AVX
