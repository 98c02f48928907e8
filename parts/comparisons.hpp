namespace vexo {

// ===========================================================================
// Comparisons: for tests and assertions on results that may differ in the
// last bits (the system's sinf, cosf, tanf, acosf, atan2f), or between
// formulas.

// True when a == b (so +0 and -0, and equal infinities, whatever the
// tolerance), or when both are finite and
//   |a - b| <= tolerance   or   |a - b| <= tolerance * max(|a|, |b|),
// the difference and the product each rounded to float on its own: one
// tolerance, absolute near zero and relative to the larger magnitude
// elsewhere. NaN is near nothing, itself included; an infinity is near only
// itself. A negative or NaN tolerance leaves only a == b.
VEXO_DETAIL_ABI constexpr bool approxEqual(float a, float b, float tolerance) noexcept {
  if (a == b) return true;
  const float magnitudeA = a < 0.0f ? -a : a;
  const float magnitudeB = b < 0.0f ? -b : b;
  if (!(magnitudeA <= FLT_MAX && magnitudeB <= FLT_MAX)) return false;
  const float difference = a - b;
  const float distance = difference < 0.0f ? -difference : difference;
  const float larger = magnitudeA < magnitudeB ? magnitudeB : magnitudeA;
  return distance <= tolerance || distance <= detail::mul(tolerance, larger);
}
// Every component, as approxEqual(float, float, tolerance).
VEXO_DETAIL_ABI constexpr bool approxEqual(const vec2& a, const vec2& b, float tolerance) noexcept {
  return approxEqual(a.x, b.x, tolerance) && approxEqual(a.y, b.y, tolerance);
}
VEXO_DETAIL_ABI constexpr bool approxEqual(const vec3& a, const vec3& b, float tolerance) noexcept {
  return approxEqual(a.x, b.x, tolerance) && approxEqual(a.y, b.y, tolerance) &&
         approxEqual(a.z, b.z, tolerance);
}
VEXO_DETAIL_ABI constexpr bool approxEqual(const vec4& a, const vec4& b, float tolerance) noexcept {
  return approxEqual(a.x, b.x, tolerance) && approxEqual(a.y, b.y, tolerance) &&
         approxEqual(a.z, b.z, tolerance) && approxEqual(a.w, b.w, tolerance);
}
VEXO_DETAIL_ABI constexpr bool approxEqual(const quat& a, const quat& b, float tolerance) noexcept {
  return approxEqual(a.x, b.x, tolerance) && approxEqual(a.y, b.y, tolerance) &&
         approxEqual(a.z, b.z, tolerance) && approxEqual(a.w, b.w, tolerance);
}
VEXO_DETAIL_ABI constexpr bool approxEqual(const mat4& a, const mat4& b, float tolerance) noexcept {
  for (int i = 0; i < 16; ++i) {
    if (!approxEqual(a.m[i], b.m[i], tolerance)) return false;
  }
  return true;
}
VEXO_DETAIL_ABI constexpr bool approxEqual(const mat3& a, const mat3& b, float tolerance) noexcept {
  for (int i = 0; i < 9; ++i) {
    if (!approxEqual(a.m[i], b.m[i], tolerance)) return false;
  }
  return true;
}

// The number of steps from a to b through the representable floats, in
// either order: 0 for equal values and for +0 against -0, 1 for neighbours
// (the largest float and infinity among them), counting through zero as one
// value, so the smallest denormals of either sign are 2 apart, and -infinity
// to +infinity is 0xFF000000. A NaN on either side gives 0xFFFFFFFF, above
// every distance between numbers. Not constexpr: reading a float's bits at
// compile time needs __builtin_bit_cast, which g++ 9 and 10 lack.
VEXO_DETAIL_ABI inline std::uint32_t ulpDistance(float a, float b) noexcept {
  if (a != a || b != b) return 0xFFFFFFFFu;
  std::uint32_t bitsA, bitsB;
  __builtin_memcpy(&bitsA, &a, sizeof bitsA);
  __builtin_memcpy(&bitsB, &b, sizeof bitsB);
  // Sign and magnitude to a line of integers in the floats' order, both
  // zeros at 0.
  const std::int64_t magnitudeA = bitsA & 0x7FFFFFFFu;
  const std::int64_t magnitudeB = bitsB & 0x7FFFFFFFu;
  const std::int64_t onLineA = (bitsA >> 31) != 0 ? -magnitudeA : magnitudeA;
  const std::int64_t onLineB = (bitsB >> 31) != 0 ? -magnitudeB : magnitudeB;
  const std::int64_t steps = onLineA < onLineB ? onLineB - onLineA : onLineA - onLineB;
  return static_cast<std::uint32_t>(steps);
}
// The larger of ulpDistance(a.x, b.x) and ulpDistance(a.y, b.y): the steps
// of the component farthest off: 0 exactly when a == b, and 0xFFFFFFFF
// when either component of either vector is a NaN.
VEXO_DETAIL_ABI inline std::uint32_t ulpDistance(const vec2& a, const vec2& b) noexcept {
  const std::uint32_t alongX = ulpDistance(a.x, b.x);
  const std::uint32_t alongY = ulpDistance(a.y, b.y);
  return alongX < alongY ? alongY : alongX;
}

}  // namespace vexo

#pragma GCC diagnostic pop
