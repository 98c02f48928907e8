namespace vexo {

// ------------------------------ fromAxisAngle
// Rotation by `angle` radians about `axis`, of any length:
// (n.x*s, n.y*s, n.z*s, c) with n = axis.normalized(), h = 0.5*angle,
// s = sinf(h), c = cosf(h). An axis not longer than DEGENERACY_THRESHOLD
// gives (0, 0, 0, cos h), a unit quaternion only for angle 0, and so does
// a finite one of length 2^64 or more, which normalizes to zero; an
// infinite component gives NaN in its place.
VEXO_DETAIL_ABI inline quat quat::fromAxisAngle(const vec3& axis, float angle) noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::fromAxisAngle(axis, angle);
#endif
  const float h = detail::mul(0.5f, angle);
  const float s = __builtin_sinf(h);
  const vec3 n = axis.normalized();
  const float c = __builtin_cosf(h);
  return quat(detail::mul(n.x, s), detail::mul(n.y, s), detail::mul(n.z, s), c);
}

// ------------------------------ length
// sqrtf(lengthSquared()), correctly rounded by IEEE 754.
VEXO_DETAIL_ABI inline float quat::length() const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::squareRoot(lengthSquared());
#endif
  return __builtin_sqrtf(lengthSquared());
}

// ------------------------------ normalized
// Unit-length copy: one division k = 1/length(), then four multiplications
// by k (so it can differ in the last bit from vec3::normalized, which
// divides). A length not above DEGENERACY_THRESHOLD, or NaN, gives the
// identity. A length of 2^64 or more is inf and k is 0: finite components
// become zeros, an infinite one NaN (inf * 0), as vec3::normalized's
// divisions by inf give them.
VEXO_DETAIL_ABI inline quat quat::normalized() const noexcept {
  const float len = length();
  if (!(len > DEGENERACY_THRESHOLD)) return quat();
  const float k = 1.0f / len;
  return quat(detail::mul(x, k), detail::mul(y, k), detail::mul(z, k), detail::mul(w, k));
}

// ------------------------------ inverted
// The conjugate divided by the squared length, l2 = lengthSquared():
// (-x/l2, -y/l2, -z/l2, w/l2), four true divisions. -x/l2 is (-x)/l2, the
// same bits as -(x/l2): a quotient's magnitude does not depend on the
// signs. A length() not above DEGENERACY_THRESHOLD, or NaN, gives the
// identity, as normalized() does; a squared length that overflows
// (components beyond about 1.8e19) divides each finite component into a
// signed zero and an infinite one into NaN (inf / inf).
VEXO_DETAIL_ABI inline quat quat::inverted() const noexcept {
  const float l2 = lengthSquared();
  if (!(length() > DEGENERACY_THRESHOLD)) return quat();
  return quat(-x / l2, -y / l2, -z / l2, w / l2);
}

// ------------------------------ quat * quat
// Hamilton product, this on the left (applying the result rotates by q
// first, then by this). Each component is summed left to right:
//   x = ((w*q.x + x*q.w) + y*q.z) - z*q.y
//   y = ((w*q.y - x*q.z) + y*q.w) + z*q.x
//   z = ((w*q.z + x*q.y) - y*q.x) + z*q.w
//   w = ((w*q.w - x*q.x) - y*q.y) - z*q.z
VEXO_DETAIL_ABI constexpr quat quat::operator*(const quat& q) const noexcept {
#if defined(VEXO_DETAIL_SSE2_QUAT)
  if (detail::runtime()) return detail::sse2::product(*this, q);
#endif
  using detail::term;
  return quat(((term(w, q.x) + term(x, q.w)) + term(y, q.z)) - term(z, q.y),
              ((term(w, q.y) - term(x, q.z)) + term(y, q.w)) + term(z, q.x),
              ((term(w, q.z) + term(x, q.y)) - term(y, q.x)) + term(z, q.w),
              ((term(w, q.w) - term(x, q.x)) - term(y, q.y)) - term(z, q.z));
}

// ------------------------------ rotate
// v rotated: the vector part of (this * (v, 0)) * conjugate(). The
// conjugate stands in for the inverse, so a quaternion of length L also
// scales v by L*L.
VEXO_DETAIL_ABI constexpr vec3 quat::rotate(const vec3& v) const noexcept {
#if defined(VEXO_DETAIL_SSE2_QUAT)
  if (detail::runtime()) return detail::sse2::rotate(*this, v);
#endif
  const quat r = (*this * quat(v.x, v.y, v.z, 0.0f)) * conjugate();
  return vec3(r.x, r.y, r.z);
}

}  // namespace vexo
