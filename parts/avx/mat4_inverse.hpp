// 8 lanes: normalMatrix (the two inverses of unProject and pickRay are in
// avx/camera.hpp).
#if defined(VEXO_DETAIL_AVX)
namespace vexo {
namespace detail {
namespace avx {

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
