// vec2 and its free functions, and approxEqual and ulpDistance of two vec2s.
// The bits are compared, on inputs whose products round, so that a fused
// multiply-add, another order, or a reciprocal in place of a division
// changes them.
#include <climits>
#include <type_traits>

#include "support.hpp"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

using vexo::vec2;
using vexo::vec3;
using namespace vexo_test;

constexpr std::uint32_t CBits(float f) { return __builtin_bit_cast(std::uint32_t, f); }

// A value the optimizer cannot see, so that the operation runs as on a
// program's data: folded on constants, a product left open to fusion would
// still give the right bits.
float Hide(float f) {
  volatile float v = f;
  return v;
}
vec2 Hide(const vec2& v) { return vec2(Hide(v.x), Hide(v.y)); }

static_assert(!std::is_convertible<float, vec2>::value, "the splat is explicit");

TEST(Vec2, Constructors) {
  // +0 in both components: a -0 would change sums with it.
  EXPECT_TRUE(SameBits(vec2(), Vec2Bits(0x00000000, 0x00000000)));
  EXPECT_TRUE(SameBits(vec2(-0.0f, kNaN), Vec2Bits(0x80000000, 0x7FC00000)));
  EXPECT_TRUE(SameBits(vec2(-0.0f), Vec2Bits(0x80000000, 0x80000000)));
  EXPECT_TRUE(SameBits(vec2(kInf), vec2(kInf, kInf)));
}

TEST(Vec2, AddSubtractNegatePerComponent) {
  EXPECT_TRUE(SameBits(vec2(1, 2) + vec2(4, -5), vec2(5, -3)));
  EXPECT_TRUE(SameBits(vec2(1, 2) - vec2(4, -5), vec2(-3, 7)));
  // Signed zeros follow IEEE: -0 + -0 is -0, x - x is +0.
  EXPECT_TRUE(SameBits(vec2(-0.0f, 2) + vec2(-0.0f, -2), vec2(-0.0f, 0)));
  EXPECT_TRUE(SameBits(vec2(-0.0f, kInf) - vec2(0, kInf), vec2(-0.0f, kNaN)));
  // A sign flip, not 0 - v: +0 becomes -0.
  EXPECT_TRUE(SameBits(-vec2(0, -0.0f), vec2(-0.0f, 0)));
  EXPECT_TRUE(SameBits(-vec2(kInf, -1.5f), vec2(-kInf, 1.5f)));
}

TEST(Vec2, ProductsRoundEachComponent) {
  // 0.3f * 3 rounds up to 0x3F666667, one ulp above 0.9f.
  const vec2 want = Vec2Bits(0x3E99999A, 0x3F666667);
  EXPECT_TRUE(SameBits(vec2(0.1f, 0.3f) * 3, want));
  EXPECT_TRUE(SameBits(3 * vec2(0.1f, 0.3f), want));
  EXPECT_TRUE(SameBits(vec2(0, -0.0f) * -2, vec2(-0.0f, 0)));
  EXPECT_TRUE(SameBits(-2 * vec2(0, -0.0f), vec2(-0.0f, 0)));
  EXPECT_TRUE(SameBits(vec2(kInf, 1) * 0, vec2(kNaN, 0)));
  // Component by component, not a dot product.
  EXPECT_TRUE(SameBits(vec2(3, 4) * vec2(0.5f, -2), vec2(1.5f, -8)));
  EXPECT_TRUE(SameBits(vec2(0.1f, 0.3f) * vec2(3, 3), want));
  EXPECT_TRUE(SameBits(vec2(kInf, 0) * vec2(0, -1), vec2(kNaN, -0.0f)));
}

TEST(Vec2, DivisionsAreTrueDivisions) {
  // 3/7 and 6/7; times 1/7 each would be one ulp more.
  EXPECT_TRUE(SameBits(vec2(3, 6) / 7, Vec2Bits(0x3EDB6DB7, 0x3F5B6DB7)));
  // 3/7 and 10/3; times the reciprocals, 0x3EDB6DB8 and 0x40555556.
  EXPECT_TRUE(SameBits(vec2(3, 10) / vec2(7, 3), Vec2Bits(0x3EDB6DB7, 0x40555555)));
  // An unguarded zero divisor follows IEEE.
  EXPECT_TRUE(SameBits(vec2(1, 0) / 0.0f, vec2(kInf, kNaN)));
  EXPECT_TRUE(SameBits(vec2(-1, 1) / vec2(0, -0.0f), vec2(-kInf, -kInf)));
}

// Each product rounded on its own, then the sum: either product fused into
// the sum, or both summed exactly, gives other bits for these inputs.
TEST(Vec2, DotAndLengthRoundEachProduct) {
  EXPECT_TRUE(SameBits(vec2(1, 2).dot(vec2(3, -4)), -5));
  EXPECT_TRUE(SameBits(Hide(vec2(3.2f, 1.5f)).dot(Hide(vec2(-4.5f, 0.9f))), FromBits(0xC150CCCE)));
  EXPECT_TRUE(SameBits(vec2(3, 4).lengthSquared(), 25));
  EXPECT_TRUE(SameBits(vec2(3, -4).length(), 5));
  const vec2 v = Hide(vec2(8.8f, 2.2f));
  EXPECT_TRUE(SameBits(v.lengthSquared(), FromBits(0x42A48F5C)));
  // The square root of that sum, correctly rounded: of a fused sum, 0x41112222.
  EXPECT_TRUE(SameBits(v.length(), FromBits(0x41112221)));
  EXPECT_TRUE(SameBits(vec2(kInf, kNaN).lengthSquared(), kNaN));
}

// x*b.y - y*b.x is the z of the 3D cross product of (x, y, 0) and
// (b.x, b.y, 0), bit for bit, zero signs included.
struct CrossCase {
  const char* name;
  vec2 a, b;
  float want;
};
const CrossCase kCross[] = {
    {"counter-clockwise is positive", {1, 0}, {0, 1}, 1},
    {"clockwise is negative", {0, 1}, {1, 0}, -1},
    // Either product fused into the difference, or the difference taken
    // exactly, gives other bits.
    {"rounded products", {2.7f, -6.3f}, {-5, 7.8f}, FromBits(0xC1270A3C)},
    {"parallel: equal products give +0", {1, 2}, {2, 4}, 0},
    {"parallel: -0 - +0", {0, 1}, {0, -1}, -0.0f},
    {"opposite zeros", {-0.0f, 1}, {0, -0.0f}, 0},
    {"infinite", {kInf, 1}, {1, 0}, kNaN},
};

// The cross product alone in a function of its own: beside b.cross(a),
// which shares its two products, a compiler fuses neither of them, and an
// unfenced product would pass.
__attribute__((noinline)) float Cross(const vec2& a, const vec2& b) { return a.cross(b); }

TEST(Vec2, CrossIsTheZOfTheCrossProductIn3D) {
  for (const auto& c : kCross) {
    SCOPED_TRACE(c.name);
    const vec2 a = Hide(c.a), b = Hide(c.b);
    EXPECT_TRUE(SameBits(Cross(a, b), c.want));
    EXPECT_TRUE(SameBits(a.cross(b), vec3(a, 0).cross(vec3(b, 0)).z));
    // Antisymmetric, bit for bit, where the products differ; equal
    // products give +0 in both orders.
    if (c.want != 0) {
      EXPECT_TRUE(SameBits(b.cross(a), -c.want));
    }
  }
  EXPECT_TRUE(SameBits(vec2(2, 4).cross(vec2(1, 2)), 0));
}

TEST(Vec2, PerpendicularIsAQuarterTurnCounterClockwise) {
  // (-y, x): a sign flip, so a +0 y gives -0 in x.
  EXPECT_TRUE(SameBits(vec2(1, 0).perpendicular(), vec2(-0.0f, 1)));
  EXPECT_TRUE(SameBits(vec2(1, -0.0f).perpendicular(), vec2(0, 1)));
  EXPECT_TRUE(SameBits(vec2(0, 1).perpendicular(), vec2(-1, 0)));
  EXPECT_TRUE(SameBits(vec2(kNaN, -kInf).perpendicular(), vec2(kInf, kNaN)));
  const vec2 vectors[] = {{8.8f, 2.2f}, {-0.0f, 3}, {2.7f, -6.3f}, {0, 0}};
  for (const vec2& in : vectors) {
    SCOPED_TRACE(::testing::Message() << in.x << ", " << in.y);
    const vec2 v = Hide(in);
    const vec2 p = v.perpendicular();
    // Exact: two quarter turns are -v, and the dot product is +0, its two
    // products equal but for the sign.
    EXPECT_TRUE(SameBits(p.perpendicular(), -v));
    EXPECT_TRUE(SameBits(v.dot(p), 0));
    // v x p is v.lengthSquared() bit for bit, positive for v != 0: p lies
    // a quarter turn counter-clockwise of v.
    EXPECT_TRUE(SameBits(v.cross(p), v.lengthSquared()));
  }
}

struct NormalizeCase {
  const char* name;
  vec2 in, want;
};
const NormalizeCase kNormalize[] = {
    {"3-4-5", {3, 4}, {0.6f, 0.8f}},
    // 15/25 and 20/25; times 1/25 each would be one ulp less.
    {"divides, not reciprocal", {15, 20}, Vec2Bits(0x3F19999A, 0x3F4CCCCD)},
    {"negative", {0, -5}, {0, -1}},
    {"zero", {0, 0}, {0, 0}},
    {"negative zeros give +0", {-0.0f, -0.0f}, {0, 0}},
    {"length exactly at the threshold", {kThreshold, 0}, {0, 0}},
    {"minus the threshold", {-kThreshold, -0.0f}, {0, 0}},
    {"next float above the threshold", {0, kAboveThreshold}, {0, 1}},
    {"next float above, negative", {-0.0f, -kAboveThreshold}, {-0.0f, -1}},
    // The length decides, not a component nor the square: components at the
    // threshold make a length above it, and 0.001 squares below it.
    {"components at the threshold", {kThreshold, kThreshold}, Vec2Bits(0x3F3504F4, 0x3F3504F4)},
    {"square below the threshold, length above", {0.001f, 0}, {1, 0}},
    {"nan", {kNaN, 1}, {0, 0}},
    {"infinite length", {kInf, 1}, {kNaN, 0}},
};

TEST(Vec2, NormalizedTable) {
  for (const auto& c : kNormalize) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.in.normalized(), c.want));
    EXPECT_TRUE(SameBits(Hide(c.in).normalized(), c.want));
  }
}

struct EqualCase {
  const char* name;
  vec2 a, b;
  bool equal;
};
const EqualCase kEqual[] = {
    {"same", {1, -2}, {1, -2}, true},
    {"x differs", {1, 2}, {-1, 2}, false},
    {"y differs", {1, 2}, {1, -2}, false},
    {"+0 equals -0", {0, -0.0f}, {-0.0f, 0}, true},
    {"one ulp", {1, 2}, {1, std::nextafter(2.0f, 3.0f)}, false},
    {"infinities", {kInf, -kInf}, {kInf, -kInf}, true},
    {"nan against itself", {kNaN, 1}, {kNaN, 1}, false},
    {"nan in b only", {1, 2}, {1, kNaN}, false},
};

TEST(Vec2, EqualityIsExactPerComponent) {
  for (const auto& c : kEqual) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

// Every index reads a component, never memory beside the vector: x for 0,
// y for anything else.
TEST(Vec2, IndexAndData) {
  const vec2 v(1, -0.0f);
  EXPECT_TRUE(SameBits(vec2(v[0], v[1]), v));
  for (const int i : {-1, 2, 3, 100, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameBits(v[i], -0.0f));
  }
  EXPECT_EQ(v.data(), &v.x);
  EXPECT_EQ(v.data() + 1, &v.y);
  static_assert(vec2(1, 2)[0] == 1 && vec2(1, 2)[1] == 2 && vec2(1, 2)[-1] == 2, "constexpr");
}

// The rule of std::min and std::max, as for vec3: only a strictly smaller
// (larger) b replaces a's component.
struct MinMaxCase {
  const char* name;
  vec2 a, b, min, max;
};
const MinMaxCase kMinMax[] = {
    {"mixed", {1, -2}, {2, -3}, {1, -3}, {2, -2}},
    {"zeros: the first argument's", {0, -0.0f}, {-0.0f, 0}, {0, -0.0f}, {0, -0.0f}},
    {"nan in b keeps a", {1, -1}, {kNaN, kNaN}, {1, -1}, {1, -1}},
    {"nan in a stays", {kNaN, kNaN}, {1, -kInf}, {kNaN, kNaN}, {kNaN, kNaN}},
    {"infinities", {kInf, -kInf}, {-kInf, kInf}, {-kInf, -kInf}, {kInf, kInf}},
};

TEST(Vec2, MinAndMaxFollowTheStandardRule) {
  for (const auto& c : kMinMax) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(vexo::min(c.a, c.b), c.min));
    EXPECT_TRUE(SameBits(vexo::max(c.a, c.b), c.max));
    EXPECT_TRUE(SameBits(vexo::min(Hide(c.a), Hide(c.b)), c.min));
    EXPECT_TRUE(SameBits(vexo::max(Hide(c.a), Hide(c.b)), c.max));
  }
}

// abs clears each sign bit; clamp is min(max(v, lo), hi) by vexo's rules.
TEST(Vec2, AbsAndClamp) {
  EXPECT_TRUE(SameBits(vexo::abs(vec2(-0.0f, -kInf)), vec2(0, kInf)));
  EXPECT_TRUE(SameBits(vexo::abs(vec2(-2.5f, 3)), vec2(2.5f, 3)));
  EXPECT_EQ(Bits(vexo::abs(vec2(1, -kNaN)).y) >> 31, 0u);
  struct Case {
    const char* name;
    vec2 v, lo, hi, want;
  };
  const Case cases[] = {
      {"inside, below", {0.5f, -3}, {0, 0}, {1, 1}, {0.5f, 0}},
      {"above, on the bound", {7, 1}, {0, 0}, {1, 1}, {1, 1}},
      {"zeros: v's unless it passes a bound", {-0.0f, 0}, {0, -0.0f}, {1, 1}, {-0.0f, 0}},
      {"lo above hi gives hi", {5, -5}, {2, 2}, {1, 1}, {1, 1}},
      {"NaN in v stays", {kNaN, 0.5f}, {0, 0}, {1, 1}, {kNaN, 0.5f}},
      {"NaN bounds passed over", {-2, 3}, {kNaN, kNaN}, {kNaN, kNaN}, {-2, 3}},
      {"a NaN lo passed over, then hi", {-2, 3}, {kNaN, kNaN}, {1, 1}, {-2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(vexo::clamp(c.v, c.lo, c.hi), c.want));
    EXPECT_TRUE(SameBits(vexo::clamp(Hide(c.v), Hide(c.lo), Hide(c.hi)), c.want));
  }
}

struct LerpCase {
  const char* name;
  vec2 a, b;
  float t;
  vec2 want;
};
const LerpCase kLerp[] = {
    {"middle", {2, -4}, {6, 4}, 0.5f, {4, 0}},
    {"t = 0", {2, -4}, {6, 4}, 0, {2, -4}},
    {"t = 1", {2, -4}, {6, 4}, 1, {6, 4}},
    {"extrapolates", {0, 1}, {1, 2}, -2, {-2, -1}},
    // The difference and its product with t rounded, then the sum: a fused
    // multiply-add, a*(1 - t) + b*t and (a + b*t) - a*t each give other bits.
    {"rounded product in x", {8.3f, 0}, {-8, 0}, 0.65f, Vec2Bits(0xC012E144, 0)},
    {"rounded product in y", {0, -0.8f}, {0, 6}, 0.46f, Vec2Bits(0, 0x4014FDF5)},
    // b - a rounds to -1e8, so a + (b - a) is 0, not b.
    {"t = 1 is a + (b - a)", {1e8f, 0}, {1, 0}, 1, {0, 0}},
    // (b - a)*0 is +0 unless b - a is negative, and -0 + +0 is +0.
    {"t = 0, signed zeros", {-0.0f, -0.0f}, {1, -1}, 0, {0, -0.0f}},
    {"infinite a", {kInf, 0}, {1, 0}, 0.5f, {kNaN, 0}},
};

TEST(Vec2, LerpIsAPlusTheScaledDifference) {
  for (const auto& c : kLerp) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(vexo::lerp(c.a, c.b, c.t), c.want));
    EXPECT_TRUE(SameBits(vexo::lerp(Hide(c.a), Hide(c.b), Hide(c.t)), c.want));
  }
}

TEST(Vec2, DistanceIsTheLengthOfTheDifference) {
  EXPECT_TRUE(SameBits(vexo::distance(vec2(4, 6), vec2(1, 2)), 5));
  EXPECT_TRUE(SameBits(vexo::distance(vec2(1, 2), vec2(4, 6)), 5));
  // A fused square, or the squares summed exactly, gives 0x40B5136E.
  EXPECT_TRUE(SameBits(vexo::distance(Hide(vec2(-1.8f, -5.9f)), Hide(vec2(-5.7f, -1.8f))),
                       FromBits(0x40B5136F)));
  // The difference overflows first.
  EXPECT_TRUE(SameBits(vexo::distance(vec2(3e38f, 0), vec2(-3e38f, 0)), kInf));
  EXPECT_TRUE(SameBits(vexo::distance(vec2(0, kNaN), vec2(0, 0)), kNaN));
}

// Both components, as approxEqual(float, float, tolerance): each in turn
// moved out of tolerance.
TEST(Vec2, ApproxEqualChecksBothComponents) {
  const vec2 v(1, -2);
  const float tolerance = 0.001f;
  EXPECT_TRUE(vexo::approxEqual(v, vec2(std::nextafter(1.0f, 0.0f), std::nextafter(-2.0f, 0.0f)),
                                tolerance));
  EXPECT_FALSE(vexo::approxEqual(v, vec2(2, -2), tolerance));
  EXPECT_FALSE(vexo::approxEqual(v, vec2(1, -1), tolerance));
  EXPECT_TRUE(vexo::approxEqual(vec2(0, -0.0f), vec2(-0.0f, 0), 0));
  EXPECT_FALSE(vexo::approxEqual(vec2(1, kNaN), vec2(1, kNaN), kInf));
  static_assert(vexo::approxEqual(vec2(1, 2), vec2(1, 2), 0.0f) &&
                    !vexo::approxEqual(vec2(1, 2), vec2(1, 3), 0.25f),
                "approxEqual is constexpr");
}

// The larger of the two components' distances: not their sum, nor x's
// alone.
struct UlpCase {
  const char* name;
  vec2 a, b;
  std::uint32_t want;
};
const UlpCase kUlps[] = {
    {"equal", {1, 2}, {1, 2}, 0},
    {"signed zeros", {0, -0.0f}, {-0.0f, 0}, 0},
    {"x farther", {1, 2}, {FromBits(0x3F800005), FromBits(0x40000002)}, 5},
    {"y farther", {1, 2}, {FromBits(0x3F800002), FromBits(0x40000005)}, 5},
    {"across zero in y", {1, -FromBits(1)}, {1, FromBits(1)}, 2},
    {"infinities", {0, -kInf}, {0, kInf}, 0xFF000000},
    {"nan in x", {kNaN, 1}, {1, 1}, 0xFFFFFFFF},
    {"nan in y of one", {1, 1}, {1, kNaN}, 0xFFFFFFFF},
};

TEST(Vec2, UlpDistanceIsTheLargerComponentsDistance) {
  for (const auto& c : kUlps) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vexo::ulpDistance(c.a, c.b), c.want);
    EXPECT_EQ(vexo::ulpDistance(c.b, c.a), c.want);
  }
}

// The constexpr operations at compile time: the same bits as at run time,
// where every product passes the multiply-add fence; the inputs are the
// rounding ones of the tests above.
constexpr vec2 kA(3.2f, 1.5f), kB(-4.5f, 0.9f);
constexpr vec2 kC(2.7f, -6.3f), kD(-5, 7.8f);
constexpr vec2 kE(8.8f, 2.2f);
static_assert(CBits(kA.dot(kB)) == 0xC150CCCEu, "dot, unfused");
static_assert(CBits(kC.cross(kD)) == 0xC1270A3Cu, "cross, unfused");
static_assert(CBits(kE.lengthSquared()) == 0x42A48F5Cu, "lengthSquared, unfused");
static_assert(CBits(vexo::lerp(vec2(8.3f, -0.8f), vec2(-8, 6), 0.65f).x) == 0xC012E144u,
              "lerp, unfused");
static_assert(CBits((vec2(0.1f, 0.3f) * 3.0f).y) == 0x3F666667u &&
                  CBits((vec2(3, 10) / vec2(7, 3)).y) == 0x40555555u &&
                  CBits((vec2(3, 6) / 7.0f).x) == 0x3EDB6DB7u,
              "products and true divisions");
static_assert(CBits(vec2(1, 0).perpendicular().x) == 0x80000000u &&
                  vec2(1, 2).perpendicular() == vec2(-2, 1),
              "perpendicular, its -0");
static_assert(vec2(1, 2) + vec2(3, 4) == vec2(4, 6) && vec2(1, 2) - vec2(3, 5) == vec2(-2, -3) &&
                  -vec2(1, -2) == vec2(-1, 2) && 2.0f * vec2(1, 2) == vec2(2, 4) &&
                  vec2(2.0f) == vec2(2, 2) && vec2(1, 2) != vec2(1, 3) &&
                  vec2(3, -4) * vec2(2, 0.5f) == vec2(6, -2),
              "the arithmetic and comparisons");
static_assert(vexo::min(vec2(1, -2), vec2(2, -3)) == vec2(1, -3) &&
                  vexo::max(vec2(1, -2), vec2(2, -3)) == vec2(2, -2) &&
                  vexo::abs(vec2(-1, 2)) == vec2(1, 2) &&
                  vexo::clamp(vec2(-3, 7), vec2(0, 0), vec2(1, 1)) == vec2(0, 1),
              "min, max, abs and clamp");
static_assert(vec3(vec2(1, 2), 3) == vec3(1, 2, 3) && vec3(1, 2, 3).xy() == vec2(1, 2) &&
                  vexo::vec4(1, 2, 3, 4).xy() == vec2(1, 2),
              "vec3(vec2, z) and the xy of vec3 and vec4");

TEST(Vec2, CompileTimeAndRunTimeBitsAgree) {
  constexpr float dot = kA.dot(kB), cross = kC.cross(kD), square = kE.lengthSquared();
  constexpr vec2 blend = vexo::lerp(kA, kC, 0.65f), scaled = kE * 0.3f;
  EXPECT_TRUE(SameBits(Hide(kA).dot(Hide(kB)), dot));
  EXPECT_TRUE(SameBits(Hide(kC).cross(Hide(kD)), cross));
  EXPECT_TRUE(SameBits(Hide(kE).lengthSquared(), square));
  EXPECT_TRUE(SameBits(vexo::lerp(Hide(kA), Hide(kC), Hide(0.65f)), blend));
  EXPECT_TRUE(SameBits(Hide(kE) * Hide(0.3f), scaled));
  EXPECT_TRUE(SameBits(Hide(0.3f) * Hide(kE), scaled));
}

#if defined(__x86_64__)
// With denormals-are-zero a comparison reads a denormal as zero, but min,
// max and clamp return the argument's value as it stands: a min or max
// instruction would return that zero. Flush-to-zero alone changes no
// comparison. 0x806C02F4 and 0x006C02F4 are a denormal and its negation,
// 0x8070A32A another one.
const unsigned kFtz = 0x8000;
const unsigned kDaz = 0x0040;

template <class F>
auto InMode(unsigned mode, F f) -> decltype(f()) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | mode);
  auto result = f();
  // The result in memory before the mode is restored: compilers take the
  // floating-point environment as fixed and may otherwise move the last
  // operations past the restore (clang++ does with AVX-512).
  __asm__ __volatile__("" : "+m"(result));
  _mm_setcsr(saved);
  return result;
}

TEST(Vec2, MinMaxAndClampKeepDenormalsUnderFlushModes) {
  const vec2 a = Vec2Bits(0x8070A32A, 0x006C02F4), b = Vec2Bits(0x8070A32A, 0x806C02F4);
  const auto min = [&] { return vexo::min(Hide(a), Hide(b)); };
  const auto max = [&] { return vexo::max(Hide(a), Hide(b)); };
  // x equal, so a's; y: -d < +d, so b's, unless daz reads both as zero.
  EXPECT_TRUE(SameBits(InMode(kDaz, min), Vec2Bits(0x8070A32A, 0x006C02F4)));
  EXPECT_TRUE(SameBits(InMode(kFtz, min), Vec2Bits(0x8070A32A, 0x806C02F4)));
  EXPECT_TRUE(SameBits(InMode(kDaz, max), Vec2Bits(0x8070A32A, 0x006C02F4)));
  EXPECT_TRUE(SameBits(InMode(kFtz | kDaz, max), Vec2Bits(0x8070A32A, 0x006C02F4)));
  // -d below +0 is raised to the bound, except under daz, where it is not
  // below; +d above -0 likewise.
  const auto raised = [] {
    return vexo::clamp(Hide(FromBits(0x806C02F4)), Hide(0.0f), Hide(1.0f));
  };
  const auto lowered = [] {
    return vexo::clamp(Hide(FromBits(0x006C02F4)), Hide(-1.0f), Hide(-0.0f));
  };
  EXPECT_TRUE(SameBits(InMode(0, raised), 0.0f));
  EXPECT_TRUE(SameBits(InMode(kFtz, raised), 0.0f));
  EXPECT_TRUE(SameBits(InMode(kDaz, raised), FromBits(0x806C02F4)));
  EXPECT_TRUE(SameBits(InMode(0, lowered), -0.0f));
  EXPECT_TRUE(SameBits(InMode(kDaz, lowered), FromBits(0x006C02F4)));
  const auto clamped = [&] { return vexo::clamp(Hide(b), Hide(vec2(-1, 0)), Hide(vec2(1, 1))); };
  EXPECT_TRUE(SameBits(InMode(kDaz, clamped), Vec2Bits(0x8070A32A, 0x806C02F4)));
}
#endif

}  // namespace
