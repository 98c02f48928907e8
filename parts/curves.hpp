namespace vexo {

// Cubic curves through points (vec2 or vec3), each the sum of the four
// control values times four weights, the weights polynomials in t evaluated
// in the form stated, every product rounded on its own (never fused):
//   result = ((p0*w0 + p1*w1) + p2*w2) + p3*w3   per component
// for the curve's four control values in its argument order. No product
// leaves the curve as it stands, so every one is a term (see the exact
// products above), which a caller's loop of curve points can vectorize.
// The forms are
// chosen so that t = 0 and t = 1 give weights of exactly 0 and 1: the curve
// starts and ends exactly on its end points (equal by ==; a -0 component
// may come out +0, and an infinite control value gives NaN). t is not
// clamped.

namespace detail {

struct CurveWeights {
  float w0, w1, w2, w3;
};
// Uniform Catmull-Rom through p1 (t = 0) and p2 (t = 1), p0 and p3 the
// neighbours, each weight by Horner's scheme, halved last (exactly):
//   w0 = (((2 - t)*t - 1)*t)*0.5      w1 = (((3*t - 5)*t)*t + 2)*0.5
//   w2 = (((4 - 3*t)*t + 1)*t)*0.5    w3 = (((t - 1)*t)*t)*0.5
VEXO_DETAIL_ABI constexpr CurveWeights catmullRomWeights(float t) noexcept {
  return CurveWeights{term(term(term(2.0f - t, t) - 1.0f, t), 0.5f),
                      term(term(term(term(3.0f, t) - 5.0f, t), t) + 2.0f, 0.5f),
                      term(term(term(4.0f - term(3.0f, t), t) + 1.0f, t), 0.5f),
                      term(term(term(t - 1.0f, t), t), 0.5f)};
}
// Cubic Hermite from p0 (t = 0) to p1 (t = 1) with tangents m0 and m1, by
// Horner's scheme:
//   w0 = ((2*t - 3)*t)*t + 1    (for p0)    w1 = ((t - 2)*t + 1)*t  (m0)
//   w2 = ((3 - 2*t)*t)*t        (for p1)    w3 = ((t - 1)*t)*t      (m1)
VEXO_DETAIL_ABI constexpr CurveWeights hermiteWeights(float t) noexcept {
  return CurveWeights{term(term((t + t) - 3.0f, t), t) + 1.0f, term(term(t - 2.0f, t) + 1.0f, t),
                      term(term(3.0f - (t + t), t), t), term(term(t - 1.0f, t), t)};
}
// Cubic Bezier from p0 (t = 0) to p3 (t = 1), p1 and p2 the inner control
// points, in the Bernstein form with u = 1 - t:
//   w0 = (u*u)*u    w1 = ((3*t)*u)*u    w2 = ((3*t)*t)*u    w3 = (t*t)*t
VEXO_DETAIL_ABI constexpr CurveWeights bezierWeights(float t) noexcept {
  const float u = 1.0f - t, t3 = term(3.0f, t);
  return CurveWeights{term(term(u, u), u), term(term(t3, u), u), term(term(t3, t), u),
                      term(term(t, t), t)};
}
VEXO_DETAIL_ABI constexpr float weighted(float p0, float p1, float p2, float p3,
                                         const CurveWeights& w) noexcept {
  return ((term(p0, w.w0) + term(p1, w.w1)) + term(p2, w.w2)) + term(p3, w.w3);
}
VEXO_DETAIL_ABI constexpr vec2 weighted(const vec2& p0, const vec2& p1, const vec2& p2,
                                        const vec2& p3, const CurveWeights& w) noexcept {
  return vec2(weighted(p0.x, p1.x, p2.x, p3.x, w), weighted(p0.y, p1.y, p2.y, p3.y, w));
}
VEXO_DETAIL_ABI constexpr vec3 weighted(const vec3& p0, const vec3& p1, const vec3& p2,
                                        const vec3& p3, const CurveWeights& w) noexcept {
  return vec3(weighted(p0.x, p1.x, p2.x, p3.x, w), weighted(p0.y, p1.y, p2.y, p3.y, w),
              weighted(p0.z, p1.z, p2.z, p3.z, w));
}

}  // namespace detail

// ------------------------------ catmullRom
// The uniform Catmull-Rom spline between p1 (t = 0) and p2 (t = 1), its
// tangents there (p2 - p0)/2 and (p3 - p1)/2: the weights of
// detail::catmullRomWeights on p0, p1, p2, p3.
VEXO_DETAIL_ABI constexpr vec2 catmullRom(const vec2& p0, const vec2& p1, const vec2& p2,
                                          const vec2& p3, float t) noexcept {
  return detail::weighted(p0, p1, p2, p3, detail::catmullRomWeights(t));
}
VEXO_DETAIL_ABI constexpr vec3 catmullRom(const vec3& p0, const vec3& p1, const vec3& p2,
                                          const vec3& p3, float t) noexcept {
  return detail::weighted(p0, p1, p2, p3, detail::catmullRomWeights(t));
}

// ------------------------------ hermite
// The cubic from p0 (t = 0) to p1 (t = 1) with tangents m0 and m1 there:
// the weights of detail::hermiteWeights on p0, m0, p1, m1, in that order.
VEXO_DETAIL_ABI constexpr vec2 hermite(const vec2& p0, const vec2& m0, const vec2& p1,
                                       const vec2& m1, float t) noexcept {
  return detail::weighted(p0, m0, p1, m1, detail::hermiteWeights(t));
}
VEXO_DETAIL_ABI constexpr vec3 hermite(const vec3& p0, const vec3& m0, const vec3& p1,
                                       const vec3& m1, float t) noexcept {
  return detail::weighted(p0, m0, p1, m1, detail::hermiteWeights(t));
}

// ------------------------------ bezier
// The cubic Bezier curve from p0 (t = 0) to p3 (t = 1) with inner control
// points p1 and p2: the weights of detail::bezierWeights.
VEXO_DETAIL_ABI constexpr vec2 bezier(const vec2& p0, const vec2& p1, const vec2& p2,
                                      const vec2& p3, float t) noexcept {
  return detail::weighted(p0, p1, p2, p3, detail::bezierWeights(t));
}
VEXO_DETAIL_ABI constexpr vec3 bezier(const vec3& p0, const vec3& p1, const vec3& p2,
                                      const vec3& p3, float t) noexcept {
  return detail::weighted(p0, p1, p2, p3, detail::bezierWeights(t));
}

}  // namespace vexo
