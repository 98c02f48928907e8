namespace vexo {

// Quaternion calculus for orientation splines. For a unit q = (n*sin h,
// cos h), a rotation by 2h about n, log(q) is (n*h, 0) and exp takes it
// back; pow(q, t) is the rotation by 2h*t about n.

// ------------------------------ log
// The natural logarithm of q = (v, w), v = (x, y, z):
//   len = v.length(), theta = atan2f(len, w) (0..PI), k = theta / len,
//   result (x*k, y*k, z*k, logf(q.length())).
// Where len is 0 (no vector part, or one whose squared length underflows)
// or NaN, k is 0: log(-1) is (0, 0, 0, 0), the same rotation as log(1).
// The zero quaternion gives w = -inf. No shorter-arc flip: log(-q) differs
// from log(q) (for a unit q with w < 0, theta is above PI/2).
VEXO_DETAIL_ABI inline quat log(const quat& q) noexcept {
  using detail::mul;
  const float len = vec3(q.x, q.y, q.z).length();
  const float k = len > 0.0f ? __builtin_atan2f(len, q.w) / len : 0.0f;
  return quat(mul(q.x, k), mul(q.y, k), mul(q.z, k), __builtin_logf(q.length()));
}

// ------------------------------ exp
// The exponential of q = (v, w), v = (x, y, z):
//   theta = v.length(), e = expf(w), s = sinf(theta) / theta (1 where theta
//   is 0 or NaN), k = e*s,
//   result (x*k, y*k, z*k, e*cosf(theta)).
// A pure quaternion (w = +-0) has e = 1 exactly: exp(log(q)) is q to a few
// ulps for a unit q.
VEXO_DETAIL_ABI inline quat exp(const quat& q) noexcept {
  using detail::mul;
  const float theta = vec3(q.x, q.y, q.z).length();
  const float e = __builtin_expf(q.w);
  const float s = theta > 0.0f ? __builtin_sinf(theta) / theta : 1.0f;
  const float k = mul(e, s);
  return quat(mul(q.x, k), mul(q.y, k), mul(q.z, k), mul(e, __builtin_cosf(theta)));
}

// ------------------------------ pow
// exp(log(q) * t): each component of log(q) times t, one rounding each,
// then exp. For a unit q the rotation by t times q's own angle about its
// axis, along q's own arc (no flip: a q with w < 0 goes the longer way
// round; negate it first for the shorter). pow(q, 0) is the identity;
// pow(q, 1) is q to a few ulps.
VEXO_DETAIL_ABI inline quat pow(const quat& q, float t) noexcept { return exp(log(q) * t); }

// ------------------------------ quat::squadControl
// The inner control point at key q1 between its neighbours q0 and q2, for
// squad: with q0 and q2 first negated where their dot product with q1 is
// below zero (the shorter arcs, as slerp takes them), and q1 taken as unit
// (its conjugate as its inverse),
//   l0 = log(q1.conjugate() * q0), l2 = log(q1.conjugate() * q2),
//   result q1 * exp((l0 + l2) * -0.25)
// (quat + quat, each component times -0.25, exactly a quarter). At the
// first and last keys pass the key itself as the missing neighbour.
VEXO_DETAIL_ABI inline quat quat::squadControl(const quat& q0, const quat& q1,
                                               const quat& q2) noexcept {
  const quat n0 = q0.dot(q1) < 0.0f ? -q0 : q0;
  const quat n2 = q2.dot(q1) < 0.0f ? -q2 : q2;
  const quat inverse = q1.conjugate();
  const quat l0 = log(inverse * n0), l2 = log(inverse * n2);
  return q1 * exp((l0 + l2) * -0.25f);
}

// ------------------------------ quat::squad
// Spherical quadrangle interpolation from q1 (t = 0) to q2 (t = 1) with
// the control points a (squadControl at q1) and b (at q2):
//   slerp(slerp(q1, q2, t), slerp(a, b, t), (t + t)*(1 - t)),
// each slerp along its shorter arc. Through keys k0..kn with
// a_i = squadControl(k_i-1, k_i, k_i+1), segment i is
// squad(k_i, a_i, a_i+1, k_i+1, t): the rotation is continuous at the keys,
// and so is its rate of turn (the first derivative), where slerp from key
// to key turns at each key. At t = 0 and 1 the weight is 0 and the result
// is slerp's at t = 0 and 1: q1 and q2 (or -q2) to a few ulps.
VEXO_DETAIL_ABI inline quat quat::squad(const quat& q1, const quat& a, const quat& b,
                                        const quat& q2, float t) noexcept {
  const float h = detail::mul(t + t, 1.0f - t);
  return slerp(slerp(q1, q2, t), slerp(a, b, t), h);
}

}  // namespace vexo
