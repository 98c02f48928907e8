// 16 lanes: the culling batches, by the 4-lane code written for every width.
#if defined(VEXO_DETAIL_AVX512)
namespace vexo {
namespace detail {
namespace avx512 {

// The lanes of a mask of volumes outside to 16 bytes at visible, 1 for a
// lane clear in it and 0 for a set one, in one 16-byte store (vpmovdb);
// returns the number of 1s. sse2::storeVisible's four-byte pieces became
// sixteen single-byte stores under clang++.
VEXO_DETAIL_ABI inline std::size_t storeVisible(F16 outside, unsigned char* visible) noexcept {
  typedef unsigned char Bytes __attribute__((vector_size(16)));
  const Bytes bytes = __builtin_convertvector(~reinterpret_cast<I16>(outside) & 1, Bytes);
  __builtin_memcpy(visible, &bytes, sizeof bytes);
  return static_cast<std::size_t>(__builtin_popcount(~SixteenPoints::bits(outside) & 0xFFFFu));
}

// ------------------------------ cull(spheres)
// Sixteen spheres are four registers, their centres and radii four
// registers again by recordsToLanes, sphere k in lane k.
VEXO_DETAIL_ABI inline std::size_t cullGroups(const CullPlanes& planes, const sphere* s,
                                              std::size_t count, unsigned char* visible,
                                              std::size_t& done) noexcept {
  using G = SixteenPoints;
  const sse2::CullLanes<G> p(planes);
  std::size_t kept = 0, i = done;
  for (; i + 16 <= count; i += 16) {
    F16 z[4];
    for (int k = 0; k < 4; ++k) z[k] = load(s + i + 4 * k);
    F16 x, y, c, r;
    recordsToLanes(z, x, y, c, r);
    kept += storeVisible(sse2::spheresOutside<G>(p, x, y, c, r), visible + i);
  }
  done = i;
  return kept;
}

// ------------------------------ cull(boxes)
// Sixteen boxes are six registers, boxes 0..7 in the first three and 8..15
// in the others; each three give two of the six values (min x, y, z, max
// x, y, z) of their eight boxes side by side (gather of TwoValues), and
// one permute of both halves each value of the sixteen boxes in its own
// register, box k in lane k.
VEXO_DETAIL_ABI inline std::size_t cullGroups(const CullPlanes& planes, const aabb* boxes,
                                              std::size_t count, unsigned char* visible,
                                              std::size_t& done) noexcept {
  using G = SixteenPoints;
  const sse2::CullLanes<G> p(planes);
  std::size_t kept = 0, i = done;
  for (; i + 16 <= count; i += 16) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(boxes + i);
    F16 z[6];
    for (int k = 0; k < 6; ++k) z[k] = load(bytes + 64 * k);
    F16 lo[3], hi[3];
    const F16 loXY[2] = {gather<TwoValues<6, 0>>(z[0], z[1], z[2]),
                         gather<TwoValues<6, 0>>(z[3], z[4], z[5])};
    const F16 loZhiX[2] = {gather<TwoValues<6, 2>>(z[0], z[1], z[2]),
                           gather<TwoValues<6, 2>>(z[3], z[4], z[5])};
    const F16 hiYZ[2] = {gather<TwoValues<6, 4>>(z[0], z[1], z[2]),
                         gather<TwoValues<6, 4>>(z[3], z[4], z[5])};
    lo[0] = permute2<Halves<0>>(loXY[0], loXY[1], AllLanes());
    lo[1] = permute2<Halves<1>>(loXY[0], loXY[1], AllLanes());
    lo[2] = permute2<Halves<0>>(loZhiX[0], loZhiX[1], AllLanes());
    hi[0] = permute2<Halves<1>>(loZhiX[0], loZhiX[1], AllLanes());
    hi[1] = permute2<Halves<0>>(hiYZ[0], hiYZ[1], AllLanes());
    hi[2] = permute2<Halves<1>>(hiYZ[0], hiYZ[1], AllLanes());
    kept += storeVisible(sse2::boxesOutside<G>(p, lo, hi), visible + i);
  }
  done = i;
  return kept;
}

}  // namespace avx512
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_AVX512
