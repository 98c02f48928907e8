// 4 lanes: the culling batches, written once for 4, 8 and 16 lanes.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// The planes of CullPlanes, each value in every lane.
template <class G>
struct VEXO_DETAIL_ABI CullLanes {
  using V = typename G::V;
  V nx[6], ny[6], nz[6], b[6];
  explicit CullLanes(const CullPlanes& p) noexcept {
    for (int k = 0; k < 6; ++k) {
      nx[k] = G::splat(p.nx[k]);
      ny[k] = G::splat(p.ny[k]);
      nz[k] = G::splat(p.nz[k]);
      b[k] = G::splat(p.b[k]);
    }
  }
};

// Bits 0..n-1 of `outside` (n = 4 or 8) to n bytes at visible, 1 for a
// clear bit and 0 for a set one, in one store; returns the number of 1s.
// The product spreads bit j of a nibble to bit 8j (its four copies, 7 bits
// apart, never overlap).
template <std::size_t N>
VEXO_DETAIL_ABI inline std::size_t storeVisible(unsigned outside, unsigned char* visible) noexcept {
  std::size_t kept = 0;
  for (std::size_t half = 0; half < N / 4; ++half) {
    const std::uint32_t nibble = (~outside >> (4 * half)) & 0xFu;
    const std::uint32_t bytes = (nibble * 0x00204081u) & 0x01010101u;
    const unsigned char le[4] = {
        static_cast<unsigned char>(bytes), static_cast<unsigned char>(bytes >> 8),
        static_cast<unsigned char>(bytes >> 16), static_cast<unsigned char>(bytes >> 24)};
    __builtin_memcpy(visible + 4 * half, le, 4);
    kept += static_cast<std::size_t>(__builtin_popcount(nibble));
  }
  return kept;
}

// ------------------------------ fromMatrix
// Four planes side by side, one per lane, each of their elements a
// register: the four side planes, then near and far (twice). A lane whose
// largest normal element is out of range takes the elements 1 first, so
// that it divides nothing by zero and forms no infinity, and comes out as
// the zero plane.
struct VEXO_DETAIL_ABI PlaneLanes {
  __m128 e[4];  // normal x, y, z and a3, one plane per lane
};
VEXO_DETAIL_ABI inline void normalizedPlanes(const PlaneLanes& a, vexo::frustum& f, int first,
                                             int count) noexcept {
  const __m128 sign = signs(1, 1, 1, 1), one = splat(1.0f);
  const __m128 g = _mm_max_ps(_mm_andnot_ps(sign, a.e[2]),
                              _mm_max_ps(_mm_andnot_ps(sign, a.e[1]), _mm_andnot_ps(sign, a.e[0])));
  const __m128 valid = _mm_and_ps(_mm_cmpge_ps(g, splat(1.0f / static_cast<float>(1ull << 40))),
                                  _mm_cmple_ps(g, splat(FLT_MAX)));
  const auto pick = [valid, one](__m128 v) {
    return _mm_or_ps(_mm_and_ps(valid, v), _mm_andnot_ps(valid, one));
  };
  // 2^-e for g = 2^e * f, e at most 126: the exponent field 254 - min(that
  // of g, 253), formed on 16-bit halves whose upper ones are 0.
  const __m128i field = _mm_srli_epi32(_mm_castps_si128(pick(g)), 23);
  const __m128i scaleField =
      _mm_sub_epi32(_mm_set1_epi32(254), _mm_min_epi16(field, _mm_set1_epi32(253)));
  const __m128 s = _mm_castsi128_ps(_mm_slli_epi32(scaleField, 23));
  const __m128 x = term(pick(a.e[0]), s), y = term(pick(a.e[1]), s), z = term(pick(a.e[2]), s);
  const __m128 offset = term(_mm_xor_ps(pick(a.e[3]), sign), s);
  const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(term(x, x), term(y, y)), term(z, z)));
  const __m128 keep = _mm_and_ps(valid, _mm_cmpgt_ps(len, splat(DEGENERACY_THRESHOLD)));
  __m128 p0 = _mm_and_ps(keep, _mm_div_ps(x, len)), p1 = _mm_and_ps(keep, _mm_div_ps(y, len));
  __m128 p2 = _mm_and_ps(keep, _mm_div_ps(z, len)), p3 = _mm_and_ps(keep, _mm_div_ps(offset, len));
  _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
  const __m128 planes[4] = {p0, p1, p2, p3};
  // A plane is trivially copyable, its four floats normal.x, y, z, offset
  // (layout.hpp).
  for (int k = 0; k < count; ++k) {
    __builtin_memcpy(static_cast<void*>(&f.planes[first + k]), &planes[k], sizeof planes[k]);
  }
}
// The rows' sums of frustum::fromMatrix for all six planes, from the
// columns: element e of the side planes is column e's lane 3 plus or minus
// its lanes 0, 0, 1, 1 (a difference is the sum with the sign flipped,
// exactly), and of near and far its lane 3 and lane 2 as the depth range
// takes them.
VEXO_DETAIL_ABI inline void fromMatrix(const mat4& m, clipDepth depth, vexo::frustum& f) noexcept {
  const __m128 flip = signs(0, 1, 0, 1);
  // Near, far: r3 + r2, r3 - r2 (-1..1); r2, r3 - r2 (0..1); r3 - r2, r2
  // (1..0); lanes 2 and 3 repeat them.
  const bool reversed = depth == clipDepth::ONE_TO_ZERO;
  const bool zeroToOne = depth == clipDepth::ZERO_TO_ONE;
  const __m128 nearFarSigns = reversed ? signs(1, 0, 1, 0) : signs(0, 1, 0, 1);
  const __m128 alone = _mm_castsi128_ps(reversed    ? _mm_setr_epi32(0, -1, 0, -1)
                                        : zeroToOne ? _mm_setr_epi32(-1, 0, -1, 0)
                                                    : _mm_setzero_si128());
  PlaneLanes sides, depthPlanes;
  for (int e = 0; e < 4; ++e) {
    const __m128 c = _mm_loadu_ps(m.m + 4 * e);
    const __m128 r3 = broadcast<3>(c);
    sides.e[e] = _mm_add_ps(r3, _mm_xor_ps(permute<_MM_SHUFFLE(1, 1, 0, 0)>(c), flip));
    const __m128 r2 = broadcast<2>(c);
    const __m128 summed = _mm_add_ps(r3, _mm_xor_ps(r2, nearFarSigns));
    depthPlanes.e[e] = _mm_or_ps(_mm_and_ps(alone, r2), _mm_andnot_ps(alone, summed));
  }
  normalizedPlanes(sides, f, 0, 4);
  normalizedPlanes(depthPlanes, f, 4, 2);
}

// ------------------------------ cull(spheres)
// Spheres, one per lane: the four floats of each are one 16-byte load,
// transposed into centre x, y, z and radius. Then sphereOutside's
// operations, every plane for every lane.
template <class G>
VEXO_DETAIL_ABI inline typename G::V spheresOutside(const CullLanes<G>& p, typename G::V x,
                                                    typename G::V y, typename G::V z,
                                                    const typename G::V r) noexcept {
  using V = typename G::V;
  V outside = G::less(r, G::splat(0.0f));
  // A sphere that is outside for its negative radius takes no arithmetic
  // in sphereOutside: its lanes are cleared, so that an infinite centre
  // there raises nothing the single call would not. Such spheres are rare,
  // and the branch keeps the clearing off the usual path.
  if (G::bits(outside) != 0) {
    x = G::clear(outside, x);
    y = G::clear(outside, y);
    z = G::clear(outside, z);
  }
  const V sum = G::add(G::add(G::add(G::magnitude(x), G::magnitude(y)), G::magnitude(z)), r);
  const V q = G::add(r, G::term(sum, G::splat(kBoundScale)));
  for (int k = 0; k < 6; ++k) {
    const V d = G::add(G::add(G::term(p.nx[k], x), G::term(p.ny[k], y)), G::term(p.nz[k], z));
    outside = G::either(outside, G::less(G::add(d, q), p.b[k]));
  }
  return outside;
}
VEXO_DETAIL_ABI inline __m128 load16(const void* p) noexcept {
  __m128 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
// The groups of four from `done` on; done moves past them. Returns the
// number visible.
VEXO_DETAIL_ABI inline std::size_t cullGroups(const CullPlanes& planes, const sphere* s,
                                              std::size_t count, unsigned char* visible,
                                              std::size_t& done) noexcept {
  using G = FourPoints;
  const CullLanes<G> p(planes);
  std::size_t kept = 0, i = done;
  for (; i + 4 <= count; i += 4) {
    __m128 x, y, z, r;
    transpose<G>(load16(s + i), load16(s + i + 1), load16(s + i + 2), load16(s + i + 3), x, y, z,
                 r);
    kept += storeVisible<4>(G::bits(spheresOutside<G>(p, x, y, z, r)), visible + i);
  }
  done = i;
  return kept;
}

// ------------------------------ cull(boxes)
// Boxes, one per lane: a box's min and max are two points, so two groups
// of points in lanes (pointsToLanes) hold the corners of four boxes,
// (min0, max0, min1, max1) and (min2, max2, min3, max3), and an even and
// an odd shuffle part them. Then boxOutside's operations.
template <class G>
VEXO_DETAIL_ABI inline typename G::V boxesOutside(const CullLanes<G>& p, typename G::V lo[3],
                                                  typename G::V hi[3]) noexcept {
  using V = typename G::V;
  V outside =
      G::either(G::either(G::less(hi[0], lo[0]), G::less(hi[1], lo[1])), G::less(hi[2], lo[2]));
  // An empty box takes no arithmetic in boxOutside: its lanes are cleared,
  // so that empty()'s infinities times a zero normal raise nothing. Empty
  // boxes are rare, and the branch keeps the clearing off the usual path.
  if (G::bits(outside) != 0) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = G::clear(outside, lo[k]);
      hi[k] = G::clear(outside, hi[k]);
    }
  }
  const V sum = G::add(G::add(G::add(G::magnitude(lo[0]), G::magnitude(hi[0])),
                              G::add(G::magnitude(lo[1]), G::magnitude(hi[1]))),
                       G::add(G::magnitude(lo[2]), G::magnitude(hi[2])));
  const V q = G::term(sum, G::splat(kBoundScale));
  for (int k = 0; k < 6; ++k) {
    const V dx = G::larger(G::term(p.nx[k], lo[0]), G::term(p.nx[k], hi[0]));
    const V dy = G::larger(G::term(p.ny[k], lo[1]), G::term(p.ny[k], hi[1]));
    const V dz = G::larger(G::term(p.nz[k], lo[2]), G::term(p.nz[k], hi[2]));
    outside = G::either(outside, G::less(G::add(G::add(G::add(dx, dy), dz), q), p.b[k]));
  }
  return outside;
}
// The corners of two groups of points (a0, b0, c0) and (a1, b1, c1), as
// G::load gives them, to the boxes' min and max coordinates.
template <class G>
VEXO_DETAIL_ABI inline void cornersToBoxes(typename G::V a0, typename G::V b0, typename G::V c0,
                                           typename G::V a1, typename G::V b1, typename G::V c1,
                                           typename G::V lo[3], typename G::V hi[3]) noexcept {
  using V = typename G::V;
  V first[3], second[3];
  pointsToLanes<G>(a0, b0, c0, first[0], first[1], first[2]);
  pointsToLanes<G>(a1, b1, c1, second[0], second[1], second[2]);
  for (int k = 0; k < 3; ++k) {
    lo[k] = G::template shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(first[k], second[k]);
    hi[k] = G::template shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(first[k], second[k]);
  }
}
VEXO_DETAIL_ABI inline std::size_t cullGroups(const CullPlanes& planes, const aabb* boxes,
                                              std::size_t count, unsigned char* visible,
                                              std::size_t& done) noexcept {
  using G = FourPoints;
  static_assert(sizeof(aabb) == 2 * sizeof(vec3), "a box is two points");
  const CullLanes<G> p(planes);
  std::size_t kept = 0, i = done;
  for (; i + 4 <= count; i += 4) {
    const vec3* corners = reinterpret_cast<const vec3*>(boxes + i);
    __m128 a0, b0, c0, a1, b1, c1, lo[3], hi[3];
    G::load(corners, a0, b0, c0);
    G::load(corners + 4, a1, b1, c1);
    cornersToBoxes<G>(a0, b0, c0, a1, b1, c1, lo, hi);
    kept += storeVisible<4>(G::bits(boxesOutside<G>(p, lo, hi)), visible + i);
  }
  done = i;
  return kept;
}

// ------------------------------ aabb::transformed
// The rows of the image in lanes 0..2, column by column: the column's
// products with the box's min and max coordinate, their smaller and larger
// (vexo::min's and vexo::max's rules), summed in column order, then the
// translation; s from the columns' magnitudes likewise. Lane 3, the bottom
// row, which the formula does not read, is cleared first, so that no
// element there can raise an exception.
// One column's part: the smaller and the larger of its products with the
// box's coordinates lo and hi, and its magnitudes times |lo| + |hi|.
struct VEXO_DETAIL_ABI BoxColumn {
  __m128 smaller, larger, bound;
  BoxColumn(__m128 c, float lo, float hi) noexcept {
    const __m128 a = term(c, splat(lo)), b = term(c, splat(hi));
    smaller = _mm_min_ps(b, a);
    larger = _mm_max_ps(b, a);
    bound =
        term(_mm_andnot_ps(signs(1, 1, 1, 1), c), splat(__builtin_fabsf(lo) + __builtin_fabsf(hi)));
  }
};
VEXO_DETAIL_ABI inline aabb transformedBox(const aabb& box, const mat4& m) noexcept {
  const __m128 rows = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  const BoxColumn x(_mm_and_ps(_mm_loadu_ps(m.m), rows), box.min.x, box.max.x);
  const BoxColumn y(_mm_and_ps(_mm_loadu_ps(m.m + 4), rows), box.min.y, box.max.y);
  const BoxColumn z(_mm_and_ps(_mm_loadu_ps(m.m + 8), rows), box.min.z, box.max.z);
  const __m128 t = _mm_and_ps(_mm_loadu_ps(m.m + 12), rows);
  const __m128 low = _mm_add_ps(_mm_add_ps(_mm_add_ps(x.smaller, y.smaller), z.smaller), t);
  const __m128 high = _mm_add_ps(_mm_add_ps(_mm_add_ps(x.larger, y.larger), z.larger), t);
  const __m128 s = _mm_add_ps(_mm_add_ps(_mm_add_ps(x.bound, y.bound), z.bound),
                              _mm_andnot_ps(signs(1, 1, 1, 1), t));
  const __m128 w = term(_mm_add_ps(s, splat(kBoundFloor)), splat(kBoundScale));
  return aabb(store3(_mm_sub_ps(low, w)), store3(_mm_add_ps(high, w)));
}

// frame batches
// ------------------------------ cull(boxes, world)
// kPoints boxes and their matrices, one per lane: the boxes' corners as
// cull(boxes) takes them; each matrix's columns 16 bytes at a time, the
// group's column c transposed into its rows (row 3, which
// aabb::transformed does not read, is dropped). Then aabb::transformed's
// operations in lanes, and boxesOutside on the results. A lane whose box
// is empty is outside, and its corners and matrix are cleared before the
// arithmetic, so that nothing formed there can raise what the single
// calls, which read no matrix for it, would not.
//
// One row i of the image, with a, b, c, t = at(0,i), at(1,i), at(2,i),
// at(3,i) and r the box's |min| + |max| per axis.
template <class G>
VEXO_DETAIL_ABI inline void transformedRow(typename G::V a, typename G::V b, typename G::V c,
                                           typename G::V t, const typename G::V (&lo)[3],
                                           const typename G::V (&hi)[3],
                                           const typename G::V (&r)[3], typename G::V& low,
                                           typename G::V& high) noexcept {
  using V = typename G::V;
  const V ax = G::term(a, lo[0]), bx = G::term(a, hi[0]);
  const V ay = G::term(b, lo[1]), by = G::term(b, hi[1]);
  const V az = G::term(c, lo[2]), bz = G::term(c, hi[2]);
  const V s = G::add(G::add(G::add(G::term(G::magnitude(a), r[0]), G::term(G::magnitude(b), r[1])),
                            G::term(G::magnitude(c), r[2])),
                     G::magnitude(t));
  const V w = G::term(G::add(s, G::splat(kBoundFloor)), G::splat(kBoundScale));
  low = G::subtract(
      G::add(G::add(G::add(G::smaller(ax, bx), G::smaller(ay, by)), G::smaller(az, bz)), t), w);
  high =
      G::add(G::add(G::add(G::add(G::larger(ax, bx), G::larger(ay, by)), G::larger(az, bz)), t), w);
}
template <class G>
VEXO_DETAIL_ABI inline typename G::V transformedBoxesOutside(const CullLanes<G>& p,
                                                             const aabb* boxes,
                                                             const mat4* world) noexcept {
  using V = typename G::V;
  static_assert(sizeof(aabb) == 2 * sizeof(vec3), "a box is two points");
  constexpr std::size_t kCorners = 4 * sizeof(aabb);
  const unsigned char* corners = reinterpret_cast<const unsigned char*>(boxes);
  V lo[3], hi[3];
  cornersToBoxes<G>(G::loadBlocks(corners, kCorners), G::loadBlocks(corners + 16, kCorners),
                    G::loadBlocks(corners + 32, kCorners), G::loadBlocks(corners + 48, kCorners),
                    G::loadBlocks(corners + 64, kCorners), G::loadBlocks(corners + 80, kCorners),
                    lo, hi);
  // Column k's rows 0..3 in x, y, z, w.
  QuatLanes<G> c0 = loadRecords<G>(world->m, sizeof(mat4));
  QuatLanes<G> c1 = loadRecords<G>(world->m + 4, sizeof(mat4));
  QuatLanes<G> c2 = loadRecords<G>(world->m + 8, sizeof(mat4));
  QuatLanes<G> c3 = loadRecords<G>(world->m + 12, sizeof(mat4));
  const V empty =
      G::either(G::either(G::less(hi[0], lo[0]), G::less(hi[1], lo[1])), G::less(hi[2], lo[2]));
  // Empty boxes are rare, and the branch keeps the clearing off the usual
  // path.
  if (G::bits(empty) != 0) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = G::clear(empty, lo[k]);
      hi[k] = G::clear(empty, hi[k]);
    }
    const V zero = G::splat(0.0f);
    const QuatLanes<G> zeros{zero, zero, zero, zero};
    c0 = selectQuats<G>(empty, zeros, c0);
    c1 = selectQuats<G>(empty, zeros, c1);
    c2 = selectQuats<G>(empty, zeros, c2);
    c3 = selectQuats<G>(empty, zeros, c3);
  }
  const V r[3] = {G::add(G::magnitude(lo[0]), G::magnitude(hi[0])),
                  G::add(G::magnitude(lo[1]), G::magnitude(hi[1])),
                  G::add(G::magnitude(lo[2]), G::magnitude(hi[2]))};
  V low[3], high[3];
  transformedRow<G>(c0.x, c1.x, c2.x, c3.x, lo, hi, r, low[0], high[0]);
  transformedRow<G>(c0.y, c1.y, c2.y, c3.y, lo, hi, r, low[1], high[1]);
  transformedRow<G>(c0.z, c1.z, c2.z, c3.z, lo, hi, r, low[2], high[2]);
  return G::either(empty, boxesOutside<G>(p, low, high));
}
// The groups from `done` on; done moves past them. Returns the number
// visible.
template <class G>
VEXO_DETAIL_ABI inline std::size_t transformedGroups(const CullPlanes& planes, const aabb* boxes,
                                                     const mat4* world, std::size_t count,
                                                     unsigned char* visible,
                                                     std::size_t& done) noexcept {
  const CullLanes<G> p(planes);
  std::size_t kept = 0, i = done;
  for (; i + G::kPoints <= count; i += G::kPoints) {
    kept += storeVisible<G::kPoints>(G::bits(transformedBoxesOutside<G>(p, boxes + i, world + i)),
                                     visible + i);
  }
  done = i;
  return kept;
}
VEXO_DETAIL_ABI inline std::size_t cullTransformed(const CullPlanes& planes, const aabb* boxes,
                                                   const mat4* world, std::size_t count,
                                                   unsigned char* visible,
                                                   std::size_t& done) noexcept {
  return transformedGroups<FourLanes>(planes, boxes, world, count, visible, done);
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
