// The frame's batches (lerp, slerp and nlerp on arrays, fromTrs on arrays,
// mat4::multiply, mat4::multiplyHierarchy, frustum::cull of boxes under
// their own matrices) against their single calls, bit for bit, on every
// length from 0 to 35: the groups of 16 (AVX-512), then those of 8 (AVX)
// and of 4 after them (16 + 8 + 4 + 3 = 31), two groups of 16, and the one
// to three elements after the groups. Each batch also runs in place where its
// output may be an input, and must leave the element after the last
// untouched. The inputs put special values (signed zeros, denormals,
// infinities, NaN) and both branches of slerp into different lanes of one
// group, so that a lane given another lane's input, a branch taken for the
// whole group, or a sum in another order changes the bits.
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "support.hpp"

namespace {

using vexo::aabb;
using vexo::frustum;
using vexo::mat4;
using vexo::quat;
using vexo::vec3;
using vexo_test::FromBits;
using vexo_test::kInf;
using vexo_test::kNaN;
using vexo_test::SameBits;

const std::size_t kMost = 35;
const float kUntouched = FromBits(0x12345678);

// Components that change bits where a step goes wrong: signed zeros,
// denormals, the smallest normal, ordinary values, large ones, infinities
// and NaN, one of them per index.
float Component(std::size_t i, std::size_t salt) {
  // clang-format off
  static const float kParts[] = {-0.0f,         0.0f,     FromBits(0x00000003), -1.25f,
                                 0.3f,          FromBits(0x00800000), 7.5f,     -0.7f,
                                 1e30f,         0.11f,    -3.0f,        FromBits(0x80400000),
                                 0.6f,          2.0f,     -0.9f,        0.45f};
  // clang-format on
  const std::size_t k = (i * 7 + salt * 3) % 16;
  if ((i + salt) % 23 == 22) return (i & 1) != 0 ? kNaN : kInf;
  return kParts[k];
}
vec3 Point(std::size_t i, std::size_t salt) {
  return vec3(Component(i, salt), Component(i, salt + 1), Component(i, salt + 2));
}
// Unit quaternions turning by a few tenths of a radian more at each index.
quat Turn(std::size_t i) {
  const float angle = 0.1f + 0.3f * static_cast<float>(i);
  return quat::fromAxisAngle(vec3(1.0f, 0.5f - 0.125f * static_cast<float>(i), 0.25f), angle);
}
// slerp's and nlerp's pairs, by index: equal (linear), a few ulps apart
// (linear), a turn apart (the arc), on the other arc (the flip), opposite,
// the zero quaternion (a degenerate blend), and special components.
void Pair(std::size_t i, quat& a, quat& b) {
  a = Turn(i);
  switch (i % 8) {
    case 0:
      b = a;
      break;
    case 1:
      b = quat(a.x, a.y + 1e-4f, a.z, a.w);
      break;
    case 2:
      b = Turn(i + 3);
      break;
    case 3:
      b = -Turn(i + 1);
      break;
    case 4:
      b = -a;
      break;
    case 5:
      a = quat(0.0f, 0.0f, 0.0f, 0.0f);
      b = a;
      break;
    case 6:
      b = quat(Component(i, 1), Component(i, 2), Component(i, 3), Component(i, 4));
      break;
    default:
      b = quat(-a.x, a.y, -a.z, a.w);
  }
}
mat4 Matrix(std::size_t i, std::size_t salt) {
  mat4 m;
  for (std::size_t k = 0; k < 16; ++k) m.m[k] = Component(i + k, salt);
  return m;
}
// Products of these sum terms of every size; the rounding of each
// product, sum and its order shows.
mat4 Rounding(std::size_t i) {
  mat4 m;
  for (std::size_t k = 0; k < 16; ++k) {
    m.m[k] = 0.37f * static_cast<float>(k + i) - 1.3f + 1e-3f * static_cast<float>(i * k % 7);
  }
  return m;
}

template <class T>
T Marker() {
  T v;
  float* f = reinterpret_cast<float*>(&v);
  for (std::size_t k = 0; k < sizeof(T) / sizeof(float); ++k) f[k] = kUntouched;
  return v;
}

// batch(out, n) writing n elements of T; want(i) the single call's. The
// element after the last must keep its marker.
template <class T, class Batch, class Want>
::testing::AssertionResult GivesSingleCalls(std::size_t n, Batch batch, Want want) {
  std::vector<T> out(kMost + 1, Marker<T>());
  batch(out.data(), n);
  for (std::size_t i = 0; i <= n; ++i) {
    const T expected = i < n ? want(i) : Marker<T>();
    const ::testing::AssertionResult same = SameBits(out[i], expected);
    if (!same)
      return ::testing::AssertionFailure() << n << " elements, element " << i << same.message();
  }
  return ::testing::AssertionSuccess();
}

TEST(FrameBatches, LerpGivesTheSingleCalls) {
  vec3 a[kMost], b[kMost];
  for (std::size_t i = 0; i < kMost; ++i) {
    a[i] = Point(i, 0);
    b[i] = Point(i, 5);
  }
  for (const float t : {0.0f, 0.375f, 1.0f, -0.5f, 1.5f, FromBits(0x00000005)}) {
    for (std::size_t n = 0; n <= kMost; ++n) {
      SCOPED_TRACE(t);
      const auto want = [&](std::size_t i) { return vexo::lerp(a[i], b[i], t); };
      EXPECT_TRUE(GivesSingleCalls<vec3>(
          n, [&](vec3* out, std::size_t m) { vexo::lerp(a, b, t, out, m); }, want));
      EXPECT_TRUE(GivesSingleCalls<vec3>(
          n,
          [&](vec3* out, std::size_t m) {
            std::copy(a, a + m, out);
            vexo::lerp(out, b, t, out, m);
          },
          want))
          << "in place of a";
      EXPECT_TRUE(GivesSingleCalls<vec3>(
          n,
          [&](vec3* out, std::size_t m) {
            std::copy(b, b + m, out);
            vexo::lerp(a, out, t, out, m);
          },
          want))
          << "in place of b";
    }
  }
}

// Both blends, one t for all, t inside and outside 0..1.
TEST(FrameBatches, SlerpAndNlerpGiveTheSingleCalls) {
  quat a[kMost], b[kMost];
  for (std::size_t i = 0; i < kMost; ++i) Pair(i, a[i], b[i]);
  const struct {
    const char* name;
    void (*batch)(const quat*, const quat*, float, quat*, std::size_t);
    quat (*single)(const quat&, const quat&, float);
  } blends[] = {{"slerp", quat::slerp, quat::slerp}, {"nlerp", quat::nlerp, quat::nlerp}};
  for (const auto& blend : blends) {
    for (const float t : {0.0f, 0.3f, 1.0f, -0.25f, 1.25f}) {
      SCOPED_TRACE(blend.name);
      SCOPED_TRACE(t);
      const auto want = [&](std::size_t i) { return blend.single(a[i], b[i], t); };
      for (std::size_t n = 0; n <= kMost; ++n) {
        EXPECT_TRUE(GivesSingleCalls<quat>(
            n, [&](quat* out, std::size_t m) { blend.batch(a, b, t, out, m); }, want));
        EXPECT_TRUE(GivesSingleCalls<quat>(
            n,
            [&](quat* out, std::size_t m) {
              std::copy(b, b + m, out);
              blend.batch(a, out, t, out, m);
            },
            want))
            << "in place of b";
      }
    }
  }
}

// Groups all linear, all on the arc, and one element of the other kind
// in each lane in turn: the kernel's three paths, and a mixed group's
// selection lane by lane.
TEST(FrameBatches, SlerpTakesEachLanesBranch) {
  for (std::size_t odd = 0; odd <= 16; ++odd) {
    for (const bool linear : {true, false}) {
      quat a[16], b[16];
      for (std::size_t i = 0; i < 16; ++i) {
        a[i] = Turn(i);
        const bool blended = (i == odd) != linear;
        b[i] = blended ? quat(a[i].x + 2e-3f, a[i].y, a[i].z, a[i].w) : -Turn(i + 2);
      }
      EXPECT_TRUE(GivesSingleCalls<quat>(
          16, [&](quat* out, std::size_t m) { quat::slerp(a, b, 0.4f, out, m); },
          [&](std::size_t i) { return quat::slerp(a[i], b[i], 0.4f); }))
          << "lane " << odd
          << (linear ? " on the arc, the rest linear" : " linear, the rest on the arc");
    }
  }
}

TEST(FrameBatches, FromTrsGivesTheSingleCalls) {
  vec3 t[kMost], s[kMost];
  quat q[kMost];
  for (std::size_t i = 0; i < kMost; ++i) {
    t[i] = Point(i, 2);
    s[i] = Point(i, 9);
    quat unused;
    Pair(i, q[i], unused);
    if (i % 5 == 3) q[i] = quat(Component(i, 4), Component(i, 6), Component(i, 8), 0.5f);
  }
  for (std::size_t n = 0; n <= kMost; ++n) {
    EXPECT_TRUE(GivesSingleCalls<mat4>(
        n, [&](mat4* out, std::size_t m) { mat4::fromTrs(t, q, s, out, m); },
        [&](std::size_t i) { return mat4::fromTrs(t[i], q[i], s[i]); }));
  }
}

TEST(FrameBatches, MultiplyGivesTheSingleCalls) {
  mat4 a[kMost], b[kMost];
  for (std::size_t i = 0; i < kMost; ++i) {
    a[i] = i % 3 == 0 ? Matrix(i, 1) : Rounding(i);
    b[i] = i % 4 == 1 ? Matrix(i, 6) : Rounding(i + 5);
  }
  const auto want = [&](std::size_t i) { return a[i] * b[i]; };
  for (std::size_t n = 0; n <= kMost; ++n) {
    EXPECT_TRUE(GivesSingleCalls<mat4>(
        n, [&](mat4* out, std::size_t m) { mat4::multiply(a, b, out, m); }, want));
    EXPECT_TRUE(GivesSingleCalls<mat4>(
        n,
        [&](mat4* out, std::size_t m) {
          std::copy(a, a + m, out);
          mat4::multiply(out, b, out, m);
        },
        want))
        << "in place of a";
    EXPECT_TRUE(GivesSingleCalls<mat4>(
        n,
        [&](mat4* out, std::size_t m) {
          std::copy(b, b + m, out);
          mat4::multiply(a, out, out, m);
        },
        want))
        << "in place of b";
  }
}

// Parents of every kind: the bone before (whose product the kernels keep
// in registers), one further back (read from memory, after a bone whose
// registers hold another matrix), and roots: negative, INT_MIN, the bone
// itself and one after it. A bone whose parent is a root follows it.
TEST(FrameBatches, MultiplyHierarchyGivesTheProductsInOrder) {
  static const int kParents[kMost] = {-1, 0,  1,       2,  1,  -1, 5,  3,  8,  INT_MIN, 9,  10,
                                      4,  12, INT_MAX, 14, 0,  16, 16, 17, 2,  20,      21, -1,
                                      23, 22, 25,      26, 24, 7,  29, 30, 31, 33,      0};
  mat4 local[kMost];
  for (std::size_t i = 0; i < kMost; ++i) local[i] = i % 4 == 2 ? Matrix(i, 3) : Rounding(i);
  std::vector<mat4> want(kMost);
  for (std::size_t i = 0; i < kMost; ++i) {
    const int p = kParents[i];
    want[i] = p >= 0 && static_cast<std::size_t>(p) < i
                  ? want[static_cast<std::size_t>(p)] * local[i]
                  : local[i];
  }
  for (std::size_t n = 0; n <= kMost; ++n) {
    EXPECT_TRUE(GivesSingleCalls<mat4>(
        n, [&](mat4* out, std::size_t m) { mat4::multiplyHierarchy(local, kParents, out, m); },
        [&](std::size_t i) { return want[i]; }));
    EXPECT_TRUE(GivesSingleCalls<mat4>(
        n,
        [&](mat4* out, std::size_t m) {
          std::copy(local, local + m, out);
          mat4::multiplyHierarchy(out, kParents, out, m);
        },
        [&](std::size_t i) { return want[i]; }))
        << "in place";
  }
}

// The boxes of cull(boxes) moved into their objects' spaces: boxes touching
// the frustum's planes from outside, in and out of view, empty, NaN and
// infinite ones, under translations, turns and scales, a NaN matrix among
// them; each answer intersects(box.transformed(world)).
TEST(FrameBatches, CullOfTransformedBoxesGivesTheSingleCalls) {
  const mat4 view = mat4::lookAt(vec3(1, 2, 5), vec3(0, 0.5f, 0), vec3(0, 1, 0));
  const frustum f = frustum::fromMatrix(mat4::perspective(1.0f, 1.5f, 0.5f, 50.0f) * view,
                                        vexo::clipDepth::NEGATIVE_ONE_TO_ONE);
  aabb boxes[kMost];
  mat4 world[kMost];
  for (std::size_t i = 0; i < kMost; ++i) {
    const float x = 1.5f * static_cast<float>(i) - 14.0f;
    boxes[i] =
        aabb(vec3(-0.5f, -0.25f, -0.5f), vec3(0.5f, 0.25f, 0.5f + 0.125f * static_cast<float>(i)));
    world[i] =
        mat4::fromTrs(vec3(x, 0.5f, -static_cast<float>(i)), Turn(i), vec3(1.0f, 0.5f, 2.0f));
  }
  boxes[3] = aabb::empty();
  boxes[6] = aabb(vec3(0, 0, 0), vec3(kNaN, 1, 1));
  boxes[10] = aabb(vec3(-kInf, 0, 0), vec3(kInf, 1, 1));
  boxes[13] = aabb(vec3(1, 0, 0), vec3(0, 1, 1));  // min above max: empty
  world[8].m[5] = kNaN;
  // A box whose image just touches the left plane from outside.
  const vexo::plane& left = f.planes[0];
  boxes[17] = aabb(vec3(0, 0, 0), vec3(0, 0, 0));
  world[17] = mat4::translate(left.normal * (left.offset - 1e-7f));
  for (std::size_t n = 0; n <= kMost; ++n) {
    std::vector<unsigned char> visible(kMost + 1, 7);
    const std::size_t kept = f.cull(boxes, world, n, visible.data());
    std::size_t want = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const bool in = f.intersects(boxes[i].transformed(world[i]));
      want += in ? 1 : 0;
      EXPECT_EQ(visible[i], in ? 1 : 0) << "box " << i << " of " << n;
    }
    EXPECT_EQ(visible[n], 7) << n << " boxes";
    EXPECT_EQ(kept, want) << n << " boxes";
  }
}

// Boxes whose images lie on the boundary of each plane's test: for each
// plane and a few turns, the distance along the plane's normal at which
// the single calls' answer changes, found by bisection, and the kMost
// distances around it a few ulps apart. There the answer depends on the
// last bit of the transformed box, which every other order of its sums,
// or a product fused into one, changes. The second scene's box is of size
// 1e-20 at the origin, where a plane of the frustum passes: its margin is
// the absolute floor 2^-60 * 2^-20.
TEST(FrameBatches, CullOfTransformedBoxesAtEachPlanesBoundary) {
  const mat4 view = mat4::lookAt(vec3(1, 2, 5), vec3(0, 0.5f, 0), vec3(0, 1, 0));
  const struct {
    frustum f;
    aabb box;
    vec3 inside;
  } scenes[] = {
      {frustum::fromMatrix(mat4::perspective(1.0f, 1.5f, 0.5f, 50.0f) * view,
                           vexo::clipDepth::NEGATIVE_ONE_TO_ONE),
       aabb(vec3(-0.3f, -0.2f, -0.7f), vec3(0.4f, 0.1f, 0.2f)),
       view.inverted().transformPoint(vec3(0.3f, -0.2f, -7.3f))},
      {frustum::fromMatrix(
           mat4::ortho(0.0f, 2.0f, -1.0f, 1.0f, -1.0f, 1.0f, vexo::clipDepth::NEGATIVE_ONE_TO_ONE),
           vexo::clipDepth::NEGATIVE_ONE_TO_ONE),
       aabb(vec3(-0.3e-20f, -0.2e-20f, -0.7e-20f), vec3(0.4e-20f, 0.1e-20f, 0.2e-20f)),
       vec3(1.3e-20f, 0.2e-20f, -0.1e-20f)},
  };
  for (const auto& scene : scenes) {
    const frustum& f = scene.f;
    for (int k = 0; k < 6; ++k) {
      for (std::size_t turn = 0; turn < 4; ++turn) {
        const vec3 n = f.planes[k].normal;
        const auto place = [&](float d) {
          return mat4::fromTrs(scene.inside - n * d, Turn(turn), vec3(1.1f, 0.9f, 1.3f));
        };
        const auto visible = [&](float d) { return f.intersects(scene.box.transformed(place(d))); };
        float in = 0.0f, out = 200.0f;
        ASSERT_TRUE(visible(in));
        ASSERT_FALSE(visible(out)) << "plane " << k;
        for (int step = 0; step < 200 && std::nextafter(in, out) != out; ++step) {
          const float mid = in + 0.5f * (out - in);
          (visible(mid) ? in : out) = mid;
        }
        aabb boxes[kMost];
        mat4 world[kMost];
        unsigned char flags[kMost];
        float d = in;
        for (int back = 0; back < 10; ++back) d = std::nextafter(d, 0.0f);
        for (std::size_t i = 0; i < kMost; ++i, d = std::nextafter(d, out)) {
          boxes[i] = scene.box;
          world[i] = place(d);
        }
        f.cull(boxes, world, kMost, flags);
        for (std::size_t i = 0; i < kMost; ++i) {
          EXPECT_EQ(flags[i], f.intersects(boxes[i].transformed(world[i])) ? 1 : 0)
              << "plane " << k << ", turn " << turn << ", box " << i;
        }
      }
    }
  }
}

// The frustum is read before the first byte is written: here it lies in
// the visibility array's own storage.
TEST(FrameBatches, CullReadsItsFrustumFirst) {
  const frustum f = frustum::fromMatrix(mat4::perspective(1.0f, 1.5f, 0.5f, 50.0f),
                                        vexo::clipDepth::NEGATIVE_ONE_TO_ONE);
  aabb boxes[kMost];
  mat4 world[kMost];
  for (std::size_t i = 0; i < kMost; ++i) {
    boxes[i] = aabb(vec3(-1, -1, -1), vec3(1, 1, 1));
    world[i] = mat4::translate(3.0f * static_cast<float>(i) - 30.0f, 0.0f, -10.0f);
  }
  alignas(frustum) unsigned char storage[sizeof(frustum) + kMost];
  const frustum* inside = new (storage) frustum(f);
  inside->cull(boxes, world, kMost, storage);
  for (std::size_t i = 0; i < kMost; ++i) {
    EXPECT_EQ(storage[i], f.intersects(boxes[i].transformed(world[i])) ? 1 : 0) << i;
  }
}

#if defined(__x86_64__)
// Under flush-to-zero and denormals-are-zero every batch gives its single
// calls' bits: the inputs are denormal or make denormal products and sums,
// which each mode flushes at its own step. A function of its own, as in
// limits_test.cpp: the inputs come through an asm, and the control
// register is set around the call.
struct FlushInputs {
  vec3 a[kMost], b[kMost];
  quat p[kMost], q[kMost];
  mat4 m[kMost], n[kMost];
  int parent[kMost];
};
struct FlushResults {
  vec3 lerp[kMost];
  quat slerp[kMost], nlerp[kMost];
  mat4 trs[kMost], product[kMost], world[kMost];
};
__attribute__((noinline)) void FrameBatchesAndSingles(const FlushInputs* in, FlushResults* got,
                                                      FlushResults* want) {
  __asm__("" : "+r"(in));
  const float t = 0.25f;
  vexo::lerp(in->a, in->b, t, got->lerp, kMost);
  quat::slerp(in->p, in->q, t, got->slerp, kMost);
  quat::nlerp(in->p, in->q, t, got->nlerp, kMost);
  mat4::fromTrs(in->a, in->p, in->b, got->trs, kMost);
  mat4::multiply(in->m, in->n, got->product, kMost);
  mat4::multiplyHierarchy(in->m, in->parent, got->world, kMost);
  for (std::size_t i = 0; i < kMost; ++i) {
    want->lerp[i] = vexo::lerp(in->a[i], in->b[i], t);
    want->slerp[i] = quat::slerp(in->p[i], in->q[i], t);
    want->nlerp[i] = quat::nlerp(in->p[i], in->q[i], t);
    want->trs[i] = mat4::fromTrs(in->a[i], in->p[i], in->b[i]);
    want->product[i] = in->m[i] * in->n[i];
    const int p = in->parent[i];
    want->world[i] = p >= 0 ? want->world[p] * in->m[i] : in->m[i];
  }
}
TEST(FrameBatches, FlushToZeroAndDenormalsAreZero) {
  const float tiny = FromBits(0x00C00000);  // 1.5 * 2^-126
  FlushInputs in;
  for (std::size_t i = 0; i < kMost; ++i) {
    const float f = static_cast<float>(i);
    in.a[i] = vec3(tiny * (1.0f + f), -tiny, FromBits(0x00000007 + static_cast<std::uint32_t>(i)));
    in.b[i] = vec3(-tiny, tiny * 0.5f, 1e-20f * f);
    in.p[i] = quat(tiny, 1e-20f, 0.6f, 0.8f);
    in.q[i] = i % 2 == 0 ? quat(tiny * 3.0f, -1e-20f, 0.6f, 0.8f) : quat(1e-20f, 0.8f, tiny, 0.6f);
    for (std::size_t k = 0; k < 16; ++k) {
      in.m[i].m[k] = (k + i) % 3 == 0 ? tiny : 1e-20f * static_cast<float>(k + 1);
      in.n[i].m[k] = (k + i) % 4 == 1 ? FromBits(0x00000100) : 1e-19f;
    }
    in.parent[i] = i == 0 ? -1 : static_cast<int>(i) - 1 - static_cast<int>(i % 2);
  }
  const unsigned csr = _mm_getcsr();
  for (const unsigned mode : {0u, 0x8000u, 0x0040u, 0x8040u}) {
    SCOPED_TRACE(mode);
    FlushResults got, want;
    _mm_setcsr(csr | mode);
    FrameBatchesAndSingles(&in, &got, &want);
    _mm_setcsr(csr);
    for (std::size_t i = 0; i < kMost; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(SameBits(got.lerp[i], want.lerp[i])) << "lerp";
      EXPECT_TRUE(SameBits(got.slerp[i], want.slerp[i])) << "slerp";
      EXPECT_TRUE(SameBits(got.nlerp[i], want.nlerp[i])) << "nlerp";
      EXPECT_TRUE(SameBits(got.trs[i], want.trs[i])) << "fromTrs";
      EXPECT_TRUE(SameBits(got.product[i], want.product[i])) << "multiply";
      EXPECT_TRUE(SameBits(got.world[i], want.world[i])) << "multiplyHierarchy";
    }
  }
}
#endif

}  // namespace
