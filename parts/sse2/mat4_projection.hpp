// 4 lanes: ortho and frustum, given the depth elements the scalar formulas made.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// The four x and y elements of either matrix are quotients over the width
// and the height, so one packed division gives all four: each lane is the
// scalar formula's quotient, and the divider takes one instruction where it
// took four. The depth elements come in as the scalar formulas made them.
//
// (right + left, top + bottom) in lanes 0 and 1, and in size (right - left,
// top - bottom); lanes 2 and 3 of both are 0 and never divided by.
VEXO_DETAIL_ABI inline __m128 extentSums(float left, float right, float bottom, float top,
                                         __m128& size) noexcept {
  const __m128 rt = _mm_unpacklo_ps(_mm_set_ss(right), _mm_set_ss(top));
  const __m128 lb = _mm_unpacklo_ps(_mm_set_ss(left), _mm_set_ss(bottom));
  size = _mm_sub_ps(rt, lb);
  return _mm_add_ps(rt, lb);
}
// Lanes 0 and 1 of n01 and then of n23, over (width, height, width, height).
VEXO_DETAIL_ABI inline __m128 extentQuotients(__m128 n01, __m128 n23, __m128 size) noexcept {
  return _mm_div_ps(_mm_movelh_ps(n01, n23), _mm_movelh_ps(size, size));
}
VEXO_DETAIL_ABI inline __m128 onlyLane0(__m128 v) noexcept {
  return _mm_and_ps(v, _mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0)));
}
VEXO_DETAIL_ABI inline __m128 onlyLane1(__m128 v) noexcept {
  return _mm_and_ps(v, _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0)));
}
// (0, 0, f, 0), from a broadcast rather than a zeroed register: for an f
// that comes out of an operation, g++ zeroes the other lanes through a
// general register.
VEXO_DETAIL_ABI inline __m128 onlyLane2(float f) noexcept {
  return _mm_and_ps(splat(f), _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, 0)));
}
// ------------------------------ ortho
// (2/w, 2/h, -(r+l)/w, -(t+b)/h): column 3 takes lanes 2 and 3 with the
// offset and 1 beside them.
VEXO_DETAIL_ABI inline mat4 ortho(float left, float right, float bottom, float top, float scale,
                                  float offset) noexcept {
  __m128 size;
  const __m128 sum = extentSums(left, right, bottom, top, size);
  const __m128 q = extentQuotients(splat(2.0f), _mm_xor_ps(sum, signs(1, 1, 1, 1)), size);
  const __m128 depth = _mm_unpacklo_ps(splat(offset), splat(1.0f));
  return columns(onlyLane0(q), onlyLane1(q), onlyLane2(scale),
                 _mm_shuffle_ps(q, depth, _MM_SHUFFLE(1, 0, 3, 2)));
}
// ------------------------------ frustum
// (2n/w, 2n/h, (r+l)/w, (t+b)/h): column 2 takes lanes 2 and 3 with the
// scale and -1 beside them.
VEXO_DETAIL_ABI inline mat4 frustum(float left, float right, float bottom, float top, float zNear,
                                    float scale, float offset) noexcept {
  __m128 size;
  const __m128 sum = extentSums(left, right, bottom, top, size);
  const __m128 q = extentQuotients(splat(zNear + zNear), sum, size);
  const __m128 depth = _mm_unpacklo_ps(splat(scale), splat(-1.0f));
  return columns(onlyLane0(q), onlyLane1(q), _mm_shuffle_ps(q, depth, _MM_SHUFFLE(1, 0, 3, 2)),
                 onlyLane2(offset));
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
