// Exact products and sums of products for the caller's own formulas.
#include "support.hpp"

namespace {

using namespace vexo_test;

// Hides a value from the optimizer, so that a product of two table entries
// is computed at run time, where a compiler targeting FMA could fuse it.
float Opaque(float f) {
  volatile float v = f;
  return v;
}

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
    {"4 pairs vanishing", 4, {0.1f, 0.3f, -0.3f, 0.1f, 0.7f, 0.9f, -0.9f, 0.7f},
     0x00000000},
    {"4 pairs, large first", 4, {1, 1, kS, kS, kS, kS, kS, kS}, 0x3F800000},
    // 3 * 2^-24 + 1 is a tie between 1 + 2^-23 and 1 + 2^-22 (even).
    {"4 pairs, large last", 4, {kS, kS, kS, kS, kS, kS, 1, 1}, 0x3F800002},
    {"4 zeros of one sign", 4, {-0.0f, 1, 1, -0.0f, -1, 0, 0, -1}, 0x80000000},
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
  EXPECT_TRUE(SameBits(vexo::product(x, y) - vexo::product(Opaque(0.3f), Opaque(0.1f)),
                       0.0f));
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

}  // namespace
