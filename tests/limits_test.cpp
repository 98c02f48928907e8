// Where the guarantees hold: the magnitudes past which squares overflow,
// what lookAt needs of `up`, the overlaps the batches allow, default
// values, the floating-point environment check, and the batches under
// flush-to-zero and denormals-are-zero.
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <new>

#include "support.hpp"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

using vexo::floatEnvironment;
using vexo::mat4;
using vexo::quat;
using vexo::vec3;
using vexo::vec4;
using namespace vexo_test;

const float kLargestSquarable = FromBits(0x5F7FFFFF);  // just below 2^64
const float kTwo64 = FromBits(0x5F800000);             // its square overflows

// Squares overflow at 2^64: below it a vector still normalizes, at it the
// length is inf and every finite component divides to zero; a quaternion's
// k = 1/inf is zero, so it comes out all zero, neither unit nor identity.
// An infinite component is no longer finite input: it gives NaN in its
// place (inf / inf, inf * 0), and the finite components still give zeros.
TEST(Limits, SquaresOverflowAtTwoToThe64) {
  EXPECT_TRUE(SameBits(vec3(kLargestSquarable, 0, 0).normalized(), vec3(1, 0, 0)));
  EXPECT_TRUE(SameBits(vec3(kTwo64, 0, 0).length(), kInf));
  EXPECT_TRUE(SameBits(vec3(kTwo64, 0, 0).normalized(), vec3(0, 0, 0)));
  EXPECT_TRUE(SameBits(vec3(-kTwo64, 1, 0).normalized(), vec3(-0.0f, 0, 0)));
  // Three components each below 2^64 can overflow their sum.
  const float big = FromBits(0x5F400000);  // 1.5 * 2^63
  EXPECT_TRUE(SameBits(vec3(big, big, 0).normalized(), vec3(0, 0, 0)));
  EXPECT_TRUE(SameBits(quat(kLargestSquarable, 0, 0, 0).normalized(), quat(1, 0, 0, 0)));
  EXPECT_TRUE(SameBits(quat(kTwo64, 0, 0, 0).normalized(), quat(0, 0, 0, 0)));
  // The axis normalizes to zero: no rotation part, and not unit.
  EXPECT_TRUE(SameBits(quat::fromAxisAngle(vec3(kTwo64, 0, 0), 1), quat(0, 0, 0, std::cos(0.5f))));
  // A rotation about it is no rotation: cos on the diagonal, zeros off it.
  const float c = std::cos(1.0f);
  EXPECT_TRUE(SameBits(mat4::rotate(vec3(0, kTwo64, 0), 1), mat4::scale(c, c, c)));
  EXPECT_TRUE(SameBits(vec3(kInf, 0, 0).normalized(), vec3(kNaN, 0, 0)));
  EXPECT_TRUE(SameBits(quat(0, kInf, 0, 1).normalized(), quat(0, kNaN, 0, 0)));
  EXPECT_TRUE(SameBits(quat::nlerp(quat(), quat(0, 0, kInf, 1), 0.5f), quat(0, 0, kNaN, 0)));
  EXPECT_TRUE(SameBits(quat::fromAxisAngle(vec3(0, 0, kInf), 1), quat(0, 0, kNaN, std::cos(0.5f))));
}

// lookAt's degenerate test is on |up x f|, which grows with |up|: a unit up
// within about 0.0057 degrees of the view gives zero rows 0 and 1, a long
// one at the same angle passes and the basis follows its small
// perpendicular part. Positions whose difference overflows give NaN.
TEST(Limits, LookAtNeedsAnUpAwayFromTheView) {
  const vec3 eye(0, 0, 5), target(0, 0, 0);  // f = (0, 0, 1)
  const mat4 nearlyParallel = mat4::lookAt(eye, target, vec3(0, 1e-5f, 1));
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(nearlyParallel.at(c, 0), 0.0f) << c;
    EXPECT_EQ(nearlyParallel.at(c, 1), 0.0f) << c;
  }
  const mat4 longUp = mat4::lookAt(eye, target, vec3(0, 1e-5f, 1) * 1000);
  EXPECT_TRUE(SameBits(vec3(longUp.at(0, 0), longUp.at(1, 0), longUp.at(2, 0)), vec3(1, 0, 0)));
  const mat4 overflowing = mat4::lookAt(vec3(0, 0, 3e38f), vec3(0, 0, -3e38f), vec3(0, 1, 0));
  EXPECT_TRUE(std::isnan(overflowing.at(2, 2)));
}

// The matrix may lie inside the array it writes: it is read before the first
// point is written. 21 points reach the 8-point, 4-point and single-point
// loops of every path.
TEST(Limits, TransformPointsWithTheMatrixInsideItsOutput) {
  mat4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = 0.25f * static_cast<float>(i) - 1.5f;
  m.at(0, 3) = 0;
  m.at(1, 3) = 0.125f;
  m.at(2, 3) = 0;
  m.at(3, 3) = 2;
  vec3 points[21];
  for (int i = 0; i < 21; ++i) {
    const float f = static_cast<float>(i);
    points[i] = vec3(f - 10, 0.5f * f, 3 - f);
  }
  vec3 want[21];
  for (int i = 0; i < 21; ++i) want[i] = m.transformPoint(points[i]);

  // The matrix's 64 bytes over points 4..9 of the output: the storage is
  // reused for the points as they are written.
  alignas(16) unsigned char storage[sizeof points];
  vec3* out = reinterpret_cast<vec3*>(storage);
  const mat4* inside = new (storage + 4 * sizeof(vec3)) mat4(m);
  inside->transformPoints(points, out, 21);
  for (int i = 0; i < 21; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameBits(out[i], want[i]));
  }
}

// The batches copy their matrix or quaternion before the first write too:
// each lies over points 4..9 of the output.
TEST(Limits, BatchesWithTheirOperandInsideTheOutput) {
  const mat4 affine =
      mat4::translate(1, -2, 3) * mat4::rotate(vec3(1, 2, 3), 0.7f) * mat4::scale(2, 0.5f, 1.5f);
  const quat q(0.18257418f, 0.36514837f, 0.5477226f, 0.73029674f);
  vec3 points[21];
  for (int i = 0; i < 21; ++i) {
    const float f = static_cast<float>(i);
    points[i] = vec3(f - 10, 0.5f * f, 3 - f);
  }
  alignas(16) unsigned char storage[sizeof points];
  vec3* out = reinterpret_cast<vec3*>(storage);
  unsigned char* over = storage + 4 * sizeof(vec3);
  const struct {
    const char* name;
    void (*batch)(const mat4&, const quat&, unsigned char*, const vec3*, vec3*);
    vec3 (*single)(const mat4&, const quat&, const vec3&);
  } batches[] = {
      {"transformPoints, affine",
       [](const mat4& m, const quat&, unsigned char* at, const vec3* in, vec3* o) {
         (new (at) mat4(m))->transformPoints(in, o, 21);
       },
       [](const mat4& m, const quat&, const vec3& p) { return m.transformPoint(p); }},
      {"transformVectors",
       [](const mat4& m, const quat&, unsigned char* at, const vec3* in, vec3* o) {
         (new (at) mat4(m))->transformVectors(in, o, 21);
       },
       [](const mat4& m, const quat&, const vec3& v) { return m.transformVector(v); }},
      {"quat::rotate",
       [](const mat4&, const quat& r, unsigned char* at, const vec3* in, vec3* o) {
         (new (at) quat(r))->rotate(in, o, 21);
       },
       [](const mat4&, const quat& r, const vec3& v) { return r.rotate(v); }},
  };
  for (const auto& b : batches) {
    SCOPED_TRACE(b.name);
    b.batch(affine, q, over, points, out);
    for (int i = 0; i < 21; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(SameBits(out[i], b.single(affine, q, points[i])));
    }
  }
}

// Plain defaults: +0 in every component (a -0 would change sums with it).
TEST(Limits, DefaultValuesArePositiveZero) {
  EXPECT_TRUE(SameBits(vec3(), vec3(0, 0, 0)));
  EXPECT_TRUE(SameBits(vec4(), vec4(0, 0, 0, 0)));
  const float zeros[16] = {};
  EXPECT_TRUE(SameFloats(mat4().m, zeros));
  const vexo::ray r;
  EXPECT_TRUE(SameBits(r.origin, vec3(0, 0, 0)));
  EXPECT_TRUE(SameBits(r.direction, vec3(0, 0, 0)));
}

TEST(Limits, FloatEnvironmentPredicates) {
  for (int bits = 0; bits < 8; ++bits) {
    const floatEnvironment e{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    EXPECT_EQ(e.isDefault(), bits == 1) << bits;
    EXPECT_EQ(e.isReproducible(), (bits & 1) != 0) << bits;
  }
  static_assert(floatEnvironment{true, false, false}.isDefault(), "constexpr isDefault");
}

// The check reads what the thread has set, and a test restores it.
class EnvironmentChange {
 public:
  EnvironmentChange() : round_(std::fegetround()) {
#if defined(__x86_64__)
    csr_ = _mm_getcsr();
#endif
  }
  ~EnvironmentChange() {
    std::fesetround(round_);
#if defined(__x86_64__)
    _mm_setcsr(csr_);
#endif
  }
  EnvironmentChange(const EnvironmentChange&) = delete;
  EnvironmentChange& operator=(const EnvironmentChange&) = delete;

 private:
  int round_;
#if defined(__x86_64__)
  unsigned csr_ = 0;
#endif
};

TEST(Limits, FloatEnvironmentCurrent) {
  const EnvironmentChange restore;
  const floatEnvironment start = floatEnvironment::current();
  EXPECT_TRUE(start.isDefault());
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    EXPECT_FALSE(floatEnvironment::current().roundsToNearest) << mode;
    EXPECT_FALSE(floatEnvironment::current().isReproducible()) << mode;
  }
  ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
  EXPECT_TRUE(floatEnvironment::current().isDefault());
#if defined(__x86_64__)
  const unsigned csr = _mm_getcsr();
  const struct {
    unsigned bits;
    bool ftz, daz;
  } flushes[] = {{0x8000, true, false}, {0x0040, false, true}, {0x8040, true, true}};
  for (const auto& f : flushes) {
    _mm_setcsr(csr | f.bits);
    const floatEnvironment e = floatEnvironment::current();
    EXPECT_EQ(e.flushesToZero, f.ftz) << f.bits;
    EXPECT_EQ(e.denormalsAreZero, f.daz) << f.bits;
    EXPECT_TRUE(e.isReproducible()) << f.bits;
    EXPECT_FALSE(e.isDefault()) << f.bits;
  }
#endif
}

#if defined(__x86_64__)
// The batches and their single calls on the same inputs, in a function of
// its own: the compiler orders nothing by the control register, but it
// keeps a call that writes memory on its side of the _mm_setcsr calls
// around it, and the inputs reach it through an asm it cannot see
// through, so nothing is folded at compile time either.
struct FlushCase {
  mat4 affine, general;
  quat q;
  vec3 points[21];
};
__attribute__((noinline)) void BatchesAndSingles(const FlushCase* c, vec3 (*got)[21],
                                                 vec3 (*want)[21]) {
  __asm__("" : "+r"(c));
  c->affine.transformPoints(c->points, got[0], 21);
  c->general.transformPoints(c->points, got[1], 21);
  c->general.transformVectors(c->points, got[2], 21);
  c->q.rotate(c->points, got[3], 21);
  for (int i = 0; i < 21; ++i) {
    want[0][i] = c->affine.transformPoint(c->points[i]);
    want[1][i] = c->general.transformPoint(c->points[i]);
    want[2][i] = c->general.transformVector(c->points[i]);
    want[3][i] = c->q.rotate(c->points[i]);
  }
}

// Under flush-to-zero and denormals-are-zero every batch gives the bits of
// its single call. The affine batch's multiplication by 1 stands in for the
// division by 1 there too: 1.5 * 2^-126 plus a translation of -2^-126 is the
// subnormal 2^-127, which flush-to-zero flushes as the sum is formed, and
// denormals-are-zero as the division by 1 (or the multiplication) reads it.
// A batch that skipped the division would keep it.
TEST(Limits, BatchesUnderFlushToZeroAndDenormalsAreZero) {
  const float smallest = FromBits(0x00800000);  // 2^-126
  const float point = FromBits(0x00C00000);     // 1.5 * 2^-126
  FlushCase c;
  c.affine = mat4::translate(-smallest, -smallest, -smallest);
  c.general = mat4::translate(1, 2, 3) * mat4::scale(smallest, 1, 0.5f);
  c.general.at(0, 3) = 0.25f;  // w = 0.25x + 1: divided
  c.q = quat(0.5f, -0.5f, 0.5f, 0.5f);
  for (vec3& p : c.points) p = vec3(point, point, point);
  c.points[5] = vec3(smallest, FromBits(0x00000001), -point);
  c.points[17] = vec3(FromBits(0x80400000), smallest, 1);
  const struct {
    unsigned bits;
    std::uint32_t affineX;  // of the points other than 5 and 17
  } modes[] = {{0, 0x00400000}, {0x8000, 0}, {0x0040, 0}, {0x8040, 0}};
  const char* const names[] = {"affine transformPoints", "transformPoints", "transformVectors",
                               "quat::rotate"};
  const EnvironmentChange restore;
  const unsigned csr = _mm_getcsr();
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.bits);
    vec3 got[4][21], want[4][21];
    _mm_setcsr(csr | mode.bits);
    BatchesAndSingles(&c, got, want);
    _mm_setcsr(csr);
    for (int b = 0; b < 4; ++b) {
      for (int i = 0; i < 21; ++i) {
        EXPECT_TRUE(SameBits(got[b][i], want[b][i])) << names[b] << ", point " << i;
      }
    }
    const float x = FromBits(mode.affineX);
    EXPECT_TRUE(SameBits(got[0][0], vec3(x, x, x)));
  }
}
#endif

}  // namespace
