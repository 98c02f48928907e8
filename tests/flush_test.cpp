// Results with flush-to-zero and denormals-are-zero set, as game engines and
// audio code run: every build and code path performs the same operations,
// so each gives the same bits there too. x86-64 only: the modes are MXCSR
// bits, set here around each case and restored before anything is compared.
#include "support.hpp"

#if defined(__x86_64__)
#include <xmmintrin.h>

namespace {

using vexo::mat4;
using vexo::vec3;
using vexo::vec4;
using namespace vexo_test;

// MXCSR's flush-to-zero (bit 15: denormal results become zero) and
// denormals-are-zero (bit 6: denormal operands read as zero).
const unsigned kFtz = 0x8000;
const unsigned kDaz = 0x0040;

// The operations under test, each on inputs read through a volatile so that
// no compiler folds the case at build time in the default environment's
// arithmetic.
float In(std::uint32_t bits) {
  volatile std::uint32_t v = bits;
  return FromBits(v);
}
vec3 Divide(const std::uint32_t* in) {
  return vec4(In(in[0]), In(in[1]), In(in[2]), In(in[3])).perspectiveDivide();
}
// The identity with in[0] at(3,2), applied to the point (in[1], in[2], in[3]).
mat4 Translated(const std::uint32_t* in) {
  mat4 m = mat4::identity();
  m.at(3, 2) = In(in[0]);
  return m;
}
vec3 TransformPoint(const std::uint32_t* in) {
  return Translated(in).transformPoint(vec3(In(in[1]), In(in[2]), In(in[3])));
}
// That matrix as the view, with the identity projection.
vec3 Project(const std::uint32_t* in) {
  return vexo::project(vec3(In(in[1]), In(in[2]), In(in[3])), Translated(in), mat4::identity(),
                       vec4(0, 0, 1, 1), vexo::clipDepth::ZERO_TO_ONE);
}
vec3 Min(const std::uint32_t* in) {
  return vexo::min(vec3(In(in[0]), In(in[1]), In(in[2])), vec3(In(in[3]), In(in[4]), In(in[5])));
}
vec3 Max(const std::uint32_t* in) {
  return vexo::max(vec3(In(in[0]), In(in[1]), In(in[2])), vec3(In(in[3]), In(in[4]), In(in[5])));
}
// The plane z = in[0] (normal (0, 0, in[1])) met by the ray from the origin
// along +z; t in x.
vec3 IntersectPlane(const std::uint32_t* in) {
  const vexo::ray r(vec3(0, 0, 0), vec3(0, 0, 1));
  return vec3(r.intersectPlane(vec3(0, 0, In(in[1])), In(in[0])), 0, 0);
}

struct FlushCase {
  const char* name;
  unsigned mode;
  vec3 (*op)(const std::uint32_t*);
  std::uint32_t in[6];
  std::uint32_t want[3];
};
// 0x80000001 is the negative denormal nearest zero, and 0x80F17F79 a
// negative normal with the smallest exponent, whose ulp that denormal is.
const FlushCase kFlush[] = {
    // w not above the threshold: the divisor is 1, and x / 1 of a denormal
    // x is +0 (-0 for z) in either mode, though the quotient would be x.
    {"perspectiveDivide by the fallback 1, ftz",
     kFtz,
     Divide,
     {0x005A9C93, 0x3F800000, 0x80000001, 0xB04DD262},
     {0x00000000, 0x3F800000, 0x80000000}},
    {"perspectiveDivide by the fallback 1, daz",
     kDaz,
     Divide,
     {0x005A9C93, 0x3F800000, 0x80000001, 0xB04DD262},
     {0x00000000, 0x3F800000, 0x80000000}},
    // Column 3 is added as it stands: a denormal translation is an operand
    // of the sum, which flush-to-zero leaves alone (z = 0x80F17F79 +
    // 0x80000001), while denormals-are-zero reads it as zero.
    {"transformPoint, denormal translation, ftz",
     kFtz,
     TransformPoint,
     {0x80000001, 0, 0, 0x80F17F79},
     {0x00000000, 0x00000000, 0x80F17F7A}},
    {"transformPoint, denormal translation, daz",
     kDaz,
     TransformPoint,
     {0x80000001, 0, 0, 0x80F17F79},
     {0x00000000, 0x00000000, 0x80F17F79}},
    {"transformPoint, denormal translation, ftz and daz",
     kFtz | kDaz,
     TransformPoint,
     {0x80000001, 0, 0, 0x80F17F79},
     {0x00000000, 0x00000000, 0x80F17F79}},
    // mat4 * vec4 multiplies column 3 by w, here project's 1: the product of
    // the denormal by 1 is a denormal result, which flush-to-zero makes 0.
    {"project, denormal view translation, ftz",
     kFtz,
     Project,
     {0x80000001, 0, 0, 0x80F17F79},
     {0x3F000000, 0x3F000000, 0x80F17F79}},
    // The comparison reads denormals as zero, the result is the argument's
    // component as it stands: x equal, so a's; y -d < +d is false, so a's.
    {"min keeps the denormals, daz",
     kDaz,
     Min,
     {0x8070A32A, 0x006C02F4, 0x3F800000, 0x8070A32A, 0x806C02F4, 0x40000000},
     {0x8070A32A, 0x006C02F4, 0x3F800000}},
    {"max keeps the denormals, daz",
     kDaz,
     Max,
     {0x8070A32A, 0x006C02F4, 0x3F800000, 0x8070A32A, 0x806C02F4, 0x40000000},
     {0x8070A32A, 0x006C02F4, 0x40000000}},
    // Flush-to-zero alone changes no comparison: -d < +d, so min takes b's.
    {"min, ftz",
     kFtz,
     Min,
     {0x8070A32A, 0x006C02F4, 0x3F800000, 0x8070A32A, 0x806C02F4, 0x40000000},
     {0x8070A32A, 0x806C02F4, 0x3F800000}},
    // t = -1e-30 / 1e10, a denormal result, which denormals-are-zero keeps
    // but the comparisons read as -0: a hit, and t + 0 is +0 (a miss, -1,
    // in the default mode).
    {"intersectPlane, a negative denormal t, daz",
     kDaz,
     IntersectPlane,
     {0x8DA24260, 0x501502F9},
     {0x00000000, 0x00000000, 0x00000000}},
};

TEST(Flush, KnownCasesGiveTheSameBitsOnEveryPath) {
  for (const auto& c : kFlush) {
    SCOPED_TRACE(c.name);
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | c.mode);
    vec3 got = c.op(c.in);
    // In memory before the mode is restored, past which compilers, taking
    // the environment as fixed, may otherwise move the last operations.
    __asm__ __volatile__("" : "+m"(got));
    _mm_setcsr(saved);
    EXPECT_TRUE(SameBits(got, Vec3Bits(c.want[0], c.want[1], c.want[2])));
  }
}

// The batches in each mode: every point of a batch of 40 (the groups of
// 16, 8 and 4 lanes and the last one padded, as far as the path has them)
// gets the bits of its single call in that mode. The coordinates are
// FLT_MIN's neighbours, denormals and tiny normals, so that the row sums
// of the translation are denormal results of normal operands, which
// transformPoint divides by 1 (zero under denormals-are-zero) and the
// affine batch multiplies by 1: a batch that left out the 1 keeps them.
TEST(Flush, BatchesGiveTheSingleCallsBits) {
  const std::uint32_t pool[] = {0x80800000, 0x00800000, 0x80000001, 0x00400000, 0x1F800000,
                                0x3F800000, 0xBF000000, 0x00800001, 0x807FFFFF};
  const std::size_t kPool = sizeof pool / sizeof pool[0];
  vec3 points[40];
  for (std::size_t i = 0; i < 40; ++i) {
    points[i] =
        vec3(In(pool[i % kPool]), In(pool[(i / 2 + 3) % kPool]), In(pool[(i * 5 + 1) % kPool]));
  }
  const mat4 affine =
      mat4::translate(FromBits(0x00800001), FromBits(0x80800001), FromBits(0x00000003));
  mat4 projective = affine;
  projective.at(3, 3) = 2.0f;
  projective.at(0, 3) = FromBits(0x00800000);
  mat4 directions = mat4::scale(FromBits(0x3F800001), 1.0f, FromBits(0x1F800000));
  directions.at(1, 0) = FromBits(0x80800000);
  const vexo::quat q(FromBits(0x1F800000), FromBits(0x00800000), 0.0f, 1.0f);
  for (const unsigned mode : {0u, kFtz, kDaz, kFtz | kDaz}) {
    SCOPED_TRACE(mode);
    vec3 got[4][40], want[4][40];
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | mode);
    // The points read again after the mode is set, and the results in
    // memory before it is restored, so that no operation moves out of it.
    __asm__ __volatile__("" : "+m"(points));
    affine.transformPoints(points, got[0], 40);
    projective.transformPoints(points, got[1], 40);
    directions.transformVectors(points, got[2], 40);
    q.rotate(points, got[3], 40);
    for (std::size_t i = 0; i < 40; ++i) {
      want[0][i] = affine.transformPoint(points[i]);
      want[1][i] = projective.transformPoint(points[i]);
      want[2][i] = directions.transformVector(points[i]);
      want[3][i] = q.rotate(points[i]);
    }
    __asm__ __volatile__("" : "+m"(got), "+m"(want));
    _mm_setcsr(saved);
    for (int b = 0; b < 4; ++b) {
      for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_TRUE(SameBits(got[b][i], want[b][i])) << "batch " << b << ", point " << i;
      }
    }
  }
}

}  // namespace

#endif  // __x86_64__
