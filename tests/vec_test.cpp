// Constants, radians(), vec3 and vec4 with their free functions, and the
// component accessor of vec3, vec4 and quat.
#include "support.hpp"

namespace {

using vexo::vec3;
using vexo::vec4;
using namespace vexo_test;

constexpr std::uint32_t CBits(float f) { return __builtin_bit_cast(std::uint32_t, f); }
constexpr float CFloat(std::uint32_t u) { return __builtin_bit_cast(float, u); }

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
    // -1 exactly: the ray tests compare their misses against NO_HIT itself,
    // so only this row holds its value.
    {"NO_HIT", vexo::NO_HIT, 0xBF800000},
    {"radians(90)", vexo::radians(90), 0x3FC90FDB},
    // One product by RAD_TO_DEG: 1 / DEG_TO_RAD would give 0x42652EE1.
    {"degrees(1)", vexo::degrees(1), 0x42652EE0},
    {"degrees(PI)", vexo::degrees(vexo::PI), 0x43340000},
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
  EXPECT_TRUE(SameBits(vec3(-0.0f, -0.0f, 2) + vec3(-0.0f, 0, -2), vec3(-0.0f, 0, 0)));
  EXPECT_TRUE(SameBits(vec3(-0.0f, 1, kInf) - vec3(0, 1, kInf), vec3(-0.0f, 0, kNaN)));
}

TEST(Vec3, NegateFlipsEverySign) {
  // A sign flip, not 0 - v: +0 becomes -0.
  EXPECT_TRUE(SameBits(-vec3(0, -0.0f, 1.5f), vec3(-0.0f, 0, -1.5f)));
  EXPECT_TRUE(SameBits(-vec3(kInf, -kInf, kNaN), vec3(-kInf, kInf, kNaN)));
}

TEST(Vec3, ScaleIsOneProductPerComponent) {
  // 0.3f * 3 rounds up to 0x3F666667, one ulp above 0.9f.
  const vec3 v(0.1f, 0.2f, 0.3f);
  const vec3 want = Vec3Bits(0x3E99999A, 0x3F19999A, 0x3F666667);
  EXPECT_TRUE(SameBits(v * 3, want));
  EXPECT_TRUE(SameBits(3 * v, want));
  EXPECT_TRUE(SameBits(vec3(0, -0.0f, 1) * -2, vec3(-0.0f, 0, -2)));
  EXPECT_TRUE(SameBits(-2 * vec3(0, -0.0f, 1), vec3(-0.0f, 0, -2)));
  EXPECT_TRUE(SameBits(vec3(kInf, 1, -1) * 0, vec3(kNaN, 0, -0.0f)));
}

// One case per way a vector comparison can go wrong: each component
// compared (and none twice), zeros by value, NaN unequal even to itself.
struct EqualCase {
  const char* name;
  vec4 a, b;
  bool equal;
};
const EqualCase kEqual[] = {
    {"same", {1, -2, 3, 4}, {1, -2, 3, 4}, true},
    {"x differs", {1, 2, 3, 4}, {-1, 2, 3, 4}, false},
    {"y differs", {1, 2, 3, 4}, {1, -2, 3, 4}, false},
    {"z differs", {1, 2, 3, 4}, {1, 2, -3, 4}, false},
    {"w differs", {1, 2, 3, 4}, {1, 2, 3, -4}, false},
    {"+0 equals -0", {0, -0.0f, 0, -0.0f}, {-0.0f, 0, -0.0f, 0}, true},
    {"one ulp", {1, 2, 3, 4}, {1, 2, std::nextafter(3.0f, 4.0f), 4}, false},
    {"infinities", {kInf, -kInf, 1, 1}, {kInf, -kInf, 1, 1}, true},
    {"nan against itself", {1, kNaN, 3, 4}, {1, kNaN, 3, 4}, false},
    {"nan in b only", {1, 2, 3, 4}, {1, 2, kNaN, 4}, false},
};

TEST(Vec3, EqualityIsExactPerComponent) {
  for (const auto& c : kEqual) {
    if (c.a.w != c.b.w) continue;  // differs in w only: no vec3 case
    SCOPED_TRACE(c.name);
    const vec3 a = c.a.xyz(), b = c.b.xyz();
    EXPECT_EQ(a == b, c.equal);
    EXPECT_EQ(b == a, c.equal);
    EXPECT_EQ(a != b, !c.equal);
  }
}

TEST(Vec4, EqualityIsExactPerComponent) {
  for (const auto& c : kEqual) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

// Every index a caller might pass reads a component, never memory beside
// the vector: 0..N-1 in order, anything else the last one.
const int kOutside[] = {
    -1, 4, 3, 100, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};

TEST(Vec3, IndexReadsComponentsInOrder) {
  const vec3 v(1, -0.0f, 3);
  EXPECT_TRUE(SameBits(vec3(v[0], v[1], v[2]), v));
  for (const int i : kOutside) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameBits(v[i], 3));
  }
  static_assert(vec3(1, 2, 3)[1] == 2 && vec3(1, 2, 3)[-1] == 3, "constexpr");
}

TEST(Vec4, IndexReadsComponentsInOrder) {
  const vec4 v(1, -0.0f, 3, 4);
  EXPECT_TRUE(SameBits(vec4(v[0], v[1], v[2], v[3]), v));
  for (const int i : kOutside) {
    if (i == 3) continue;
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameBits(v[i], 4));
  }
  static_assert(vec4(1, 2, 3, 4)[2] == 3 && vec4(1, 2, 3, 4)[4] == 4, "constexpr");
}

// quat's accessor is the same as vec4's, with w, the scalar part, at 3.
TEST(Quat, IndexReadsComponentsInOrder) {
  const vexo::quat q(1, -0.0f, 3, 4);
  EXPECT_TRUE(SameBits(vexo::quat(q[0], q[1], q[2], q[3]), q));
  for (const int i : kOutside) {
    if (i == 3) continue;
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameBits(q[i], 4));
  }
  static_assert(vexo::quat()[3] == 1 && vexo::quat()[-1] == 1, "constexpr");
}

// The rule of std::min and std::max, component by component: only a
// strictly smaller (larger) b replaces a's component, so a NaN in b keeps
// a's, a NaN in a stays, and of two zeros the first argument's is kept.
struct MinMaxCase {
  const char* name;
  vec3 a, b, min, max;
};
const MinMaxCase kMinMax[] = {
    {"mixed", {1, -2, 3}, {2, -3, 3}, {1, -3, 3}, {2, -2, 3}},
    {"zeros: the first argument's", {0, -0.0f, 0}, {-0.0f, 0, 0}, {0, -0.0f, 0}, {0, -0.0f, 0}},
    {"nan in b keeps a", {1, -1, 0}, {kNaN, kNaN, kNaN}, {1, -1, 0}, {1, -1, 0}},
    {"nan in a stays",
     {kNaN, kNaN, kNaN},
     {1, -kInf, kInf},
     {kNaN, kNaN, kNaN},
     {kNaN, kNaN, kNaN}},
    {"infinities", {kInf, -kInf, 5}, {-kInf, kInf, -kInf}, {-kInf, -kInf, -kInf}, {kInf, kInf, 5}},
};

TEST(Vec3, MinAndMaxFollowTheStandardRule) {
  for (const auto& c : kMinMax) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(vexo::min(c.a, c.b), c.min));
    EXPECT_TRUE(SameBits(vexo::max(c.a, c.b), c.max));
  }
}

struct LerpCase {
  const char* name;
  vec3 a, b;
  float t;
  vec3 want;
};
const LerpCase kLerp[] = {
    {"ends and middle", {2, -4, 8}, {6, 4, -8}, 0.5f, {4, 0, 0}},
    {"t = 0", {2, -4, 8}, {6, 4, -8}, 0, {2, -4, 8}},
    {"t = 1", {2, -4, 8}, {6, 4, -8}, 1, {6, 4, -8}},
    {"extrapolates", {0, 1, 2}, {1, 2, 4}, -2, {-2, -1, -2}},
    // Rounded difference and product: a fused multiply-add, a*(1 - t) + b*t
    // and (a + b*t) - a*t each give other bits.
    {"rounded product", Vec3Bits(0xC003B796, 0, 0), Vec3Bits(0x4018455F, 0, 0),
     FromBits(0x3ED420F7), Vec3Bits(0xBE60E900, 0, 0)},
    // b - a rounds to -1e8, so a + (b - a) is 0, not b.
    {"t = 1 is a + (b - a)", {1e8f, 0, 0}, {1, 0, 0}, 1, {0, 0, 0}},
    // (b - a)*0 is +0 unless b - a is negative, and -0 + +0 is +0.
    {"t = 0, signed zeros", {-0.0f, -0.0f, -0.0f}, {1, -1, -0.0f}, 0, {0, -0.0f, 0}},
    {"infinite a", {kInf, 0, 0}, {1, 0, 0}, 0.5f, {kNaN, 0, 0}},
};

// The blend on inputs the compiler cannot see: an optimizing compiler folds
// the whole blend on the table's constants, where a product left open to
// fusion would still pass.
__attribute__((noinline)) float LerpX(float a, float b, float t) {
  return vexo::lerp(vec3(a, 0, 0), vec3(b, 0, 0), t).x;
}

TEST(Vec3, LerpIsAPlusTheScaledDifference) {
  for (const auto& c : kLerp) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(vexo::lerp(c.a, c.b, c.t), c.want));
    EXPECT_TRUE(SameBits(LerpX(c.a.x, c.b.x, c.t), c.want.x));
  }
  constexpr vec3 kRounded = vexo::lerp(vec3(CFloat(0xC003B796), 0, 0),
                                       vec3(CFloat(0x4018455F), 0, 0), CFloat(0x3ED420F7));
  static_assert(CBits(kRounded.x) == 0xBE60E900u, "constexpr lerp, unfused");
}

TEST(Vec3, DistanceIsTheLengthOfTheDifference) {
  EXPECT_TRUE(SameBits(vexo::distance(vec3(4, 6, 15), vec3(1, 2, 3)), 13));
  EXPECT_TRUE(SameBits(vexo::distance(vec3(1, 2, 3), vec3(4, 6, 15)), 13));
  // Each other order of the squares, and each fused multiply-add, gives
  // other bits.
  EXPECT_TRUE(SameBits(vexo::distance(Vec3Bits(0xBC0A8532, 0x40B5863C, 0x3FB1413F),
                                      Vec3Bits(0xBD121BE9, 0x40083E54, 0x401E5250)),
                       FromBits(0x406D4735)));
  // The differences overflow first.
  EXPECT_TRUE(SameBits(vexo::distance(vec3(3e38f, 0, 0), vec3(-3e38f, 0, 0)), kInf));
  EXPECT_TRUE(SameBits(vexo::distance(vec3(kNaN, 0, 0), vec3(0, 0, 0)), kNaN));
}

TEST(Vec3, DivisionIsThreeTrueDivisions) {
  // 3/7, 10/3, 5/3 and 7/3 round differently from the products by 1/7 and
  // 1/3 (5/7 and 10/7 do not).
  EXPECT_TRUE(SameBits(vec3(3, 5, 10) / 7, Vec3Bits(0x3EDB6DB7, 0x3F36DB6E, 0x3FB6DB6E)));
  EXPECT_TRUE(SameBits(vec3(10, 5, 7) / 3, Vec3Bits(0x40555555, 0x3FD55555, 0x40155555)));
  // An unguarded zero divisor follows IEEE.
  EXPECT_TRUE(SameBits(vec3(1, -1, 0) / 0.0f, vec3(kInf, -kInf, kNaN)));
}

// The splat and the component-wise product and quotient; a float never
// becomes a vector unasked.
static_assert(!std::is_convertible<float, vec3>::value, "the splat is explicit");
TEST(Vec3, SplatAndComponentWiseProductAndQuotient) {
  EXPECT_TRUE(SameBits(vec3(-0.0f), vec3(-0.0f, -0.0f, -0.0f)));
  EXPECT_TRUE(SameBits(vec3(3, 4, -5) * vec3(0.5f, -2, 0.25f), vec3(1.5f, -8, -1.25f)));
  EXPECT_TRUE(SameBits(vec3(0.1f, kInf, 0) * vec3(0.1f, 0, -1), vec3(0.1f * 0.1f, kNaN, -0.0f)));
  // 3/7 and 10/3, where 3 * (1/7) and 10 * (1/3) are one ulp more.
  EXPECT_TRUE(
      SameBits(vec3(3, 10, -1) / vec3(7, 3, 0), Vec3Bits(0x3EDB6DB7, 0x40555555, 0xFF800000)));
}

// abs clears each sign bit; clamp is min(max(v, lo), hi) by vexo's rules.
TEST(Vec3, AbsAndClamp) {
  EXPECT_TRUE(SameBits(vexo::abs(vec3(-0.0f, -kInf, -2.5f)), vec3(0, kInf, 2.5f)));
  EXPECT_EQ(Bits(vexo::abs(vec3(-kNaN, 0, 0)).x) >> 31, 0u);
  struct Case {
    const char* name;
    vec3 v, lo, hi, want;
  };
  const Case cases[] = {
      {"inside, below, above", {0.5f, -3, 7}, {0, 0, 0}, {1, 1, 1}, {0.5f, 0, 1}},
      {"on the bounds", {0, 1, -0.0f}, {0, 0, 0}, {1, 1, 1}, {0, 1, -0.0f}},
      {"lo above hi gives hi", {5, -5, 0}, {2, 2, 2}, {1, 1, 1}, {1, 1, 1}},
      {"NaN in v stays", {kNaN, 0, 0}, {0, 0, 0}, {1, 1, 1}, {kNaN, 0, 0}},
      {"NaN bounds passed over",
       {-2, 3, 0.5f},
       {kNaN, kNaN, kNaN},
       {kNaN, kNaN, kNaN},
       {-2, 3, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(vexo::clamp(c.v, c.lo, c.hi), c.want));
  }
}

// One float by the rules of the vector clamps: v, or the bound it passes,
// each as it stands; hi when lo is above hi; NaN for a NaN v; a NaN bound
// passed over.
struct ClampCase {
  const char* name;
  float v, lo, hi, want;
};
const ClampCase kClamp[] = {
    {"inside", 0.5f, 0, 1, 0.5f},
    {"below: lo's bits", -3, -0.0f, 1, -0.0f},
    {"above", 7, 0, 1, 1},
    {"on a bound", 1, 0, 1, 1},
    {"zeros: v's, which passes no bound", -0.0f, 0, 1, -0.0f},
    {"zeros: v's", 0, -0.0f, 1, 0},
    {"lo above hi gives hi", 5, 2, 1, 1},
    {"lo above hi, v below both", -5, 2, 1, 1},
    {"infinities", -kInf, 0, kInf, 0},
    {"NaN v", kNaN, 0, 1, kNaN},
    {"NaN lo passed over", -3, kNaN, 1, -3},
    {"NaN hi passed over", 7, 0, kNaN, 7},
    {"both NaN", 7, kNaN, kNaN, 7},
};

TEST(Clamp, OneFloat) {
  for (const auto& c : kClamp) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(vexo::clamp(c.v, c.lo, c.hi), c.want));
  }
  // Where lo <= hi and nothing is NaN, std::clamp's result, bit for bit
  // (v < lo ? lo : hi < v ? hi : v), zeros included.
  const float values[] = {-kInf, -2, -1, -0.0f, 0, FromBits(1), 0.5f, 1, 3, kInf};
  for (const float v : values) {
    for (const float lo : values) {
      for (const float hi : values) {
        if (hi < lo) continue;
        SCOPED_TRACE(::testing::Message() << v << " in " << lo << ".." << hi);
        EXPECT_TRUE(SameBits(vexo::clamp(v, lo, hi), v < lo ? lo : hi < v ? hi : v));
      }
    }
  }
  static_assert(
      vexo::clamp(5.0f, 0.0f, 1.0f) == 1 && CBits(vexo::clamp(-3.0f, -0.0f, 1.0f)) == 0x80000000u,
      "constexpr");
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

// vec3(vec2, z) and xy() store and drop components as they stand.
TEST(Vec3, FromVec2AndXy) {
  EXPECT_TRUE(
      SameBits(vec3(vexo::vec2(1, -0.0f), kNaN), Vec3Bits(0x3F800000, 0x80000000, 0x7FC00000)));
  EXPECT_TRUE(SameBits(vec3(vexo::vec2(kInf, 2), -0.0f), vec3(kInf, 2, -0.0f)));
  EXPECT_TRUE(SameBits(vec3(2, -0.0f, kNaN).xy(), vexo::vec2(2, -0.0f)));
  // z dropped, not divided by.
  EXPECT_TRUE(SameBits(vec3(4, 6, 2).xy(), vexo::vec2(4, 6)));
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
    {"w next below minus the threshold",
     {kAboveThreshold, 0, 0, -kAboveThreshold},
     {-1, -0.0f, -0.0f}},
    {"w nan", {2, 4, 6, kNaN}, {2, 4, 6}},
    {"w infinite", {2, -4, kInf, kInf}, {0, -0.0f, kNaN}},
};

TEST(Vec4, PerspectiveDivideTable) {
  for (const auto& c : kDivide) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.in.perspectiveDivide(), c.want));
  }
}

// transformPoint chooses its divisor as perspectiveDivide does, on the
// same boundaries (the threshold itself, its negative, NaN, infinity,
// zeros). With columns 0..2 zero each row sum is +0 + column 3, which
// turns a -0 element into +0 and changes nothing else.
TEST(Vec4, TransformPointDividesAsPerspectiveDivide) {
  const vec4 zero(0, 0, 0, 0);
  for (const auto& c : kDivide) {
    SCOPED_TRACE(c.name);
    const vexo::mat4 m = vexo::mat4::fromColumns(zero, zero, zero, c.in);
    const vec4 rows(0.0f + c.in.x, 0.0f + c.in.y, 0.0f + c.in.z, 0.0f + c.in.w);
    EXPECT_TRUE(SameBits(m.transformPoint(vec3(1, 1, 1)), rows.perspectiveDivide()));
  }
}

TEST(Vec4, AddSubtractNegatePerComponent) {
  EXPECT_TRUE(SameBits(vec4(1, 2, 3, 4) + vec4(5, 6, 7, -4), vec4(6, 8, 10, 0)));
  EXPECT_TRUE(SameBits(vec4(1, 2, 3, 4) - vec4(5, 6, 7, 4), vec4(-4, -4, -4, 0)));
  // Signed zeros follow IEEE in every lane: -0 + -0 is -0, x - x is +0.
  EXPECT_TRUE(SameBits(vec4(-0.0f, 1, -0.0f, 2) + vec4(-0.0f, -1, 0, -2), vec4(-0.0f, 0, 0, 0)));
  EXPECT_TRUE(
      SameBits(vec4(-0.0f, 2, kInf, -0.0f) - vec4(0, 2, kInf, -0.0f), vec4(-0.0f, 0, kNaN, 0)));
  EXPECT_TRUE(SameBits(-vec4(0, -0.0f, 1, -kInf), vec4(-0.0f, 0, -1, kInf)));
}

TEST(Vec4, ScaleIsOneProductPerComponent) {
  const vec4 v(0.1f, 0.2f, 0.3f, 0.7f);
  const vec4 want = Vec4Bits(0x3E99999A, 0x3F19999A, 0x3F666667, 0x40066666);
  EXPECT_TRUE(SameBits(v * 3, want));
  EXPECT_TRUE(SameBits(3 * v, want));
  EXPECT_TRUE(SameBits(vec4(0, -0.0f, 1, kInf) * -0.0f, vec4(-0.0f, 0, -0.0f, kNaN)));
  EXPECT_TRUE(SameBits(-0.0f * vec4(0, -0.0f, 1, kInf), vec4(-0.0f, 0, -0.0f, kNaN)));
}

// As for vec3: products of (1, 2^-24, 2^-24, 2^-24) sum to 1 only in the
// order ((x + y) + z) + w, and the reverse sums to 1 + 2^-22.
struct Dot4Case {
  const char* name;
  vec4 a, b;
  std::uint32_t want;
};
const Dot4Case kDots4[] = {
    {"integers", {1, 2, 3, 4}, {5, 6, 7, 8}, 0x428C0000},
    {"small last", {1, kTiny, kTiny, kTiny}, {1, 1, 1, 1}, 0x3F800000},
    {"small first", {kTiny, kTiny, kTiny, 1}, {1, 1, 1, 1}, 0x3F800002},
    // Every other order of the sums (but y + x for x + y) and every fused
    // multiply-add change the bits.
    {"every other order differs", Vec4Bits(0xC1025BB7, 0x426EF646, 0x3CA18773, 0xBED5D7D9),
     Vec4Bits(0x3F9AF8BF, 0x3E1CF9AA, 0x420BF57D, 0xBD8BE3DA), 0x3C48EE9E},
};

TEST(Vec4, DotSumsInOrder) {
  for (const auto& c : kDots4) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.a.dot(c.b), FromBits(c.want)));
  }
  constexpr vec4 kA(CFloat(0xC1025BB7), CFloat(0x426EF646), CFloat(0x3CA18773), CFloat(0xBED5D7D9));
  constexpr vec4 kB(CFloat(0x3F9AF8BF), CFloat(0x3E1CF9AA), CFloat(0x420BF57D), CFloat(0xBD8BE3DA));
  static_assert(CBits(kA.dot(kB)) == 0x3C48EE9Eu, "constexpr vec4 dot, unfused");
}

// Four true divisions (10/3 is 0x40555555, 10 * (1/3) is not); the length
// in order and normalized with vec3's threshold, strictly, and its zero
// fallback.
TEST(Vec4, DivisionLengthAndNormalized) {
  EXPECT_TRUE(
      SameBits(vec4(3, 10, -0.0f, 1) / 3, vec4(1, CFloat(0x40555555), -0.0f, CFloat(0x3EAAAAAB))));
  EXPECT_TRUE(SameBits(vec4(1, 2, 2, 4).lengthSquared(), 25.0f));
  EXPECT_TRUE(SameBits(vec4(1, 2, 2, 4).length(), 5.0f));
  EXPECT_TRUE(SameBits(vec4(1, 2, 2, 4).normalized(), vec4(0.2f, 0.4f, 0.4f, 0.8f)));
  EXPECT_TRUE(SameBits(vec4(3, 0, 0, 0).normalized(), vec4(1, 0, 0, 0)));
  struct Case {
    const char* name;
    vec4 in, want;
  };
  const Case cases[] = {
      {"length at the threshold", {kThreshold, 0, 0, 0}, {0, 0, 0, 0}},
      {"just above divides", {0, 0, 0, kAboveThreshold}, {0, 0, 0, 1}},
      {"NaN", {kNaN, 1, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.in.normalized(), c.want));
  }
}

TEST(Vec4, XyzDropsWUndivided) {
  EXPECT_TRUE(SameBits(vec4(2, -0.0f, kNaN, 2).xyz(), vec3(2, -0.0f, kNaN)));
  EXPECT_TRUE(SameBits(vec4(1, 2, 3, 0).xyz(), vec3(1, 2, 3)));
}

// The splat, explicit as vec3's, and xy(), which drops z and w undivided.
static_assert(!std::is_convertible<float, vec4>::value, "the splat is explicit");
TEST(Vec4, SplatAndXy) {
  EXPECT_TRUE(SameBits(vec4(-0.0f), Vec4Bits(0x80000000, 0x80000000, 0x80000000, 0x80000000)));
  EXPECT_TRUE(SameBits(vec4(kInf), vec4(kInf, kInf, kInf, kInf)));
  EXPECT_TRUE(SameBits(vec4(1, -0.0f, kNaN, 0).xy(), vexo::vec2(1, -0.0f)));
  EXPECT_TRUE(SameBits(vec4(4, 6, 3, 2).xy(), vexo::vec2(4, 6)));
  static_assert(vec4(2.0f) == vec4(2, 2, 2, 2) && vec4(1, 2, 3, 4).xy() == vexo::vec2(1, 2),
                "constexpr");
}

TEST(Vec4, Constructors) {
  EXPECT_TRUE(SameBits(vec4(vec3(1, 2, 3), 1), vec4(1, 2, 3, 1)));
  EXPECT_TRUE(
      SameBits(vec4(vec3(-0.0f, kInf, 0), -0.0f), Vec4Bits(0x80000000, 0x7F800000, 0, 0x80000000)));
}

}  // namespace
