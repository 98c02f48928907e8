namespace vexo {

namespace detail {
// The shorter arc of slerp and nlerp: d = a.dot(b), and e = b where d is
// not below zero; where it is, e = -b and d is negated too.
VEXO_DETAIL_ABI inline quat shorterArc(const quat& a, const quat& b, float& d) noexcept {
  d = a.dot(b);
  if (d < 0.0f) {
    d = -d;
    return -b;
  }
  return b;
}
// The linear blend a + (e - a)*t per component, normalized().
VEXO_DETAIL_ABI inline quat normalizedBlend(const quat& a, const quat& e, float t) noexcept {
  return quat(a.x + term(e.x - a.x, t), a.y + term(e.y - a.y, t), a.z + term(e.z - a.z, t),
              a.w + term(e.w - a.w, t))
      .normalized();
}
}  // namespace detail

// ------------------------------ slerp
// Spherical interpolation from a (t = 0) toward b (t = 1) along the
// shorter arc; t is not clamped, so values outside 0..1 extrapolate.
//   d = ((a.x*b.x + a.y*b.y) + a.z*b.z) + a.w*b.w; if d < 0, b and d are
//   negated (call the result e). If d > SLERP_LINEAR_THRESHOLD the two are
//   nearly parallel, where sin(theta0) would lose all precision: the
//   result is the linear blend a + (e - a)*t per component, normalized.
//   Otherwise, with theta0 = acosf(d), theta = theta0*t:
//   s0 = cosf(theta) - (d*sinf(theta)) / sinf(theta0),
//   s1 = sinf(theta) / sinf(theta0), result a*s0 + e*s1 per component, not
//   normalized again. A NaN d takes this branch and gives NaN.
VEXO_DETAIL_ABI inline quat quat::slerp(const quat& a, const quat& b, float t) noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::slerp(a, b, t);
#endif
  using detail::term;
  float d;
  const quat e = detail::shorterArc(a, b, d);
  if (d > SLERP_LINEAR_THRESHOLD) return detail::normalizedBlend(a, e, t);
  const detail::SlerpSines w = detail::slerpSines(d, t);
  const float s0 = w.cosTheta - detail::mul(d, w.sinTheta) / w.sinTheta0;
  const float s1 = w.sinTheta / w.sinTheta0;
  return quat(term(a.x, s0) + term(e.x, s1), term(a.y, s0) + term(e.y, s1),
              term(a.z, s0) + term(e.z, s1), term(a.w, s0) + term(e.w, s1));
}

// ------------------------------ nlerp
// Normalized linear interpolation along the shorter arc: d = a.dot(b);
// e = -b if d < 0, else b; then a + (e - a)*t per component
// (a.x + (e.x - a.x)*t, ...), normalized(). Bit for bit slerp's result
// wherever slerp blends linearly (|d| above SLERP_LINEAR_THRESHOLD). t is
// not clamped. A blend of length not above DEGENERACY_THRESHOLD, or with a
// NaN component, gives the identity (normalized's fallback); one with an
// infinite component, normalized's NaN in its place.
VEXO_DETAIL_ABI inline quat quat::nlerp(const quat& a, const quat& b, float t) noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::nlerp(a, b, t);
#endif
  float d;
  return detail::normalizedBlend(a, detail::shorterArc(a, b, d), t);
}

}  // namespace vexo
