// Helpers shared by the unit tests: bit patterns, and comparisons that print
// both values as numbers and as bits when they fail.
#ifndef VEXO_TESTS_SUPPORT_HPP
#define VEXO_TESTS_SUPPORT_HPP

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

#include "math3d.hpp"

namespace vexo_test {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kThreshold = vexo::DEGENERACY_THRESHOLD;
const float kAboveThreshold = std::nextafter(kThreshold, 1.0f);

inline std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

inline float FromBits(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

inline std::string Show(float f) {
  std::ostringstream s;
  s << std::setprecision(9) << f << " (0x" << std::hex << std::uppercase
    << std::setw(8) << std::setfill('0') << Bits(f) << ")";
  return s.str();
}

// Equal bit patterns, so +0 and -0 differ; any NaN matches any NaN, since the
// sign and payload of a NaN result are the hardware's.
inline bool SameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || Bits(a) == Bits(b);
}

template <int N>
::testing::AssertionResult SameFloats(const float (&got)[N],
                                      const float (&want)[N]) {
  bool same = true;
  for (int i = 0; i < N; ++i) same = same && SameFloat(got[i], want[i]);
  if (same) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  for (int i = 0; i < N; ++i) {
    failure << "\n  [" << i << "] got " << Show(got[i]) << ", want "
            << Show(want[i]) << (SameFloat(got[i], want[i]) ? "" : "  <--");
  }
  return failure;
}

inline ::testing::AssertionResult SameBits(float got, float want) {
  const float g[1] = {got};
  const float w[1] = {want};
  return SameFloats(g, w);
}
inline ::testing::AssertionResult SameBits(const vexo::vec3& got,
                                           const vexo::vec3& want) {
  const float g[3] = {got.x, got.y, got.z};
  const float w[3] = {want.x, want.y, want.z};
  return SameFloats(g, w);
}
inline ::testing::AssertionResult SameBits(const vexo::vec4& got,
                                           const vexo::vec4& want) {
  const float g[4] = {got.x, got.y, got.z, got.w};
  const float w[4] = {want.x, want.y, want.z, want.w};
  return SameFloats(g, w);
}
inline ::testing::AssertionResult SameBits(const vexo::quat& got,
                                           const vexo::quat& want) {
  const float g[4] = {got.x, got.y, got.z, got.w};
  const float w[4] = {want.x, want.y, want.z, want.w};
  return SameFloats(g, w);
}
inline ::testing::AssertionResult SameBits(const vexo::mat4& got,
                                           const vexo::mat4& want) {
  return SameFloats(got.m, want.m);
}

// Within `tolerance` per component, for results that sinf, cosf, tanf or
// acosf decide in the last bits.
template <int N>
::testing::AssertionResult NearFloats(const float (&got)[N],
                                      const float (&want)[N], float tolerance) {
  for (int i = 0; i < N; ++i) {
    if (!(std::fabs(got[i] - want[i]) <= tolerance)) {
      return ::testing::AssertionFailure()
             << "component " << i << ": got " << Show(got[i]) << ", want "
             << Show(want[i]) << " within " << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult Near(const vexo::vec3& got,
                                       const vexo::vec3& want,
                                       float tolerance) {
  const float g[3] = {got.x, got.y, got.z};
  const float w[3] = {want.x, want.y, want.z};
  return NearFloats(g, w, tolerance);
}
inline ::testing::AssertionResult Near(const vexo::quat& got,
                                       const vexo::quat& want,
                                       float tolerance) {
  const float g[4] = {got.x, got.y, got.z, got.w};
  const float w[4] = {want.x, want.y, want.z, want.w};
  return NearFloats(g, w, tolerance);
}

inline vexo::vec3 Vec3Bits(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return vexo::vec3(FromBits(x), FromBits(y), FromBits(z));
}
inline vexo::vec4 Vec4Bits(std::uint32_t x, std::uint32_t y, std::uint32_t z,
                           std::uint32_t w) {
  return vexo::vec4(FromBits(x), FromBits(y), FromBits(z), FromBits(w));
}
inline vexo::quat QuatBits(std::uint32_t x, std::uint32_t y, std::uint32_t z,
                           std::uint32_t w) {
  return vexo::quat(FromBits(x), FromBits(y), FromBits(z), FromBits(w));
}

}  // namespace vexo_test

#endif  // VEXO_TESTS_SUPPORT_HPP
