// mat4::multiplyAffine, per call and on arrays, and
// mat4::multiplyHierarchyAffine: the formula's bits against the products
// and sums written out here, whatever the bottom rows hold (they are never
// read, and the result's is +0, +0, +0, 1); a * b's bits on affine inputs,
// and the zero signs where the two differ; the batches against the single
// calls on every length from 0 to 21 (the 8- and 4-lane kernels and the
// scalar loop), in place, and under flush-to-zero and denormals-are-zero.
#include <climits>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "support.hpp"

namespace {

using vexo::mat4;
using vexo::vec3;
using vexo::vec4;
using vexo_test::Bits;
using vexo_test::FromBits;
using vexo_test::kInf;
using vexo_test::kNaN;
using vexo_test::SameBits;

const std::size_t kMost = 21;
const float kUntouched = FromBits(0x12345678);

// The formula written out, each product fenced by vexo::product so that no
// build of this file fuses it into a sum.
mat4 Formula(const mat4& a, const mat4& b) {
  mat4 out;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) {
      const float s01 =
          vexo::product(a.at(0, r), b.at(c, 0)) + vexo::product(a.at(1, r), b.at(c, 1));
      const float s = s01 + vexo::product(a.at(2, r), b.at(c, 2));
      out.at(c, r) = c < 3 ? s : s + a.at(3, r);
    }
  }
  out.at(3, 3) = 1.0f;
  return out;
}

// m with its bottom row set to (x, y, z, w).
mat4 WithBottomRow(mat4 m, float x, float y, float z, float w) {
  m.at(0, 3) = x;
  m.at(1, 3) = y;
  m.at(2, 3) = z;
  m.at(3, 3) = w;
  return m;
}

// Elements that change bits where a step goes wrong: signed zeros,
// denormals, the smallest normal, ordinary values, large ones, and one in
// 23 an infinity or NaN. Element k of matrix i.
float Element(std::size_t i, std::size_t k) {
  static const float kParts[] = {-0.0f,  0.0f,  FromBits(0x00000003),
                                 -1.25f, 0.3f,  FromBits(0x00800000),
                                 7.5f,   -0.7f, 1e30f,
                                 0.11f,  -3.0f, FromBits(0x80400000),
                                 0.6f,   2.0f,  -0.9f,
                                 0.45f};
  if ((i * 5 + k) % 23 == 22) return (k & 1) != 0 ? kNaN : kInf;
  return kParts[(i * 7 + k * 3) % 16];
}
// Matrix i of a batch: special elements where i % 3 == 0, else ones whose
// every product and sum rounds; bottom rows of any values.
mat4 Matrix(std::size_t i) {
  mat4 m;
  for (std::size_t k = 0; k < 16; ++k) {
    m.m[k] = i % 3 == 0
                 ? Element(i, k)
                 : 0.37f * static_cast<float>(k + i) - 1.3f + 1e-3f * static_cast<float>(i * k % 7);
  }
  return m;
}

const mat4 kTurn = mat4::translate(1.5f, -2.0f, 0.25f) * mat4::rotate(vec3(1, 2, 3), 0.7f) *
                   mat4::scale(2.0f, 0.5f, 1.5f);
const mat4 kOther =
    mat4::translate(-3.0f, 0.5f, 7.0f) * mat4::rotateY(-1.1f) * mat4::scale(0.75f, 1.25f, -2.0f);

TEST(MultiplyAffine, IsTheFormulaWhateverTheBottomRows) {
  const mat4 specials[] = {Matrix(0), Matrix(3), Matrix(6), Matrix(9)};
  struct Case {
    mat4 a, b;
  };
  const Case cases[] = {
      {kTurn, kOther},
      {kOther, kTurn},
      // Bottom rows a * b would read: a projection's, NaN, infinities.
      {WithBottomRow(kTurn, kNaN, 1e30f, -kInf, 0.0f),
       WithBottomRow(kOther, 2.0f, kNaN, -0.0f, kInf)},
      {mat4::perspective(1.0f, 1.5f, 0.5f, 50.0f), kTurn},
      // Special elements in every lane; infinities in b's translation
      // (whose lane 3 sums are then NaN before they are set).
      {specials[0], specials[1]},
      {specials[2], specials[3]},
      {kTurn, mat4::translate(kInf, -kInf, kNaN)},
  };
  for (const Case& c : cases) {
    const mat4 got = mat4::multiplyAffine(c.a, c.b);
    EXPECT_TRUE(SameBits(got, Formula(c.a, c.b)));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Bits(got.at(k, 3)), 0u) << "bottom row, column " << k;
    EXPECT_EQ(Bits(got.at(3, 3)), Bits(1.0f));
  }
}

// Constant evaluation takes the formula's plain products: the same bits.
TEST(MultiplyAffine, ConstantEvaluationGivesTheRunTimeBits) {
  constexpr mat4 a = mat4::translate(0.1f, -0.3f, 0.7f);
  constexpr mat4 b = mat4::scale(1.1f, 0.3f, -0.9f);
  constexpr mat4 folded = mat4::multiplyAffine(a * b, b * a);
  mat4 x = a * b, y = b * a;
  __asm__ volatile("" : : "r"(&x), "r"(&y) : "memory");
  EXPECT_TRUE(SameBits(mat4::multiplyAffine(x, y), folded));
}

// Affine inputs whose three-term sums are never -0: a * b's bits. Where
// such a sum is -0 and a * b adds +0 (a_r3 * +0 for a translation of
// +1), the zero signs differ.
TEST(MultiplyAffine, IsTheFullProductOnAffineInputsButForAZeroSign) {
  const mat4 pairs[][2] = {{kTurn, kOther},
                           {kOther, kTurn},
                           {kTurn * kOther, kOther * kTurn},
                           {mat4::translate(1, 2, 3), mat4::rotateZ(0.4f)}};
  for (const auto& p : pairs) EXPECT_TRUE(SameBits(mat4::multiplyAffine(p[0], p[1]), p[0] * p[1]));

  const mat4 a = mat4::translate(1, 1, 1);
  const mat4 b = mat4::fromColumns(vec4(-0.0f, -0.0f, -0.0f, 0.0f), vec4(0, 1, 0, 0),
                                   vec4(0, 0, 1, 0), vec4(0, 0, 0, 1));
  const mat4 affine = mat4::multiplyAffine(a, b), full = a * b;
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(Bits(affine.at(0, r)), 0x80000000u) << r;  // (1*-0 + 0*-0) + 0*-0
    EXPECT_EQ(Bits(full.at(0, r)), 0u) << r;             // ... + 1*0
  }
  EXPECT_TRUE(SameBits(affine.column(1), full.column(1)));
}

template <class T>
T Marker() {
  T v;
  float* f = reinterpret_cast<float*>(&v);
  for (std::size_t k = 0; k < sizeof(T) / sizeof(float); ++k) f[k] = kUntouched;
  return v;
}

// batch(out, n) writing n matrices; want[i] the single call's. The matrix
// after the last must keep its marker.
template <class Batch>
::testing::AssertionResult GivesSingleCalls(std::size_t n, Batch batch,
                                            const std::vector<mat4>& want) {
  std::vector<mat4> out(kMost + 1, Marker<mat4>());
  batch(out.data(), n);
  for (std::size_t i = 0; i <= n; ++i) {
    const ::testing::AssertionResult same = SameBits(out[i], i < n ? want[i] : Marker<mat4>());
    if (!same)
      return ::testing::AssertionFailure() << n << " matrices, matrix " << i << same.message();
  }
  return ::testing::AssertionSuccess();
}

TEST(MultiplyAffineBatch, GivesTheSingleCalls) {
  mat4 a[kMost], b[kMost];
  std::vector<mat4> want(kMost);
  for (std::size_t i = 0; i < kMost; ++i) {
    a[i] = Matrix(i);
    b[i] = Matrix(i + 4);
    want[i] = mat4::multiplyAffine(a[i], b[i]);
  }
  for (std::size_t n = 0; n <= kMost; ++n) {
    EXPECT_TRUE(GivesSingleCalls(
        n, [&](mat4* out, std::size_t m) { mat4::multiplyAffine(a, b, out, m); }, want));
    EXPECT_TRUE(GivesSingleCalls(
        n,
        [&](mat4* out, std::size_t m) {
          std::copy(a, a + m, out);
          mat4::multiplyAffine(out, b, out, m);
        },
        want))
        << "in place of a";
    EXPECT_TRUE(GivesSingleCalls(
        n,
        [&](mat4* out, std::size_t m) {
          std::copy(b, b + m, out);
          mat4::multiplyAffine(a, out, out, m);
        },
        want))
        << "in place of b";
  }
}

// Parents of every kind, as multiplyHierarchy's test has them: the bone
// before (kept in registers), one further back (from memory), and roots:
// negative, INT_MIN, the bone itself and one after it. The locals' bottom
// rows hold any values: a root's world has (+0, +0, +0, 1) there.
const int kParents[kMost] = {-1, 0, 1,  2,       1,  -1, 5,  3,  8,  INT_MIN, 9,
                             10, 4, 12, INT_MAX, 14, 0,  16, 16, 17, 2};

std::vector<mat4> HierarchyWant(const mat4* local) {
  std::vector<mat4> want(kMost);
  for (std::size_t i = 0; i < kMost; ++i) {
    const int p = kParents[i];
    want[i] = p >= 0 && static_cast<std::size_t>(p) < i
                  ? mat4::multiplyAffine(want[static_cast<std::size_t>(p)], local[i])
                  : WithBottomRow(local[i], 0.0f, 0.0f, 0.0f, 1.0f);
  }
  return want;
}

TEST(MultiplyHierarchyAffine, GivesTheProductsInOrder) {
  mat4 local[kMost];
  for (std::size_t i = 0; i < kMost; ++i) local[i] = i % 4 == 2 ? Matrix(3 * i) : Matrix(i + 1);
  const std::vector<mat4> want = HierarchyWant(local);
  EXPECT_NE(Bits(local[0].at(0, 3)), 0u);  // the roots' bottom rows are set
  for (std::size_t n = 0; n <= kMost; ++n) {
    EXPECT_TRUE(GivesSingleCalls(
        n,
        [&](mat4* out, std::size_t m) { mat4::multiplyHierarchyAffine(local, kParents, out, m); },
        want));
    EXPECT_TRUE(GivesSingleCalls(
        n,
        [&](mat4* out, std::size_t m) {
          std::copy(local, local + m, out);
          mat4::multiplyHierarchyAffine(out, kParents, out, m);
        },
        want))
        << "in place";
  }
}

// On locals with bottom rows (+0, +0, +0, 1), whose sums are never -0,
// multiplyHierarchy's bits, roots copied alike.
TEST(MultiplyHierarchyAffine, IsMultiplyHierarchyOnAffineLocals) {
  mat4 local[kMost], affine[kMost], full[kMost];
  for (std::size_t i = 0; i < kMost; ++i) {
    const float f = static_cast<float>(i);
    local[i] = mat4::translate(0.5f * f, 1.0f - f, 0.25f) *
               mat4::rotate(vec3(1.0f, f, 2.0f), 0.1f + 0.2f * f) *
               mat4::scale(1.0f + 0.125f * f, 0.75f, 1.5f);
  }
  mat4::multiplyHierarchy(local, kParents, full, kMost);
  mat4::multiplyHierarchyAffine(local, kParents, affine, kMost);
  for (std::size_t i = 0; i < kMost; ++i) EXPECT_TRUE(SameBits(affine[i], full[i])) << i;
}

#if defined(__x86_64__)
// Subnormal sums and translations: with denormals-are-zero, flush-to-zero
// or both, each batch and kernel gives the formula's bits (the inputs come
// through an asm, and the control register is set around the calls).
struct FlushInputs {
  mat4 a[kMost], b[kMost];
};
struct FlushResults {
  mat4 single[kMost], formula[kMost], product[kMost], world[kMost], want[kMost];
};
__attribute__((noinline)) void BatchesAndSingles(const FlushInputs* in, FlushResults* r) {
  __asm__("" : "+r"(in));
  mat4::multiplyAffine(in->a, in->b, r->product, kMost);
  mat4::multiplyHierarchyAffine(in->a, kParents, r->world, kMost);
  for (std::size_t i = 0; i < kMost; ++i) {
    r->single[i] = mat4::multiplyAffine(in->a[i], in->b[i]);
    r->formula[i] = Formula(in->a[i], in->b[i]);
    const int p = kParents[i];
    r->want[i] = p >= 0 && static_cast<std::size_t>(p) < i
                     ? Formula(r->want[static_cast<std::size_t>(p)], in->a[i])
                     : WithBottomRow(in->a[i], 0.0f, 0.0f, 0.0f, 1.0f);
  }
}
TEST(MultiplyAffine, FlushToZeroAndDenormalsAreZero) {
  const float tiny = FromBits(0x00C00000);  // 1.5 * 2^-126
  FlushInputs in;
  for (std::size_t i = 0; i < kMost; ++i) {
    for (std::size_t k = 0; k < 16; ++k) {
      in.a[i].m[k] = (k + i) % 3 == 0   ? tiny
                     : (k + i) % 3 == 1 ? FromBits(0x80000005)
                                        : 1e-20f * static_cast<float>(k + 1);
      in.b[i].m[k] = (k + i) % 4 == 1 ? FromBits(0x00000100) : 1e-19f;
    }
  }
  const unsigned csr = _mm_getcsr();
  for (const unsigned mode : {0u, 0x8000u, 0x0040u, 0x8040u}) {
    SCOPED_TRACE(mode);
    FlushResults r;
    _mm_setcsr(csr | mode);
    BatchesAndSingles(&in, &r);
    _mm_setcsr(csr);
    for (std::size_t i = 0; i < kMost; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(SameBits(r.single[i], r.formula[i])) << "per call";
      EXPECT_TRUE(SameBits(r.product[i], r.formula[i])) << "multiplyAffine on arrays";
      EXPECT_TRUE(SameBits(r.world[i], r.want[i])) << "multiplyHierarchyAffine";
    }
  }
}
#endif

}  // namespace
