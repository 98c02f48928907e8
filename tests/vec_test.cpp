// Constants, radians(), vec3 and vec4.
#include "support.hpp"

namespace {

using vexo::vec3;
using vexo::vec4;
using namespace vexo_test;

struct ConstantCase {
  const char* name;
  float value;
  std::uint32_t bits;
};
const ConstantCase kConstants[] = {
    {"PI", vexo::PI, 0x40490FDB},
    {"TWO_PI", vexo::TWO_PI, 0x40C90FDB},
    {"HALF_PI", vexo::HALF_PI, 0x3FC90FDB},
    {"DEG_TO_RAD", vexo::DEG_TO_RAD, 0x3C8EFA35},
    // 180 / float(pi), one ulp below the float nearest to 180/pi.
    {"RAD_TO_DEG", vexo::RAD_TO_DEG, 0x42652EE0},
    {"DEGENERACY_THRESHOLD", vexo::DEGENERACY_THRESHOLD, 0x38D1B717},
    {"radians(90)", vexo::radians(90), 0x3FC90FDB},
    {"radians(180)", vexo::radians(180), 0x40490FDB},
    {"radians(1)", vexo::radians(1), 0x3C8EFA35},
    {"radians(-0)", vexo::radians(-0.0f), 0x80000000},
};

TEST(Constants, BitPatterns) {
  for (const auto& c : kConstants) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.value, FromBits(c.bits)));
  }
}

TEST(Vec3, AddAndSubtractPerComponent) {
  EXPECT_TRUE(SameBits(vec3(1, 2, 3) + vec3(4, 5, 6), vec3(5, 7, 9)));
  EXPECT_TRUE(SameBits(vec3(1, 2, 3) - vec3(4, 5, 6), vec3(-3, -3, -3)));
  // Signed zeros follow IEEE: -0 + -0 is -0, x - x is +0.
  EXPECT_TRUE(SameBits(vec3(-0.0f, -0.0f, 2) + vec3(-0.0f, 0, -2),
                       vec3(-0.0f, 0, 0)));
  EXPECT_TRUE(SameBits(vec3(-0.0f, 1, kInf) - vec3(0, 1, kInf),
                       vec3(-0.0f, 0, kNaN)));
}

TEST(Vec3, DivisionIsThreeTrueDivisions) {
  // 3/7 and 10/7 round differently from 3 * (1/7) and 10 * (1/7).
  EXPECT_TRUE(SameBits(vec3(3, 5, 10) / 7, Vec3Bits(0x3EDB6DB7, 0x3F36DB6E,
                                                   0x3FB6DB6E)));
  EXPECT_TRUE(SameBits(vec3(10, 5, 7) / 3, Vec3Bits(0x40555555, 0x3FD55555,
                                                   0x40155555)));
  // An unguarded zero divisor follows IEEE.
  EXPECT_TRUE(SameBits(vec3(1, -1, 0) / 0.0f, vec3(kInf, -kInf, kNaN)));
}

// Products of (1, 2^-24, 2^-24) sum to 1 in the order (x + y) + z; any other
// order gives 1 + 2^-23. Products of (2^-24, 2^-24, 1) do the reverse. The
// last two inputs round their products, so a fused multiply-add changes the
// bits; the last one also changes under every other order of summation.
struct DotCase {
  const char* name;
  vec3 a, b;
  std::uint32_t want;
};
const float kTiny = 1.0f / 16777216.0f;  // 2^-24
const DotCase kDots[] = {
    {"integers", {1, 2, 3}, {4, 5, 6}, 0x42000000},
    {"(x+y)+z, small last", {1, kTiny, kTiny}, {1, 1, 1}, 0x3F800000},
    {"(x+y)+z, small first", {kTiny, kTiny, 1}, {1, 1, 1}, 0x3F800001},
    {"rounded products", {-0.2f, 0.4f, -0.9f}, {0.9f, 0.8f, -0.7f}, 0x3F451EB9},
    {"every other order differs", Vec3Bits(0xBD712EA6, 0xBDBD9A80, 0x3FB672D6),
     Vec3Bits(0xC09F5252, 0x3BDDBE30, 0xBE23231E), 0x3D860D0E},
};

TEST(Vec3, DotSumsInOrder) {
  for (const auto& c : kDots) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.a.dot(c.b), FromBits(c.want)));
  }
}

TEST(Vec3, LengthSquaredSumsInOrder) {
  const float r = 1.0f / 4096.0f;  // squares to 2^-24
  EXPECT_TRUE(SameBits(vec3(1, r, r).lengthSquared(), 1.0f));
  EXPECT_TRUE(SameBits(vec3(r, r, 1).lengthSquared(), FromBits(0x3F800001)));
  EXPECT_TRUE(SameBits(vec3(3, 4, 12).length(), 13.0f));
}

TEST(Vec3, CrossIsRightHanded) {
  EXPECT_TRUE(SameBits(vec3(1, 0, 0).cross(vec3(0, 1, 0)), vec3(0, 0, 1)));
  EXPECT_TRUE(SameBits(vec3(0, 1, 0).cross(vec3(1, 0, 0)), vec3(0, 0, -1)));
  EXPECT_TRUE(SameBits(vec3(0, 1, 0).cross(vec3(0, 0, 1)), vec3(1, 0, 0)));
  // Every product rounds: a fused multiply-add would change each component.
  EXPECT_TRUE(SameBits(vec3(-0.2f, 0.4f, -0.9f).cross(vec3(0.9f, 0.8f, -0.7f)),
                       Vec3Bits(0x3EE147AD, 0xBF733332, 0xBF051EB8)));
  EXPECT_TRUE(SameBits(Vec3Bits(0x3D96E5D9, 0x3D931D41, 0x3F2C5123)
                           .cross(Vec3Bits(0x3DBD575B, 0x3C1F39CB, 0xBD8F1126)),
                       Vec3Bits(0xBC3D647E, 0x3D89FD44, 0xBBC226E3)));
}

struct NormalizeCase {
  const char* name;
  vec3 in;
  vec3 want;
};
const NormalizeCase kNormalize[] = {
    {"3-4-5", {3, 4, 0}, {0.6f, 0.8f, 0}},
    // 3/7 and 6/7 differ from 3 * (1/7) and 6 * (1/7) in the last bit.
    {"divides, not reciprocal", {2, 3, 6}, Vec3Bits(0x3E924925, 0x3EDB6DB7, 0x3F5B6DB7)},
    {"negative", {0, -5, 0}, {0, -1, 0}},
    {"zero", {0, 0, 0}, {0, 0, 0}},
    {"length exactly at the threshold", {kThreshold, 0, 0}, {0, 0, 0}},
    {"half the threshold", {kThreshold / 2, 0, 0}, {0, 0, 0}},
    {"next float above the threshold", {0, kAboveThreshold, 0}, {0, 1, 0}},
    {"nan", {kNaN, 1, 0}, {0, 0, 0}},
    {"infinite length", {kInf, 1, 0}, {kNaN, 0, 0}},
};

TEST(Vec3, NormalizedTable) {
  for (const auto& c : kNormalize) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.in.normalized(), c.want));
  }
  EXPECT_TRUE(SameBits(vec3(3, 4, 0).normalized().length(), 1.0f));
}

struct DivideCase {
  const char* name;
  vec4 in;
  vec3 want;
};
const DivideCase kDivide[] = {
    {"positive w", {2, 4, 6, 2}, {1, 2, 3}},
    {"negative w divides too", {2, 4, 6, -2}, {-1, -2, -3}},
    {"divides, not reciprocal", {3, 5, 10, 7}, Vec3Bits(0x3EDB6DB7, 0x3F36DB6E, 0x3FB6DB6E)},
    {"signed zeros", {-0.0f, 0, 1, -4}, {0, -0.0f, -0.25f}},
    {"w zero", {2, 4, 6, 0}, {2, 4, 6}},
    {"w negative zero", {2, 4, 6, -0.0f}, {2, 4, 6}},
    {"w exactly at the threshold", {2, 4, 6, kThreshold}, {2, 4, 6}},
    {"w exactly at minus the threshold", {2, 4, 6, -kThreshold}, {2, 4, 6}},
    {"w below the threshold", {-0.0f, kInf, kNaN, kThreshold / 2}, {-0.0f, kInf, kNaN}},
    {"w next above the threshold", {kAboveThreshold, 0, 0, kAboveThreshold}, {1, 0, 0}},
    {"w next below minus the threshold", {kAboveThreshold, 0, 0, -kAboveThreshold}, {-1, -0.0f, -0.0f}},
    {"w nan", {2, 4, 6, kNaN}, {2, 4, 6}},
    {"w infinite", {2, -4, kInf, kInf}, {0, -0.0f, kNaN}},
};

TEST(Vec4, PerspectiveDivideTable) {
  for (const auto& c : kDivide) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.in.perspectiveDivide(), c.want));
  }
}

TEST(Vec4, Constructors) {
  EXPECT_TRUE(SameBits(vec4(vec3(1, 2, 3), 1), vec4(1, 2, 3, 1)));
  EXPECT_TRUE(SameBits(vec4(vec3(-0.0f, kInf, 0), -0.0f),
                       Vec4Bits(0x80000000, 0x7F800000, 0, 0x80000000)));
}

}  // namespace
