// 4 lanes: lookAt, lookTo, fromQuat.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// ------------------------------ lookAt
// The axes in registers, r and u with their lanes rotated as crossRotated
// gives them, (z, x, y, 0): r's length sums lanes 1, 2, 0, the order
// (x*x + y*y) + z*z, and u = f x r comes from f and r rotated alike. Rows
// r, u, f transposed become columns 0..2, and the three dots with the eye
// are one column sum, (c0*eye.x + c1*eye.y) + c2*eye.z, lane by lane the
// order of vec3::dot. The chain from the eye to column 3 is long (two
// square roots and two divisions in turn), so each step is kept short.
// The view matrix from the eye and the view's +Z before normalizing (eye -
// target for lookAt, -direction for lookTo), lane 3 of both +0.
VEXO_DETAIL_ABI inline mat4 lookFrom(const __m128 e, const __m128 back, const vec3& up) noexcept {
  const __m128 f = normalized3(back);
  const __m128 rZXY = normalizedLanes<1, 2, 0>(crossRotated(loadPair3(up), f));
  // u = f x r, each of r's two arrangements one permute from rZXY.
  const __m128 uZXY = _mm_sub_ps(term(f, pinnedPermute<_MM_SHUFFLE(3, 1, 0, 2)>(rZXY)),
                                 term(pinnedPermute<kYZX>(f), pinnedPermute<kYZX>(rZXY)));
  // (r.z, u.z, r.x, u.x) and (r.y, u.y, 0, 0), then f's lane and its zero
  // lane 3 beside each pair.
  const __m128 ru20 = _mm_unpacklo_ps(rZXY, uZXY), ru1 = _mm_unpackhi_ps(rZXY, uZXY);
  const __m128 c0 = _mm_shuffle_ps(ru20, f, _MM_SHUFFLE(3, 0, 3, 2));
  const __m128 c1 = _mm_shuffle_ps(ru1, f, _MM_SHUFFLE(3, 1, 1, 0));
  const __m128 c2 = _mm_shuffle_ps(ru20, f, _MM_SHUFFLE(3, 2, 1, 0));
  // Each eye coordinate in lanes 0..2 and the eye's zero lane 3, so that
  // lane 3 of the sums is 0*0 + 0*0 + 0*0 = +0 whatever the eye holds.
  const __m128 s01 = _mm_add_ps(term(c0, pinnedPermute<_MM_SHUFFLE(3, 0, 0, 0)>(e)),
                                term(c1, pinnedPermute<_MM_SHUFFLE(3, 1, 1, 1)>(e)));
  const __m128 dots = _mm_add_ps(s01, term(c2, pinnedPermute<_MM_SHUFFLE(3, 2, 2, 2)>(e)));
  // -dots in lanes 0..2 and 1 in lane 3: one xor flips the three signs and
  // turns lane 3's +0 into 1.
  const __m128 c3 = _mm_xor_ps(
      dots, _mm_castsi128_ps(_mm_setr_epi32(INT32_MIN, INT32_MIN, INT32_MIN, 0x3F800000)));
  mat4 out;
  _mm_storeu_ps(out.m, c0);
  _mm_storeu_ps(out.m + 4, c1);
  _mm_storeu_ps(out.m + 8, c2);
  _mm_storeu_ps(out.m + 12, c3);
  return out;
}

VEXO_DETAIL_ABI inline mat4 lookAt(const vec3& eye, const vec3& target, const vec3& up) noexcept {
  const __m128 e = loadPair3(eye);
  return lookFrom(e, _mm_sub_ps(e, loadPair3(target)), up);
}

// ------------------------------ lookTo
// -direction flips lanes 0..2 only, so that lane 3 stays +0.
VEXO_DETAIL_ABI inline mat4 lookTo(const vec3& eye, const vec3& direction,
                                   const vec3& up) noexcept {
  const __m128 flip = _mm_castsi128_ps(_mm_setr_epi32(INT32_MIN, INT32_MIN, INT32_MIN, 0));
  return lookFrom(loadPair3(eye), _mm_xor_ps(loadPair3(direction), flip), up);
}

// ------------------------------ fromQuat
// avx::fromQuat's lanes in 4-lane registers, shuffles in place of its
// blends: with (x, y, z, w) the lanes of q,
//   p = (x, y, z, 0) squared, r = (xy, yz, zx, ww), t = (zw, xw, yw, ww),
//   d = (yy + zz, xx + zz, xx + yy, 0 + 0), diagonal (1, 1, 1, 0) - (d + d),
//   r + t = (s01, s12, s20) and r - t = (s10, s21, s02), each doubled,
// and each column gathered from them in two or three shuffles, its lane 3
// the diagonal's +0 (never r's ww, which may overflow). The scalar formula
// stores its sixteen elements one by one.
VEXO_DETAIL_ABI inline mat4 fromQuat(const quat& q) noexcept {
  const __m128 v = load4(q);
  const __m128 v0 = _mm_and_ps(v, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
  const __m128 p = term(v0, v0);
  const __m128 r = term(v, pinnedPermute<_MM_SHUFFLE(3, 0, 2, 1)>(v));
  const __m128 t = term(pinnedPermute<_MM_SHUFFLE(3, 1, 0, 2)>(v), pinnedBroadcast<3>(v));
  const __m128 d = _mm_add_ps(pinnedPermute<_MM_SHUFFLE(3, 0, 0, 1)>(p),
                              pinnedPermute<_MM_SHUFFLE(3, 1, 2, 2)>(p));
  const __m128 g = _mm_sub_ps(_mm_setr_ps(1.0f, 1.0f, 1.0f, 0.0f), _mm_add_ps(d, d));
  const __m128 sum = _mm_add_ps(r, t), difference = _mm_sub_ps(r, t);
  const __m128 s = _mm_add_ps(sum, sum), f = _mm_add_ps(difference, difference);
  // (g0, s0, f2, g3), (f0, g1, s1, g3), (s2, f1, g2, g3)
  const __m128 c0 =
      _mm_shuffle_ps(_mm_unpacklo_ps(g, s), _mm_unpackhi_ps(f, g), _MM_SHUFFLE(3, 0, 1, 0));
  const __m128 c1 =
      _mm_shuffle_ps(_mm_unpacklo_ps(f, g), _mm_shuffle_ps(s, g, _MM_SHUFFLE(3, 3, 1, 1)),
                     _MM_SHUFFLE(2, 0, 3, 0));
  const __m128 c2 =
      _mm_shuffle_ps(_mm_shuffle_ps(s, f, _MM_SHUFFLE(1, 1, 2, 2)), g, _MM_SHUFFLE(3, 2, 2, 0));
  return columns(c0, c1, c2, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
