// mat3's batches on 2D points: transformPoints and transformVectors against
// their single calls, bit for bit, on every length from 0 to 35 (the 16-,
// 8- and 4-point groups, each after the wider ones, and the last one to
// three points after them), into another array and in place; the bottom rows that decide whether a point divides;
// the matrix inside the output; and subnormal results under flush-to-zero
// and denormals-are-zero.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "support.hpp"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

using vexo::mat3;
using vexo::vec2;
using vexo::vec3;
using namespace vexo_test;

bool Same(const vec2& a, const vec2& b) { return SameFloat(a.x, b.x) && SameFloat(a.y, b.y); }
std::string ShowPoint(const vec2& v) { return "(" + Show(v.x) + ", " + Show(v.y) + ")"; }

const std::size_t kMost = 35;

// Points whose coordinates tell every lane apart, and the special ones:
// signed zeros, infinities and NaN (which give NaN rows through a zero
// element), huge coordinates, subnormal ones; at 0..5 and, others, at
// 12..17, across the end of the first group of 16 and into the next group.
void Points(vec2 (&points)[kMost]) {
  for (std::size_t i = 0; i < kMost; ++i) {
    const float f = static_cast<float>(i);
    points[i] = vec2(f * 0.37f - 3.0f, 2.0f - f * 0.11f);
  }
  points[0] = vec2(-0.0f, -0.0f);
  points[1] = vec2(kInf, 1);
  points[2] = vec2(0.5f, kNaN);
  points[3] = vec2(3e38f, -0.0f);
  points[4] = vec2(0, 0);
  points[5] = vec2(FromBits(0x00000003), -2.5f);
  points[12] = vec2(1, -kInf);
  points[13] = vec2(kNaN, -0.0f);
  points[14] = vec2(-0.0f, 0.25f);
  points[15] = vec2(-2e38f, 3e38f);
  points[16] = vec2(FromBits(0x80000005), 0);
  points[17] = vec2(0, -0.0f);
}

// batch(in, out, n) for n = 0..kMost on the first n points, into another
// array and in place: each point has the bits of single(point), and the
// element after the n-th is untouched. The arrays start 0 to 7 points past
// a 64-byte line, so that the 16-lane groups, which begin at the input's
// first line boundary after as many single groups, start at each of the
// places they can.
template <class Batch, class Single>
::testing::AssertionResult BatchGivesSingleBits2D(const vec2 (&points)[kMost], Batch batch,
                                                  Single single) {
  const float untouched = FromBits(0x12345678);
  for (std::size_t shift = 0; shift < 8; ++shift) {
    for (std::size_t n = 0; n <= kMost; ++n) {
      alignas(64) vec2 inLines[kMost + 8], outLines[kMost + 9], inPlaceLines[kMost + 9];
      vec2* in = inLines + shift;
      vec2* out = outLines + shift;
      vec2* inPlace = inPlaceLines + shift;
      for (std::size_t i = 0; i <= kMost; ++i) {
        out[i] = inPlace[i] = vec2(untouched, untouched);
        if (i < kMost) in[i] = points[i];
        if (i < n) inPlace[i] = points[i];
      }
      batch(static_cast<const vec2*>(in), out, n);
      batch(static_cast<const vec2*>(inPlace), inPlace, n);
      for (const vec2* result : {out, inPlace}) {
        for (std::size_t i = 0; i <= n; ++i) {
          const vec2 want = i < n ? single(points[i]) : vec2(untouched, untouched);
          if (!Same(result[i], want)) {
            return ::testing::AssertionFailure()
                   << n << " points " << (result == out ? "into another array" : "in place") << " "
                   << shift << " past a line, point " << i << ": got " << ShowPoint(result[i])
                   << ", want " << ShowPoint(want);
          }
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A matrix whose rows 0 and 1 tell the orders of their sums apart, with the
// given bottom row.
mat3 WithBottomRow(float m2, float m5, float m8) {
  mat3 m = mat3::fromColumns(vec3(1.7f, -0.3f, m2), vec3(0.45f, 2.9f, m5), vec3(-3.1f, 0.7f, m8));
  return m;
}

// The bottom row decides the path: (+-0, +-0, 1) in any mix of zero signs
// never divides; every other row computes w, and divides where |w| is above
// the threshold and w is not exactly 1. The near misses each change w for
// some point, the rows at +-threshold put every finite point's w exactly
// there (undivided: a batch dividing at the threshold makes those points
// 10^4 times larger), and (2^-40, 0, 1) gives w = 1 for the ordinary points
// without being affine.
TEST(Batch2D, TransformPointsTable) {
  const float tiny = FromBits(0x3A800000);  // 2^-10
  const float rows[][3] = {
      {0, 0, 1},
      {-0.0f, 0, 1},
      {0, -0.0f, 1},
      {-0.0f, -0.0f, 1},
      {tiny, 0, 1},
      {0, -tiny, 1},
      {0, 0, FromBits(0x3F800001)},
      {0, 0, -1},
      {0, 0, 0},
      {kNaN, 0, 1},
      {0, 0, kThreshold},
      {0, 0, -kThreshold},
      {0, 0, kAboveThreshold},
      {FromBits(0x2B800000), 0, 1},
      {0.125f, 0.25f, 1.5f},
  };
  vec2 points[kMost];
  Points(points);
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message()
                 << "bottom row " << Show(row[0]) << ", " << Show(row[1]) << ", " << Show(row[2]));
    const mat3 m = WithBottomRow(row[0], row[1], row[2]);
    EXPECT_TRUE(BatchGivesSingleBits2D(
        points, [&](const vec2* in, vec2* out, std::size_t n) { m.transformPoints(in, out, n); },
        [&](const vec2& p) { return m.transformPoint(p); }));
  }
}

// The same decisions by their bits, in every lane of the groups and in the
// last points: translate(1, 2) takes (3, 4) to (4, 6) exactly, left as it
// is where the bottom row (0, 0, t) gives w = t at or below the threshold,
// and divided by t just above it.
TEST(Batch2D, TransformPointsDividesOnlyAboveTheThreshold) {
  const struct {
    float corner;
    vec2 want;
  } cases[] = {
      {kThreshold, vec2(4, 6)}, {-kThreshold, vec2(4, 6)},
      {0, vec2(4, 6)},          {kAboveThreshold, vec2(4 / kAboveThreshold, 6 / kAboveThreshold)},
      {-2, vec2(-2, -3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.corner));
    mat3 m = mat3::translate(1, 2);
    m.at(2, 2) = c.corner;
    vec2 points[kMost], out[kMost];
    for (vec2& p : points) p = vec2(3, 4);
    m.transformPoints(points, out, kMost);
    for (std::size_t i = 0; i < kMost; ++i) {
      EXPECT_TRUE(Same(out[i], c.want)) << i << ": " << ShowPoint(out[i]);
    }
  }
}

// Two terms a row and nothing else: the identity keeps the signed zeros,
// which a third term (the translation, even a zero one) would turn +0, and
// a matrix whose column 2 and bottom row are NaN and infinite gives finite
// directions.
TEST(Batch2D, TransformVectorsTable) {
  mat3 nonFinite = WithBottomRow(kNaN, kInf, kNaN);
  nonFinite.at(2, 0) = kNaN;
  nonFinite.at(2, 1) = -kInf;
  const mat3 matrices[] = {WithBottomRow(0.125f, 0.25f, 1.5f), mat3::identity(), nonFinite};
  vec2 points[kMost];
  Points(points);
  for (const mat3& m : matrices) {
    SCOPED_TRACE(&m - matrices);
    EXPECT_TRUE(BatchGivesSingleBits2D(
        points, [&](const vec2* in, vec2* out, std::size_t n) { m.transformVectors(in, out, n); },
        [&](const vec2& v) { return m.transformVector(v); }));
  }
  vec2 out[1];
  mat3::identity().transformVectors(&points[0], out, 1);
  EXPECT_TRUE(Same(out[0], vec2(-0.0f, -0.0f)));
  const vec2 ordinary[2] = {vec2(1, 2), vec2(-3, 0.5f)};
  vec2 finite[2];
  nonFinite.transformVectors(ordinary, finite, 2);
  EXPECT_TRUE(Same(finite[0], nonFinite.transformVector(ordinary[0])));
  EXPECT_TRUE(std::isfinite(finite[0].x) && std::isfinite(finite[0].y) &&
              std::isfinite(finite[1].x) && std::isfinite(finite[1].y));
}

// The matrix is copied before the first point is written: here it lies
// over points 1..5 of the output, which the first group overwrites.
TEST(Batch2D, TheMatrixMayLieInsideTheOutput) {
  const mat3 matrices[] = {WithBottomRow(0.125f, 0.25f, 1.5f), WithBottomRow(0, -0.0f, 1)};
  vec2 points[kMost];
  for (std::size_t i = 0; i < kMost; ++i) {
    const float f = static_cast<float>(i);
    points[i] = vec2(f - 10, 0.5f * f);
  }
  for (const mat3& m : matrices) {
    for (const bool directions : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (&m - matrices) << (directions ? ", directions" : ""));
      alignas(16) unsigned char storage[sizeof points];
      vec2* out = reinterpret_cast<vec2*>(storage);
      const mat3* inside = new (storage + sizeof(vec2)) mat3(m);
      if (directions) {
        inside->transformVectors(points, out, kMost);
      } else {
        inside->transformPoints(points, out, kMost);
      }
      for (std::size_t i = 0; i < kMost; ++i) {
        const vec2 want = directions ? m.transformVector(points[i]) : m.transformPoint(points[i]);
        EXPECT_TRUE(Same(out[i], want)) << i << ": " << ShowPoint(out[i]);
      }
    }
  }
}

#if defined(__x86_64__)
// The batches and their single calls on the same inputs, in a function of
// its own that the compiler cannot see into, between the _mm_setcsr calls.
struct FlushCase2D {
  mat3 matrices[4];
  vec2 points[kMost];
};
__attribute__((noinline)) void BatchesAndSingles2D(const FlushCase2D* c, vec2 (*got)[kMost],
                                                   vec2 (*want)[kMost]) {
  __asm__("" : "+r"(c));
  for (int k = 0; k < 4; ++k) {
    c->matrices[k].transformPoints(c->points, got[k], kMost);
    for (std::size_t i = 0; i < kMost; ++i)
      want[k][i] = c->matrices[k].transformPoint(c->points[i]);
  }
}

// 1.5 * 2^-126 plus a translation of -2^-126 is the subnormal 2^-127.
// Flush-to-zero makes it 0 as the sum is formed; denormals-are-zero alone
// keeps it, since transformPoint does not divide an affine matrix's points,
// nor those whose w is exactly 1 or at the threshold: a batch that divided
// them by 1 would read it as 0 there. A point whose w is 0.5 divides, and
// reads the subnormal as 0 under denormals-are-zero in the batch as in the
// single call.
TEST(Batch2D, SubnormalResultsUnderFlushToZeroAndDenormalsAreZero) {
  const float smallest = FromBits(0x00800000);  // 2^-126
  FlushCase2D c;
  c.matrices[0] = mat3::translate(-smallest, -smallest);
  c.matrices[1] = c.matrices[0];
  c.matrices[1].at(0, 2) = FromBits(0x2B800000);  // 2^-40: w rounds to 1
  c.matrices[2] = c.matrices[0];
  c.matrices[2].at(2, 2) = kThreshold;
  c.matrices[3] = c.matrices[0];
  c.matrices[3].at(2, 2) = 0.5f;
  for (vec2& p : c.points) p = vec2(FromBits(0x00C00000), FromBits(0x00C00000));
  const struct {
    unsigned bits;
    std::uint32_t kept;  // x of the undivided points
  } modes[] = {{0, 0x00400000}, {0x8000, 0}, {0x0040, 0x00400000}, {0x8040, 0}};
  const unsigned csr = _mm_getcsr();
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.bits);
    vec2 got[4][kMost], want[4][kMost];
    _mm_setcsr(csr | mode.bits);
    BatchesAndSingles2D(&c, got, want);
    _mm_setcsr(csr);
    for (int k = 0; k < 4; ++k) {
      for (std::size_t i = 0; i < kMost; ++i) {
        EXPECT_TRUE(Same(got[k][i], want[k][i]))
            << "matrix " << k << ", point " << i << ": " << ShowPoint(got[k][i]) << ", want "
            << ShowPoint(want[k][i]);
      }
      if (k < 3) {
        const float kept = FromBits(mode.kept);
        EXPECT_TRUE(Same(got[k][0], vec2(kept, kept))) << "matrix " << k;
      }
    }
  }
}
#endif

}  // namespace
