namespace vexo {

// ===========================================================================
// Window coordinates and picking
//
// A viewport is (x, y, width, height) in pixels, held in a vec4 in that
// order. Window coordinates follow normalized device coordinates (ndc, the
// divided clip coordinates):
//   window x = viewport.x + ((ndc.x + 1) * 0.5) * width
//   window y = viewport.y + ((ndc.y + 1) * 0.5) * height
//   window depth = (ndc.z + 1) * 0.5 for NEGATIVE_ONE_TO_ONE, else ndc.z,
// so window depth is what a depth buffer holds: 0 at the near plane and 1 at
// the far one, or 1 and 0 for ONE_TO_ZERO. Window y grows with ndc y, upward
// in the usual projections; a window whose y runs down (pixel rows from the
// top) passes height - 1 - row, or a y-flipped projection (README). Each
// function takes the clipDepth its projection was built with, so a window
// depth is never read in the wrong range.

// ------------------------------ project
// Window coordinates of the world point p: clip = projection * (view *
// (p, 1)) by mat4 * vec4, then vec4::perspectiveDivide(), then the window
// mapping above (each product rounded on its own, the sums as written).
// A point in the camera's plane (|clip w| not above DEGENERACY_THRESHOLD)
// maps its undivided clip x, y, z as the divide's fallback gives them; a
// point behind the camera divides by its negative w and lands mirrored
// through the viewport's centre; points outside the view volume land
// outside the viewport or the depth range. None of these gives NaN for
// finite input whose products stay within float's range. The 1 of (p, 1)
// is opaque, so view's column 3 is multiplied by it on every path, as
// mat4 * vec4 multiplies any w; a compiler that saw the 1 could drop that
// multiplication, which flushes a denormal element under flush-to-zero.
VEXO_DETAIL_ABI constexpr vec3 project(const vec3& p, const mat4& view, const mat4& projection,
                                       const vec4& viewport, clipDepth depth) noexcept {
  const bool halfDepth = depth != clipDepth::ZERO_TO_ONE && depth != clipDepth::ONE_TO_ZERO;
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::project(p, view, projection, viewport, halfDepth);
#endif
  using detail::term;
  const vec3 ndc = (projection * (view * vec4(p, detail::opaque(1.0f)))).perspectiveDivide();
  const float z = halfDepth ? term(ndc.z + 1.0f, 0.5f) : ndc.z;
  return vec3(viewport.x + term(term(ndc.x + 1.0f, 0.5f), viewport.z),
              viewport.y + term(term(ndc.y + 1.0f, 0.5f), viewport.w), z);
}

// ------------------------------ viewFromWindow
namespace detail {
// The view-space point of window point w, given the inverse projection:
// ndc x = ((w.x - viewport.x) doubled) / width - 1, likewise y with height;
// ndc z = (w.z + w.z) - 1 for NEGATIVE_ONE_TO_ONE, else w.z; then
// inverseProjection.transformPoint(ndc).
VEXO_DETAIL_ABI constexpr vec3 viewFromWindow(const vec3& w, const mat4& inverseProjection,
                                              const vec4& viewport, clipDepth depth) noexcept {
  const float z =
      depth == clipDepth::ZERO_TO_ONE || depth == clipDepth::ONE_TO_ZERO ? w.z : (w.z + w.z) - 1.0f;
#if defined(VEXO_DETAIL_SSE2)
  if (runtime()) return sse2::viewFromWindow(w, z, inverseProjection, viewport);
#endif
  const float dx = w.x - viewport.x, dy = w.y - viewport.y;
  return inverseProjection.transformPoint(
      vec3((dx + dx) / viewport.z - 1.0f, (dy + dy) / viewport.w - 1.0f, z));
}
}  // namespace detail

// ------------------------------ unProject
// The world point at window coordinates w (x, y in pixels, z a window
// depth), the inverse of project(): ndc from the window mapping, then
// projection.inverted().transformPoint(ndc) into view space, then
// view.inverted().transformPoint() into the world; each inverse separately,
// which keeps a view far from the origin from costing the projection's
// precision. A singular projection or view inverts to the zero matrix (see
// mat4::inverted), whose image is the origin: the result is then the
// camera's position or the origin. A window depth that maps to view w = 0,
// like the far plane of perspectiveInfinite(), gives the undivided
// homogeneous x, y, z: the direction of the point at infinity. A viewport of
// zero width or height divides by zero (IEEE).
VEXO_DETAIL_ABI constexpr vec3 unProject(const vec3& w, const mat4& view, const mat4& projection,
                                         const vec4& viewport, clipDepth depth) noexcept {
#if defined(VEXO_DETAIL_AVX)
  if (detail::runtime()) {
    mat4 inverseView, inverseProjection;
    detail::avx::invertedPair(view, projection, inverseView, inverseProjection);
    return inverseView.transformPoint(
        detail::viewFromWindow(w, inverseProjection, viewport, depth));
  }
#endif
  return view.inverted().transformPoint(
      detail::viewFromWindow(w, projection.inverted(), viewport, depth));
}

// ------------------------------ ray
// The miss of the ray's intersections: hits are at distances >= 0, so one
// comparison (t >= 0) tells them apart.
constexpr float NO_HIT = -1.0f;

// Where a ray meets a triangle (a, b, c): the distance t along the ray, and
// the weights of a, b and c of the point hit, which sum to 1 up to
// rounding. A miss is t = NO_HIT with the weights (0, 0, 0).
struct triangleHit {
  float t;
  vec3 barycentric;

  VEXO_DETAIL_ABI constexpr triangleHit() noexcept : t(NO_HIT), barycentric() {}
  VEXO_DETAIL_ABI constexpr triangleHit(float t_, const vec3& weights) noexcept
      : t(t_), barycentric(weights) {}
};

// A half-line from `origin` along `direction` (any length; pickRay() gives
// a unit one, so that distances along it are lengths).
struct ray {
  vec3 origin;
  vec3 direction;

  VEXO_DETAIL_ABI constexpr ray() noexcept : origin(), direction() {}
  VEXO_DETAIL_ABI constexpr ray(const vec3& o, const vec3& d) noexcept : origin(o), direction(d) {}

  // origin + direction * t, component by component.
  VEXO_DETAIL_ABI constexpr vec3 pointAt(float t) const noexcept {
    using detail::term;
    return vec3(origin.x + term(direction.x, t), origin.y + term(direction.y, t),
                origin.z + term(direction.z, t));
  }

  // The t >= 0 where pointAt(t) lies on the plane of the points p with
  // normal.dot(p) == offset (normal of any length):
  //   t = (offset - normal.dot(origin)) / normal.dot(direction), then + 0
  // NO_HIT when the plane is behind the origin (t < 0), when the ray runs
  // parallel to it (a zero divisor: inf or NaN, even for a ray lying in the
  // plane), or when t is NaN or beyond FLT_MAX.
  VEXO_DETAIL_ABI constexpr float intersectPlane(const vec3& normal, float offset) const noexcept {
    const float t = (offset - normal.dot(origin)) / normal.dot(direction);
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::hitOrMiss(t);
#endif
    return t >= 0.0f && t <= FLT_MAX ? t + 0.0f : NO_HIT;
  }

  // The least t >= 0 where pointAt(t) lies on the sphere, by the quadratic
  // a*t^2 + 2*b*t + c = 0 with L = origin - centre:
  //   a = direction.dot(direction), b = L.dot(direction),
  //   c = L.dot(L) - radius * radius, disc = b * b - a * c,
  //   t0 = (-b - sqrtf(disc)) / a, then t1 = (-b + sqrtf(disc)) / a,
  // the first of the two that is >= 0 and finite, + 0; from inside the
  // sphere that is the exit, t1. NO_HIT when disc < 0 (the line misses), when
  // both are behind the origin, and for a zero direction, a NaN anywhere or
  // an overflow (each fails the comparisons). The sign of radius is ignored.
  VEXO_DETAIL_ABI float intersectSphere(const vec3& centre, float radius) const noexcept {
    using detail::term;
    const vec3 l = origin - centre;
    const float a = direction.dot(direction);
    const float b = l.dot(direction);
    const float c = l.dot(l) - term(radius, radius);
    const float disc = term(b, b) - term(a, c);
    if (!(disc >= 0.0f)) return NO_HIT;
#if defined(VEXO_DETAIL_SSE2)
    const float q = detail::sse2::squareRoot(disc);
#else
    const float q = __builtin_sqrtf(disc);
#endif
    const float t0 = (-b - q) / a;
    if (t0 >= 0.0f && t0 <= FLT_MAX) return t0 + 0.0f;
    const float t1 = (-b + q) / a;
    return t1 >= 0.0f && t1 <= FLT_MAX ? t1 + 0.0f : NO_HIT;
  }

  // intersectAabb, intersectTriangle, hitTriangle: picking.hpp.
  VEXO_DETAIL_ABI constexpr float intersectAabb(const aabb& box) const noexcept;
  VEXO_DETAIL_ABI constexpr float intersectTriangle(const vec3& a, const vec3& b,
                                                    const vec3& c) const noexcept;
  VEXO_DETAIL_ABI constexpr triangleHit hitTriangle(const vec3& a, const vec3& b,
                                                    const vec3& c) const noexcept;
};

// ------------------------------ pickRay
// The ray through the window point (x, y) for picking: its origin on the
// near plane and its direction unit length, away from the camera. In view
// space, with P = projection.inverted() and n the near plane's window depth
// (1 for ONE_TO_ZERO, else 0), the points a = P's image of (x, y, n) and
// b = that of (x, y, 0.5) by the window mapping of unProject(); then with
// V = view.inverted():
//   origin = V.transformPoint(a)
//   direction = V.transformVector((b - a).normalized()).normalized()
// The direction is taken in view space, where a and b lie near the camera,
// so a camera far from the world's origin loses none of its bits to the
// world coordinates. A singular projection or view gives a zero direction.
VEXO_DETAIL_ABI inline ray pickRay(float x, float y, const mat4& view, const mat4& projection,
                                   const vec4& viewport, clipDepth depth) noexcept {
  const float nearDepth = depth == clipDepth::ONE_TO_ZERO ? 1.0f : 0.0f;
#if defined(VEXO_DETAIL_SSE2)
  {
    // The ndc z of both points, as viewFromWindow maps them.
    const bool half = depth != clipDepth::ZERO_TO_ONE && depth != clipDepth::ONE_TO_ZERO;
    const float nearZ = half ? (nearDepth + nearDepth) - 1.0f : nearDepth;
    const float midZ = half ? (0.5f + 0.5f) - 1.0f : 0.5f;
#if defined(VEXO_DETAIL_AVX)
    mat4 inverseProjection, inverseView;
    detail::avx::invertedPair(projection, view, inverseProjection, inverseView);
#else
    const mat4 inverseProjection = projection.inverted(), inverseView = view.inverted();
#endif
    ray r;
    detail::sse2::pickRay(x, y, nearZ, midZ, inverseProjection, inverseView, viewport, r.origin,
                          r.direction);
    return r;
  }
#endif
  const mat4 inverseProjection = projection.inverted();
  const vec3 a = detail::viewFromWindow(vec3(x, y, nearDepth), inverseProjection, viewport, depth);
  const vec3 b = detail::viewFromWindow(vec3(x, y, 0.5f), inverseProjection, viewport, depth);
  const mat4 inverseView = view.inverted();
  return ray(inverseView.transformPoint(a),
             inverseView.transformVector((b - a).normalized()).normalized());
}

}  // namespace vexo
