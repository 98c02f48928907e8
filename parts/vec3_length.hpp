namespace vexo {

// ------------------------------ length
// sqrtf(lengthSquared()), correctly rounded by IEEE 754.
VEXO_DETAIL_ABI inline float vec3::length() const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::squareRoot(lengthSquared());
#endif
  return __builtin_sqrtf(lengthSquared());
}

// ------------------------------ normalized
// Unit-length copy: each component divided by length() through operator/.
// A length not above DEGENERACY_THRESHOLD, or NaN, gives (0, 0, 0) and
// divides nothing.
VEXO_DETAIL_ABI inline vec3 vec3::normalized() const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::normalized(*this);
#endif
  const float len = length();
  if (!(len > DEGENERACY_THRESHOLD)) return vec3(0.0f, 0.0f, 0.0f);
  return *this / len;
}

// ------------------------------ vec4::length
// sqrtf(lengthSquared()), correctly rounded by IEEE 754.
VEXO_DETAIL_ABI inline float vec4::length() const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::squareRoot(lengthSquared());
#endif
  return __builtin_sqrtf(lengthSquared());
}

// ------------------------------ vec4::normalized
// Unit-length copy, as vec3::normalized: each component divided by
// length() through operator/. A length not above DEGENERACY_THRESHOLD, or
// NaN, gives (0, 0, 0, 0) and divides nothing.
VEXO_DETAIL_ABI inline vec4 vec4::normalized() const noexcept {
  const float len = length();
  if (!(len > DEGENERACY_THRESHOLD)) return vec4();
  return *this / len;
}

// ------------------------------ vec2::length
// sqrtf(lengthSquared()), correctly rounded by IEEE 754.
VEXO_DETAIL_ABI inline float vec2::length() const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::squareRoot(lengthSquared());
#endif
  return __builtin_sqrtf(lengthSquared());
}

// ------------------------------ vec2::normalized
// Unit-length copy, as vec3::normalized: each component divided by
// length() through operator/. A length not above DEGENERACY_THRESHOLD, or
// NaN, gives (0, 0) and divides nothing.
VEXO_DETAIL_ABI inline vec2 vec2::normalized() const noexcept {
  const float len = length();
  if (!(len > DEGENERACY_THRESHOLD)) return vec2();
  return *this / len;
}

}  // namespace vexo
