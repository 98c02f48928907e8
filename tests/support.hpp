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
  s << std::setprecision(9) << f << " (0x" << std::hex << std::uppercase << std::setw(8)
    << std::setfill('0') << Bits(f) << ")";
  return s.str();
}

// Equal bit patterns, so +0 and -0 differ; any NaN matches any NaN, since the
// sign and payload of a NaN result are the hardware's.
inline bool SameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || Bits(a) == Bits(b);
}

template <int N>
::testing::AssertionResult SameFloats(const float (&got)[N], const float (&want)[N]) {
  bool same = true;
  for (int i = 0; i < N; ++i) same = same && SameFloat(got[i], want[i]);
  if (same) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  for (int i = 0; i < N; ++i) {
    failure << "\n  [" << i << "] got " << Show(got[i]) << ", want " << Show(want[i])
            << (SameFloat(got[i], want[i]) ? "" : "  <--");
  }
  return failure;
}

inline ::testing::AssertionResult SameBits(float got, float want) {
  const float g[1] = {got};
  const float w[1] = {want};
  return SameFloats(g, w);
}
inline ::testing::AssertionResult SameBits(const vexo::vec2& got, const vexo::vec2& want) {
  const float g[2] = {got.x, got.y};
  const float w[2] = {want.x, want.y};
  return SameFloats(g, w);
}
inline ::testing::AssertionResult SameBits(const vexo::vec3& got, const vexo::vec3& want) {
  const float g[3] = {got.x, got.y, got.z};
  const float w[3] = {want.x, want.y, want.z};
  return SameFloats(g, w);
}
inline ::testing::AssertionResult SameBits(const vexo::vec4& got, const vexo::vec4& want) {
  const float g[4] = {got.x, got.y, got.z, got.w};
  const float w[4] = {want.x, want.y, want.z, want.w};
  return SameFloats(g, w);
}
inline ::testing::AssertionResult SameBits(const vexo::quat& got, const vexo::quat& want) {
  const float g[4] = {got.x, got.y, got.z, got.w};
  const float w[4] = {want.x, want.y, want.z, want.w};
  return SameFloats(g, w);
}
inline ::testing::AssertionResult SameBits(const vexo::mat4& got, const vexo::mat4& want) {
  return SameFloats(got.m, want.m);
}
inline ::testing::AssertionResult SameBits(const vexo::mat3& got, const vexo::mat3& want) {
  return SameFloats(got.m, want.m);
}

// Within `tolerance` per component, for results that sinf, cosf, tanf or
// acosf decide in the last bits.
template <int N>
::testing::AssertionResult NearFloats(const float (&got)[N], const float (&want)[N],
                                      float tolerance) {
  for (int i = 0; i < N; ++i) {
    if (!(std::fabs(got[i] - want[i]) <= tolerance)) {
      return ::testing::AssertionFailure() << "component " << i << ": got " << Show(got[i])
                                           << ", want " << Show(want[i]) << " within " << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult Near(const vexo::vec3& got, const vexo::vec3& want,
                                       float tolerance) {
  const float g[3] = {got.x, got.y, got.z};
  const float w[3] = {want.x, want.y, want.z};
  return NearFloats(g, w, tolerance);
}
inline ::testing::AssertionResult Near(const vexo::quat& got, const vexo::quat& want,
                                       float tolerance) {
  const float g[4] = {got.x, got.y, got.z, got.w};
  const float w[4] = {want.x, want.y, want.z, want.w};
  return NearFloats(g, w, tolerance);
}

inline vexo::vec2 Vec2Bits(std::uint32_t x, std::uint32_t y) {
  return vexo::vec2(FromBits(x), FromBits(y));
}
inline vexo::vec3 Vec3Bits(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return vexo::vec3(FromBits(x), FromBits(y), FromBits(z));
}
inline vexo::vec4 Vec4Bits(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w) {
  return vexo::vec4(FromBits(x), FromBits(y), FromBits(z), FromBits(w));
}
inline vexo::quat QuatBits(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w) {
  return vexo::quat(FromBits(x), FromBits(y), FromBits(z), FromBits(w));
}

// Quaternion products and rotations, checked at run time (quat_test.cpp)
// and at compile time (constexpr_test.cpp), where the scalar formula runs
// whatever the target.
struct ProductCase {
  std::uint32_t a[4], b[4], product[4];
  std::uint32_t rotated[3];  // a.rotate((b.x, b.y, b.z)), a not unit
};
constexpr ProductCase kProducts[] = {
    // Every other order of the four sums, and a fused multiply-add, changes
    // some component of the product or of the rotation.
    {{0x3B09E76E, 0x407BF8B7, 0xBD7C6FF4, 0xBEF84BC8},
     {0xBD30A275, 0x3D6DFDEB, 0x3EECE109, 0xBC007B45},
     {0x3FEC48DA, 0xBD6AF9E9, 0xBD5D19F6, 0xBE490FD6},
     {0xBF8E307C, 0x3F2FECAB, 0xC0E81EAA}},
    {{0xBF458DF2, 0xBECBF725, 0x3BA7CAEC, 0x3E698442},
     {0xBFB88EB2, 0xBE784013, 0x3E81DF7F, 0x3C7D1E4A},
     {0xBEE18DF5, 0x3E01F889, 0xBEA8A4EE, 0xBF9A7FEA},
     {0xBF66BF3D, 0xBF3555BE, 0xBEAF4C02}},
    {{0xBAA8279B, 0x402D2DFC, 0x40AC7F8F, 0x3F15F3B9},
     {0x3F6736F0, 0xBF00E5C1, 0x3D780DBA, 0xBC3C3119},
     {0x405A0E10, 0x40915E16, 0xC01E1058, 0x3F83E520},
     {0xC1E96415, 0x4191E2C4, 0xC181CFDB}},
    // Any of the 14 other orders of any one component's sum changes that
    // component of the product itself; the rows above leave
    // x = (w*b.x + x*b.w) + (y*b.z - z*b.y) to the rotation.
    {{0x3EB7D088, 0xBFB8CCC2, 0x3D53FFD0, 0x3CF70BE8},
     {0x3F248EA4, 0xBEA15088, 0xBFF6D55A, 0x4050B896},
     {0x407F6689, 0xC07F82EA, 0x3F6CF241, 0xBEF998C0},
     {0xBF55945E, 0xBF7330BB, 0x408C33A8}},
    // Signed zeros. rotate's first product is a * (v, +0), so a.x*0, a.y*0,
    // a.z*0 and a.w*0 enter its x, y, z and w sums. Where such a zero stands
    // in its sum cannot change the bits (a zero term changes a sum only when
    // the rest of it is zeros too, and a sum of zeros is -0 only when every
    // term is, in any order), but in each row below one of them decides the sign of a
    // zero in the rotated vector: dropping it, taking v's w as -0, or
    // rotating as a * ((v, 0) * conjugate) flips that sign.
    // (0.5, -0, 0.5, -0) turns (0.5, 0, 0.5) into (0.25, +0, 0.25), y's
    // sign set by a.x*0.
    {{0x3F000000, 0x80000000, 0x3F000000, 0x80000000},
     {0x3F000000, 0x00000000, 0x3F000000, 0x40000000},
     {0x3F800000, 0x00000000, 0x3F800000, 0xBF000000},
     {0x3E800000, 0x00000000, 0x3E800000}},
    // (-1, 0.5, 0.5, -1) turns (-0, 0, -0) into (0, 0, -0), z's by a.y*0.
    {{0xBF800000, 0x3F000000, 0x3F000000, 0xBF800000},
     {0x80000000, 0x00000000, 0x80000000, 0x40000000},
     {0xC0000000, 0x3F800000, 0x3F800000, 0xC0000000},
     {0x00000000, 0x00000000, 0x80000000}},
    // (-0, 0.5, 0.5, -0) turns (0, 0.5, 0.5) into (+0, 0.25, 0.25), x's by
    // a.z*0.
    {{0x80000000, 0x3F000000, 0x3F000000, 0x80000000},
     {0x00000000, 0x3F000000, 0x3F000000, 0x40000000},
     {0x00000000, 0x3F800000, 0x3F800000, 0xBF000000},
     {0x00000000, 0x3E800000, 0x3E800000}},
    // (-1, -1, 0, 0) turns (-0, -0, 0.5) into (+0, 0, -1), x's by a.w*0.
    {{0xBF800000, 0xBF800000, 0x00000000, 0x00000000},
     {0x80000000, 0x80000000, 0x3F000000, 0x40000000},
     {0xC0200000, 0xBFC00000, 0x00000000, 0x00000000},
     {0x00000000, 0x00000000, 0xBF800000}},
};

// A deterministic stream of uniform numbers for the property tests: unit()
// in [0, 1), a double or a float between two bounds, an index below n, a
// coin.
class Uniforms {
 public:
  explicit Uniforms(std::uint64_t seed) : state_(seed) {}
  double unit() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }
  double operator()(double lo, double hi) { return lo + (hi - lo) * unit(); }
  float real(double lo, double hi) { return static_cast<float>((*this)(lo, hi)); }
  int below(int n) { return static_cast<int>(unit() * n); }
  bool coin() { return unit() < 0.5; }

 private:
  std::uint64_t state_;
};

// A batch against its single call: batch(in, out, n) on the first n of the
// 21 points, into a second array and in place, must give each point the
// bits of single(point) and write nothing past the n-th. n = 21 takes two
// groups of 8, one of 4 and one point left over; 15 a group of 8, one of 4
// and three left over; 3 only the last group (without AVX the groups of 8
// are two of 4).
template <class Batch, class Single>
::testing::AssertionResult BatchGivesSingleBits(const vexo::vec3 (&points)[21], Batch batch,
                                                Single single) {
  const float untouched = FromBits(0x12345678);
  const auto same = [](const vexo::vec3& a, const vexo::vec3& b) {
    return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.z, b.z);
  };
  const auto show = [](const vexo::vec3& v) {
    return "(" + Show(v.x) + ", " + Show(v.y) + ", " + Show(v.z) + ")";
  };
  for (const std::size_t n : {std::size_t{21}, std::size_t{15}, std::size_t{3}}) {
    vexo::vec3 in[21], out[22], inPlace[22];
    for (std::size_t i = 0; i < 22; ++i) {
      out[i] = inPlace[i] = vexo::vec3(untouched, untouched, untouched);
      if (i < 21) in[i] = points[i];
      if (i < n) inPlace[i] = points[i];
    }
    batch(static_cast<const vexo::vec3*>(in), out, n);
    batch(static_cast<const vexo::vec3*>(inPlace), inPlace, n);
    for (const auto* result : {&out, &inPlace}) {
      const char* how = result == &out ? "into another array" : "in place";
      for (std::size_t i = 0; i <= n && i < 22; ++i) {
        const vexo::vec3 want =
            i < n ? single(points[i]) : vexo::vec3(untouched, untouched, untouched);
        if (!same((*result)[i], want)) {
          return ::testing::AssertionFailure()
                 << n << " points " << how << ", point " << i << ": got " << show((*result)[i])
                 << ", want " << show(want);
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vexo_test

#endif  // VEXO_TESTS_SUPPORT_HPP
