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
// lanes, two 128-bit halves side by side).
//
// Points x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3 go to one coordinate per
// register, and back, in each 128-bit half.
template <class G, class V>
VEXO_DETAIL_ABI inline void pointsToLanes(V a, V b, V c, V& x, V& y, V& z) noexcept {
  const V x2y2x3y3 = G::template shuffle<_MM_SHUFFLE(2, 1, 3, 2)>(b, c);
  const V y0z0y1z1 = G::template shuffle<_MM_SHUFFLE(1, 0, 2, 1)>(a, b);
  x = G::template shuffle<_MM_SHUFFLE(2, 0, 3, 0)>(a, x2y2x3y3);
  y = G::template shuffle<_MM_SHUFFLE(3, 1, 2, 0)>(y0z0y1z1, x2y2x3y3);
  z = G::template shuffle<_MM_SHUFFLE(3, 0, 3, 1)>(y0z0y1z1, c);
}
// Back in six shuffles, two deep: the even and odd lanes of pairs of
// coordinates first, then each register of points from two of those.
template <class G, class V>
VEXO_DETAIL_ABI inline void lanesToPoints(V x, V y, V z, V& a, V& b, V& c) noexcept {
  const V x0x2y0y2 = G::template shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(x, y);
  const V y1y3z1z3 = G::template shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(y, z);
  const V z0z2x1x3 = G::template shuffle<_MM_SHUFFLE(3, 1, 2, 0)>(z, x);
  a = G::template shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(x0x2y0y2, z0z2x1x3);
  b = G::template shuffle<_MM_SHUFFLE(3, 1, 2, 0)>(y1y3z1z3, x0x2y0y2);
  c = G::template shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(z0z2x1x3, y1y3z1z3);
}
// The batch from `begin` on, a group of points at a time: op.apply(a, b, c)
// replaces a group's three registers of points (as pointsToLanes takes
// them) with its results. A group's floats are all loaded before any is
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
// bytes) miss no line.
template <std::size_t Bytes>
VEXO_DETAIL_ABI inline void prefetchAhead(const vec3* in, const vec3* out) noexcept {
  constexpr std::uintptr_t kAhead = 1024;
  for (std::uintptr_t at = kAhead; at < kAhead + Bytes; at += 64) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(in) + at));
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(out) + at), 1);
  }
}
template <class G, class Op>
VEXO_DETAIL_ABI inline std::size_t groups(const Op& op, const vec3* in, vec3* out,
                                          std::size_t begin, std::size_t n) noexcept {
  using V = typename G::V;
  const std::size_t end = begin + (n - begin) / G::kPoints * G::kPoints;
  for (std::size_t i = begin; i < end; i += G::kPoints) {
    prefetchAhead<G::kPoints * sizeof(vec3)>(in + i, out + i);
    V a, b, c;
    G::load(in + i, a, b, c);
    op.apply(a, b, c);
    G::store(out + i, a, b, c);
  }
  return end;
}
// groups two at a time from 0 on, both loaded before either is stored;
// returns where they stopped. For the 8-lane rotate batch: its loop and
// prefetch instructions per point halve, and a step is exactly three
// lines. With SSE2's eight or sixteen registers the second group would
// spill, so the 4-lane batches take one group at a time.
template <class G, class Op>
VEXO_DETAIL_ABI inline std::size_t pairs(const Op& op, const vec3* in, vec3* out,
                                         std::size_t n) noexcept {
  using V = typename G::V;
  constexpr std::size_t kStep = 2 * G::kPoints;
  const std::size_t end = n / kStep * kStep;
  for (std::size_t i = 0; i < end; i += kStep) {
    prefetchAhead<kStep * sizeof(vec3)>(in + i, out + i);
    V a[2], b[2], c[2];
    for (std::size_t k = 0; k < 2; ++k) G::load(in + i + k * G::kPoints, a[k], b[k], c[k]);
    for (std::size_t k = 0; k < 2; ++k) op.apply(a[k], b[k], c[k]);
    for (std::size_t k = 0; k < 2; ++k) G::store(out + i + k * G::kPoints, a[k], b[k], c[k]);
  }
  return end;
}
// The groups of four from `begin` on, then the last one to three points as
// one more group, copied out and back, its other lanes zero: every point
// of a batch takes the same operations.
template <class Op>
VEXO_DETAIL_ABI inline void finishGroups(const Op& op, const vec3* in, vec3* out,
                                         std::size_t begin, std::size_t n) noexcept {
  const std::size_t done = groups<FourPoints>(op, in, out, begin, n);
  if (done == n) return;
  vec3 last[FourPoints::kPoints];
  for (std::size_t i = done; i < n; ++i) last[i - done] = in[i];
  groups<FourPoints>(op, last, last, 0, FourPoints::kPoints);
  for (std::size_t i = done; i < n; ++i) out[i] = last[i - done];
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
    return G::add(G::add(G::add(G::term(e[r], x), G::term(e[4 + r], y)),
                         G::term(e[8 + r], z)),
                  e[12 + r]);
  }
  void apply(V& a, V& b, V& c) const noexcept {
    V x, y, z;
    pointsToLanes<G>(a, b, c, x, y, z);
    const V d = G::divisor(row(3, x, y, z));
    lanesToPoints<G>(G::divide(row(0, x, y, z), d), G::divide(row(1, x, y, z), d),
                     G::divide(row(2, x, y, z), d), a, b, c);
  }
};

// Rows 0..2 where the points lie: lane k of register j holds coordinate
// (4j + k) mod 3 of point (4j + k) div 3, so the lanes of a, b and c are
// rows (0, 1, 2, 0), (1, 2, 0, 1), (2, 0, 1, 2) of points (0, 0, 0, 1),
// (1, 1, 2, 2), (2, 3, 3, 3). Each lane gets its point's x, y and z by a
// shuffle and its row's elements from a register of constants; nothing is
// transposed. e[j][c] holds column c's elements for the rows of register j.
template <class G>
struct VEXO_DETAIL_ABI RowsInPlace {
  using V = typename G::V;
  V e[3][4];
  explicit RowsInPlace(const mat4& m) noexcept {
    for (int j = 0; j < 3; ++j) {
      for (int c = 0; c < 4; ++c) {
        const float* column = m.m + 4 * c;
        e[j][c] = G::lanes(column[j], column[(j + 1) % 3], column[(j + 2) % 3], column[j]);
      }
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
    const V ra = sum(0, pick<0, 0, 0, 3>(a), pick<0, 0, 0, 2>(y0z0y1z1),
                     pick<1, 1, 1, 3>(y0z0y1z1));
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
// where the division by the divisor 1 was.
template <class G>
struct VEXO_DETAIL_ABI AffinePoints : RowsInPlace<G> {
  using V = typename G::V;
  V one;
  explicit AffinePoints(const mat4& m) noexcept : RowsInPlace<G>(m), one(G::splat(1.0f)) {
    VEXO_DETAIL_OPAQUE(one);
  }
  void apply(V& a, V& b, V& c) const noexcept {
    this->terms(a, b, c);
    a = G::multiply(G::add(a, this->e[0][3]), one);
    b = G::multiply(G::add(b, this->e[1][3]), one);
    c = G::multiply(G::add(c, this->e[2][3]), one);
  }
};
// transformVector: the three terms of rows 0..2.
template <class G>
struct VEXO_DETAIL_ABI Directions : RowsInPlace<G> {
  using RowsInPlace<G>::RowsInPlace;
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
      : x(G::splat(q.x)), y(G::splat(q.y)), z(G::splat(q.z)), w(G::splat(q.w)),
        cx(G::splat(-q.x)), cy(G::splat(-q.y)), cz(G::splat(-q.z)),
        xw(G::splat(detail::term(q.x, 0.0f))), yw(G::splat(detail::term(q.y, 0.0f))),
        zw(G::splat(detail::term(q.z, 0.0f))), ww(G::splat(detail::term(q.w, 0.0f))) {}
  void apply(V& a, V& b, V& c) const noexcept {
    V vx, vy, vz;
    pointsToLanes<G>(a, b, c, vx, vy, vz);
    const auto t = [](V p, V q) { return G::term(p, q); };
    const V px = G::subtract(G::add(G::add(t(w, vx), xw), t(y, vz)), t(z, vy));
    const V py = G::add(G::add(G::subtract(t(w, vy), t(x, vz)), yw), t(z, vx));
    const V pz = G::add(G::subtract(G::add(t(w, vz), t(x, vy)), t(y, vx)), zw);
    const V pw = G::subtract(G::subtract(G::subtract(ww, t(x, vx)), t(y, vy)), t(z, vz));
    // p * (cx, cy, cz, w)
    lanesToPoints<G>(G::subtract(G::add(G::add(t(pw, cx), t(px, w)), t(py, cz)), t(pz, cy)),
                     G::add(G::add(G::subtract(t(pw, cy), t(px, cz)), t(py, w)), t(pz, cx)),
                     G::add(G::subtract(G::add(t(pw, cz), t(px, cy)), t(py, cx)), t(pz, w)),
                     a, b, c);
  }
};

// ------------------------------ The 2D batches: mat3::transformPoints,
// ------------------------------ mat3::transformVectors
// A group is G::kPoints 2D points in two registers, as they lie: x0 y0 x1
// y1 | x2 y2 x3 y3 for 4 lanes, four points a register for 8 (two in each
// 128-bit half); op.apply(a, b) replaces them with their results. Both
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
// one more group, copied out and back, its other lanes zero, as for the 3D
// batches.
template <class Op>
VEXO_DETAIL_ABI inline void finishGroups(const Op& op, const vec2* in, vec2* out,
                                         std::size_t begin, std::size_t n) noexcept {
  const std::size_t done = groups<FourPoints>(op, in, out, begin, n);
  if (done == n) return;
  vec2 last[FourPoints::kPoints];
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
// ones), rows 0..2, and back. Each point's w is formed once, where the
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

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
