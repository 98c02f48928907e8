// mat4 inverses: determinant, inverted, invertedAffine, normalMatrix.
#include <cstdint>
#include <cstdlib>

#include "support.hpp"

namespace {

using vexo::mat4;
using vexo::quat;
using vexo::vec3;
using vexo::vec4;
using namespace vexo_test;

// Column by column, as the builders read.
mat4 Columns(const float (&e)[16]) {
  mat4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = e[i];
  return m;
}
mat4 ColumnBits(const std::uint32_t (&bits)[16]) {
  mat4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = FromBits(bits[i]);
  return m;
}
mat4 With(mat4 m, int c, int r, float value) {
  m.at(c, r) = value;
  return m;
}

const mat4 kZero;
const float kTwo45 = 35184372088832.0f;  // 2^45
const float kTwo127 = FromBits(0x7F000000), kTwoMinus126 = FromBits(0x00800000),
            kTwoMinus127 = FromBits(0x00400000);

// Inputs whose inverses are exact, and singular or overflowing ones. Every
// `want` is the exact inverse (or the fallback, all +0); where two of them
// differ, the inputs' bottom row is not (0, 0, 0, 1) or the translation is
// not finite.
struct InverseCase {
  const char* name;
  mat4 in;
  float det;
  mat4 inverted, invertedAffine, normalMatrix;
};
const InverseCase kInverses[] = {
    {"identity", mat4::identity(), 1, mat4::identity(), mat4::identity(), mat4::identity()},
    {"translate", mat4::translate(3, -5, 0.25f), 1, mat4::translate(-3, 5, -0.25f),
     mat4::translate(-3, 5, -0.25f), mat4::identity()},
    {"scale by powers of two, one negative", mat4::scale(2, 0.5f, -4), -4,
     mat4::scale(0.5f, 2, -0.25f), mat4::scale(0.5f, 2, -0.25f), mat4::scale(0.5f, 2, -0.25f)},
    {"scale, then translate", Columns({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 1, -2, 8, 1}), 4,
     Columns({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, -0.5f, 0.5f, -16, 1}),
     Columns({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, -0.5f, 0.5f, -16, 1}),
     mat4::scale(0.5f, 0.25f, 2)},
    // x to y, y to z, z to x, then t = (1, 2, 3); orthogonal, so the normal
    // matrix is the matrix's own 3x3.
    // clang-format off
    {"permutation",
     Columns({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 2, 3, 1}), 1,
     Columns({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, -3, -1, 1}),
     Columns({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, -3, -1, 1}),
     Columns({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
    // clang-format on
    // Every adjugate element nonzero and distinct in size, all sums exact:
    // a wrong sign or element anywhere shows.
    {"dense, not affine", Columns({-2, 3, 0, -1, -2, 2, -3, 3, 0, 1, 2, -3, -2, -2, -1, 3}), 4,
     Columns({1.5f, -1.5f, -2.5f, -0.5f, 3, -2.5f, -4, -0.5f, 6, -5.5f, -8, -0.5f, 5, -4.5f, -7,
              -0.5f}),
     // Bottom row taken as (0, 0, 0, 1): the inverse of that matrix.
     Columns({-2, 3, 0, 0, -2, 2, -3, 0, 0, 1, 2, 0, -2, -2, -1, 1}).invertedAffine(),
     Columns({-2, 3, 0, 0, -2, 2, -3, 0, 0, 1, 2, 0, 0, 0, 0, 1}).normalMatrix()},
    // det = 2^-135, whose reciprocal overflows; the quotients 2^-90 / 2^-135
    // do not.
    {"uniform scale 2^-45", mat4::scale(1 / kTwo45, 1 / kTwo45, 1 / kTwo45), FromBits(0x00004000),
     mat4::scale(kTwo45, kTwo45, kTwo45), mat4::scale(kTwo45, kTwo45, kTwo45),
     mat4::scale(kTwo45, kTwo45, kTwo45)},
    // Inverses with 2^127 twice in one row (the first) or in one column of
    // the 3x3 (the second): finite, though the two sum to infinity.
    {"2^127 twice in a row of the inverse",
     Columns({kTwoMinus126, -kTwoMinus127, 0, 0, -1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
     kTwoMinus127, Columns({kTwo127, 1, 0, 0, kTwo127, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
     Columns({kTwo127, 1, 0, 0, kTwo127, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
     Columns({kTwo127, kTwo127, 0, 0, 1, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
    {"2^127 twice in a column of the inverse",
     Columns({kTwoMinus126, -1, 0, 0, -kTwoMinus127, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
     kTwoMinus127, Columns({kTwo127, kTwo127, 0, 0, 1, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
     Columns({kTwo127, kTwo127, 0, 0, 1, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
     Columns({kTwo127, 1, 0, 0, kTwo127, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
    // A projection's bottom row: singular as a whole, the identity as affine.
    {"bottom row zero", With(mat4::identity(), 3, 3, 0), 0, kZero, mat4::identity(),
     mat4::identity()},

    // The fallback, all +0.
    {"zero", kZero, 0, kZero, kZero, kZero},
    {"rank 2", mat4::scale(1, 1, 0), 0, kZero, kZero, kZero},
    {"two equal columns", Columns({1, 2, 3, 0, 1, 2, 3, 0, 0, 1, 5, 0, 4, 5, 6, 1}), 0, kZero,
     kZero, kZero},
    {"NaN element", With(mat4::identity(), 2, 1, kNaN), kNaN, kZero, kZero, kZero},
    {"infinite element", With(mat4::identity(), 0, 0, kInf), kNaN, kZero, kZero, kZero},
    // The normal matrix ignores the translation, the inverses do not.
    {"NaN translation", mat4::translate(kNaN, 0, 0), kNaN, kZero, kZero, mat4::identity()},
    // Finite input whose inverse's translation, -2 * 3e38, overflows.
    {"overflowing translation",
     Columns({0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 3e38f, 0, 0, 1}), 0.125f, kZero, kZero,
     mat4::scale(2, 2, 2)},
    // det = 2^-130 is not zero, but 1 / 2^-130 overflows.
    {"overflowing quotient", mat4::scale(FromBits(0x00080000), 1, 1), FromBits(0x00080000), kZero,
     kZero, kZero},
};

TEST(Inverse, ExactAndFallbackTable) {
  for (const auto& c : kInverses) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.in.determinant(), c.det));
    EXPECT_TRUE(SameBits(c.in.inverted(), c.inverted));
    EXPECT_TRUE(SameBits(c.in.invertedAffine(), c.invertedAffine));
    EXPECT_TRUE(SameBits(c.in.normalMatrix(), c.normalMatrix));
  }
}

// Elements of a few hundredths, so that almost every product and sum rounds.
// Bits from the formulas in tests/repro/model.py. Every other order of the
// determinant's six products tried (reversed, pairwise, expanded along rows
// instead of columns) and a multiply-add in place of any sum change its bits;
// a multiplication by 1/det in place of the divisions changes 14 elements of
// inverted() and 6 of the affine 3x3.
const mat4 kRounding =
    ColumnBits({0x3F3AE148, 0x3F7D70A4, 0xBF000000, 0xBFAF5C29,    // 0.73 0.99 -0.5 -1.37
                0x3FEB851F, 0xC018F5C3, 0x40300000, 0x40228F5C,    // 1.84 -2.39 2.75 2.54
                0x3F1EB852, 0x40247AE1, 0xBF570A3D, 0x3FF1EB85,    // 0.62 2.57 -0.84 1.89
                0xBF947AE1, 0xBF170A3D, 0xBF1EB852, 0x3FE00000});  // -1.16 -0.59 -0.62 1.75
// kRounding's upper 3x3 with the translation (87.5, -54.1, 80.2), where each
// of the three translation dots changes in any other order or fused. Its
// determinant changes if taken from another column (a1 . (a2 x a0) or
// a2 . (a0 x a1)).
const mat4 kRoundingAffine = ColumnBits(
    {// clang-format off
    0x3F3AE148, 0x3F7D70A4, 0xBF000000, 0,
    0x3FEB851F, 0xC018F5C3, 0x40300000, 0,
    0x3F1EB852, 0x40247AE1, 0xBF570A3D, 0,
    0x42AF0000, 0xC2586666, 0x42A06666, 0x3F800000});
     // clang-format on

TEST(Inverse, RoundingOrder) {
  EXPECT_TRUE(SameBits(kRounding.determinant(), FromBits(0xC160039A)));
  EXPECT_TRUE(
      SameBits(kRounding.inverted(),
               ColumnBits({0x3FB71A0C, 0x3EC47C83, 0xBD55266C, 0x3F1E7ACD, 0xBF6DEF5F, 0xBE7014DB,
                           0x3EB498FD, 0xBF44AD33, 0xBFE2C237, 0xBE47B4B7, 0x3E4B3765, 0xBFA8B8B3,
                           0x3BEC847C, 0x3DD99487, 0x3E1E72F3, 0x3E82F39E})));
  const mat4 affine = ColumnBits({0x3FB4DD90, 0x3E01A760, 0xBEDA66B6, 0, 0xBF686275, 0x3DAD67D3,
                                  0x3F51494A, 0, 0xBFDDFF44, 0x3EB47BA9, 0x3F7EF435, 0, 0xC2069C80,
                                  0xC20B1392, 0x3FD71180, 0x3F800000});
  EXPECT_TRUE(SameBits(kRoundingAffine.invertedAffine(), affine));
  // The general inverse of the same matrix rounds differently, down to the
  // bottom row: (0, 0, 0, 0x3F7FFFFF).
  // clang-format off
  EXPECT_TRUE(SameBits(kRoundingAffine.inverted(),
                       ColumnBits({0x3FB4DD8D, 0x3E01A75E, 0xBEDA66B2, 0,
                                   0xBF686271, 0x3DAD67D0, 0x3F514946, 0,
                                   0xBFDDFF40, 0x3EB47BA5, 0x3F7EF430, 0,
                                   0xC2069C7F, 0xC20B138E, 0x3FD71127, 0x3F7FFFFF})));
  // clang-format on
  // The normal matrix is the affine 3x3 transposed, and ignores both the
  // translation and the bottom row.
  // clang-format off
  const mat4 normal = ColumnBits({0x3FB4DD90, 0xBF686275, 0xBFDDFF44, 0,
                                  0x3E01A760, 0x3DAD67D3, 0x3EB47BA9, 0,
                                  0xBEDA66B6, 0x3F51494A, 0x3F7EF435, 0,
                                  0, 0, 0, 0x3F800000});
  // clang-format on
  EXPECT_TRUE(SameBits(kRoundingAffine.normalMatrix(), normal));
  EXPECT_TRUE(SameBits(kRounding.normalMatrix(), normal));
}

// The constant evaluator takes the same formulas, so it gives the same bits.
constexpr mat4 kConstantInverse = mat4::scale(2, 4, 0.5f).inverted();
static_assert(kConstantInverse.at(0, 0) == 0.5f && kConstantInverse.at(1, 1) == 0.25f &&
                  kConstantInverse.at(2, 2) == 2.0f && kConstantInverse.at(3, 3) == 1.0f,
              "constexpr inverted");
static_assert(mat4::translate(1, 2, 3).invertedAffine().at(3, 1) == -2.0f &&
                  mat4::scale(4, 2, 1).normalMatrix().at(0, 0) == 0.25f &&
                  mat4::scale(2, 4, 0.5f).determinant() == 4.0f,
              "constexpr invertedAffine, normalMatrix, determinant");

// Random well-conditioned transforms: a rotation (from a random unit
// quaternion's rotated axes, or rotateY), each column scaled by 0.1..10,
// then a translation within +-100 in each coordinate. The generator's own
// arithmetic may be fused where the build allows: the bounds hold for any
// such matrices.
class Transforms {
 public:
  explicit Transforms(std::uint64_t seed) : state_(seed) {}
  mat4 next() {
    mat4 m;
    vec3 axes[3];
    if (below(2) == 0) {
      const quat q =
          quat(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)).normalized();
      axes[0] = q.rotate(vec3(1, 0, 0));
      axes[1] = q.rotate(vec3(0, 1, 0));
      axes[2] = q.rotate(vec3(0, 0, 1));
    } else {
      const mat4 r = mat4::rotateY(uniform(-vexo::PI, vexo::PI));
      for (int c = 0; c < 3; ++c) axes[c] = vec3(r.at(c, 0), r.at(c, 1), r.at(c, 2));
    }
    for (int c = 0; c < 3; ++c) {
      const float s = uniform(0.1f, 10);
      m.at(c, 0) = axes[c].x * s;
      m.at(c, 1) = axes[c].y * s;
      m.at(c, 2) = axes[c].z * s;
    }
    for (int r = 0; r < 3; ++r) m.at(3, r) = uniform(-100, 100);
    m.at(3, 3) = 1;
    return m;
  }

 private:
  std::uint32_t below(std::uint32_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33) % n;
  }
  float uniform(float lo, float hi) {
    const float unit = static_cast<float>(below(1u << 24)) / 16777216.0f;
    return lo + (hi - lo) * unit;
  }
  std::uint64_t state_;
};

// Steps between two floats of one sign.
int UlpsApart(float a, float b) {
  return std::abs(static_cast<int>(Bits(a)) - static_cast<int>(Bits(b)));
}

// m * inverse, column by column with mat4 * vec4, against the identity.
// Bounds from 5 * 10^6 such matrices, from several seeds, with and without
// -mfma (largest seen, for either inverse: 6 ulps on the diagonal, 1.5e-7
// off it in the 3x3 and row 3, 4.6e-5 in the translation column): 6 ulps,
// 2^-22 and 2^-14.
::testing::AssertionResult NearIdentity(const mat4& m, const mat4& inverse) {
  const float kOffDiagonal3x3 = 1.0f / 4194304.0f;        // 2^-22
  const float kOffDiagonalTranslation = 1.0f / 16384.0f;  // 2^-14
  for (int c = 0; c < 4; ++c) {
    const vec4 p = m * vec4(inverse.at(c, 0), inverse.at(c, 1), inverse.at(c, 2), inverse.at(c, 3));
    const float e[4] = {p.x, p.y, p.z, p.w};
    for (int r = 0; r < 4; ++r) {
      const bool ok = r == c
                          ? UlpsApart(e[r], 1.0f) <= 6
                          : std::fabs(e[r]) <= (c == 3 ? kOffDiagonalTranslation : kOffDiagonal3x3);
      if (!ok) {
        return ::testing::AssertionFailure()
               << "(m * inverse).at(" << c << ", " << r << ") = " << Show(e[r]);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Inverse, RandomTransformsGiveTheIdentityBack) {
  Transforms transforms(20261220);
  for (int i = 0; i < 500; ++i) {
    SCOPED_TRACE(i);
    const mat4 m = transforms.next();
    const mat4 general = m.inverted();
    const mat4 affine = m.invertedAffine();
    EXPECT_TRUE(NearIdentity(m, general));
    EXPECT_TRUE(NearIdentity(m, affine));
    // The affine inverse's bottom row is exact; the normal matrix is its
    // 3x3 transposed, bit for bit.
    const mat4 normal = m.normalMatrix();
    for (int c = 0; c < 3; ++c) {
      EXPECT_TRUE(SameBits(affine.at(c, 3), 0.0f));
      for (int r = 0; r < 3; ++r) EXPECT_TRUE(SameBits(normal.at(c, r), affine.at(r, c)));
    }
    EXPECT_TRUE(SameBits(affine.at(3, 3), 1.0f));
  }
}

}  // namespace
