// 16 lanes: the batches, written with the 4-lane machinery of sse2/batch_lanes.hpp.
#if defined(VEXO_DETAIL_AVX512)
namespace vexo {
namespace detail {
namespace avx512 {

// The batches from 0 on, each op (Wide) over 16 points at a time: first
// the points before the input's first line boundary (pointsBeforeLine) by
// the 4-lane op (Narrow), then the 16-lane groups from there; returns where
// they stopped, for the 8- and 4-lane groups to go on from there. Without
// a 16-lane group to run, nothing (0).
template <class Narrow, class Wide, class Operand>
VEXO_DETAIL_ABI inline std::size_t lineGroups(const Operand& operand, const vec3* in, vec3* out,
                                              std::size_t n) noexcept {
  const std::size_t head = pointsBeforeLine(in);
  if (n < head + SixteenPoints::kPoints) return 0;
  if (head != 0) sse2::finishGroups(Narrow(operand), in, out, 0, head);
  return sse2::groups<SixteenPoints>(Wide(operand), in, out, head, n);
}

// ------------------------------ transformPoints
// transformAffinePoints is transformPoints for a matrix with
// affineBottomRow.
VEXO_DETAIL_ABI inline std::size_t transformPoints(const mat4& m, const vec3* in, vec3* out,
                                                   std::size_t n) noexcept {
  return lineGroups<sse2::ProjectedPoints<sse2::FourPoints>,
                    sse2::ProjectedPoints<SixteenPoints>>(m, in, out, n);
}
VEXO_DETAIL_ABI inline std::size_t transformAffinePoints(const mat4& m, const vec3* in,
                                                         vec3* out, std::size_t n) noexcept {
  return lineGroups<sse2::AffinePoints<sse2::FourPoints>,
                    sse2::AffinePoints<SixteenPoints, SixteenRowsInPlace>>(m, in, out, n);
}
// ------------------------------ transformVectors
VEXO_DETAIL_ABI inline std::size_t transformVectors(const mat4& m, const vec3* in, vec3* out,
                                                    std::size_t n) noexcept {
  return lineGroups<sse2::Directions<sse2::FourPoints>,
                    sse2::Directions<SixteenPoints, SixteenRowsInPlace>>(m, in, out, n);
}
// ------------------------------ rotate
VEXO_DETAIL_ABI inline std::size_t rotate(const quat& q, const vec3* in, vec3* out,
                                          std::size_t n) noexcept {
  return lineGroups<sse2::Rotation<sse2::FourPoints>, sse2::Rotation<SixteenPoints>>(q, in, out,
                                                                                    n);
}

}  // namespace avx512
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_AVX512
