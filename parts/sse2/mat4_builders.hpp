// 4 lanes: lookAt, lookTo.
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
  const __m128 uZXY =
      _mm_sub_ps(term(f, pinnedPermute<_MM_SHUFFLE(3, 1, 0, 2)>(rZXY)),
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
  const __m128 c3 = _mm_xor_ps(dots, _mm_castsi128_ps(_mm_setr_epi32(
                                         INT32_MIN, INT32_MIN, INT32_MIN, 0x3F800000)));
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
VEXO_DETAIL_ABI inline mat4 lookTo(const vec3& eye, const vec3& direction, const vec3& up) noexcept {
  const __m128 flip = _mm_castsi128_ps(_mm_setr_epi32(INT32_MIN, INT32_MIN, INT32_MIN, 0));
  return lookFrom(loadPair3(eye), _mm_xor_ps(loadPair3(direction), flip), up);
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
