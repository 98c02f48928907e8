// 8 lanes: the batches, written with the 4-lane machinery of sse2/batch_lanes.hpp;
// mat3's on 2D points.
#if defined(VEXO_DETAIL_AVX)
namespace vexo {
namespace detail {
namespace avx {

// ------------------------------ transformPoints
// The batches from 0 on, 8 points at a time; each returns where it stopped.
// transformAffinePoints is transformPoints for a matrix with
// affineBottomRow.
VEXO_DETAIL_ABI inline std::size_t transformPoints(const mat4& m, const vec3* in,
                                                   vec3* out, std::size_t n) noexcept {
  return sse2::groups<EightPoints>(sse2::ProjectedPoints<EightPoints>(m), in, out, 0, n);
}
VEXO_DETAIL_ABI inline std::size_t transformAffinePoints(const mat4& m, const vec3* in,
                                                         vec3* out, std::size_t n) noexcept {
  return sse2::groups<EightPoints>(sse2::AffinePoints<EightPoints>(m), in, out, 0, n);
}
// ------------------------------ transformVectors
VEXO_DETAIL_ABI inline std::size_t transformVectors(const mat4& m, const vec3* in,
                                                    vec3* out, std::size_t n) noexcept {
  return sse2::groups<EightPoints>(sse2::Directions<EightPoints>(m), in, out, 0, n);
}
// ------------------------------ rotate
VEXO_DETAIL_ABI inline std::size_t rotate(const quat& q, const vec3* in, vec3* out,
                                          std::size_t n) noexcept {
  const sse2::Rotation<EightPoints> op(q);
  return sse2::groups<EightPoints>(op, in, out, sse2::pairs<EightPoints>(op, in, out, n), n);
}

// ------------------------------ mat3::transformPoints
// 8 2D points at a time, in two registers of four.
VEXO_DETAIL_ABI inline std::size_t transformPoints(const mat3& m, const vec2* in, vec2* out,
                                                   std::size_t n) noexcept {
  return sse2::groups<EightPoints>(sse2::ProjectedPoints2D<EightPoints>(m), in, out, 0, n);
}
VEXO_DETAIL_ABI inline std::size_t transformAffinePoints(const mat3& m, const vec2* in,
                                                         vec2* out, std::size_t n) noexcept {
  return sse2::groups<EightPoints>(sse2::AffinePoints2D<EightPoints>(m), in, out, 0, n);
}
// ------------------------------ mat3::transformVectors
VEXO_DETAIL_ABI inline std::size_t transformVectors(const mat3& m, const vec2* in, vec2* out,
                                                    std::size_t n) noexcept {
  return sse2::groups<EightPoints>(sse2::Directions2D<EightPoints>(m), in, out, 0, n);
}

}  // namespace avx
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_AVX
