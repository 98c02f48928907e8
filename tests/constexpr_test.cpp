// Operations that can run at compile time give the same bits there as at run
// time, where every product goes through the multiply-add barrier.
#include "support.hpp"

namespace {

using vexo::mat4;
using vexo::quat;
using vexo::vec3;
using vexo::vec4;
using vexo_test::Bits;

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
static_assert(CBits(mat4::translate(10, 20, 30).transformPoint(vec3(1, 2, 3)).z) ==
                  CBits(33.0f), "transformPoint");
static_assert(CBits((quat(1, 0, 0, 0) * quat(0, 1, 0, 0)).z) == CBits(1.0f),
              "quat product");

// A general matrix whose products all round.
constexpr mat4 MakeMatrix() {
  mat4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i) * 0.37f - 1.3f;
  return m;
}
constexpr mat4 kM = MakeMatrix();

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
  volatile float qw = q.w;
  const quat rq(q.x, q.y, q.z, qw);
  EXPECT_TRUE(vexo_test::SameBits(rq * quat(-0.4f, 0.2f, 0.9f, 0.1f), foldedProduct));
  EXPECT_TRUE(vexo_test::SameBits(rq.rotate(vec3(0.3f, -1.7f, 2.9f)), foldedRotation));
}

}  // namespace
