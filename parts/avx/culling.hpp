// 8 lanes: the culling batches, by the 4-lane code written for both widths.
#if defined(VEXO_DETAIL_AVX)
namespace vexo {
namespace detail {
namespace avx {

// ------------------------------ cull(spheres)
// Spheres 0..3 in the low halves and 4..7 in the high ones: each register
// of the transpose is two 16-byte loads, sphere k and sphere k + 4.
VEXO_DETAIL_ABI inline std::size_t cullGroups(const CullPlanes& planes, const sphere* s,
                                              std::size_t count, unsigned char* visible,
                                              std::size_t& done) noexcept {
  using G = EightPoints;
  const sse2::CullLanes<G> p(planes);
  std::size_t kept = 0, i = done;
  for (; i + 8 <= count; i += 8) {
    F8 v[4];
    for (int k = 0; k < 4; ++k)
      v[k] = G::halves(sse2::load16(s + i + k), sse2::load16(s + i + 4 + k));
    F8 x, y, z, r;
    sse2::transpose<G>(v[0], v[1], v[2], v[3], x, y, z, r);
    kept += sse2::storeVisible<8>(G::bits(sse2::spheresOutside<G>(p, x, y, z, r)), visible + i);
  }
  done = i;
  return kept;
}

// ------------------------------ cull(boxes)
// The corners of boxes 0, 1 and 4, 5 in the first group's low and high
// halves, of 2, 3 and 6, 7 in the second's, so that the lanes come out in
// the boxes' order.
VEXO_DETAIL_ABI inline std::size_t cullGroups(const CullPlanes& planes, const aabb* boxes,
                                              std::size_t count, unsigned char* visible,
                                              std::size_t& done) noexcept {
  using G = EightPoints;
  const sse2::CullLanes<G> p(planes);
  std::size_t kept = 0, i = done;
  for (; i + 8 <= count; i += 8) {
    const vec3* corners = reinterpret_cast<const vec3*>(boxes + i);
    __m128 q[4][3];
    for (int k = 0; k < 4; ++k) sse2::FourPoints::load(corners + 4 * k, q[k][0], q[k][1], q[k][2]);
    F8 lo[3], hi[3];
    sse2::cornersToBoxes<G>(G::halves(q[0][0], q[2][0]), G::halves(q[0][1], q[2][1]),
                            G::halves(q[0][2], q[2][2]), G::halves(q[1][0], q[3][0]),
                            G::halves(q[1][1], q[3][1]), G::halves(q[1][2], q[3][2]), lo, hi);
    kept += sse2::storeVisible<8>(G::bits(sse2::boxesOutside<G>(p, lo, hi)), visible + i);
  }
  done = i;
  return kept;
}

// frame batches
// ------------------------------ cull(boxes, world)
// Boxes 0..3 in the low blocks and 4..7 in the high ones, and their
// matrices alike.
VEXO_DETAIL_ABI inline std::size_t cullTransformed(const CullPlanes& planes, const aabb* boxes,
                                                   const mat4* world, std::size_t count,
                                                   unsigned char* visible,
                                                   std::size_t& done) noexcept {
  return sse2::transformedGroups<EightLanes>(planes, boxes, world, count, visible, done);
}

}  // namespace avx
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_AVX
