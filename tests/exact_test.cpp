// Exact products and sums of products for the caller's own formulas, and the
// comparisons approxEqual and ulpDistance.
#include "support.hpp"

namespace {

using vexo::mat4;
using vexo::quat;
using vexo::vec3;
using vexo::vec4;
using namespace vexo_test;

// Hides a value from the optimizer, so that a product of two table entries
// is computed at run time, where a compiler targeting FMA could fuse it.
float Opaque(float f) {
  volatile float v = f;
  return v;
}

const float kDenormMin = FromBits(0x00000001);
const float kMax = FromBits(0x7F7FFFFF);

// 2^-12 squared is 2^-24: half an ulp of 1, so 1 + 2^-24 rounds to 1 and
// 2^-24 + 2^-24 does not.
constexpr float kS = 0.000244140625f;

struct SumCase {
  const char* name;
  int pairs;
  float f[8];
  std::uint32_t want;
};
const SumCase kSums[] = {
    // The rows that vanish have products that round: a fused multiply-add
    // leaves the rounding error of one of them, 0x2FF5C290 in the first.
    {"2d cross of a vector with itself", 2, {0.1f, 0.3f, -0.3f, 0.1f}, 0x00000000},
    // Fusing the second product into the sum gives 0xBE428F5C.
    {"determinant", 2, {0.1f, 0.2f, -0.7f, 0.3f}, 0xBE428F5D},
    {"zeros of one sign", 2, {-0.0f, 1, 0, -1}, 0x80000000},
    {"zeros of both signs", 2, {-0.0f, 1, 0, 1}, 0x00000000},
    {"3 pairs vanishing", 3, {0.1f, 0.3f, -0.3f, 0.1f, 0, 5}, 0x00000000},
    // Each small product alone vanishes against 1; two of them first do not.
    {"3 pairs, large first", 3, {1, 1, kS, kS, kS, kS}, 0x3F800000},
    {"3 pairs, large last", 3, {kS, kS, kS, kS, 1, 1}, 0x3F800001},
    {"4 pairs vanishing", 4, {0.1f, 0.3f, -0.3f, 0.1f, 0.7f, 0.9f, -0.9f, 0.7f}, 0x00000000},
    {"4 pairs, large first", 4, {1, 1, kS, kS, kS, kS, kS, kS}, 0x3F800000},
    // 3 * 2^-24 + 1 is a tie between 1 + 2^-23 and 1 + 2^-22 (even).
    {"4 pairs, large last", 4, {kS, kS, kS, kS, kS, kS, 1, 1}, 0x3F800002},
    {"4 zeros of one sign", 4, {-0.0f, 1, 1, -0.0f, -1, 0, 0, -1}, 0x80000000},
    // Products 1, 2^-24, -1, 2^-25: in order 1 + 2^-24 ties to 1, the -1
    // cancels it exactly and 2^-25 is left. Each of the 14 other orders of
    // the four terms gives other bits: adding 2^-25 before the -1 loses it
    // (0), adding the -1 before 2^-24 keeps both (3 * 2^-25). (The two
    // "large" rows of 3 pairs tell its two other orders apart; two products
    // sum to the same bits in either order.)
    {"4 pairs, every other order differs", 4, {1, 1, kS, kS, -1, 1, kS, kS / 2}, 0x33000000},
};

float Sum(const SumCase& c) {
  float f[8];
  for (int i = 0; i < 8; ++i) f[i] = Opaque(c.f[i]);
  if (c.pairs == 2) return vexo::sumOfProducts(f[0], f[1], f[2], f[3]);
  if (c.pairs == 3) return vexo::sumOfProducts(f[0], f[1], f[2], f[3], f[4], f[5]);
  return vexo::sumOfProducts(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
}

TEST(Exact, SumOfProductsTable) {
  for (const auto& c : kSums) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(Sum(c), FromBits(c.want)));
  }
}

TEST(Exact, ProductsInTheCallersOwnSum) {
  const float x = Opaque(0.1f);
  const float y = Opaque(0.3f);
  EXPECT_TRUE(SameBits(vexo::product(x, y), FromBits(0x3CF5C290)));
  // The caller's own difference of two products, from separate loads (a
  // compiler would share one product of the same two registers): fused, it
  // would be the rounding error 0x2FF5C290.
  EXPECT_TRUE(SameBits(vexo::product(x, y) - vexo::product(Opaque(0.3f), Opaque(0.1f)), 0.0f));
  EXPECT_TRUE(SameBits(vexo::product(Opaque(-0.0f), Opaque(5)), -0.0f));
  EXPECT_TRUE(SameBits(vexo::product(Opaque(-1), Opaque(0)), -0.0f));
}

TEST(Exact, ConstantEvaluationGivesTheSameBits) {
  constexpr float cross = vexo::sumOfProducts(0.1f, 0.3f, -0.3f, 0.1f);
  constexpr float last = vexo::sumOfProducts(kS, kS, kS, kS, kS, kS, 1, 1);
  constexpr float det = vexo::sumOfProducts(0.1f, 0.2f, -0.7f, 0.3f);
  constexpr float p = vexo::product(0.1f, 0.3f);
  EXPECT_TRUE(SameBits(cross, 0.0f));
  EXPECT_TRUE(SameBits(last, FromBits(0x3F800002)));
  EXPECT_TRUE(SameBits(det, FromBits(0xBE428F5D)));
  EXPECT_TRUE(SameBits(p, FromBits(0x3CF5C290)));
}

struct NearCase {
  const char* name;
  float a, b, tolerance;
  bool want;
};
const NearCase kNear[] = {
    {"equal", 1.5f, 1.5f, 0, true},
    {"signed zeros", 0.0f, -0.0f, 0, true},
    {"neighbours, zero tolerance", 1, FromBits(0x3F800001), 0, false},
    // 0.3125 - 0.25 is 0.0625 exactly: the absolute bound is inclusive, and
    // one ulp less is not enough (the relative bound is then 0.0195).
    {"absolute, at the bound", 0.25f, 0.3125f, 0.0625f, true},
    {"absolute, one ulp short", 0.25f, 0.3125f, FromBits(0x3D7FFFFF), false},
    // 0.0009995 * 1001 is 1.0005, * 1000 is 0.9995: relative to the larger
    // magnitude, whichever side it is on.
    {"relative to the larger", 1000, 1001, 0.0009995f, true},
    {"relative, larger first", -1001, -1000, 0.0009995f, true},
    {"relative, too far", 1000, 1001, 0.000999f, false},
    {"denormals across zero", kDenormMin, -kDenormMin, 0, false},
    {"denormals across zero, within", kDenormMin, -kDenormMin, FromBits(0x00000002), true},
    {"equal infinities", kInf, kInf, 0, true},
    {"equal negative infinities", -kInf, -kInf, -1, true},
    {"opposite infinities", kInf, -kInf, kInf, false},
    {"infinity against the largest float", kInf, kMax, 1, false},
    {"infinity, infinite tolerance", kInf, 1, kInf, false},
    // The difference overflows; so does the relative bound 2 * max.
    {"largest floats, opposite signs", kMax, -kMax, 2, true},
    {"largest floats, tolerance 1", kMax, -kMax, 1, false},
    {"nan against itself", kNaN, kNaN, kInf, false},
    {"nan against a number", kNaN, 1, kInf, false},
    {"nan tolerance", 1, 1.5f, kNaN, false},
    {"nan tolerance, equal", 1, 1, kNaN, true},
    {"negative tolerance", 1, 1.5f, -1, false},
};

TEST(Comparisons, ApproxEqualTable) {
  for (const auto& c : kNear) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vexo::approxEqual(c.a, c.b, c.tolerance), c.want);
    EXPECT_EQ(vexo::approxEqual(c.b, c.a, c.tolerance), c.want);
  }
}

// Each component in turn moved out of tolerance: any component left
// unchecked passes one of these.
TEST(Comparisons, ApproxEqualChecksEveryComponent) {
  const float base[16] = {1, -2, 3, -4, 5, -6, 7, -8, 9, -10, 11, -12, 13, -14, 15, -16};
  const float tolerance = 0.001f;
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    float close[16], far[16];
    for (int j = 0; j < 16; ++j) {
      close[j] = std::nextafter(base[j], 0.0f);
      far[j] = base[j];
    }
    far[i] = base[i] + 1;
    mat4 m, mClose, mFar;
    for (int j = 0; j < 16; ++j) {
      m.m[j] = base[j];
      mClose.m[j] = close[j];
      mFar.m[j] = far[j];
    }
    EXPECT_TRUE(vexo::approxEqual(m, mClose, tolerance));
    EXPECT_FALSE(vexo::approxEqual(m, mFar, tolerance));
    if (i < 4) {
      const vec4 v(base[0], base[1], base[2], base[3]);
      EXPECT_TRUE(vexo::approxEqual(v, vec4(close[0], close[1], close[2], close[3]), tolerance));
      EXPECT_FALSE(vexo::approxEqual(v, vec4(far[0], far[1], far[2], far[3]), tolerance));
      const quat q(base[0], base[1], base[2], base[3]);
      EXPECT_TRUE(vexo::approxEqual(q, quat(close[0], close[1], close[2], close[3]), tolerance));
      EXPECT_FALSE(vexo::approxEqual(q, quat(far[0], far[1], far[2], far[3]), tolerance));
    }
    if (i < 3) {
      const vec3 v(base[0], base[1], base[2]);
      EXPECT_TRUE(vexo::approxEqual(v, vec3(close[0], close[1], close[2]), tolerance));
      EXPECT_FALSE(vexo::approxEqual(v, vec3(far[0], far[1], far[2]), tolerance));
    }
  }
  static_assert(vexo::approxEqual(mat4::identity(), mat4::identity(), 0.0f),
                "approxEqual is constexpr");
}

struct UlpCase {
  const char* name;
  float a, b;
  std::uint32_t want;
};
const UlpCase kUlps[] = {
    {"equal", 1, 1, 0},
    {"signed zeros", 0.0f, -0.0f, 0},
    {"neighbours", 1, FromBits(0x3F800001), 1},
    {"across a power of two", FromBits(0x3F7FFFFF), FromBits(0x3F800001), 2},
    {"one to two", 1, 2, 0x00800000},
    {"zero to the smallest denormal", 0.0f, kDenormMin, 1},
    {"minus zero to the smallest denormal", -0.0f, kDenormMin, 1},
    {"smallest denormals across zero", -kDenormMin, kDenormMin, 2},
    {"across zero", FromBits(0xBF800000), FromBits(0x3F800000), 0x7F000000},
    {"largest denormal to smallest normal", FromBits(0x007FFFFF), FromBits(0x00800000), 1},
    {"largest float to infinity", kMax, kInf, 1},
    {"infinity to infinity", -kInf, kInf, 0xFF000000},
    {"negative neighbours", FromBits(0xC0000000), FromBits(0xC0000001), 1},
    {"nan", kNaN, 1, 0xFFFFFFFF},
    {"nan against itself", kNaN, kNaN, 0xFFFFFFFF},
    {"nan against infinity", kNaN, kInf, 0xFFFFFFFF},
};

TEST(Comparisons, UlpDistanceTable) {
  for (const auto& c : kUlps) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vexo::ulpDistance(c.a, c.b), c.want);
    EXPECT_EQ(vexo::ulpDistance(c.b, c.a), c.want);
  }
}

}  // namespace
