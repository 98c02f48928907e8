// mat3: storage, builders, products, determinant, inverse, 2D points, the
// conversions to and from mat4; paddedVec3, paddedMat3 and the GPU buffer
// layouts they give.
#include <cstddef>
#include <new>
#include <vector>

#include "support.hpp"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

using vexo::mat3;
using vexo::mat4;
using vexo::paddedMat3;
using vexo::paddedVec3;
using vexo::quat;
using vexo::vec2;
using vexo::vec3;
using vexo::vec4;
using namespace vexo_test;

const std::uint32_t kNegZero = 0x80000000;
const std::uint32_t kOne = 0x3F800000;
const std::uint32_t kNaNBits = 0x7FC00000;

mat3 Mat3Bits(const std::uint32_t (&bits)[9]) {
  mat3 m;
  for (int i = 0; i < 9; ++i) m.m[i] = FromBits(bits[i]);
  return m;
}
mat4 Mat4Bits(const std::uint32_t (&bits)[16]) {
  mat4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = FromBits(bits[i]);
  return m;
}
vec2 Vec2Bits(std::uint32_t x, std::uint32_t y) { return vec2(FromBits(x), FromBits(y)); }
// vec2 beside support.hpp's SameBits.
::testing::AssertionResult SameVec2Bits(const vec2& got, const vec2& want) {
  const float g[2] = {got.x, got.y};
  const float w[2] = {want.x, want.y};
  return SameFloats(g, w);
}

// Elements of a few hundredths, so that almost every product and sum
// rounds: kProduct and its vector tell every other order of the row sums,
// and a fused product in any of them, apart; kCancelling's determinant
// (about -1.38 from terms near 10) changes if taken from another column
// (a1 . (a2 x a0), a2 . (a0 x a1)), from the rows, in another order of the
// dot product's sum, or with any product of the dot or the cross fused.
const mat3 kProduct = Mat3Bits({0xC02CCCCD, 0xC00EB852, 0xBF8B851F,        // -2.7 -2.23 -1.09
                                0xBFA51EB8, 0xBFC00000, 0xC07AE148,        // -1.29 -1.5 -3.92
                                0x3FAA3D71, 0x3F2E147B, 0xC0728F5C});      // 1.33 0.68 -3.79
const vec3 kProductVector = Vec3Bits(0x40166666, 0x40247AE1, 0xC02EB852);  // 2.35 2.57 -2.73
const mat3 kCancelling = Mat3Bits({0xBFF47AE1, 0xC05EB852, 0xC05CCCCD,     // -1.91 -3.48 -3.45
                                   0xC06EB852, 0x3ED1EB85, 0xC05E147B,     // -3.73 0.41 -3.47
                                   0x3F51EB85, 0x400F5C29, 0x3FF5C28F});   // 0.82 2.24 1.92
// inverse_test.cpp's kRounding, its upper 3x3: a multiplication by 1/det
// in place of the divisions changes 6 elements of its inverse.
const mat3 kRounding = Mat3Bits({0x3F3AE148, 0x3F7D70A4, 0xBF000000,    // 0.73 0.99 -0.5
                                 0x3FEB851F, 0xC018F5C3, 0x40300000,    // 1.84 -2.39 2.75
                                 0x3F1EB852, 0x40247AE1, 0xBF570A3D});  // 0.62 2.57 -0.84

TEST(Mat3, DefaultsAndPadsAreZeroEvenOverUsedMemory) {
  alignas(paddedMat3) unsigned char storage[sizeof(paddedMat3)];
  const auto zeros = [&](std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
      if (storage[i] != 0) return ::testing::AssertionFailure() << "byte " << i;
    }
    return ::testing::AssertionSuccess();
  };
  std::memset(storage, 0xA5, sizeof storage);
  ::new (static_cast<void*>(storage)) mat3();
  EXPECT_TRUE(zeros(sizeof(mat3)));
  std::memset(storage, 0xA5, sizeof storage);
  ::new (static_cast<void*>(storage)) paddedVec3();
  EXPECT_TRUE(zeros(sizeof(paddedVec3)));
  std::memset(storage, 0xA5, sizeof storage);
  ::new (static_cast<void*>(storage)) paddedMat3();
  EXPECT_TRUE(zeros(sizeof(paddedMat3)));
  // The conversions write their pads as +0 too.
  std::memset(storage, 0xA5, sizeof storage);
  const paddedVec3* v = ::new (static_cast<void*>(storage)) paddedVec3(vec3(1, 2, 3));
  EXPECT_EQ(Bits(v->pad), 0u);
  std::memset(storage, 0xA5, sizeof storage);
  const paddedMat3* m = ::new (static_cast<void*>(storage)) paddedMat3(kProduct);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(Bits(m->m[c * 4 + 3]), 0u) << "column " << c;
}

TEST(Mat3, AtIsColumnThenRow) {
  mat3 m;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m.at(c, r) = static_cast<float>(10 * c + r);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(m.m[i], static_cast<float>(10 * (i / 3) + i % 3)) << "m[" << i << "]";
  const mat3& cm = m;
  EXPECT_EQ(&cm.at(2, 1), &m.m[7]);
  EXPECT_EQ(cm.data(), &m.m[0]);
}

struct BuilderCase {
  const char* name;
  mat3 got;
  std::uint32_t want[9];  // column-major
};

TEST(Mat3, BuildersElementByElement) {
  const std::uint32_t o = 0;
  const BuilderCase cases[] = {
      {"identity", mat3::identity(), {kOne, o, o, o, kOne, o, o, o, kOne}},
      {"translate(x, y)",
       mat3::translate(10, -0.0f),
       {kOne, o, o, o, kOne, o, 0x41200000, kNegZero, kOne}},
      {"translate(vec2)",
       mat3::translate(vec2(10, -0.0f)),
       {kOne, o, o, o, kOne, o, 0x41200000, kNegZero, kOne}},
      {"scale(x, y)", mat3::scale(2, -0.0f), {0x40000000, o, o, o, kNegZero, o, o, o, kOne}},
      {"scale(vec2)", mat3::scale(vec2(2, -0.0f)), {0x40000000, o, o, o, kNegZero, o, o, o, kOne}},
      {"fromColumns",
       mat3::fromColumns(vec3(1, -0.0f, kNaN), vec3(kInf, 2, 3), vec3(4, 5, -6)),
       {kOne, kNegZero, kNaNBits, 0x7F800000, 0x40000000, 0x40400000, 0x40800000, 0x40A00000,
        0xC0C00000}},
      // The upper-left 3x3 as it stands: the translation and row 3 dropped.
      {"fromMat4",
       mat3::fromMat4(Mat4Bits({kOne, kNegZero, kNaNBits, 0x41000000, 0x40000000, 0x40400000,
                                0x40800000, 0x41100000, 0xC0C00000, 0x40E00000, 0xC1000000,
                                0x41200000, 0x41300000, 0x41400000, 0x41500000, 0x41600000})),
       {kOne, kNegZero, kNaNBits, 0x40000000, 0x40400000, 0x40800000, 0xC0C00000, 0x40E00000,
        0xC1000000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.got, Mat3Bits(c.want)));
  }
}

TEST(Mat3, ColumnRowAndTransposedKeepEveryElement) {
  const vec3 c0(1, -0.0f, kNaN), c1(kInf, 2, 3), c2(4, 5, -0.0f);
  const mat3 m = mat3::fromColumns(c0, c1, c2);
  const vec3 columns[3] = {c0, c1, c2};
  const vec3 rows[3] = {vec3(1, kInf, 4), vec3(-0.0f, 2, 5), vec3(kNaN, 3, -0.0f)};
  const mat3 t = m.transposed();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameBits(m.column(i), columns[i]));
    EXPECT_TRUE(SameBits(m.row(i), rows[i]));
    EXPECT_TRUE(SameBits(t.column(i), rows[i]));
  }
}

// Exact per element, each element read: one element changed at any index
// makes the matrices unequal; +0 equals -0, and a NaN equals nothing.
TEST(Mat3, EqualityIsExactPerElement) {
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    mat3 b = kProduct;
    b.m[i] = std::nextafter(b.m[i], 0.0f);
    EXPECT_FALSE(kProduct == b);
    EXPECT_TRUE(kProduct != b);
    mat3 withNaN = kProduct;
    withNaN.m[i] = kNaN;
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_TRUE(withNaN != withNaN);
  }
  const mat3 zero;
  mat3 negativeZero;
  for (float& e : negativeZero.m) e = -0.0f;
  EXPECT_TRUE(zero == negativeZero);
  EXPECT_FALSE(zero != negativeZero);
  EXPECT_TRUE(kProduct == kProduct);
}

// Each row (at(0,r)*x + at(1,r)*y) + at(2,r)*z: every other order of the
// sums, or a fused product in any of them, changes some component. The
// identity keeps -0 in every component (-0 + -0 + -0), where a sum begun
// from +0 would give +0.
TEST(Mat3, RowSumsInOrder) {
  EXPECT_TRUE(SameBits(kProduct * kProductVector, Vec3Bits(0xC154A8C1, 0xC12F3AFC, 0xC0128244)));
  EXPECT_TRUE(SameBits(mat3::identity() * vec3(-0.0f, -0.0f, -0.0f), vec3(-0.0f, -0.0f, -0.0f)));
}

// Column j of a * b is a * b.column(j), bit for bit: column 0 is
// RowSumsInOrder's product.
TEST(Mat3, ProductColumnIsMatrixTimesColumn) {
  const mat3 b = mat3::fromColumns(kProductVector, vec3(0.75f, -5, 0), vec3(-0.37f, 1.9f, 0.5f));
  const mat3 ab = kProduct * b;
  EXPECT_TRUE(SameBits(ab, Mat3Bits({0xC154A8C1, 0xC12F3AFC, 0xC0128244, 0x408D9999, 0x40BA7AE1,
                                     0x41964290, 0xBF4978D3, 0xBFD7AACD, 0xC10F0903})));
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    EXPECT_TRUE(SameBits(ab.column(j), kProduct * b.column(j)));
  }
  mat3 negativeZeros;
  for (float& e : negativeZeros.m) e = -0.0f;
  EXPECT_TRUE(SameBits(mat3::identity() * negativeZeros, negativeZeros));
}

TEST(Mat3, ProductAppliesTheRightFactorFirst) {
  // Scale, then move: the translation stays as it is. The other way round
  // scales it to (2, 8).
  const mat3 t = mat3::translate(1, 2), s = mat3::scale(2, 4);
  const std::uint32_t two = 0x40000000, four = 0x40800000, eight = 0x41000000;
  EXPECT_TRUE(SameBits(t * s, Mat3Bits({two, 0, 0, 0, four, 0, kOne, two, kOne})));
  EXPECT_TRUE(SameBits(s * t, Mat3Bits({two, 0, 0, 0, four, 0, two, eight, kOne})));
  EXPECT_TRUE(SameVec2Bits((t * s).transformPoint(vec2(1, 1)), vec2(3, 6)));
}

// a0 . (a1 x a2) by vec3's dot and cross, in that order, which kCancelling
// tells apart from every other.
TEST(Mat3, DeterminantIsTheTripleProductOfTheColumns) {
  EXPECT_TRUE(SameBits(kCancelling.determinant(), FromBits(0xBFB13C20)));
  for (const mat3& m : {kCancelling, kRounding, kProduct}) {
    EXPECT_TRUE(SameBits(m.determinant(), m.column(0).dot(m.column(1).cross(m.column(2)))));
  }
  EXPECT_TRUE(SameBits(mat3::scale(2, 0.5f).determinant(), 1.0f));
  EXPECT_TRUE(
      SameBits(mat3::fromColumns(vec3(1, 2, 3), vec3(1, 2, 3), vec3(0, 1, 5)).determinant(), 0.0f));
}

const float kTwo127 = FromBits(0x7F000000), kTwoMinus126 = FromBits(0x00800000),
            kTwoMinus127 = FromBits(0x00400000);

// Inputs for the inverse: exact ones, rounding ones, and ones that fall
// back to the zero matrix; `want` is the inverse, all +0 for the fallback.
struct InverseCase {
  const char* name;
  mat3 in;
  std::uint32_t want[9];
};
const InverseCase kInverses[] = {
    {"identity", mat3::identity(), {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne}},
    // det = -2: the quotients' zeros are -0, the + 0 makes them +0.
    {"negative scale", mat3::scale(-2, 1), {0xBF000000, 0, 0, 0, kOne, 0, 0, 0, kOne}},
    {"translate", mat3::translate(3, -5), {kOne, 0, 0, 0, kOne, 0, 0xC0400000, 0x40A00000, kOne}},
    {"rounding",
     kRounding,
     {0x3FB4DD90, 0x3E01A760, 0xBEDA66B6, 0xBF686275, 0x3DAD67D3, 0x3F51494A, 0xBFDDFF44,
      0x3EB47BA9, 0x3F7EF435}},
    {"cancelling",
     kCancelling,
     {0xC0C5D397, 0x3F417699, 0xC11BE1CB, 0xC0477FF0, 0x3F1AF863, 0xC0903A80, 0x40C8DCFF,
      0xBF83B638, 0x411F0A8D}},
    // Finite, though 2^127 twice in a row (the first) or a column (the
    // second) of the inverse sums to infinity.
    {"2^127 twice in a row of the inverse",
     mat3::fromColumns(vec3(kTwoMinus126, -kTwoMinus127, 0), vec3(-1, 1, 0), vec3(0, 0, 1)),
     {0x7F000000, kOne, 0, 0x7F000000, 0x40000000, 0, 0, 0, kOne}},
    {"2^127 twice in a column of the inverse",
     mat3::fromColumns(vec3(kTwoMinus126, -1, 0), vec3(-kTwoMinus127, 1, 0), vec3(0, 0, 1)),
     {0x7F000000, 0x7F000000, 0, kOne, 0x40000000, 0, 0, 0, kOne}},
    // Finite, with 2^64 as at(1,0) and at(1,2), whose product (beyond
    // FLT_MAX) the formula never forms: a vector kernel that takes a
    // neighbouring element into the lane it discards (m[3] after column 0,
    // m[5] before column 2) forms it there, and must not fall back.
    {"2^64 twice in column 1",
     mat3::fromColumns(vec3(1, 0, 0), vec3(FromBits(0x5F800000), 1, FromBits(0x5F800000)),
                       vec3(0, 0, 1)),
     {kOne, 0, 0, 0xDF800000, kOne, 0xDF800000, 0, 0, kOne}},
    // The fallback: determinant zero or not finite, or an element of the
    // result beyond FLT_MAX.
    {"zero", mat3(), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"rank 2", mat3::scale(1, 0), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"two equal columns",
     mat3::fromColumns(vec3(1, 2, 3), vec3(1, 2, 3), vec3(0, 1, 5)),
     {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"NaN element", mat3::translate(kNaN, 0), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"infinite element", mat3::scale(kInf, 1), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    // det = -7.5e38 overflows to -inf; the inverse itself would be finite.
    {"overflowing determinant", mat3::scale(3e19f, -2.5e19f), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    // det = 2^-130 is not zero, but 1 / 2^-130 overflows.
    {"overflowing quotient", mat3::scale(FromBits(0x00080000), 1), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

TEST(Mat3, InvertedTable) {
  for (const auto& c : kInverses) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.in.inverted(), Mat3Bits(c.want)));
  }
}

// mat4::invertedAffine inverts its upper 3x3 by the same formula (with its
// vector kernel, on the paths that have one): the mat3 inverse is that 3x3,
// bit for bit, fallbacks included.
TEST(Mat3, InvertedIsTheAffineInversesUpper3x3) {
  for (const auto& c : kInverses) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(mat3::fromMat4(mat4::fromMat3(c.in).invertedAffine()), c.in.inverted()));
  }
  Uniforms u(20270102);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    mat3 m;
    for (float& e : m.m) e = u.real(-4, 4);
    EXPECT_TRUE(SameBits(mat3::fromMat4(mat4::fromMat3(m).invertedAffine()), m.inverted()));
  }
}

// normalMatrix3 is normalMatrix's upper 3x3, each computed on this path
// (normalMatrix has 4- and 8-lane kernels): the inverse transpose of the
// upper 3x3, so the mat3 inverse transposed; the translation and the bottom
// row play no part, and the fallback is the zero matrix.
TEST(Mat3, NormalMatrix3IsNormalMatrixsUpper3x3) {
  std::vector<mat4> inputs = {
      mat4::fromMat3(kRounding),
      // kRounding itself: a bottom row of its own and a translation.
      Mat4Bits({0x3F3AE148, 0x3F7D70A4, 0xBF000000, 0xBFAF5C29, 0x3FEB851F, 0xC018F5C3, 0x40300000,
                0x40228F5C, 0x3F1EB852, 0x40247AE1, 0xBF570A3D, 0x3FF1EB85, 0xBF947AE1, 0xBF170A3D,
                0xBF1EB852, 0x3FE00000}),
      mat4::fromMat3(kCancelling), mat4::translate(kNaN, 1, 2), mat4::scale(2, 0, 1),
      mat4::scale(FromBits(0x00080000), 1, 1), mat4()};
  Uniforms u(20270103);
  for (int i = 0; i < 200; ++i) {
    mat4 m;
    for (float& e : m.m) e = u.real(-4, 4);
    inputs.push_back(m);
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    const mat4& m = inputs[i];
    EXPECT_TRUE(SameBits(m.normalMatrix3(), mat3::fromMat4(m.normalMatrix())));
    EXPECT_TRUE(SameBits(m.normalMatrix3(), mat3::fromMat4(m).inverted().transposed()));
  }
  EXPECT_TRUE(SameBits(inputs[1].normalMatrix3(),
                       Mat3Bits({0x3FB4DD90, 0xBF686275, 0xBFDDFF44, 0x3E01A760, 0x3DAD67D3,
                                 0x3EB47BA9, 0xBEDA66B6, 0x3F51494A, 0x3F7EF435})));
}

// mat4::fromQuat's upper 3x3, element for element: its "rounding" unit
// quaternion (a fused product, or the steps of 1 - 2y*y - 2z*z taken
// otherwise, changes some element), a quaternion not of unit length, zeros
// of both signs, the zero quaternion and NaN.
TEST(Mat3, FromQuatIsMat4FromQuatsUpper3x3) {
  const quat quats[] = {QuatBits(0xBE96A2F7, 0xBF154684, 0x3E810F85, 0xBF36CCCC),
                        quat(1, 1, 0, 0),
                        quat(0, -0.0f, -0.0f, 1),
                        quat(0, 0, 0, 0),
                        quat(0.5f, 0.5f, 0.5f, 0.5f),
                        quat(kNaN, 0, 0, 1)};
  for (const quat& q : quats) {
    SCOPED_TRACE(::testing::Message() << q.x << ", " << q.y << ", " << q.z << ", " << q.w);
    EXPECT_TRUE(SameBits(mat3::fromQuat(q), mat3::fromMat4(mat4::fromQuat(q))));
  }
  EXPECT_TRUE(SameBits(mat3::fromQuat(quats[0]),
                       Mat3Bits({0x3E458570, 0xBC8A3E00, 0xBF7B27BA, 0x3F33FEA0, 0x3F3325FD,
                                 0x3E013B22, 0x3F2F367A, 0xBF36D1F2, 0x3E165FF8})));
}

// rotateZ's upper 3x3 bit for bit, whatever sinf and cosf return; a quarter
// turn takes +X to +Y.
TEST(Mat3, RotateIsRotateZsUpper3x3) {
  for (const float a : {vexo::HALF_PI, 0.3f, -2.0f, vexo::PI, 0.0f, -0.0f, 1e-6f, 4.0f, kNaN}) {
    SCOPED_TRACE(a);
    EXPECT_TRUE(SameBits(mat3::rotate(a), mat3::fromMat4(mat4::rotateZ(a))));
  }
  const vec2 y = mat3::rotate(vexo::HALF_PI).transformPoint(vec2(1, 0));
  EXPECT_NEAR(y.x, 0.0f, 1e-7f);
  EXPECT_NEAR(y.y, 1.0f, 1e-7f);
}

struct PointCase {
  const char* name;
  mat3 m;
  vec2 p;
  vec2 want;
};

// The identity but for column 2, (x, y, w): every point (0, 0) goes to
// (x, y, w), divided or not.
mat3 ThirdColumn(float x, float y, float w) {
  return mat3::fromColumns(vec3(1, 0, 0), vec3(0, 1, 0), vec3(x, y, w));
}

TEST(Mat3, TransformPointTable) {
  const PointCase cases[] = {
      // Every other order of the three rows' sums, a fused product, or a
      // multiplication by 1/w in place of the divisions changes the result.
      {"row sums in order, divided",
       Mat3Bits({0x402851EC, 0x402C28F6, 0x407EB852, 0x3F0F5C29, 0x3FC28F5C, 0xC00E147B, 0xBF88F5C3,
                 0x402851EC, 0x3F428F5C}),
       Vec2Bits(0x3FB5C28F, 0xBFCCCCCD), Vec2Bits(0x3E35C42B, 0x3ECE7681)},
      {"true divisions by w = 7", ThirdColumn(3, 5, 7), vec2(0, 0),
       Vec2Bits(0x3EDB6DB7, 0x3F36DB6E)},
      {"w = -2", ThirdColumn(3, 5, -2), vec2(0, 0), vec2(-1.5f, -2.5f)},
      {"affine", mat3::translate(2, 3) * mat3::scale(0.5f, 4), vec2(3, -1.25f), vec2(3.5f, -2)},
      // w = (0*inf + 0*1) + 1 is NaN: undivided, so x keeps its infinity
      // (inf / NaN would be NaN), and y is 0*inf + 1 + 3, NaN.
      {"infinite point through an affine matrix", mat3::translate(2, 3), vec2(kInf, 1),
       vec2(kInf, kNaN)},
      {"w = 0", ThirdColumn(3, 5, 0), vec2(0, 0), vec2(3, 5)},
      // Not above the threshold: undivided, where 3 / w would be 30000.
      {"w at the threshold", ThirdColumn(3, 5, kThreshold), vec2(0, 0), vec2(3, 5)},
      {"w at minus the threshold", ThirdColumn(3, 5, -kThreshold), vec2(0, 0), vec2(3, 5)},
      {"w just above the threshold", ThirdColumn(3, 5, kAboveThreshold), vec2(0, 0),
       Vec2Bits(0x46EA5FFF, 0x47434FFF)},
      {"NaN w", ThirdColumn(3, 5, kNaN), vec2(0, 0), vec2(3, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameVec2Bits(c.m.transformPoint(c.p), c.want));
  }
}

#if defined(__x86_64__)
float Hidden(float f) {
  volatile float v = f;
  return v;
}

// A w of exactly 1 is not divided by: the bits show under
// denormals-are-zero (MXCSR bit 6), where x / 1 of a denormal x reads x as
// zero. Each matrix makes x = (1*p.x + 0*1) + at(2,0) = 2^-126 + 2^-149 -
// 2^-126, the denormal 2^-149 (denormals-are-zero leaves a denormal result
// alone), from normal operands: through an affine matrix, through a
// bottom row (0, 0.5, 0.5) whose w is 0.5*1 + 0.5 = 1, and, divided,
// through w = 1 + 2^-23, which gives +0.
TEST(Mat3, TransformPointLeavesWOfOneUndivided) {
  const float smallest = FromBits(0x00800000), above = FromBits(0x00800001);
  struct Case {
    const char* name;
    mat3 m;
    std::uint32_t want[2];
  };
  const Case cases[] = {
      {"affine",
       mat3::fromColumns(vec3(1, 0, 0), vec3(0, 1, 0), vec3(-smallest, -1, 1)),
       {0x00000001, 0}},
      {"w exactly 1 from the bottom row (0, 0.5, 0.5)",
       mat3::fromColumns(vec3(1, 0, 0), vec3(0, 1, 0.5f), vec3(-smallest, -1, 0.5f)),
       {0x00000001, 0}},
      {"w = 1 + 2^-23, divided",
       mat3::fromColumns(vec3(1, 0, 0), vec3(0, 1, 0), vec3(-smallest, -1, FromBits(0x3F800001))),
       {0, 0}},
  };
  const unsigned kDaz = 0x0040;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mat3 m;
    for (int i = 0; i < 9; ++i) m.m[i] = Hidden(c.m.m[i]);
    const vec2 p(Hidden(above), Hidden(1));
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | kDaz);
    const vec2 got = m.transformPoint(p);
    _mm_setcsr(saved);
    EXPECT_TRUE(SameVec2Bits(got, Vec2Bits(c.want[0], c.want[1])));
  }
}
#endif

struct VectorCase {
  const char* name;
  mat3 m;
  vec2 v, want;
};

TEST(Mat3, TransformVectorTable) {
  const VectorCase cases[] = {
      // A fused product in either row, or the translation added, changes
      // some component.
      {"row sums in order",
       Mat3Bits({0x3F8F5C29, 0x405CCCCD, 0x407F5C29, 0x400A3D71, 0x403C28F6, 0x402F5C29, 0x40400000,
                 0xBFDD70A4, 0xBFB851EC}),
       Vec2Bits(0xC0651EB8, 0x4031EB85), Vec2Bits(0x3FFF62B8, 0xC085B08A)},
      // Each row is -0 + -0; a third term at(2,0)*0 = 5*0 = +0 would make x
      // +0.
      {"signed zeros kept", mat3::translate(5, -6), vec2(-0.0f, -0.0f), vec2(-0.0f, -0.0f)},
      // transformPoint would add (3, 5) and divide by w = 7.
      {"no translation, no divide", ThirdColumn(3, 5, 7), vec2(2, 4), vec2(2, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameVec2Bits(c.m.transformVector(c.v), c.want));
  }
}

// fromMat3 puts the 3x3 as it stands into the identity: row and column 3
// +0 but at(3,3) = 1; fromMat4 takes it back, bit for bit.
TEST(Mat3, FromMat3AndFromMat4RoundTrip) {
  const mat3 m = mat3::fromColumns(vec3(1, -0.0f, kNaN), vec3(kInf, 2, 3), vec3(4, 5, -6));
  const std::uint32_t o = 0;
  EXPECT_TRUE(SameBits(mat4::fromMat3(m),
                       Mat4Bits({kOne, kNegZero, kNaNBits, o, 0x7F800000, 0x40000000, 0x40400000, o,
                                 0x40800000, 0x40A00000, 0xC0C00000, o, o, o, o, kOne})));
  EXPECT_TRUE(SameBits(mat3::fromMat4(mat4::fromMat3(m)), m));
  EXPECT_TRUE(SameBits(mat4::fromMat3(mat3::identity()), mat4::identity()));
}

TEST(Mat3, PaddedTypesKeepTheirElements) {
  const vec3 v(1.5f, -0.0f, kNaN);
  const paddedVec3 pv(v);
  EXPECT_TRUE(SameBits(pv.xyz(), v));
  EXPECT_TRUE(SameBits(vec4(pv.x, pv.y, pv.z, pv.pad), vec4(v, 0)));
  const mat3 m = mat3::fromColumns(vec3(1, -0.0f, kNaN), vec3(kInf, 2, 3), vec3(4, 5, -6));
  paddedMat3 pm(m);
  EXPECT_EQ(pm.data(), &pm.m[0]);
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(SameBits(pm.data()[c * 4 + r], m.at(c, r)));
    EXPECT_EQ(Bits(pm.data()[c * 4 + 3]), 0u) << "pad of column " << c;
  }
  EXPECT_TRUE(SameBits(pm.unpadded(), m));
  // unpadded() reads no pad.
  for (int c = 0; c < 3; ++c) pm.m[c * 4 + 3] = kNaN;
  EXPECT_TRUE(SameBits(pm.unpadded(), m));
}

// Each element is compared, the last as much as the first.
TEST(Mat3, ApproxEqualComparesEveryElement) {
  EXPECT_TRUE(vexo::approxEqual(kProduct, kProduct, 0.0f));
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    mat3 b = kProduct;
    b.m[i] = b.m[i] * 1.000001f;
    EXPECT_TRUE(vexo::approxEqual(kProduct, b, 1e-5f));
    EXPECT_FALSE(vexo::approxEqual(kProduct, b, 1e-7f));
    b.m[i] = kNaN;
    EXPECT_FALSE(vexo::approxEqual(kProduct, b, 1e30f));
  }
}

// ------------------------------ GPU buffer layouts

float FloatAt(const unsigned char* bytes, std::size_t offset) {
  float f;
  std::memcpy(&f, bytes + offset, sizeof f);
  return f;
}

// In a std140 or std430 block a vec3 is aligned to 16 bytes and a mat3 is
// three columns of 16: x, y, z at bytes 0, 4, 8 and a zero at 12; column c
// of the matrix at 16*c.
TEST(GpuLayout, PaddedTypesPutEachElementAtItsOffset) {
  EXPECT_EQ(sizeof(paddedVec3), 16u);
  EXPECT_EQ(offsetof(paddedVec3, x), 0u);
  EXPECT_EQ(offsetof(paddedVec3, y), 4u);
  EXPECT_EQ(offsetof(paddedVec3, z), 8u);
  EXPECT_EQ(offsetof(paddedVec3, pad), 12u);
  const paddedVec3 v(vec3(1.5f, -2.25f, 3));
  unsigned char bytes[48];
  std::memcpy(bytes, &v, sizeof v);
  EXPECT_TRUE(
      SameBits(vec4(FloatAt(bytes, 0), FloatAt(bytes, 4), FloatAt(bytes, 8), FloatAt(bytes, 12)),
               vec4(1.5f, -2.25f, 3, 0)));

  EXPECT_EQ(sizeof(paddedMat3), 48u);
  const paddedMat3 m(kProduct);
  std::memcpy(bytes, &m, sizeof m);
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      const std::size_t offset = static_cast<std::size_t>(16 * c + 4 * r);
      EXPECT_TRUE(SameBits(FloatAt(bytes, offset), kProduct.at(c, r))) << "byte " << offset;
    }
    EXPECT_EQ(Bits(FloatAt(bytes, static_cast<std::size_t>(16 * c + 12))), 0u);
  }
}

// A uniform block as a shader declares it, and the struct a program copies
// into its buffer: a mat3 as paddedMat3, a vec3 followed by something
// aligned to 8 or 16 as paddedVec3, a vec3 followed by a float as the two
// as they are, an explicit float where std140 aligns the next member, and
// a quaternion as the vec4 it is.
//
//   layout(std140) uniform Block {
//     mat4 model; mat3 normal; vec3 light; vec2 uv; float exposure;
//     vec4 colour; vec4 spin; vec3 direction; float range; vec3 points[2];
//     vec2 offset;
//   };
//
// std430 gives this block the same offsets: it differs from std140 only in
// arrays of scalars and vec2 (and in structs), none of which it has.
struct Block {
  mat4 model;
  paddedMat3 normal;
  paddedVec3 light;
  vec2 uv;
  float exposure;
  float unused;  // colour is aligned to 16
  vec4 colour;
  quat spin;
  vec3 direction;
  float range;
  paddedVec3 points[2];
  vec2 offset;
};

TEST(GpuLayout, Std140BlockOffsets) {
  struct Member {
    const char* name;
    std::size_t offset;
    std::size_t std140;  // the offset std140 (and std430) gives it
  };
  const Member members[] = {
      {"model", offsetof(Block, model), 0},
      {"normal", offsetof(Block, normal), 64},  // aligned to 16
      {"light", offsetof(Block, light), 112},   // after mat3's 48 bytes
      {"uv", offsetof(Block, uv), 128},         // aligned to 8, past the vec3
      {"exposure", offsetof(Block, exposure), 136},
      {"colour", offsetof(Block, colour), 144},  // aligned to 16
      {"spin", offsetof(Block, spin), 160},
      {"direction", offsetof(Block, direction), 176},
      {"range", offsetof(Block, range), 188},    // in the vec3's 16 bytes
      {"points", offsetof(Block, points), 192},  // aligned to 16, stride 16
      {"offset", offsetof(Block, offset), 224},
  };
  for (const Member& m : members) EXPECT_EQ(m.offset, m.std140) << m.name;
  EXPECT_EQ(sizeof(Block), 232u);

  // Each element of the copied bytes where the shader reads it.
  Block block;
  block.model = mat4::translate(7, 8, 9);
  block.normal = paddedMat3(kProduct);
  block.light = paddedVec3(vec3(1, 2, 3));
  block.uv = vec2(0.25f, 0.75f);
  block.exposure = 1.5f;
  block.unused = 0;
  block.colour = vec4(0.1f, 0.2f, 0.3f, 1);
  block.spin = quat(0.5f, -0.5f, 0.5f, -0.5f);
  block.direction = vec3(0, -1, 0);
  block.range = 40;
  block.points[0] = paddedVec3(vec3(4, 5, 6));
  block.points[1] = paddedVec3(vec3(-4, -5, -6));
  block.offset = vec2(-1, 1);
  unsigned char bytes[sizeof(Block)];
  std::memcpy(bytes, &block, sizeof block);
  struct Element {
    std::size_t offset;
    float want;
  };
  const Element elements[] = {
      {48, 7},
      {52, 8},
      {56, 9},
      {60, 1},  // model's column 3
      {64 + 16 * 1 + 4 * 2, kProduct.at(1, 2)},
      {64 + 16 * 2 + 4 * 0, kProduct.at(2, 0)},
      {64 + 16 * 2 + 12, 0},  // the last column's pad
      {112, 1},
      {120, 3},
      {124, 0},  // light and its pad
      {128, 0.25f},
      {132, 0.75f},
      {136, 1.5f},
      {144, 0.1f},
      {156, 1},
      {160, 0.5f},
      {172, -0.5f},
      {180, -1},
      {188, 40},
      {192, 4},
      {200, 6},
      {208, -4},
      {216, -6},
      {220, 0},
      {224, -1},
      {228, 1},
  };
  for (const Element& e : elements) {
    EXPECT_TRUE(SameBits(FloatAt(bytes, e.offset), e.want)) << "byte " << e.offset;
  }
}

}  // namespace
