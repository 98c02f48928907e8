namespace vexo {

// ===========================================================================
// Picking: a ray against a box and against a triangle

namespace detail {
// |x| <= FLT_MAX: false for an infinity and for NaN.
VEXO_DETAIL_ABI constexpr bool finite(float x) noexcept { return __builtin_fabsf(x) <= FLT_MAX; }
VEXO_DETAIL_ABI constexpr bool finite(const vec3& v) noexcept {
  return finite(v.x) && finite(v.y) && finite(v.z);
}
}  // namespace detail

// ------------------------------ intersectAabb
// The least t >= 0 at which pointAt(t) is in the box (closed: its faces,
// edges and corners included), by slabs, or NO_HIT. For each axis i with
// a direction component d_i other than 0,
//   t0 = (min_i - o_i) / d_i,  t1 = (max_i - o_i) / d_i
// (two differences and two true divisions), and the slab's entry
// min(t0, t1) and exit max(t0, t1); then
//   tNear = the largest of 0 and the entries, in the order x, y, z,
//   tFar  = the least of the exits (+inf with none),
// and the ray hits when tNear <= tFar + (tFar * 2^-21 + FLT_MIN), giving
// tNear + 0. An axis with d_i = 0 (either sign) has no slab to enter: it
// misses where o_i is outside min_i..max_i, and else constrains nothing,
// so a ray in a face's plane, running along the face, hits. A ray starting
// in the box gives 0, and so does a zero direction there (it misses from
// anywhere else).
//
// Every ray that meets the box in exact arithmetic hits, so a box test
// never loses a hit that a test of what the box holds would find: each t
// is within 2u (u = 2^-24) of the exact quotient, relative to it, so the
// exact tNear <= tFar survives the roundings by the margin 2^-21 = 8u of
// tFar, and denormal distances by FLT_MIN. The price is that a ray passing
// outside an edge or corner by less than that margin is also a hit.
//
// NO_HIT for an origin or direction with a NaN or infinite component, a box
// with a NaN or min above max in some component (the empty box), and when
// tNear rounds beyond FLT_MAX. A box with infinite bounds is a slab or
// half-space and hits as one. No input divides by zero.
VEXO_DETAIL_ABI constexpr float ray::intersectAabb(const aabb& box) const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) {
    float t = 0.0f;
    return detail::sse2::intersectAabb(origin, direction, box, t) ? t : NO_HIT;
  }
#endif
  if (!detail::finite(origin) || !detail::finite(direction)) return NO_HIT;
  float tNear = 0.0f, tFar = __builtin_inff();
  for (int i = 0; i < 3; ++i) {
    const float lo = box.min[i], hi = box.max[i], o = origin[i], d = direction[i];
    if (!(lo <= hi)) return NO_HIT;
    if (d == 0.0f) {
      if (!(lo <= o && o <= hi)) return NO_HIT;
      continue;
    }
    const float t0 = (lo - o) / d, t1 = (hi - o) / d;
    tNear = detail::larger(tNear, detail::smaller(t0, t1));
    tFar = detail::smaller(tFar, detail::larger(t0, t1));
  }
  constexpr float kSlack = 1.0f / 2097152.0f;  // 2^-21
  if (!(tNear <= tFar + (detail::mul(tFar, kSlack) + FLT_MIN)) || !(tNear <= FLT_MAX)) {
    return NO_HIT;
  }
  return tNear + 0.0f;
}

namespace detail {
// The edge function of the edge from p to q in the ray's frame,
//   p.x*q.y - p.y*q.x,
// each product rounded and then their difference. Swapping p and q negates
// it exactly, so two triangles sharing the edge see opposite values. Its
// sign, where it is not 0, is that of the exact expression: a rounded
// product is never past the exact one, so a nonzero difference of two has
// their exact order. Where it is 0 the expression is computed again in
// double precision, where both products of floats are exact and their
// difference is rounded once, so that its sign is exact as well; rounded
// back to float, which keeps the sign unless the value is below the
// smallest denormal.
VEXO_DETAIL_ABI constexpr float edgeFunction(float px, float py, float qx, float qy) noexcept {
  const float e = term(px, qy) - term(py, qx);
  if (e != 0.0f) return e;
  return static_cast<float>(static_cast<double>(px) * static_cast<double>(qy) -
                            static_cast<double>(py) * static_cast<double>(qx));
}

// Coordinate K of v, K known at compile time.
template <int K>
VEXO_DETAIL_ABI constexpr float axis(const vec3& v) noexcept {
  return K == 0 ? v.x : K == 1 ? v.y : v.z;
}

// The test in the ray's frame for the axes KX, KY, KZ; Weights asks for
// the barycentric weights. Nothing is divided before the edge functions,
// so that no quotient's latency stands before the test.
template <int KX, int KY, int KZ, bool Weights>
VEXO_DETAIL_ABI constexpr triangleHit triangleIn(const ray& r, const vec3& a, const vec3& b,
                                                 const vec3& c) noexcept {
  const vec3& d = r.direction;
  const float dx = axis<KX>(d), dy = axis<KY>(d), dz = axis<KZ>(d);
  const vec3 pa = a - r.origin, pb = b - r.origin, pc = c - r.origin;
  const float az = axis<KZ>(pa), bz = axis<KZ>(pb), cz = axis<KZ>(pc);
  const float ax = term(axis<KX>(pa), dz) - term(dx, az);
  const float ay = term(axis<KY>(pa), dz) - term(dy, az);
  const float bx = term(axis<KX>(pb), dz) - term(dx, bz);
  const float by = term(axis<KY>(pb), dz) - term(dy, bz);
  const float cx = term(axis<KX>(pc), dz) - term(dx, cz);
  const float cy = term(axis<KY>(pc), dz) - term(dy, cz);
  const float u = edgeFunction(cx, cy, bx, by);
  const float v = edgeFunction(ax, ay, cx, cy);
  const float w = edgeFunction(bx, by, ax, ay);
  if (((u < 0.0f) | (v < 0.0f) | (w < 0.0f)) & ((u > 0.0f) | (v > 0.0f) | (w > 0.0f))) {
    return triangleHit();
  }
  const float det = (u + v) + w;
  const float divisor = term(det, dz);
  if (det == 0.0f || !finite(det) || divisor == 0.0f) return triangleHit();
  const float t = ((term(u, az) + term(v, bz)) + term(w, cz)) / divisor;
  // An infinite direction can pass every test above: the ray's own
  // finiteness is checked here, where only hits pay for it.
  if (!(t >= 0.0f && t <= FLT_MAX) || !finite(r.origin) || !finite(d)) return triangleHit();
  return triangleHit(t + 0.0f, Weights ? vec3(u / det, v / det, w / det) : vec3());
}

// kz: the axis of d's largest magnitude (the first of equals); kx and ky
// the next two in cyclic order. Each of the three frames is code of its
// own, with no index to follow: a ray tested against many triangles takes
// the same branch each time.
template <bool Weights>
VEXO_DETAIL_ABI constexpr triangleHit triangle(const ray& r, const vec3& a, const vec3& b,
                                               const vec3& c) noexcept {
  const vec3& d = r.direction;
  const float mx = magnitude(d.x), my = magnitude(d.y), mz = magnitude(d.z);
  if (mz > mx && mz > my) return triangleIn<0, 1, 2, Weights>(r, a, b, c);
  if (my > mx) return triangleIn<2, 0, 1, Weights>(r, a, b, c);
  // Also a zero direction, and one with a NaN: d.x is then 0 or NaN.
  if (!(mx > 0.0f)) return triangleHit();
  return triangleIn<1, 2, 0, Weights>(r, a, b, c);
}
}  // namespace detail

// ------------------------------ intersectTriangle
// The t >= 0 at which the ray meets the triangle (a, b, c), from either
// side, or NO_HIT: watertight, so that of two triangles sharing an edge or
// a vertex a ray through that edge or vertex hits at least one, and a ray
// through a closed mesh hits it. The method is that of Woop, Benthin and
// Wald (JCGT 2013): the vertices are moved into the ray's frame, where the
// ray is the z axis,
//   with kz the axis of the direction d's largest magnitude (the first of
//   equals), kx and ky the next two in cyclic order,
//   p = vertex - origin,  X = p[kx]*d[kz] - d[kx]*p[kz],
//   Y = p[ky]*d[kz] - d[ky]*p[kz]
// (the shear of that paper times d[kz], which divides nothing and, being a
// common factor of both coordinates, changes no sign below), the same
// arithmetic for a vertex in every triangle, so that a shared vertex lands
// on the same point. Then with A, B, C the three so moved,
//   u = C.x*B.y - C.y*B.x,  v = A.x*C.y - A.y*C.x,  w = B.x*A.y - B.y*A.x
// (detail::edgeFunction: nonzero values have the exact sign, zeros are
// computed again in double precision), and the ray hits when u, v, w are
// all >= 0 or all <= 0 and det = (u + v) + w is not 0, at
//   t = ((u*p_a[kz] + v*p_b[kz]) + w*p_c[kz]) / (det*d[kz])
// when t >= 0, + 0. So "hit" includes the edges and vertices, exactly in
// the ray's frame: a ray through a shared edge hits both triangles, one
// through a shared vertex all of them. A triangle with zero area in the
// ray's frame never hits: one with two equal vertices, or seen edge on
// (the ray in its plane), or whose vertices the frame maps onto one line;
// three distinct vertices on one line can map to a sliver of an area
// within rounding, hit only by rays within rounding of that line. NO_HIT
// also for a zero direction and any NaN or infinite input, and where the
// products of coordinates and d[kz] go beyond float's range (a direction
// of unit length keeps them within it for coordinates below about 1e19).
// The divisions are true divisions; none divides by zero.
VEXO_DETAIL_ABI constexpr float ray::intersectTriangle(const vec3& a, const vec3& b,
                                                       const vec3& c) const noexcept {
  return detail::triangle<false>(*this, a, b, c).t;
}

// The hit of intersectTriangle with the weights of a, b and c of the point
// hit, (u / det, v / det, w / det); t is intersectTriangle's, bit for bit.
// A miss gives t = NO_HIT and the weights (0, 0, 0).
VEXO_DETAIL_ABI constexpr triangleHit ray::hitTriangle(const vec3& a, const vec3& b,
                                                       const vec3& c) const noexcept {
  return detail::triangle<true>(*this, a, b, c);
}

}  // namespace vexo
