namespace vexo {

// ------------------------------ fromMat4
// The rotation of m's upper 3x3, R(r, c) = m.at(c, r), which must be a
// rotation (orthonormal, determinant +1) for the result to mean anything.
// With t = (R00 + R11) + R22, the branch is the largest of t, R00, R11,
// R22, checked in that order, a later one taken only when strictly larger
// (ties go to the earlier): it is the largest of |w|, |x|, |y|, |z|, made
// positive, so the square root never sees a radicand near zero, half
// turns included. With r the square root of the branch's radicand and
// s = r + r (4 times the chosen component):
//   t:   r = sqrtf(t + 1),                  w = 0.5*r,
//        x = (R21 - R12)/s, y = (R02 - R20)/s, z = (R10 - R01)/s
//   R00: r = sqrtf(((1 + R00) - R11) - R22), x = 0.5*r,
//        w = (R21 - R12)/s, y = (R01 + R10)/s, z = (R02 + R20)/s
//   R11: r = sqrtf(((1 + R11) - R00) - R22), y = 0.5*r,
//        w = (R02 - R20)/s, x = (R01 + R10)/s, z = (R12 + R21)/s
//   R22: r = sqrtf(((1 + R22) - R00) - R11), z = 0.5*r,
//        w = (R10 - R01)/s, x = (R02 + R20)/s, y = (R12 + R21)/s
// No threshold: a matrix that is not a rotation gives a quaternion that is
// not unit (the zero matrix gives (0, 0, 0, 0.5)), and NaN elements give
// NaN components. Column 3 and row 3 are not read.
VEXO_DETAIL_ABI inline quat quat::fromMat4(const mat4& m) noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::fromMat4(m);
#endif
  const float r00 = m.at(0, 0), r01 = m.at(1, 0), r02 = m.at(2, 0);
  const float r10 = m.at(0, 1), r11 = m.at(1, 1), r12 = m.at(2, 1);
  const float r20 = m.at(0, 2), r21 = m.at(1, 2), r22 = m.at(2, 2);
  const float t = (r00 + r11) + r22;
  const int branch = detail::fromMat4Branch(t, r00, r11, r22);
  if (branch == 0) {
    const float r = __builtin_sqrtf(t + 1.0f);
    const float s = r + r;
    return quat((r21 - r12) / s, (r02 - r20) / s, (r10 - r01) / s, detail::mul(0.5f, r));
  }
  if (branch == 1) {
    const float r = __builtin_sqrtf(((1.0f + r00) - r11) - r22);
    const float s = r + r;
    return quat(detail::mul(0.5f, r), (r01 + r10) / s, (r02 + r20) / s, (r21 - r12) / s);
  }
  if (branch == 2) {
    const float r = __builtin_sqrtf(((1.0f + r11) - r00) - r22);
    const float s = r + r;
    return quat((r01 + r10) / s, detail::mul(0.5f, r), (r12 + r21) / s, (r02 - r20) / s);
  }
  const float r = __builtin_sqrtf(((1.0f + r22) - r00) - r11);
  const float s = r + r;
  return quat((r02 + r20) / s, (r12 + r21) / s, detail::mul(0.5f, r), (r10 - r01) / s);
}

// ------------------------------ fromTo
// The shortest rotation taking direction a to direction b, through the
// half-way direction:
//   la = a.length(), lb = b.length(); na = a / la, nb = b / lb (each
//   a.normalized(), b.normalized());
//   h = na + nb, lh = h.length(), n = h / lh;
//   result (na.cross(n), na.dot(n)).
// For unit na and n that is (sin, cos) of half the angle from na to nb
// about their cross product, unit to a few ulps and not normalized again.
// Half-way rather than (na.cross(nb), 1 + na.dot(nb)) normalized: near a
// half turn na + nb is exact (components that nearly cancel sum
// exactly), where d would be rounded before 1 + d cancels. What is left
// is that na and nb are unit only to an ulp, which a nearly opposite pair
// magnifies: the image of na is off by up to about 5e-7 divided by the
// radians the angle falls short of a half turn (5e-4 at 0.001); for a and
// b at most 120 degrees apart, by under 1e-6.
// Degenerate: a la or lb not above DEGENERACY_THRESHOLD, NaN or infinite
// (an infinite component, or one so large that the squared length
// overflows, beyond about 1.8e19) gives the identity; no input gives NaN.
// Opposite directions: an lh not above DEGENERACY_THRESHOLD (a and b
// within about 0.0001 radians of opposite) gives the half turn (p, 0)
// about p = na.cross(axis).normalized(), axis the world axis least
// aligned with na: X if |na.x| <= |na.y| and |na.x| <= |na.z|, else Y if
// |na.y| <= |na.z|, else Z (ties go to X, then Y). |na.cross(axis)| is at
// least sqrt(2/3), so p is never degenerate.
VEXO_DETAIL_ABI inline quat quat::fromTo(const vec3& a, const vec3& b) noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) {
    quat q;
    if (detail::sse2::fromTo(a, b, q)) return q;
  }
#endif
  const float la = a.length();
  const float lb = b.length();
  if (!(la > DEGENERACY_THRESHOLD && la <= FLT_MAX) ||
      !(lb > DEGENERACY_THRESHOLD && lb <= FLT_MAX)) {
    return quat();
  }
  const vec3 na = a / la;
  const vec3 h = na + b / lb;
  const float lh = h.length();
  if (!(lh > DEGENERACY_THRESHOLD)) {
    const float ax = __builtin_fabsf(na.x), ay = __builtin_fabsf(na.y);
    const float az = __builtin_fabsf(na.z);
    const vec3 axis = (ax <= ay && ax <= az) ? vec3(1.0f, 0.0f, 0.0f)
                      : ay <= az             ? vec3(0.0f, 1.0f, 0.0f)
                                             : vec3(0.0f, 0.0f, 1.0f);
    const vec3 p = na.cross(axis).normalized();
    return quat(p.x, p.y, p.z, 0.0f);
  }
  const vec3 n = h / lh;
  const vec3 c = na.cross(n);
  return quat(c.x, c.y, c.z, na.dot(n));
}

}  // namespace vexo
