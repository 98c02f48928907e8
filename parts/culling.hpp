namespace vexo {

// ===========================================================================
// Culling: the frustum of a matrix, the tests, their batches, and the
// images of boxes and spheres under a matrix
//
// The bounds. With u = 2^-24, a sum of n rounded products computed in order
// is within n*u (to first order) of the exact sum, relative to the sum of
// the products' magnitudes; a quotient and a square root add u each. Each
// test below compares with a margin of 2^-20 = 16u times such a sum of
// magnitudes, computed alongside, which covers its own operations (at
// most about 11u) and the rounding of the margin itself; the absolute floor
// 2^-60 * 2^-20 covers denormal products and sums, flushed to zero or not.
// A NaN or infinite input fails the margin's comparison, so it is never
// what culls a volume: such a volume is kept, or outside for a reason of
// its own (a negative radius, an empty box).

namespace detail {
// ------------------------------ sphereOutside
// The sphere test of frustum::intersects(sphere), on one sphere. Planes is
// the frustum itself, each plane's cullBound computed as the test reaches
// it, or CullPlanes, the bounds computed once for the batches' rest: the
// same values either way.
VEXO_DETAIL_ABI constexpr vec3 normalOf(const frustum& f, int k) noexcept {
  return f.planes[k].normal;
}
VEXO_DETAIL_ABI constexpr float boundOf(const frustum& f, int k) noexcept {
  return cullBound(f.planes[k]);
}
VEXO_DETAIL_ABI inline vec3 normalOf(const CullPlanes& p, int k) noexcept {
  return vec3(p.nx[k], p.ny[k], p.nz[k]);
}
VEXO_DETAIL_ABI inline float boundOf(const CullPlanes& p, int k) noexcept { return p.b[k]; }
template <class Planes>
VEXO_DETAIL_ABI constexpr bool sphereOutside(const Planes& p, const sphere& s) noexcept {
  const vec3& c = s.centre;
  const float r = s.radius;
  if (r < 0.0f) return true;
  const float sum = ((magnitude(c.x) + magnitude(c.y)) + magnitude(c.z)) + r;
  const float q = r + mul(sum, kBoundScale);
  for (int k = 0; k < 6; ++k) {
    const vec3 n = normalOf(p, k);
    const float d = (term(n.x, c.x) + term(n.y, c.y)) + term(n.z, c.z);
    if (d + q < boundOf(p, k)) return true;
  }
  return false;
}

// ------------------------------ boxOutside
// The box test of frustum::intersects(aabb), on one box, as sphereOutside.
template <class Planes>
VEXO_DETAIL_ABI constexpr bool boxOutside(const Planes& p, const aabb& box) noexcept {
  const vec3& lo = box.min;
  const vec3& hi = box.max;
  if (box.isEmpty()) return true;
  const float sum = ((magnitude(lo.x) + magnitude(hi.x)) + (magnitude(lo.y) + magnitude(hi.y))) +
                    (magnitude(lo.z) + magnitude(hi.z));
  const float q = mul(sum, kBoundScale);
  for (int k = 0; k < 6; ++k) {
    const vec3 n = normalOf(p, k);
    const float d =
        (larger(term(n.x, lo.x), term(n.x, hi.x)) + larger(term(n.y, lo.y), term(n.y, hi.y))) +
        larger(term(n.z, lo.z), term(n.z, hi.z));
    if (d + q < boundOf(p, k)) return true;
  }
  return false;
}
}  // namespace detail

// ------------------------------ fromMatrix
// The clip volume of m in m's own input space (the world, for a
// view-projection), the points p whose clip coordinates c = m * (p, 1)
// have -c.w <= c.x <= c.w, -c.w <= c.y <= c.w and, by depth,
//   NEGATIVE_ONE_TO_ONE        -c.w <= c.z <= c.w
//   ZERO_TO_ONE, ONE_TO_ZERO   0 <= c.z <= c.w.
// With r0..r3 the rows of m (r_i = (at(0,i), at(1,i), at(2,i), at(3,i))),
// each inequality is a . (p, 1) >= 0 for
//   left r3 + r0, right r3 - r0, bottom r3 + r1, top r3 - r1,
//   near  r3 + r2 (-1..1), r2 (0..1), r3 - r2 (1..0),
//   far   r3 - r2 (-1..1, 0..1), r2 (1..0),
// each element one rounded sum or difference: the plane of normal
// (a0, a1, a2) and offset -a3. With g the largest of |a0|, |a1|, |a2|,
// the four are multiplied by 2^-e, e = g's exponent (at most 126), which
// is exact and leaves the plane as it is while bringing g to 1..2, so
// that no square in the normalization is lost to the denormals or beyond
// FLT_MAX; then plane::normalized(). A normal whose g is below 2^-40, or
// which is NaN or infinite, makes the zero plane, which culls nothing:
// the far plane of perspectiveInfinite, whose normal is the difference of
// two equal rows and so exactly zero, is one, and so is every plane of a
// matrix of NaN. Between the rows' sums and the normalization a plane is
// within 5.5u of the exact one relative to its elements, the first part of
// the culling tests' bounds.
VEXO_DETAIL_ABI inline frustum frustum::fromMatrix(const mat4& m, clipDepth depth) noexcept {
  struct Row {
    float e[4];
  };
  const auto row = [&m](int i) { return Row{{m.at(0, i), m.at(1, i), m.at(2, i), m.at(3, i)}}; };
  const auto sum = [](const Row& a, const Row& b, bool plus) {
    Row r{};
    for (int k = 0; k < 4; ++k) r.e[k] = plus ? a.e[k] + b.e[k] : a.e[k] - b.e[k];
    return r;
  };
  const auto toPlane = [](const Row& a) {
    const float g =
        detail::larger(detail::larger(detail::magnitude(a.e[0]), detail::magnitude(a.e[1])),
                       detail::magnitude(a.e[2]));
    // Not (g >= 2^-40 and finite): NaN fails both comparisons.
    if (!(g >= 1.0f / static_cast<float>(1ull << 40) && g <= FLT_MAX)) return plane();
    std::uint32_t bits;
    __builtin_memcpy(&bits, &g, sizeof bits);
    const int e = static_cast<int>((bits >> 23) & 0xFFu) - 127;
    const std::uint32_t scaleBits = static_cast<std::uint32_t>(127 - (e < 126 ? e : 126)) << 23;
    float s;
    __builtin_memcpy(&s, &scaleBits, sizeof s);
    using detail::mul;
    return plane(vec3(mul(a.e[0], s), mul(a.e[1], s), mul(a.e[2], s)), mul(-a.e[3], s))
        .normalized();
  };
  frustum f;
#if defined(VEXO_DETAIL_SSE2)
  detail::sse2::fromMatrix(m, depth, f);
  return f;
#endif
  const Row r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  f.planes[0] = toPlane(sum(r3, r0, true));
  f.planes[1] = toPlane(sum(r3, r0, false));
  f.planes[2] = toPlane(sum(r3, r1, true));
  f.planes[3] = toPlane(sum(r3, r1, false));
  const Row nearFar = sum(r3, r2, false);
  if (depth == clipDepth::ZERO_TO_ONE) {
    f.planes[4] = toPlane(r2);
    f.planes[5] = toPlane(nearFar);
  } else if (depth == clipDepth::ONE_TO_ZERO) {
    f.planes[4] = toPlane(nearFar);
    f.planes[5] = toPlane(r2);
  } else {
    f.planes[4] = toPlane(sum(r3, r2, true));
    f.planes[5] = toPlane(nearFar);
  }
  return f;
}

// ------------------------------ intersects(sphere)
// False only when the sphere lies wholly outside one plane of the
// matrix's clip volume in exact arithmetic (or has a negative radius).
// With c the centre and r the radius, per sphere
//   s = ((|c.x| + |c.y|) + |c.z|) + r,   q = r + s * 2^-20,
// per plane (n, o) the bound b = o - (|o| + 2^-60) * 2^-20, and the
// sphere is outside when, for some plane,
//   ((n.x*c.x + n.y*c.y) + n.z*c.z) + q < b.
// That is d + r < -(margin) for the rounded distance d: the distance's
// three products and two sums (3u of s), the plane's rounding (5.5u of s
// and of |o|), and the sum with q and b's own subtraction (u of r and of
// |o| each) together stay below the margin of 16u of s and of |o|, so a
// sphere that touches or crosses every exact plane is never culled. The
// planes are tested in order and the first that culls ends the test; a
// NaN anywhere keeps the sphere.
VEXO_DETAIL_ABI constexpr bool frustum::intersects(const sphere& s) const noexcept {
  return !detail::sphereOutside(*this, s);
}

// ------------------------------ contains
// intersects(sphere(p, 0)): false only when p is outside in exact
// arithmetic, so a point on a plane, computed or exact, is inside.
VEXO_DETAIL_ABI constexpr bool frustum::contains(const vec3& p) const noexcept {
  return intersects(sphere(p, 0.0f));
}

// ------------------------------ intersects(aabb)
// False only when the box lies wholly outside one plane of the matrix's
// clip volume in exact arithmetic, or is empty. Per box, with lo and hi
// its min and max,
//   s = ((|lo.x| + |hi.x|) + (|lo.y| + |hi.y|)) + (|lo.z| + |hi.z|),
//   q = s * 2^-20,
// and the box is outside when, for some plane (n, o) with b as for the
// sphere,
//   ((max(n.x*lo.x, n.x*hi.x) + max(n.y*lo.y, n.y*hi.y))
//       + max(n.z*lo.z, n.z*hi.z)) + q < b,
// max by the rule of vexo::max: the left side is the distance of the box's
// corner farthest inside that plane, each max of two rounded products
// being the rounded product at that corner. s bounds the magnitudes of
// that corner's coordinates, so the bound is the sphere's, with r = 0. A
// NaN coordinate keeps the box.
VEXO_DETAIL_ABI constexpr bool frustum::intersects(const aabb& box) const noexcept {
  return !detail::boxOutside(*this, box);
}

namespace detail {
VEXO_DETAIL_ABI inline bool outside(const CullPlanes& p, const sphere& s) noexcept {
  return sphereOutside(p, s);
}
VEXO_DETAIL_ABI inline bool outside(const CullPlanes& p, const aabb& box) noexcept {
  return boxOutside(p, box);
}
// Both batches: the groups of 16 (AVX-512), then of 8 (AVX), then of 4
// (SSE2), then the rest one at a time (all of them without the kernels),
// each group's kernel starting where the last stopped.
template <class Volume>
VEXO_DETAIL_ABI inline std::size_t cullAll(const frustum& f, const Volume* volumes,
                                           std::size_t count, unsigned char* visible) noexcept {
  const CullPlanes p(f);
  std::size_t done = 0, kept = 0;
#if defined(VEXO_DETAIL_AVX512)
  kept += avx512::cullGroups(p, volumes, count, visible, done);
#endif
#if defined(VEXO_DETAIL_AVX)
  kept += avx::cullGroups(p, volumes, count, visible, done);
#endif
#if defined(VEXO_DETAIL_SSE2)
  kept += sse2::cullGroups(p, volumes, count, visible, done);
#endif
  // Counted from the groups' end, so that g++ sees the loop end.
  for (std::size_t i = 0; i < count - done; ++i) {
    visible[done + i] = outside(p, volumes[done + i]) ? 0 : 1;
    kept += visible[done + i];
  }
  return kept;
}
}  // namespace detail

// ------------------------------ cull(spheres)
// intersects() of spheres[0..count), one unsigned char per sphere in
// visible[0..count): 1 for a sphere that may be visible, 0 for one culled.
// Returns the number of 1s. The same answers as one call at a time on
// every path; nothing outside the two arrays is read or written, and
// count 0 reads and writes nothing (either pointer may then be null).
VEXO_DETAIL_ABI inline std::size_t frustum::cull(const sphere* spheres, std::size_t count,
                                                 unsigned char* visible) const noexcept {
  return detail::cullAll(*this, spheres, count, visible);
}

// ------------------------------ cull(boxes)
// intersects() of boxes[0..count), as cull(spheres).
VEXO_DETAIL_ABI inline std::size_t frustum::cull(const aabb* boxes, std::size_t count,
                                                 unsigned char* visible) const noexcept {
  return detail::cullAll(*this, boxes, count, visible);
}

// ------------------------------ aabb::transformed
// The box of the image of this box under m, read as affine (its bottom row
// is not read), widened so that it holds the exact image of every corner.
// For row i of m, with a, b, c, t = at(0,i), at(1,i), at(2,i), at(3,i):
//   lo = ((min(a*min.x, a*max.x) + min(b*min.y, b*max.y))
//            + min(c*min.z, c*max.z)) + t,
//   hi = the same with max,
//   s  = ((|a|*R.x + |b|*R.y) + |c|*R.z) + |t|,  R = |min| + |max| per axis,
//   w  = (s + 2^-60) * 2^-20,
// and the result's min_i = lo - w, max_i = hi + w (min and max by the rules
// of vexo::min and vexo::max). lo and hi are the exact bounds of the image
// but for four roundings of terms whose magnitudes s bounds (4u of s); with
// the last subtraction or sum (u of s) that is well within w. The box is
// tight to about 2^-20 of its coordinates' magnitudes. The empty box gives
// empty(); a NaN gives NaN bounds; products or sums beyond FLT_MAX give
// infinite or NaN ones.
VEXO_DETAIL_ABI constexpr aabb aabb::transformed(const mat4& m) const noexcept {
  if (isEmpty()) return empty();
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::transformedBox(*this, m);
#endif
  using detail::magnitude;
  using detail::term;
  const vec3 r(magnitude(min.x) + magnitude(max.x), magnitude(min.y) + magnitude(max.y),
               magnitude(min.z) + magnitude(max.z));
  float lo[3] = {}, hi[3] = {};
  for (int i = 0; i < 3; ++i) {
    const float a = m.at(0, i), b = m.at(1, i), c = m.at(2, i), t = m.at(3, i);
    const float ax = term(a, min.x), bx = term(a, max.x);
    const float ay = term(b, min.y), by = term(b, max.y);
    const float az = term(c, min.z), bz = term(c, max.z);
    const float low =
        ((detail::smaller(ax, bx) + detail::smaller(ay, by)) + detail::smaller(az, bz)) + t;
    const float high =
        ((detail::larger(ax, bx) + detail::larger(ay, by)) + detail::larger(az, bz)) + t;
    const float s =
        ((term(magnitude(a), r.x) + term(magnitude(b), r.y)) + term(magnitude(c), r.z)) +
        magnitude(t);
    const float w = detail::mul(s + detail::kBoundFloor, detail::kBoundScale);
    lo[i] = low - w;
    hi[i] = high + w;
  }
  return aabb(vec3(lo[0], lo[1], lo[2]), vec3(hi[0], hi[1], hi[2]));
}

// ------------------------------ sphere::transformed
// A sphere holding the image of this one under m, read as affine (its
// bottom row is not read). The centre is
//   c' = ((at(0,i)*c.x + at(1,i)*c.y) + at(2,i)*c.z) + at(3,i) per row i,
// transformPoint's bits where m's bottom row is (0, 0, 0, 1). The radius is
// r times a bound on the largest factor by which m's upper 3x3 A stretches
// a vector: with G the Gram matrix of A's columns, G_jk = col_j.dot(col_k),
//   k = sqrtf(max over j of (|G_j0| + |G_j1|) + |G_j2|),
// the square root of G's largest absolute row sum, which bounds G's largest
// eigenvalue, the square of the stretch. Where A's columns are orthogonal
// (A a rotation times a scale, applied scale first) G is diagonal and k is
// the largest column length, the exact stretch; with a shear it is larger
// than the stretch (for the rows (1, 1, 0), (0, 1, 0), (0, 0, 1), which
// stretch by 1.618, k is sqrt(3) = 1.732, where the largest column length,
// 1.414, would not be enough). Then, with E = ((|c.x|*A0 + |c.y|*A1) +
// |c.z|*A2) + A3 and A_j = (|at(j,0)| + |at(j,1)|) + |at(j,2)| for
// columns 0..3, which bounds the centre's rounding,
//   p = r * k,  radius' = p + ((p + E) + 2^-60) * 2^-20:
// the rounding of G, its row sum, the square root and p (about 8u of p)
// and of the centre (4u of E) stay below that margin. A negative radius
// (the empty sphere) is kept as it is; a NaN gives NaN.
VEXO_DETAIL_ABI inline sphere sphere::transformed(const mat4& m) const noexcept {
  using detail::magnitude;
  using detail::term;
  const vec3& c = centre;
  const float x =
      ((term(m.at(0, 0), c.x) + term(m.at(1, 0), c.y)) + term(m.at(2, 0), c.z)) + m.at(3, 0);
  const float y =
      ((term(m.at(0, 1), c.x) + term(m.at(1, 1), c.y)) + term(m.at(2, 1), c.z)) + m.at(3, 1);
  const float z =
      ((term(m.at(0, 2), c.x) + term(m.at(1, 2), c.y)) + term(m.at(2, 2), c.z)) + m.at(3, 2);
  if (radius < 0.0f) return sphere(vec3(x, y, z), radius);
  const vec3 c0(m.at(0, 0), m.at(0, 1), m.at(0, 2));
  const vec3 c1(m.at(1, 0), m.at(1, 1), m.at(1, 2));
  const vec3 c2(m.at(2, 0), m.at(2, 1), m.at(2, 2));
  const float g00 = c0.dot(c0), g11 = c1.dot(c1), g22 = c2.dot(c2);
  const float g01 = magnitude(c0.dot(c1)), g02 = magnitude(c0.dot(c2));
  const float g12 = magnitude(c1.dot(c2));
  const float row0 = (g00 + g01) + g02;
  const float row1 = (g01 + g11) + g12;
  const float row2 = (g02 + g12) + g22;
  const float largest = detail::larger(detail::larger(row0, row1), row2);
#if defined(VEXO_DETAIL_SSE2)
  const float k = detail::sse2::squareRoot(largest);
#else
  const float k = __builtin_sqrtf(largest);
#endif
  const auto columnSum = [&m](int j) {
    return (magnitude(m.at(j, 0)) + magnitude(m.at(j, 1))) + magnitude(m.at(j, 2));
  };
  const float e = ((term(magnitude(c.x), columnSum(0)) + term(magnitude(c.y), columnSum(1))) +
                   term(magnitude(c.z), columnSum(2))) +
                  columnSum(3);
  const float p = detail::mul(radius, k);
  return sphere(vec3(x, y, z), p + detail::mul((p + e) + detail::kBoundFloor, detail::kBoundScale));
}

// frame batches
// ------------------------------ cull(boxes, world)
// The culling of a frame's objects, each box in its own object's space:
// visible[i] = 1 if intersects(boxes[i].transformed(world[i])), else 0,
// one unsigned char each, bit for bit the answers of those two calls (an
// empty box is outside, and its matrix is not read into any result).
// Returns the number of 1s. 8 boxes per step with AVX, 4 with SSE2: the
// transformed boxes stay in the registers between the two steps. Nothing
// outside the three arrays is read or written, and count 0 touches none
// of them (the pointers may then be null). The frustum is read before the
// first byte is written.
VEXO_DETAIL_ABI inline std::size_t frustum::cull(const aabb* boxes, const mat4* world,
                                                 std::size_t count,
                                                 unsigned char* visible) const noexcept {
  const detail::CullPlanes p(*this);
  std::size_t done = 0, kept = 0;
#if defined(VEXO_DETAIL_AVX)
  kept += detail::avx::cullTransformed(p, boxes, world, count, visible, done);
#endif
#if defined(VEXO_DETAIL_SSE2)
  kept += detail::sse2::cullTransformed(p, boxes, world, count, visible, done);
#endif
  // Counted from the groups' end, as in cullAll.
  for (std::size_t i = 0; i < count - done; ++i) {
    const std::size_t k = done + i;
    visible[k] = detail::outside(p, boxes[k].transformed(world[k])) ? 0 : 1;
    kept += visible[k];
  }
  return kept;
}

}  // namespace vexo
