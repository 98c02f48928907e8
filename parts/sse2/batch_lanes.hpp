// The batches' machinery, written once for 4 and 8 lanes: the ops and the
// loops over groups of points.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// ------------------------------ The batches: transformPoints,
// ------------------------------ transformVectors, rotate
// Written once for every width: Group supplies a register type V holding
// one coordinate of kPoints points, and the lane operations on it (for 8
// lanes, two 128-bit halves side by side), and its own load, store and
// transposes between points and lanes (toLanes, toPoints: for 16 lanes,
// avx512::SixteenPoints keeps the points as they lie in memory).
//
// The batch from `begin` on, a group of points at a time: op.apply(a, b, c)
// replaces a group's three registers of points (as G::load gives them)
// with its results. A group's floats are all loaded before any is
// stored, so in == out works. The ops splat their matrix or quaternion
// once, into locals no store to out can change. Returns where the groups
// stopped.
//
// Each group also asks for its lines 1 KiB on in both arrays, the
// output's for writing: a batch too large for the caches then finds its
// input on the way and owns its output's lines before the stores reach
// them, where the hardware's own prefetch leaves the stores waiting. A
// prefetch never faults, so it may pass the ends; its address is formed
// as an integer, not as a pointer past the arrays. One prefetch per 64
// bytes, the shortest line of the x86 targets, so that 8-lane groups (96
// bytes) miss no line. A group whose kPrefetch is false asks for nothing:
// the 16-lane groups, which on the AVX-512 machine measured (bench/README.md)
// ran a million points in two thirds of the time on the hardware's
// prefetch alone.
template <std::size_t Bytes>
VEXO_DETAIL_ABI inline void prefetchAhead(const vec3* in, const vec3* out) noexcept {
  constexpr std::uintptr_t kAhead = 1024;
  for (std::uintptr_t at = kAhead; at < kAhead + Bytes; at += 64) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(in) + at));
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(out) + at),
                       1);
  }
}
template <class G, class Op>
VEXO_DETAIL_ABI inline std::size_t groups(const Op& op, const vec3* in, vec3* out,
                                          std::size_t begin, std::size_t n) noexcept {
  using V = typename G::V;
  const std::size_t end = begin + (n - begin) / G::kPoints * G::kPoints;
  for (std::size_t i = begin; i < end; i += G::kPoints) {
    if (G::kPrefetch) prefetchAhead<G::kPoints * sizeof(vec3)>(in + i, out + i);
    V a, b, c;
    G::load(in + i, a, b, c);
    op.apply(a, b, c);
    G::store(out + i, a, b, c);
  }
  return end;
}
// groups two at a time from `begin` on, both loaded before either is
// stored; returns where they stopped. For the 8-lane rotate batch: its
// loop and prefetch instructions per point halve, and a step is exactly
// three lines. With SSE2's eight or sixteen registers the second group
// would spill, so the 4-lane batches take one group at a time.
template <class G, class Op>
VEXO_DETAIL_ABI inline std::size_t pairs(const Op& op, const vec3* in, vec3* out, std::size_t begin,
                                         std::size_t n) noexcept {
  using V = typename G::V;
  constexpr std::size_t kStep = 2 * G::kPoints;
  const std::size_t end = begin + (n - begin) / kStep * kStep;
  for (std::size_t i = begin; i < end; i += kStep) {
    prefetchAhead<kStep * sizeof(vec3)>(in + i, out + i);
    V a[2], b[2], c[2];
    for (std::size_t k = 0; k < 2; ++k) G::load(in + i + k * G::kPoints, a[k], b[k], c[k]);
    for (std::size_t k = 0; k < 2; ++k) op.apply(a[k], b[k], c[k]);
    for (std::size_t k = 0; k < 2; ++k) G::store(out + i + k * G::kPoints, a[k], b[k], c[k]);
  }
  return end;
}

// transformPoint, one point per lane: the four rows, then rows 0..2
// divided by the divisor of row 3.
template <class G>
struct VEXO_DETAIL_ABI ProjectedPoints {
  using V = typename G::V;
  V e[16];
  explicit ProjectedPoints(const mat4& m) noexcept {
    for (int k = 0; k < 16; ++k) e[k] = G::splat(m.m[k]);
  }
  // Row r for w = 1, as in transformPoint: c3*1 is c3, added as it stands.
  V row(int r, V x, V y, V z) const noexcept {
    return G::add(G::add(G::add(G::term(e[r], x), G::term(e[4 + r], y)), G::term(e[8 + r], z)),
                  e[12 + r]);
  }
  void apply(V& a, V& b, V& c) const noexcept {
    V x, y, z;
    G::toLanes(a, b, c, x, y, z);
    const V d = G::divisor(row(3, x, y, z));
    G::toPoints(G::divide(row(0, x, y, z), d), G::divide(row(1, x, y, z), d),
                G::divide(row(2, x, y, z), d), a, b, c);
  }
};

// Rows 0..2 where the points lie: lane k of register j holds coordinate
// (4j + k) mod 3 of point (4j + k) div 3, so the lanes of a, b and c are
// rows (0, 1, 2, 0), (1, 2, 0, 1), (2, 0, 1, 2) of points (0, 0, 0, 1),
// (1, 1, 2, 2), (2, 3, 3, 3). Each lane gets its point's x, y and z by a
// shuffle and its row's elements from a register of constants; nothing is
// transposed. e[j][c] holds column c's elements for the rows of register j,
// (c0, c1, c2, c0), (c1, c2, c0, c1) or (c2, c0, c1, c2) in each block: one
// permute each of the column in every block (G::blocks), where the four
// floats put in place one by one took four instructions a register, most
// of a short batch's setup.
template <class G>
struct VEXO_DETAIL_ABI RowsInPlace {
  using V = typename G::V;
  V e[3][4];
  explicit RowsInPlace(const mat4& m) noexcept {
    for (int c = 0; c < 4; ++c) {
      const V column = G::blocks(m.m + 4 * c);
      e[0][c] = G::template permute<_MM_SHUFFLE(0, 2, 1, 0)>(column);
      e[1][c] = G::template permute<_MM_SHUFFLE(1, 0, 2, 1)>(column);
      e[2][c] = G::template permute<_MM_SHUFFLE(2, 1, 0, 2)>(column);
    }
  }
  // (p[i], p[j], q[k], q[l]) in each half, and (p[i], p[j], p[k], p[l]).
  template <int I, int J, int K, int L>
  static V pick(V p, V q) noexcept {
    return G::template shuffle<_MM_SHUFFLE(L, K, J, I)>(p, q);
  }
  template <int I, int J, int K, int L>
  static V pick(V p) noexcept {
    return G::template permute<_MM_SHUFFLE(L, K, J, I)>(p);
  }
  // The three terms of each lane's row, (e0*x + e1*y) + e2*z, for the
  // registers a, b, c of points x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
  void terms(V& a, V& b, V& c) const noexcept {
    const V y0z0y1z1 = pick<1, 2, 0, 1>(a, b);
    const V x2y2x3y3 = pick<2, 3, 1, 2>(b, c);
    const V ra =
        sum(0, pick<0, 0, 0, 3>(a), pick<0, 0, 0, 2>(y0z0y1z1), pick<1, 1, 1, 3>(y0z0y1z1));
    const V rb = sum(1, pick<3, 3, 2, 2>(a, b), pick<0, 0, 3, 3>(b), pick<1, 1, 0, 0>(b, c));
    c = sum(2, pick<0, 2, 2, 2>(x2y2x3y3), pick<1, 3, 3, 3>(x2y2x3y3), pick<0, 3, 3, 3>(c));
    a = ra;
    b = rb;
  }
  V sum(int j, V x, V y, V z) const noexcept {
    return G::add(G::add(G::term(e[j][0], x), G::term(e[j][1], y)), G::term(e[j][2], z));
  }
};
// transformPoint for a matrix with affineBottomRow: rows 0..2 for w = 1,
// column 3 added as it stands, each times a 1 the compiler cannot fold,
// where the division by the divisor 1 was. Rows is RowsInPlace<G>, or a
// group's own form of it for another layout of the points in its
// registers (avx512::SixteenRowsInPlace).
template <class G, class Rows = RowsInPlace<G>>
struct VEXO_DETAIL_ABI AffinePoints : Rows {
  using V = typename G::V;
  V one;
  explicit AffinePoints(const mat4& m) noexcept : Rows(m), one(G::splat(1.0f)) {
    VEXO_DETAIL_OPAQUE(one);
  }
  void apply(V& a, V& b, V& c) const noexcept {
    this->terms(a, b, c);
    a = G::multiply(G::add(a, this->e[0][3]), one);
    b = G::multiply(G::add(b, this->e[1][3]), one);
    c = G::multiply(G::add(c, this->e[2][3]), one);
  }
};
// transformVector: the three terms of rows 0..2, Rows as for AffinePoints.
template <class G, class Rows = RowsInPlace<G>>
struct VEXO_DETAIL_ABI Directions : Rows {
  explicit Directions(const mat4& m) noexcept : Rows(m) {}
  using V = typename G::V;
  void apply(V& a, V& b, V& c) const noexcept { this->terms(a, b, c); }
};

// ------------------------------ rotate, the batch
// quat::rotate, one vector per lane: p = q * (v, 0), then p * conjugate(q),
// each component summed in the order of quat::operator*, a subtracted
// product subtracted. The terms by v's w = 0 depend on q alone and are
// formed once, as the scalar formula forms them (x*0 is a signed zero, or
// NaN for an infinite or NaN x).
template <class G>
struct VEXO_DETAIL_ABI Rotation {
  using V = typename G::V;
  V x, y, z, w, cx, cy, cz, xw, yw, zw, ww;
  explicit Rotation(const quat& q) noexcept
      : x(G::splat(q.x)),
        y(G::splat(q.y)),
        z(G::splat(q.z)),
        w(G::splat(q.w)),
        cx(G::splat(-q.x)),
        cy(G::splat(-q.y)),
        cz(G::splat(-q.z)),
        xw(G::splat(detail::term(q.x, 0.0f))),
        yw(G::splat(detail::term(q.y, 0.0f))),
        zw(G::splat(detail::term(q.z, 0.0f))),
        ww(G::splat(detail::term(q.w, 0.0f))) {}
  void apply(V& a, V& b, V& c) const noexcept {
    V vx, vy, vz;
    G::toLanes(a, b, c, vx, vy, vz);
    const auto t = [](V p, V q) { return G::term(p, q); };
    const V px = G::subtract(G::add(G::add(t(w, vx), xw), t(y, vz)), t(z, vy));
    const V py = G::add(G::add(G::subtract(t(w, vy), t(x, vz)), yw), t(z, vx));
    const V pz = G::add(G::subtract(G::add(t(w, vz), t(x, vy)), t(y, vx)), zw);
    const V pw = G::subtract(G::subtract(G::subtract(ww, t(x, vx)), t(y, vy)), t(z, vz));
    // p * (cx, cy, cz, w)
    G::toPoints(G::subtract(G::add(G::add(t(pw, cx), t(px, w)), t(py, cz)), t(pz, cy)),
                G::add(G::add(G::subtract(t(pw, cy), t(px, cz)), t(py, w)), t(pz, cx)),
                G::add(G::subtract(G::add(t(pw, cz), t(px, cy)), t(py, cx)), t(pz, w)), a, b, c);
  }
};

// ------------------------------ The 2D batches: mat3::transformPoints,
// ------------------------------ mat3::transformVectors
// A group is G::kPoints 2D points in two registers, as they lie: x0 y0 x1
// y1 | x2 y2 x3 y3 for 4 lanes, four points a register for 8 and eight
// for 16 (two in each 128-bit block); op.apply(a, b) replaces them with their results. Both
// registers of a group are loaded before either is stored, so in == out
// works. Every product is rounded on its own, as detail::term rounds it.
// No prefetch: the hardware's own keeps up with these arrays, and the 3D
// batches' prefetch 1 KiB ahead made the 2D ones slower in the caches and
// beyond them (bench/README.md, Kernel forms set aside).
static_assert(sizeof(vec2) == 2 * sizeof(float), "two floats");
template <class G, class Op>
VEXO_DETAIL_ABI inline std::size_t groups(const Op& op, const vec2* in, vec2* out,
                                          std::size_t begin, std::size_t n) noexcept {
  using V = typename G::V;
  static_assert(2 * sizeof(V) == G::kPoints * sizeof(vec2), "a group in two registers");
  const std::size_t end = begin + (n - begin) / G::kPoints * G::kPoints;
  for (std::size_t i = begin; i < end; i += G::kPoints) {
    const unsigned char* from = reinterpret_cast<const unsigned char*>(in + i);
    unsigned char* to = reinterpret_cast<unsigned char*>(out + i);
    V a, b;
    __builtin_memcpy(&a, from, sizeof a);
    __builtin_memcpy(&b, from + sizeof a, sizeof b);
    op.apply(a, b);
    __builtin_memcpy(to, &a, sizeof a);
    __builtin_memcpy(to + sizeof a, &b, sizeof b);
  }
  return end;
}
// The groups of four from `begin` on, then the last one to three points as
// one more group, copied out and back, its other lanes zero: every point
// of a batch takes the same operations. Point is vec3 or vec2, whose
// groups() the call finds.
template <class Op, class Point>
VEXO_DETAIL_ABI inline void finishGroups(const Op& op, const Point* in, Point* out,
                                         std::size_t begin, std::size_t n) noexcept {
  const std::size_t done = groups<FourPoints>(op, in, out, begin, n);
  if (done == n) return;
  Point last[FourPoints::kPoints];
  for (std::size_t i = done; i < n; ++i) last[i - done] = in[i];
  groups<FourPoints>(op, last, last, 0, FourPoints::kPoints);
  for (std::size_t i = done; i < n; ++i) out[i] = last[i - done];
}

// Rows 0 and 1 where the points lie: each lane already holds the
// coordinate its row gives, so nothing is transposed. With xx a register's
// x coordinates in both lanes of their point and yy its y coordinates,
// A*xx + B*yy holds m0*x + m3*y in the even lanes and m1*x + m4*y in the
// odd ones, for A = (m0, m1, m0, m1) and B = (m3, m4, m3, m4):
// transformVector's two terms a row.
template <class G>
struct VEXO_DETAIL_ABI Directions2D {
  using V = typename G::V;
  V a, b;
  explicit Directions2D(const mat3& m) noexcept
      : a(G::lanes(m.m[0], m.m[1], m.m[0], m.m[1])), b(G::lanes(m.m[3], m.m[4], m.m[3], m.m[4])) {}
  // (x0, x0, x1, x1) and (y0, y0, y1, y1) in each 128-bit half.
  static V xs(V p) noexcept { return G::template permute<_MM_SHUFFLE(2, 2, 0, 0)>(p); }
  static V ys(V p) noexcept { return G::template permute<_MM_SHUFFLE(3, 3, 1, 1)>(p); }
  V terms(V p) const noexcept { return G::add(G::term(a, xs(p)), G::term(b, ys(p))); }
  void apply(V& p, V& q) const noexcept {
    p = terms(p);
    q = terms(q);
  }
};
// A matrix whose bottom row is (+-0, +-0, 1): (A*xx + B*yy) + C, C =
// (m6, m7, m6, m7), never divided, as transformPoint leaves every point of
// it.
template <class G>
struct VEXO_DETAIL_ABI AffinePoints2D : Directions2D<G> {
  using V = typename G::V;
  V c;
  explicit AffinePoints2D(const mat3& m) noexcept
      : Directions2D<G>(m), c(G::lanes(m.m[6], m.m[7], m.m[6], m.m[7])) {}
  void apply(V& p, V& q) const noexcept {
    p = G::add(this->terms(p), c);
    q = G::add(this->terms(q), c);
  }
};
// transformPoint, one point per lane: a group's x and y coordinates apart
// (for 8 lanes points 0, 1, 4, 5 in the low halves, 2, 3, 6, 7 in the high
// ones; for 16 points 2h, 2h + 1, 2h + 8, 2h + 9 in quarter h), rows 0..2,
// and back. Each point's w is formed once, where the
// interleaved form would form it in both lanes of its point. A point is
// divided where |w| > DEGENERACY_THRESHOLD and w is not exactly 1, as
// transformPoint divides it; elsewhere (NaN w included) it keeps its
// undivided rows. A group whose points all divide, the usual one, divides
// by w and chooses nothing. Any other divides by w or 1 and keeps the
// undivided rows where the divisor is 1: a select, and not the division by
// 1 itself, since x / 1 of a subnormal x is 0 under denormals-are-zero.
// Its quotients pass through the empty asm: clang++ otherwise turns the
// select of r and r / d into r divided by a select of 1 and d, the
// division by 1 again. A kept point's divisor is 1, so its discarded
// quotients raise nothing.
template <class G>
struct VEXO_DETAIL_ABI ProjectedPoints2D {
  using V = typename G::V;
  static constexpr unsigned kEveryLane = (1u << G::kPoints) - 1u;
  V e[9], one, threshold;
  explicit ProjectedPoints2D(const mat3& m) noexcept
      : one(G::splat(1.0f)), threshold(G::splat(DEGENERACY_THRESHOLD)) {
    for (int k = 0; k < 9; ++k) e[k] = G::splat(m.m[k]);
  }
  // Row r of (x, y, 1): (at(0,r)*x + at(1,r)*y) + at(2,r).
  V row(int r, V x, V y) const noexcept {
    return G::add(G::add(G::term(e[r], x), G::term(e[3 + r], y)), e[6 + r]);
  }
  void apply(V& a, V& b) const noexcept {
    const V x = G::template shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(a, b);
    const V y = G::template shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(a, b);
    const V rx = row(0, x, y), ry = row(1, x, y), w = row(2, x, y);
    const V above = G::less(threshold, G::magnitude(w));
    const V ones = G::equal(w, one);
    V sx, sy;
    if ((G::bits(above) & ~G::bits(ones)) == kEveryLane) {
      sx = G::divide(rx, w);
      sy = G::divide(ry, w);
    } else {
      const V divides = G::clear(ones, above);
      const V d = G::select(divides, w, one);
      V qx = G::divide(rx, d), qy = G::divide(ry, d);
      VEXO_DETAIL_OPAQUE(qx);
      VEXO_DETAIL_OPAQUE(qy);
      sx = G::select(divides, qx, rx);
      sy = G::select(divides, qy, ry);
    }
    a = G::unpackLow(sx, sy);
    b = G::unpackHigh(sx, sy);
  }
};

// frame batches
// ------------------------------ The frame batches: lerp, nlerp, slerp
// ------------------------------ and fromTrs on arrays
// Written once for every width, as the batches above, for a group with
// the operations of FourLanes (avx::EightLanes and avx512::SixteenLanes
// are the others): element 4h + l of a group in lane l of block h. Each group's inputs are all
// loaded before its results are stored, so an output may be one of the
// inputs (in place); the last elements, fewer than a group, are left to
// the caller, which gives them the single calls. The components are
// written out one by one, not as loops over arrays of registers, which
// g++ -O2 leaves on the stack.
//
// The 4x4 transpose in each block: lane l of a, b, c, d to lanes 0..3 of
// x, y, z, w (l = 0..3), records to components and components to records.
// The culling batches use it too.
template <class G>
VEXO_DETAIL_ABI inline void transpose(typename G::V a, typename G::V b, typename G::V c,
                                      typename G::V d, typename G::V& x, typename G::V& y,
                                      typename G::V& z, typename G::V& w) noexcept {
  using V = typename G::V;
  const V ab01 = G::unpackLow(a, b), cd01 = G::unpackLow(c, d);
  const V ab23 = G::unpackHigh(a, b), cd23 = G::unpackHigh(c, d);
  x = G::lowPairs(ab01, cd01);
  y = G::highPairs(ab01, cd01);
  z = G::lowPairs(ab23, cd23);
  w = G::highPairs(ab23, cd23);
}
// A group's quaternions as their components, one register each, and its
// vec3s likewise.
template <class G>
struct VEXO_DETAIL_ABI QuatLanes {
  typename G::V x, y, z, w;
};
template <class G>
struct VEXO_DETAIL_ABI PointLanes {
  typename G::V x, y, z;
};
// The group's 4-float records at p (quaternions, or a column of each of
// its matrices, records `stride` bytes apart) to components, and back.
template <class G>
VEXO_DETAIL_ABI inline QuatLanes<G> loadRecords(const float* p, std::size_t stride) noexcept {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p);
  const std::size_t block = 4 * stride;
  QuatLanes<G> c;
  transpose<G>(G::loadBlocks(bytes, block), G::loadBlocks(bytes + stride, block),
               G::loadBlocks(bytes + 2 * stride, block), G::loadBlocks(bytes + 3 * stride, block),
               c.x, c.y, c.z, c.w);
  return c;
}
template <class G>
VEXO_DETAIL_ABI inline void storeRecords(float* p, std::size_t stride, typename G::V x,
                                         typename G::V y, typename G::V z,
                                         typename G::V w) noexcept {
  unsigned char* bytes = reinterpret_cast<unsigned char*>(p);
  const std::size_t block = 4 * stride;
  typename G::V r0, r1, r2, r3;
  transpose<G>(x, y, z, w, r0, r1, r2, r3);
  G::storeBlocks(bytes, block, r0);
  G::storeBlocks(bytes + stride, block, r1);
  G::storeBlocks(bytes + 2 * stride, block, r2);
  G::storeBlocks(bytes + 3 * stride, block, r3);
}
// The group's kPoints quaternions at q to components, and back: the
// records' transposes, or a group's own for records side by side
// (avx512::SixteenLanes has one, a specialization of Quats).
template <class G>
struct VEXO_DETAIL_ABI Quats {
  static QuatLanes<G> load(const quat* q) noexcept {
    return loadRecords<G>(reinterpret_cast<const float*>(q), sizeof(quat));
  }
  static void store(quat* q, const QuatLanes<G>& c) noexcept {
    storeRecords<G>(reinterpret_cast<float*>(q), sizeof(quat), c.x, c.y, c.z, c.w);
  }
};
template <class G>
VEXO_DETAIL_ABI inline QuatLanes<G> loadQuats(const quat* q) noexcept {
  return Quats<G>::load(q);
}
template <class G>
VEXO_DETAIL_ABI inline void storeQuats(quat* q, const QuatLanes<G>& c) noexcept {
  Quats<G>::store(q, c);
}
template <class G>
VEXO_DETAIL_ABI inline PointLanes<G> loadPoints(const vec3* p) noexcept {
  typename G::V a, b, c;
  G::load(p, a, b, c);
  PointLanes<G> l;
  G::toLanes(a, b, c, l.x, l.y, l.z);
  return l;
}
// Component by component: mask ? a : b.
template <class G>
VEXO_DETAIL_ABI inline QuatLanes<G> selectQuats(typename G::V mask, const QuatLanes<G>& a,
                                                const QuatLanes<G>& b) noexcept {
  return QuatLanes<G>{G::select(mask, a.x, b.x), G::select(mask, a.y, b.y),
                      G::select(mask, a.z, b.z), G::select(mask, a.w, b.w)};
}
// Where the groups of `begin`..n stop.
template <class G>
VEXO_DETAIL_ABI constexpr std::size_t groupsEnd(std::size_t begin, std::size_t n) noexcept {
  return begin + (n - begin) / G::kPoints * G::kPoints;
}

// lerp per component, a + (b - a)*t: the group's 3*kPoints floats of each
// array in three registers, whichever vec3 each float belongs to.
template <class G>
VEXO_DETAIL_ABI inline std::size_t lerpGroups(const vec3* a, const vec3* b, float t, vec3* out,
                                              std::size_t begin, std::size_t n) noexcept {
  using V = typename G::V;
  constexpr std::size_t k = G::kPoints;
  const V weight = G::splat(t);
  const auto blend = [weight](V x, V y) { return G::add(x, G::term(G::subtract(y, x), weight)); };
  // Pointers formed without an access, null for n = 0 included.
  const float* fa = reinterpret_cast<const float*>(a);
  const float* fb = reinterpret_cast<const float*>(b);
  float* fo = reinterpret_cast<float*>(out);
  const std::size_t end = groupsEnd<G>(begin, n);
  for (std::size_t i = 3 * begin; i < 3 * end; i += 3 * k) {
    const V r0 = blend(G::loadFloats(fa + i), G::loadFloats(fb + i));
    const V r1 = blend(G::loadFloats(fa + i + k), G::loadFloats(fb + i + k));
    const V r2 = blend(G::loadFloats(fa + i + 2 * k), G::loadFloats(fb + i + 2 * k));
    G::storeFloats(fo + i, r0);
    G::storeFloats(fo + i + k, r1);
    G::storeFloats(fo + i + 2 * k, r2);
  }
  return end;
}

// detail::shorterArc in lanes: d = a.dot(b), summed as quat::dot sums it;
// where d is below zero, b (which becomes e) and d are negated. Returns d.
template <class G>
VEXO_DETAIL_ABI inline typename G::V shorterArcs(const QuatLanes<G>& a, QuatLanes<G>& b) noexcept {
  using V = typename G::V;
  const V d = G::add(G::add(G::add(G::term(a.x, b.x), G::term(a.y, b.y)), G::term(a.z, b.z)),
                     G::term(a.w, b.w));
  const V negative = G::less(d, G::splat(0.0f));
  b = QuatLanes<G>{G::flip(negative, b.x), G::flip(negative, b.y), G::flip(negative, b.z),
                   G::flip(negative, b.w)};
  return G::flip(negative, d);
}
// detail::normalizedBlend in lanes: a + (e - a)*t per component, then
// quat::normalized: the length, k = 1 / length and the four products by
// k, or the identity where the length is not above DEGENERACY_THRESHOLD
// (or NaN). Those lanes divide 1 by the threshold instead, nothing by
// zero: the divisor is the larger of the two (maxps, which takes the
// threshold for a NaN length), one step behind the square root. Blends
// that short are rare, and the branch keeps the identity's selection off
// the usual path (a sixth of the 4-lane nlerp's time).
template <class G>
VEXO_DETAIL_ABI inline QuatLanes<G> normalizedBlends(const QuatLanes<G>& a, const QuatLanes<G>& e,
                                                     typename G::V t) noexcept {
  using V = typename G::V;
  const auto blend = [t](V p, V q) { return G::add(p, G::term(G::subtract(q, p), t)); };
  const V x = blend(a.x, e.x), y = blend(a.y, e.y), z = blend(a.z, e.z), w = blend(a.w, e.w);
  const V len = G::squareRoot(
      G::add(G::add(G::add(G::term(x, x), G::term(y, y)), G::term(z, z)), G::term(w, w)));
  const V one = G::splat(1.0f), threshold = G::splat(DEGENERACY_THRESHOLD);
  const V k = G::divide(one, G::larger(threshold, len));
  QuatLanes<G> r{G::multiply(x, k), G::multiply(y, k), G::multiply(z, k), G::multiply(w, k)};
  const V unit = G::less(threshold, len);
  if (G::bits(unit) != (1u << G::kPoints) - 1) {
    r = QuatLanes<G>{G::keep(unit, r.x), G::keep(unit, r.y), G::keep(unit, r.z),
                     G::select(unit, r.w, one)};
  }
  return r;
}

// nlerp: the shorter arc, then the normalized blend.
template <class G>
VEXO_DETAIL_ABI inline std::size_t nlerpGroups(const quat* a, const quat* b, float t, quat* out,
                                               std::size_t begin, std::size_t n) noexcept {
  const typename G::V weight = G::splat(t);
  const std::size_t end = groupsEnd<G>(begin, n);
  for (std::size_t i = begin; i < end; i += G::kPoints) {
    const QuatLanes<G> qa = loadQuats<G>(a + i);
    QuatLanes<G> e = loadQuats<G>(b + i);
    shorterArcs<G>(qa, e);
    storeQuats<G>(out + i, normalizedBlends<G>(qa, e, weight));
  }
  return end;
}

// slerp: the shorter arc in lanes; the lanes above SLERP_LINEAR_THRESHOLD
// take the normalized blend, the others the weights of the arc from
// detail::slerpSines, one lane at a time (acosf, sinf, sinf and cosf are
// the library's), then their quotients and the blend a*s0 + e*s1 in
// lanes:
//   s0 = cosf(theta) - (d*sinf(theta)) / sinf(theta0),
//   s1 = sinf(theta) / sinf(theta0).
// A group all of one kind skips the other's work. In a mixed group both
// kinds' work runs on all lanes, with the other kind's lanes cleared to
// zeros (and sinf(theta0) = 1), so that those lanes, whose results are
// dropped, form nothing a single call would not: no inf * 0, no division
// by zero.
template <class G>
VEXO_DETAIL_ABI inline QuatLanes<G> arcs(const QuatLanes<G>& a, const QuatLanes<G>& e,
                                         typename G::V d, float t, unsigned blended) noexcept {
  using V = typename G::V;
  float cosine[G::kPoints], sinTheta[G::kPoints], sinTheta0[G::kPoints], cosTheta[G::kPoints];
  G::storeFloats(cosine, d);
  G::storeFloats(sinTheta, G::splat(0.0f));
  G::storeFloats(sinTheta0, G::splat(1.0f));
  G::storeFloats(cosTheta, G::splat(0.0f));
  // The lanes on the arc, lowest first; the others keep s0 = s1 = 0.
  for (unsigned arc = ~blended & ((1u << G::kPoints) - 1); arc != 0; arc &= arc - 1) {
    const unsigned l = static_cast<unsigned>(__builtin_ctz(arc));
    const SlerpSines w = slerpSines(cosine[l], t);
    sinTheta[l] = w.sinTheta;
    sinTheta0[l] = w.sinTheta0;
    cosTheta[l] = w.cosTheta;
  }
  const V sine = G::loadFloats(sinTheta), sine0 = G::loadFloats(sinTheta0);
  const V s0 = G::subtract(G::loadFloats(cosTheta), G::divide(G::term(d, sine), sine0));
  const V s1 = G::divide(sine, sine0);
  const auto weighted = [s0, s1](V p, V q) { return G::add(G::term(p, s0), G::term(q, s1)); };
  return QuatLanes<G>{weighted(a.x, e.x), weighted(a.y, e.y), weighted(a.z, e.z),
                      weighted(a.w, e.w)};
}
template <class G>
VEXO_DETAIL_ABI inline std::size_t slerpGroups(const quat* a, const quat* b, float t, quat* out,
                                               std::size_t begin, std::size_t n) noexcept {
  using V = typename G::V;
  constexpr unsigned kAll = (1u << G::kPoints) - 1;
  const V weight = G::splat(t), zero = G::splat(0.0f);
  const QuatLanes<G> zeros{zero, zero, zero, zero};
  const std::size_t end = groupsEnd<G>(begin, n);
  for (std::size_t i = begin; i < end; i += G::kPoints) {
    const QuatLanes<G> qa = loadQuats<G>(a + i);
    QuatLanes<G> e = loadQuats<G>(b + i);
    const V d = shorterArcs<G>(qa, e);
    const V linear = G::less(G::splat(SLERP_LINEAR_THRESHOLD), d);
    const unsigned blended = G::bits(linear);
    QuatLanes<G> r;
    if (blended == 0) {
      r = arcs<G>(qa, e, d, t, 0);
    } else if (blended == kAll) {
      r = normalizedBlends<G>(qa, e, weight);
    } else {
      r = selectQuats<G>(
          linear,
          normalizedBlends<G>(selectQuats<G>(linear, qa, zeros), selectQuats<G>(linear, e, zeros),
                              weight),
          arcs<G>(selectQuats<G>(linear, zeros, qa), selectQuats<G>(linear, zeros, e),
                  G::select(linear, zero, d), t, blended));
    }
    storeQuats<G>(out + i, r);
  }
  return end;
}

// mat4::fromTrs: fromQuat's products and sums (the doublings e + e), the
// upper 3x3's column c times the scale's component c, then the columns as
// they stand; each column's four rows transposed into the group's
// matrices, whose 16-byte columns are stored whole.
template <class G>
VEXO_DETAIL_ABI inline std::size_t fromTrsGroups(const vec3* translation, const quat* rotation,
                                                 const vec3* scale, mat4* out, std::size_t begin,
                                                 std::size_t n) noexcept {
  using V = typename G::V;
  const V zero = G::splat(0.0f), one = G::splat(1.0f);
  const auto twice = [](V v) { return G::add(v, v); };
  const auto diagonal = [one, twice](V a, V b) { return G::subtract(one, twice(G::add(a, b))); };
  const std::size_t end = groupsEnd<G>(begin, n);
  for (std::size_t i = begin; i < end; i += G::kPoints) {
    const QuatLanes<G> q = loadQuats<G>(rotation + i);
    const PointLanes<G> s = loadPoints<G>(scale + i);
    const PointLanes<G> t = loadPoints<G>(translation + i);
    const V xx = G::term(q.x, q.x), yy = G::term(q.y, q.y), zz = G::term(q.z, q.z);
    const V xy = G::term(q.x, q.y), xz = G::term(q.x, q.z), yz = G::term(q.y, q.z);
    const V xw = G::term(q.x, q.w), yw = G::term(q.y, q.w), zw = G::term(q.z, q.w);
    float* m = out[i].m;
    constexpr std::size_t kStride = sizeof(mat4);
    storeRecords<G>(m, kStride, G::multiply(diagonal(yy, zz), s.x),
                    G::multiply(twice(G::add(xy, zw)), s.x),
                    G::multiply(twice(G::subtract(xz, yw)), s.x), zero);
    storeRecords<G>(m + 4, kStride, G::multiply(twice(G::subtract(xy, zw)), s.y),
                    G::multiply(diagonal(xx, zz), s.y), G::multiply(twice(G::add(yz, xw)), s.y),
                    zero);
    storeRecords<G>(m + 8, kStride, G::multiply(twice(G::add(xz, yw)), s.z),
                    G::multiply(twice(G::subtract(yz, xw)), s.z),
                    G::multiply(diagonal(xx, yy), s.z), zero);
    storeRecords<G>(m + 12, kStride, t.x, t.y, t.z, one);
  }
  return end;
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
