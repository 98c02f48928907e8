// 16 lanes: the batches, written with the 4-lane machinery of sse2/batch_lanes.hpp;
// mat3's on 2D points.
#if defined(VEXO_DETAIL_AVX512)
namespace vexo {
namespace detail {
namespace avx512 {

// The batches from 0 on, each op (Wide) over 16 points at a time: first
// the points before the input's first line boundary (pointsBeforeLine) by
// the 4-lane op (Narrow), then the 16-lane groups from there; returns where
// they stopped, for the 8- and 4-lane groups to go on from there. Without
// a 16-lane group to run, nothing (0).
// Point is vec3, or vec2 for mat3's batches.
template <class Narrow, class Wide, class Operand, class Point>
VEXO_DETAIL_ABI inline std::size_t lineGroups(const Operand& operand, const Point* in, Point* out,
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
  return lineGroups<sse2::ProjectedPoints<sse2::FourPoints>, sse2::ProjectedPoints<SixteenPoints>>(
      m, in, out, n);
}
VEXO_DETAIL_ABI inline std::size_t transformAffinePoints(const mat4& m, const vec3* in, vec3* out,
                                                         std::size_t n) noexcept {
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
  return lineGroups<sse2::Rotation<sse2::FourPoints>, sse2::Rotation<SixteenPoints>>(q, in, out, n);
}

// ------------------------------ mat3::transformPoints
// 16 2D points at a time, in two registers of eight (two in each
// quarter), after the points before the first line boundary, as the 3D
// batches (lineGroups).
VEXO_DETAIL_ABI inline std::size_t transformPoints(const mat3& m, const vec2* in, vec2* out,
                                                   std::size_t n) noexcept {
  return lineGroups<sse2::ProjectedPoints2D<sse2::FourPoints>,
                    sse2::ProjectedPoints2D<SixteenPoints>>(m, in, out, n);
}
VEXO_DETAIL_ABI inline std::size_t transformAffinePoints(const mat3& m, const vec2* in, vec2* out,
                                                         std::size_t n) noexcept {
  return lineGroups<sse2::AffinePoints2D<sse2::FourPoints>, sse2::AffinePoints2D<SixteenPoints>>(
      m, in, out, n);
}
// ------------------------------ mat3::transformVectors
VEXO_DETAIL_ABI inline std::size_t transformVectors(const mat3& m, const vec2* in, vec2* out,
                                                    std::size_t n) noexcept {
  return lineGroups<sse2::Directions2D<sse2::FourPoints>, sse2::Directions2D<SixteenPoints>>(
      m, in, out, n);
}

// frame batches
// ------------------------------ mat4::multiply
// avx::multiply's columns, all four a register: a's 16 elements in one
// register and each of its columns in all four quarters by one move of
// quarters (vshuff32x4), b's in another, and lane j of each of b's
// quarters in that whole quarter by one permute within quarters:
// ((c0*b0j + c1*b1j) + c2*b2j) + c3*b3j for column j in quarter j. Both
// loads pass through the empty asm (avx512::load), as avx::multiply fences
// b's. (Of a column's 16-byte load put in all four quarters g++ makes
// four stores and a 64-byte load.)
template <int Q>
VEXO_DETAIL_ABI inline F16 quarter(F16 v) noexcept {
  return __builtin_shufflevector(v, v, 4 * Q, 4 * Q + 1, 4 * Q + 2, 4 * Q + 3, 4 * Q, 4 * Q + 1,
                                 4 * Q + 2, 4 * Q + 3, 4 * Q, 4 * Q + 1, 4 * Q + 2, 4 * Q + 3,
                                 4 * Q, 4 * Q + 1, 4 * Q + 2, 4 * Q + 3);
}
template <int L>
VEXO_DETAIL_ABI inline F16 broadcast(F16 v) noexcept {
  return SixteenPoints::permute<L * 0x55>(v);
}
// The product of the matrices a and b in one register each.
VEXO_DETAIL_ABI inline F16 product(F16 a, F16 b) noexcept {
  const F16 s012 = (term(quarter<0>(a), broadcast<0>(b)) + term(quarter<1>(a), broadcast<1>(b))) +
                   term(quarter<2>(a), broadcast<2>(b));
  return s012 + term(quarter<3>(a), broadcast<3>(b));
}
VEXO_DETAIL_ABI inline void multiply(const mat4* a, const mat4* b, mat4* out,
                                     std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) store(out[i].m, product(load(a[i].m), load(b[i].m)));
}
// ------------------------------ mat4::multiplyHierarchy
// One bone at a time, its product in one register as in multiply; a bone
// whose parent is the bone before takes the parent from the register it
// was computed in.
VEXO_DETAIL_ABI inline void multiplyHierarchy(const mat4* local, const int* parent, mat4* world,
                                              std::size_t n) noexcept {
  F16 r = splat(0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = static_cast<std::size_t>(parent[i]);
    F16 o = load(local[i].m);
    if (p < i) o = product(p + 1 != i ? load(world[p].m) : r, o);
    store(world[i].m, o);
    r = o;
  }
}

}  // namespace avx512

// The 16-lane group's quaternions side by side: four 64-byte loads or
// stores and eight two-source permutes each way (recordsToLanes), where
// the transposes of loadRecords take a load and an insert for each 16-byte
// record and twenty shuffles.
namespace sse2 {
template <>
struct Quats<avx512::SixteenLanes> {
  using G = avx512::SixteenLanes;
  static QuatLanes<G> load(const quat* q) noexcept {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(q);
    const avx512::F16 r[4] = {avx512::load(bytes), avx512::load(bytes + 64),
                              avx512::load(bytes + 128), avx512::load(bytes + 192)};
    QuatLanes<G> c;
    avx512::recordsToLanes(r, c.x, c.y, c.z, c.w);
    return c;
  }
  static void store(quat* q, const QuatLanes<G>& c) noexcept {
    unsigned char* bytes = reinterpret_cast<unsigned char*>(q);
    avx512::F16 r[4];
    avx512::lanesToRecords(c.x, c.y, c.z, c.w, r);
    for (int k = 0; k < 4; ++k) avx512::store(bytes + 64 * k, r[k]);
  }
};
}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_AVX512
