// Operations that can run at compile time give the same bits there as at run
// time, where every product goes through the multiply-add barrier.
#include "support.hpp"

namespace {

using vexo::mat4;
using vexo::quat;
using vexo::vec3;
using vexo::vec4;
using vexo_test::Bits;
using vexo_test::kProducts;

constexpr unsigned CBits(float f) { return __builtin_bit_cast(unsigned, f); }

constexpr vec3 kA(-0.2f, 0.4f, -0.9f);
constexpr vec3 kB(0.9f, 0.8f, -0.7f);
// A compiler that folds this dot product as a fused multiply-add gets
// 0x3F451EB8.
static_assert(CBits(kA.dot(kB)) == 0x3F451EB9u, "dot, unfused");
static_assert(CBits(kA.cross(kB).z) == 0xBF051EB8u, "cross, unfused");
static_assert(CBits(vec4(3, 5, 10, 7).perspectiveDivide().x) == 0x3EDB6DB7u,
              "perspectiveDivide divides");
static_assert(CBits(vexo::radians(90)) == 0x3FC90FDBu, "radians");
static_assert(CBits(mat4::translate(10, 20, 30).transformPoint(vec3(1, 2, 3)).z) == CBits(33.0f),
              "transformPoint");
static_assert(CBits((quat(1, 0, 0, 0) * quat(0, 1, 0, 0)).z) == CBits(1.0f), "quat product");
// The squares of quat_test's "squares summed in order" case, 0x401553CD in
// any other order.
constexpr quat kSquares(__builtin_bit_cast(float, 0xBFA43EC5u),
                        __builtin_bit_cast(float, 0x3C9A0BD8u),
                        __builtin_bit_cast(float, 0x3F539A7Cu),
                        __builtin_bit_cast(float, 0xBD65AE3Du));
static_assert(CBits(kSquares.dot(kSquares)) == 0x401553CCu, "quat dot, in order");
static_assert(-quat(1, 0, 0, 2) == quat(-1, 0, 0, -2) && quat(1, 2, 3, 4) * 0.5f != quat(),
              "quat negation, scaling and equality");

// A general matrix whose products all round.
constexpr mat4 MakeMatrix() {
  mat4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i) * 0.37f - 1.3f;
  return m;
}
constexpr mat4 kM = MakeMatrix();

// kM * kM folded: a constant evaluator that fused the row sums would change
// elements 0, 1, 3, 4, 13 and 14.
constexpr mat4 kMM = kM * kM;
static_assert(CBits(kMM.m[0]) == 0xBB6BED00u && CBits(kMM.m[1]) == 0xBF8D97F4u &&
                  CBits(kMM.m[3]) == 0xC053EDFAu && CBits(kMM.m[4]) == 0x40AE2B6Cu &&
                  CBits(kMM.m[13]) == 0x41AE6F00u && CBits(kMM.m[14]) == 0x41DA2EB4u,
              "mat4 product, unfused");
static_assert(CBits(kMM.column(3).z) == CBits(kMM.m[14]), "column");
// kM's first three columns times (0.3, -1.7, 2.9), with no fourth term.
static_assert(CBits(kM.transformVector(vec3(0.3f, -1.7f, 2.9f)).x) == 0x4083C6A9u &&
                  CBits(kM.transformVector(vec3(0.3f, -1.7f, 2.9f)).z) == 0x40A74BC8u,
              "transformVector");
static_assert(CBits(kM.transposed().at(2, 1)) == CBits(kM.at(1, 2)), "transposed");

// kProducts evaluated by the compiler, which takes the scalar product and
// rotation on every target: where the run-time code is the SSE2 form, only
// these pin the scalar formula.
constexpr float CFloat(std::uint32_t u) { return __builtin_bit_cast(float, u); }
constexpr quat CQuat(const std::uint32_t (&b)[4]) {
  return quat(CFloat(b[0]), CFloat(b[1]), CFloat(b[2]), CFloat(b[3]));
}
constexpr std::size_t kProductCount = sizeof kProducts / sizeof kProducts[0];
struct FoldedProducts {
  quat product[kProductCount];
  vec3 rotated[kProductCount];
};
constexpr FoldedProducts FoldProducts() {
  FoldedProducts f{};
  for (std::size_t i = 0; i < kProductCount; ++i) {
    const quat a = CQuat(kProducts[i].a);
    const quat b = CQuat(kProducts[i].b);
    f.product[i] = a * b;
    f.rotated[i] = a.rotate(vec3(b.x, b.y, b.z));
  }
  return f;
}
constexpr FoldedProducts kFolded = FoldProducts();

// Mat4.FromQuatTable's "rounding" quaternion: a fused product would change
// elements 0, 6, 9 and 10.
constexpr std::uint32_t kRoundingQuat[4] = {0xBE96A2F7, 0xBF154684, 0x3E810F85, 0xBF36CCCC};
constexpr mat4 kQM = mat4::fromQuat(CQuat(kRoundingQuat));
static_assert(CBits(kQM.m[0]) == 0x3E458570u && CBits(kQM.m[6]) == 0x3E013B22u &&
                  CBits(kQM.m[9]) == 0xBF36D1F2u && CBits(kQM.m[10]) == 0x3E165FF8u,
              "fromQuat, unfused");

TEST(Constexpr, ProductsAndRotationsSumInOrder) {
  for (std::size_t i = 0; i < kProductCount; ++i) {
    SCOPED_TRACE(::testing::Message() << "kProducts[" << i << "]");
    const auto& c = kProducts[i];
    EXPECT_TRUE(vexo_test::SameBits(
        kFolded.product[i],
        vexo_test::QuatBits(c.product[0], c.product[1], c.product[2], c.product[3])));
    EXPECT_TRUE(vexo_test::SameBits(kFolded.rotated[i],
                                    vexo_test::Vec3Bits(c.rotated[0], c.rotated[1], c.rotated[2])));
  }
}

TEST(Constexpr, SameBitsAtCompileTimeAndRunTime) {
  // Run-time copies of the inputs, so nothing below can be folded.
  volatile float vx = kA.x;
  const vec3 a(vx, kA.y, kA.z);
  EXPECT_EQ(Bits(a.dot(kB)), 0x3F451EB9u);
  EXPECT_EQ(Bits(a.cross(kB).z), 0xBF051EB8u);

  constexpr vec4 v(0.3f, -1.7f, 2.9f, 1.1f);
  constexpr vec4 folded = kM * v;
  constexpr vec3 foldedPoint = kM.transformPoint(vec3(v.x, v.y, v.z));
  constexpr quat q(0.1f, -0.7f, 0.3f, 0.6f);
  constexpr quat foldedProduct = q * quat(-0.4f, 0.2f, 0.9f, 0.1f);
  constexpr vec3 foldedRotation = q.rotate(vec3(0.3f, -1.7f, 2.9f));
  volatile float w = v.w;
  const vec4 rv(v.x, v.y, v.z, w);
  EXPECT_TRUE(vexo_test::SameBits(kM * rv, folded));
  EXPECT_TRUE(vexo_test::SameBits(kM.transformPoint(vec3(rv.x, rv.y, rv.z)), foldedPoint));
  constexpr vec3 foldedVector = kM.transformVector(vec3(v.x, v.y, v.z));
  EXPECT_TRUE(vexo_test::SameBits(kM.transformVector(vec3(rv.x, rv.y, rv.z)), foldedVector));
  mat4 rm;
  for (int i = 0; i < 16; ++i) {
    volatile float e = kM.m[i];
    rm.m[i] = e;
  }
  EXPECT_TRUE(vexo_test::SameBits(rm * rm, kMM));
  volatile float qw = q.w;
  const quat rq(q.x, q.y, q.z, qw);
  EXPECT_TRUE(vexo_test::SameBits(rq * quat(-0.4f, 0.2f, 0.9f, 0.1f), foldedProduct));
  EXPECT_TRUE(vexo_test::SameBits(rq.rotate(vec3(0.3f, -1.7f, 2.9f)), foldedRotation));
  volatile float rw = CFloat(kRoundingQuat[3]);
  const quat rounding(CFloat(kRoundingQuat[0]), CFloat(kRoundingQuat[1]), CFloat(kRoundingQuat[2]),
                      rw);
  EXPECT_TRUE(vexo_test::SameBits(mat4::fromQuat(rounding), kQM));
}

// ------------------------------ Inverses, determinant, projections, project
// Each folded here and run below on copies the compiler cannot see, so that
// the formula and the run-time code (the kernel, on the SSE2 and AVX paths)
// meet in one binary: inputs whose products round, a singular one, and ones
// that overflow. g++ folds no operation whose result overflows, and neither
// compiler one that divides by zero or makes a NaN: so only clang++ folds the
// overflowing rows, and the singular projections are frustum's at zNear = -0
// and ortho's whose width overflows to inf, not a zero extent.
using vexo::clipDepth;

constexpr mat4 Columns(const float (&e)[16]) {
  mat4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = e[i];
  return m;
}

float Hide(float f) {
  volatile float v = f;
  return v;
}
vec3 Hide(const vec3& v) { return vec3(Hide(v.x), Hide(v.y), Hide(v.z)); }
vec4 Hide(const vec4& v) { return vec4(Hide(v.x), Hide(v.y), Hide(v.z), Hide(v.w)); }
mat4 Hide(const mat4& m) {
  mat4 r;
  for (int i = 0; i < 16; ++i) r.m[i] = Hide(m.m[i]);
  return r;
}

constexpr mat4 kInverseInputs[] = {
    // inverse_test.cpp's kRounding and kRoundingAffine, whose bits change
    // with the order of the determinant's products and of the translation's
    // dots.
    Columns({0.73f, 0.99f, -0.5f, -1.37f, 1.84f, -2.39f, 2.75f, 2.54f, 0.62f, 2.57f, -0.84f, 1.89f,
             -1.16f, -0.59f, -0.62f, 1.75f}),
    Columns({0.73f, 0.99f, -0.5f, 0, 1.84f, -2.39f, 2.75f, 0, 0.62f, 2.57f, -0.84f, 0, 87.5f,
             -54.1f, 80.2f, 1}),
    // kRounding with column 1 zero: every minor of columns 0 and 1, and so
    // the determinant, a signed zero; the upper 3x3 singular too.
    Columns({0.73f, 0.99f, -0.5f, -1.37f, 0, 0, 0, 0, 0.62f, 2.57f, -0.84f, 1.89f, -1.16f, -0.59f,
             -0.62f, 1.75f}),
#if defined(__clang__)
    // The determinant overflows to -inf.
    Columns({3e19f, 0, 0, 0, 0, -2.5e19f, 0, 0, 0, 0, 1.1f, 0, 0.5f, 0.25f, 0, 1}),
    // A finite determinant, 9.1e-40, whose quotient at(0,0) overflows (with
    // a translation x of 0, invertedAffine's 0 * inf would be a NaN, which
    // neither compiler folds).
    Columns({1e-39f, 0, 0, 0, 0, 0.7f, 0, 0, 0, 0, 1.3f, 0, 0.5f, 0.25f, 0, 1}),
#endif
};
constexpr std::size_t kInverseCount = sizeof kInverseInputs / sizeof kInverseInputs[0];
struct FoldedInverses {
  mat4 inverted[kInverseCount], invertedAffine[kInverseCount], normalMatrix[kInverseCount];
  float determinant[kInverseCount];
};
constexpr FoldedInverses FoldInverses() {
  FoldedInverses f{};
  for (std::size_t i = 0; i < kInverseCount; ++i) {
    f.inverted[i] = kInverseInputs[i].inverted();
    f.invertedAffine[i] = kInverseInputs[i].invertedAffine();
    f.normalMatrix[i] = kInverseInputs[i].normalMatrix();
    f.determinant[i] = kInverseInputs[i].determinant();
  }
  return f;
}
constexpr FoldedInverses kFoldedInverses = FoldInverses();

TEST(Constexpr, InversesAndDeterminantTable) {
  for (std::size_t i = 0; i < kInverseCount; ++i) {
    SCOPED_TRACE(::testing::Message() << "kInverseInputs[" << i << "]");
    const mat4 m = Hide(kInverseInputs[i]);
    EXPECT_TRUE(vexo_test::SameBits(m.inverted(), kFoldedInverses.inverted[i]));
    EXPECT_TRUE(vexo_test::SameBits(m.invertedAffine(), kFoldedInverses.invertedAffine[i]));
    EXPECT_TRUE(vexo_test::SameBits(m.normalMatrix(), kFoldedInverses.normalMatrix[i]));
    EXPECT_TRUE(vexo_test::SameBits(m.determinant(), kFoldedInverses.determinant[i]));
  }
}

struct Box {
  float left, right, bottom, top, zNear, zFar;
  clipDepth depth;
};
constexpr Box kBoxes[] = {
    {-2.3f, 6.1f, -1.7f, 0.9f, 0.3f, 7.7f, clipDepth::NEGATIVE_ONE_TO_ONE},
    {-0.3f, 0.7f, -0.2f, 0.45f, 0.1f, 100, clipDepth::ZERO_TO_ONE},
    {-1.1f, 0.9f, -0.35f, 0.65f, 0.7f, 3.3f, clipDepth::ONE_TO_ZERO},
    // frustum: at(0,0) and at(1,1) -0, a singular projection.
    {-1, 3, -2, 5, -0.0f, 10, clipDepth::NEGATIVE_ONE_TO_ONE},
#if defined(__clang__)
    // The width overflows to inf: at(0,0) 0, and ortho's at(3,0) -0.
    {-3e38f, 3e38f, -1, 1, 1, 3, clipDepth::ZERO_TO_ONE},
    // A width of 1e-39: at(0,0) overflows to inf.
    {0, 1e-39f, -1, 1, 1, 3, clipDepth::ONE_TO_ZERO},
#endif
};
constexpr std::size_t kBoxCount = sizeof kBoxes / sizeof kBoxes[0];
struct FoldedBoxes {
  mat4 ortho[kBoxCount], frustum[kBoxCount];
};
constexpr FoldedBoxes FoldBoxes() {
  FoldedBoxes f{};
  for (std::size_t i = 0; i < kBoxCount; ++i) {
    const Box& b = kBoxes[i];
    f.ortho[i] = mat4::ortho(b.left, b.right, b.bottom, b.top, b.zNear, b.zFar, b.depth);
    f.frustum[i] = mat4::frustum(b.left, b.right, b.bottom, b.top, b.zNear, b.zFar, b.depth);
  }
  return f;
}
constexpr FoldedBoxes kFoldedBoxes = FoldBoxes();

TEST(Constexpr, OrthoAndFrustumTable) {
  for (std::size_t i = 0; i < kBoxCount; ++i) {
    SCOPED_TRACE(::testing::Message() << "kBoxes[" << i << "]");
    const Box& b = kBoxes[i];
    const float left = Hide(b.left), right = Hide(b.right), bottom = Hide(b.bottom),
                top = Hide(b.top), zNear = Hide(b.zNear), zFar = Hide(b.zFar);
    EXPECT_TRUE(vexo_test::SameBits(mat4::ortho(left, right, bottom, top, zNear, zFar, b.depth),
                                    kFoldedBoxes.ortho[i]));
    EXPECT_TRUE(vexo_test::SameBits(mat4::frustum(left, right, bottom, top, zNear, zFar, b.depth),
                                    kFoldedBoxes.frustum[i]));
  }
}

// ------------------------------ mat3
// mat3_test.cpp's inputs, whose row sums, triple product and inverse tell
// every other order and a fused product apart, folded here and run below on
// copies the compiler cannot see; normalMatrix3 and fromQuat go through
// mat4's, which have kernels at run time.
using vexo::mat3;
using vexo::vec2;
constexpr mat3 Mat3Bits(const std::uint32_t (&bits)[9]) {
  return mat3::fromColumns(vec3(CFloat(bits[0]), CFloat(bits[1]), CFloat(bits[2])),
                           vec3(CFloat(bits[3]), CFloat(bits[4]), CFloat(bits[5])),
                           vec3(CFloat(bits[6]), CFloat(bits[7]), CFloat(bits[8])));
}
mat3 Hide(const mat3& m) {
  mat3 r;
  for (int i = 0; i < 9; ++i) r.m[i] = Hide(m.m[i]);
  return r;
}
constexpr mat3 kProduct3 = Mat3Bits({0xC02CCCCD, 0xC00EB852, 0xBF8B851F, 0xBFA51EB8, 0xBFC00000,
                                     0xC07AE148, 0x3FAA3D71, 0x3F2E147B, 0xC0728F5C});
constexpr vec3 kProductVector(CFloat(0x40166666), CFloat(0x40247AE1), CFloat(0xC02EB852));
constexpr mat3 kCancelling3 = Mat3Bits({0xBFF47AE1, 0xC05EB852, 0xC05CCCCD, 0xC06EB852, 0x3ED1EB85,
                                        0xC05E147B, 0x3F51EB85, 0x400F5C29, 0x3FF5C28F});
constexpr mat3 kRounding3 = mat3::fromMat4(kInverseInputs[0]);
constexpr mat3 kPoints3 = Mat3Bits({0x402851EC, 0x402C28F6, 0x407EB852, 0x3F0F5C29, 0x3FC28F5C,
                                    0xC00E147B, 0xBF88F5C3, 0x402851EC, 0x3F428F5C});
constexpr vec2 kPoint(CFloat(0x3FB5C28F), CFloat(0xBFCCCCCD));
constexpr mat3 kVectors3 = Mat3Bits({0x3F8F5C29, 0x405CCCCD, 0x407F5C29, 0x400A3D71, 0x403C28F6,
                                     0x402F5C29, 0x40400000, 0xBFDD70A4, 0xBFB851EC});
constexpr vec2 kVector(CFloat(0xC0651EB8), CFloat(0x4031EB85));

constexpr vec3 kFoldedMV = kProduct3 * kProductVector;
static_assert(CBits(kFoldedMV.x) == 0xC154A8C1u && CBits(kFoldedMV.y) == 0xC12F3AFCu &&
                  CBits(kFoldedMV.z) == 0xC0128244u,
              "mat3 * vec3, in order and unfused");
constexpr mat3 kFoldedMM = kProduct3 * kCancelling3;
static_assert(kFoldedMM.column(1) == kProduct3 * kCancelling3.column(1),
              "mat3 * mat3, column by column");
static_assert(CBits(kCancelling3.determinant()) == 0xBFB13C20u, "mat3 determinant");
constexpr mat3 kFoldedInverse = kRounding3.inverted();
static_assert(CBits(kFoldedInverse.m[0]) == 0x3FB4DD90u &&
                  CBits(kFoldedInverse.m[4]) == 0x3DAD67D3u &&
                  CBits(kFoldedInverse.m[8]) == 0x3F7EF435u,
              "mat3 inverted");
static_assert(mat3::scale(0.0f, 1.0f).inverted() == mat3(), "mat3 inverted, singular");
constexpr vec2 kFoldedPoint = kPoints3.transformPoint(kPoint);
static_assert(CBits(kFoldedPoint.x) == 0x3E35C42Bu && CBits(kFoldedPoint.y) == 0x3ECE7681u,
              "mat3 transformPoint");
constexpr vec2 kFoldedVector = kVectors3.transformVector(kVector);
static_assert(CBits(kFoldedVector.x) == 0x3FFF62B8u && CBits(kFoldedVector.y) == 0xC085B08Au,
              "mat3 transformVector");
constexpr mat3 kFoldedTurn = mat3::fromQuat(CQuat(kRoundingQuat));
static_assert(CBits(kFoldedTurn.m[0]) == 0x3E458570u && CBits(kFoldedTurn.m[5]) == 0x3E013B22u,
              "mat3 fromQuat");
constexpr mat3 kFoldedNormal = kInverseInputs[0].normalMatrix3();
static_assert(kFoldedNormal == kFoldedInverse.transposed(), "normalMatrix3");
static_assert(mat3::fromMat4(mat4::fromMat3(kProduct3)) == kProduct3 &&
                  vexo::paddedMat3(kProduct3).unpadded() == kProduct3 &&
                  vexo::paddedVec3(kProductVector).xyz() == kProductVector,
              "the conversions keep every element");
static_assert(mat3::translate(vec2(1, 2)) == mat3::translate(1, 2) &&
                  mat3::scale(vec2(3, 4)).row(1) == vec3(0, 4, 0) && mat3::identity() != mat3() &&
                  vexo::approxEqual(kProduct3, kProduct3, 0.0f),
              "the builders, row, equality and approxEqual");

TEST(Constexpr, Mat3SameBitsAtCompileTimeAndRunTime) {
  const mat3 product = Hide(kProduct3);
  EXPECT_TRUE(vexo_test::SameBits(product * Hide(kProductVector), kFoldedMV));
  EXPECT_TRUE(vexo_test::SameBits(product * Hide(kCancelling3), kFoldedMM));
  EXPECT_TRUE(vexo_test::SameBits(Hide(kCancelling3).determinant(), kCancelling3.determinant()));
  EXPECT_TRUE(vexo_test::SameBits(Hide(kRounding3).inverted(), kFoldedInverse));
  const vec2 point = Hide(kPoints3).transformPoint(vec2(Hide(kPoint.x), Hide(kPoint.y)));
  EXPECT_TRUE(vexo_test::SameBits(point.x, kFoldedPoint.x));
  EXPECT_TRUE(vexo_test::SameBits(point.y, kFoldedPoint.y));
  const vec2 vector = Hide(kVectors3).transformVector(vec2(Hide(kVector.x), Hide(kVector.y)));
  EXPECT_TRUE(vexo_test::SameBits(vector.x, kFoldedVector.x));
  EXPECT_TRUE(vexo_test::SameBits(vector.y, kFoldedVector.y));
  const quat rounding = CQuat(kRoundingQuat);
  EXPECT_TRUE(vexo_test::SameBits(
      mat3::fromQuat(quat(Hide(rounding.x), Hide(rounding.y), Hide(rounding.z), Hide(rounding.w))),
      kFoldedTurn));
  EXPECT_TRUE(vexo_test::SameBits(Hide(kInverseInputs[0]).normalMatrix3(), kFoldedNormal));
}

struct ProjectCase {
  vec3 p;
  mat4 view, projection;
  vec4 viewport;
  clipDepth depth;
};
// A rotation (rows of quat_test's "w largest") and a translation.
constexpr mat4 kView = Columns(
    {0.36f, 0.8f, -0.48f, 0, -0.48f, 0.6f, 0.64f, 0, 0.8f, 0, 0.6f, 0, 1.3f, -0.7f, -4.1f, 1});
constexpr ProjectCase kProjects[] = {
    {vec3(0.3f, -1.7f, -2.9f), kView,
     mat4::frustum(-0.3f, 0.7f, -0.2f, 0.45f, 0.1f, 100, clipDepth::NEGATIVE_ONE_TO_ONE),
     vec4(10, 20, 640, 480), clipDepth::NEGATIVE_ONE_TO_ONE},
    {vec3(-1.2f, 0.4f, 2.2f), kView,
     mat4::ortho(-2.3f, 6.1f, -1.7f, 0.9f, 0.3f, 7.7f, clipDepth::ZERO_TO_ONE),
     vec4(0.5f, -3, 1920, 1080), clipDepth::ZERO_TO_ONE},
    {vec3(0.7f, 0.1f, 1.9f), kView,
     mat4::frustum(-1.1f, 0.9f, -0.35f, 0.65f, 0.7f, 3.3f, clipDepth::ONE_TO_ZERO),
     vec4(-7, 5, 333, 177), clipDepth::ONE_TO_ZERO},
    // In the camera's plane: clip w = 0, so undivided.
    {vec3(0.5f, -0.25f, 0), mat4::identity(),
     mat4::frustum(-0.3f, 0.7f, -0.2f, 0.45f, 0.1f, 100, clipDepth::NEGATIVE_ONE_TO_ONE),
     vec4(10, 20, 640, 480), clipDepth::NEGATIVE_ONE_TO_ONE},
#if defined(__clang__)
    // Clip x overflows to inf, and so does window x.
    {vec3(3e38f, 0, -1), mat4::identity(),
     mat4::ortho(-0.5f, 0.5f, -1, 1, 1, 3, clipDepth::NEGATIVE_ONE_TO_ONE), vec4(10, 20, 640, 480),
     clipDepth::NEGATIVE_ONE_TO_ONE},
#endif
};
constexpr std::size_t kProjectCount = sizeof kProjects / sizeof kProjects[0];
struct FoldedProjects {
  vec3 window[kProjectCount];
};
constexpr FoldedProjects FoldProjects() {
  FoldedProjects f{};
  for (std::size_t i = 0; i < kProjectCount; ++i) {
    const ProjectCase& c = kProjects[i];
    f.window[i] = vexo::project(c.p, c.view, c.projection, c.viewport, c.depth);
  }
  return f;
}
constexpr FoldedProjects kFoldedProjects = FoldProjects();

TEST(Constexpr, ProjectTable) {
  for (std::size_t i = 0; i < kProjectCount; ++i) {
    SCOPED_TRACE(::testing::Message() << "kProjects[" << i << "]");
    const ProjectCase& c = kProjects[i];
    EXPECT_TRUE(vexo_test::SameBits(
        vexo::project(Hide(c.p), Hide(c.view), Hide(c.projection), Hide(c.viewport), c.depth),
        kFoldedProjects.window[i]));
  }
}

// The culling tests, the transformed box and the ray tests fold to the bits
// their kernels give at run time: a box through the general matrix (its
// bottom row is not read), a ray into that box and through a triangle,
// and a sphere and a box against two planes, touching and clear.
constexpr vexo::aabb kBox(vec3(-0.3f, -0.5f, -1.9f), vec3(0.4f, 1.1f, 2.3f));
constexpr vexo::ray kPick(vec3(0.1f, -0.2f, 5.3f), vec3(0.03f, 0.11f, -0.9f));
constexpr vec3 kTriangle[3] = {vec3(-1.0f, -1.0f, 0.5f), vec3(1.3f, -0.7f, 0.2f),
                               vec3(0.1f, 1.7f, -0.4f)};
constexpr vexo::frustum MakeFrustum() {
  vexo::frustum f;
  f.planes[0] = vexo::plane(vec3(0.6f, 0.0f, 0.8f), -0.35f);
  f.planes[1] = vexo::plane(vec3(0.0f, -0.28f, 0.96f), -1.7f);
  return f;
}
constexpr vexo::frustum kFrustum = MakeFrustum();
constexpr vexo::aabb kFoldedBox = kBox.transformed(kM);
constexpr float kFoldedSlab = kPick.intersectAabb(kBox);
constexpr vexo::triangleHit kFoldedHit =
    kPick.hitTriangle(kTriangle[0], kTriangle[1], kTriangle[2]);
static_assert(kFoldedSlab > 0.0f && kFoldedHit.t > 0.0f, "the ray meets both");
static_assert(kFrustum.intersects(vexo::sphere(vec3(-1.0f, 0.0f, 0.0f), 0.25f)) &&
                  !kFrustum.intersects(vexo::sphere(vec3(-1.0f, 0.0f, 0.0f), 0.2f)),
              "the sphere's test, touching and clear");
static_assert(kFrustum.intersects(vexo::aabb(vec3(-1.0f, -1.0f, -1.0f), vec3(-0.5f, 0.0f, 0.0f))) &&
                  !kFrustum.intersects(vexo::aabb(vec3(-2.0f, -1.0f, -1.0f),
                                                  vec3(-1.0f, 0.0f, 0.0f))),
              "the box's test");

TEST(Constexpr, CullingAndPickingFoldToTheirKernelsBits) {
  const vexo::aabb box(Hide(kBox.min), Hide(kBox.max));
  EXPECT_TRUE(vexo_test::SameBits(box.transformed(Hide(kM)).min, kFoldedBox.min));
  EXPECT_TRUE(vexo_test::SameBits(box.transformed(Hide(kM)).max, kFoldedBox.max));
  const vexo::ray pick(Hide(kPick.origin), Hide(kPick.direction));
  EXPECT_TRUE(vexo_test::SameBits(pick.intersectAabb(box), kFoldedSlab));
  const vexo::triangleHit hit =
      pick.hitTriangle(Hide(kTriangle[0]), Hide(kTriangle[1]), Hide(kTriangle[2]));
  EXPECT_TRUE(vexo_test::SameBits(hit.t, kFoldedHit.t));
  EXPECT_TRUE(vexo_test::SameBits(hit.barycentric, kFoldedHit.barycentric));
}

}  // namespace
