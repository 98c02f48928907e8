// quat: construction, product, rotation, normalization and slerp.
#include <new>

#include "support.hpp"

namespace {

using vexo::quat;
using vexo::vec3;
using namespace vexo_test;

const vec3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

TEST(Quat, DefaultIsIdentityEvenOverUsedMemory) {
  alignas(quat) unsigned char storage[sizeof(quat)];
  std::memset(storage, 0xA5, sizeof storage);
  const quat* q = ::new (static_cast<void*>(storage)) quat();
  EXPECT_TRUE(SameBits(*q, quat(0, 0, 0, 1)));
  const vec3 v(0.1f, 3.5f, -7);
  EXPECT_TRUE(SameBits(q->rotate(v), v));
  // Values are kept, but w*(-0) + x*0 is +0: a -0 component comes back +0.
  EXPECT_TRUE(SameBits(q->rotate(vec3(-0.0f, 1, 1)), vec3(0, 1, 1)));
}

TEST(Quat, FromAxisAngle) {
  const float h = 0.5f * vexo::HALF_PI;
  const float s = std::sin(h), c = std::cos(h);
  EXPECT_TRUE(SameBits(quat::fromAxisAngle(kY, vexo::HALF_PI), quat(0, s, 0, c)));
  // The axis is normalized first, so its length does not matter.
  for (const float a : {0.7f, -2.5f, vexo::PI}) {
    EXPECT_TRUE(SameBits(quat::fromAxisAngle(vec3(0, 2, 0), a),
                         quat::fromAxisAngle(kY, a)));
  }
  // A degenerate axis gives (0, 0, 0, cos h).
  EXPECT_TRUE(SameBits(quat::fromAxisAngle(vec3(0, 0, 0), 1.0f),
                       quat(0, 0, 0, std::cos(0.5f))));
  EXPECT_TRUE(SameBits(quat::fromAxisAngle(vec3(kThreshold, 0, 0), 1.0f),
                       quat(0, 0, 0, std::cos(0.5f))));
}

TEST(Quat, ProductOrderAndIdentity) {
  EXPECT_TRUE(SameBits(quat(1, 0, 0, 0) * quat(0, 1, 0, 0), quat(0, 0, 1, 0)));
  EXPECT_TRUE(SameBits(quat(0, 1, 0, 0) * quat(1, 0, 0, 0), quat(0, 0, -1, 0)));
  const quat q(-0.5f, 0.25f, 3, -0.1f);
  EXPECT_TRUE(SameBits(quat() * q, q));
  EXPECT_TRUE(SameBits(q * quat(), q));
}

TEST(Quat, ProductAndRotateSumInOrder) {
  for (const auto& c : kProducts) {
    SCOPED_TRACE(::testing::Message() << "kProducts[" << &c - kProducts << "]");
    const quat a = QuatBits(c.a[0], c.a[1], c.a[2], c.a[3]);
    const quat b = QuatBits(c.b[0], c.b[1], c.b[2], c.b[3]);
    EXPECT_TRUE(SameBits(a * b, QuatBits(c.product[0], c.product[1],
                                         c.product[2], c.product[3])));
    EXPECT_TRUE(SameBits(a.rotate(vec3(b.x, b.y, b.z)),
                         Vec3Bits(c.rotated[0], c.rotated[1], c.rotated[2])));
  }
}

TEST(Quat, Conjugate) {
  EXPECT_TRUE(SameBits(quat(1, 2, 3, 4).conjugate(), quat(-1, -2, -3, 4)));
  EXPECT_TRUE(SameBits(quat().conjugate(), quat(-0.0f, -0.0f, -0.0f, 1)));
}

TEST(Quat, RotateTurnsXTowardMinusZAboutY) {
  const quat q = quat::fromAxisAngle(kY, vexo::HALF_PI);
  EXPECT_TRUE(Near(q.rotate(kX), vec3(0, 0, -1), 1e-6f));
  EXPECT_TRUE(Near(q.rotate(kZ), vec3(1, 0, 0), 1e-6f));
  EXPECT_TRUE(Near(quat::fromAxisAngle(kZ, vexo::HALF_PI).rotate(kX), kY, 1e-6f));
}

TEST(Quat, RotateByNonUnitScalesByLengthSquared) {
  EXPECT_TRUE(SameBits(quat(0, 0, 0, 2).rotate(vec3(1, -2, 3)), vec3(4, -8, 12)));
  const quat unit = quat::fromAxisAngle(kY, vexo::HALF_PI);
  const quat twice(2 * unit.x, 2 * unit.y, 2 * unit.z, 2 * unit.w);
  EXPECT_TRUE(Near(twice.rotate(kX), vec3(0, 0, -4), 1e-5f));
}

struct QuatNormalizeCase {
  const char* name;
  quat in;
  quat want;
};
const QuatNormalizeCase kQuatNormalize[] = {
    {"scalar only", {0, 0, 0, 2}, {0, 0, 0, 1}},
    // One division, then multiplications by the reciprocal: z is 0x3F0C378C
    // here, where 3 / sqrt(30) would be 0x3F0C378B.
    {"reciprocal, not divisions", {1, 2, 3, 4}, QuatBits(0x3E3AF4BA, 0x3EBAF4BA, 0x3F0C378C, 0x3F3AF4BA)},
    // lengthSquared is ((x*x + y*y) + z*z) + w*w = 0x401553CC here; every
    // other order of the four squares gives 0x401553CD, and each component
    // of the copy one ulp smaller: (0xBF570D3F, 0x3C49B2AC, 0x3F0A879E,
    // 0xBD165D41).
    {"squares summed in order", QuatBits(0xBFA43EC5, 0x3C9A0BD8, 0x3F539A7C, 0xBD65AE3D),
     QuatBits(0xBF570D40, 0x3C49B2AE, 0x3F0A879F, 0xBD165D42)},
    {"zero", {0, 0, 0, 0}, {0, 0, 0, 1}},
    {"length exactly at the threshold", {0, kThreshold, 0, 0}, {0, 0, 0, 1}},
    {"half the threshold", {0, 0, kThreshold / 2, 0}, {0, 0, 0, 1}},
    {"next float above the threshold", {kAboveThreshold, 0, 0, 0}, {1, 0, 0, 0}},
    {"nan", {0, kNaN, 0, 1}, {0, 0, 0, 1}},
};

TEST(Quat, NormalizedTable) {
  for (const auto& c : kQuatNormalize) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.in.normalized(), c.want));
  }
  EXPECT_TRUE(SameBits(quat(1, 2, 3, 4).lengthSquared(), 30.0f));
}

TEST(Slerp, EqualInputsTakeTheLinearBranch) {
  const quat q = quat::fromAxisAngle(vec3(1, 2, 3), 0.8f);
  for (const float t : {0.0f, 0.3f, 1.0f}) {
    EXPECT_TRUE(SameBits(quat::slerp(q, q, t), q.normalized()));
  }
  EXPECT_TRUE(Near(quat::slerp(q, q, 0.5f), q, 2.5e-7f));  // the last bit
}

// Cases whose bits no sinf, cosf or acosf decides: t = 0 in the
// trigonometric branch, where s0 = cos(0) - (d*0)/sin(theta0) = 1 and s1 = 0
// give a*1 + e*0, a itself but for the signs of its zeros; and the linear
// branch, a normalized blend.
struct SlerpCase {
  const char* name;
  quat a, b;
  float t;
  quat want;
};
const SlerpCase kSlerpExact[] = {
    // d = 2 * 0.49975 is exactly 0.9995f: the trigonometric branch returns
    // a, where the linear one would normalize it.
    {"d at the threshold", {0, 0, 0, 2}, {0.5f, 0, 0, 0.49975f}, 0, {0, 0, 0, 2}},
    {"d next above the threshold", {0, 0, 0, 2}, {0.5f, 0, 0, std::nextafter(0.49975f, 1.0f)},
     0, {0, 0, 0, 1}},
    // d = ((a.x*b.x + a.y*b.y) + a.z*b.z) + a.w*b.w is 0.9995f exactly; every
    // other order of the four products gives 0x3F7FDF3C or 0x3F7FDF3D, above
    // the threshold, and so a normalized: (0x3E0876CB, 0x3F69F0B8, ...).
    {"d at the threshold in this order only",
     QuatBits(0x3E6B2718, 0x3FC98FA8, 0x3F287788, 0xBD7FC54C),
     QuatBits(0x4022BBEA, 0x3E9AA316, 0xBBC4BE70, 0x3F65D4A0), 0,
     QuatBits(0x3E6B2718, 0x3FC98FA8, 0x3F287788, 0xBD7FC54C)},
    // d is +0 (0.48 - 0.48) and -0 (four products -0): neither is below 0,
    // so b is kept and x = -0*1 + 1*0 is +0. Negating b would make it -0.
    {"d +0 keeps b", {-0.0f, 0.6f, 0, 0.8f}, {1, 0.8f, 0, -0.6f}, 0, {0, 0.6f, 0, 0.8f}},
    {"d -0 keeps b", {-0.0f, 0.6f, 0, 0.8f}, {1, -0.0f, -0.0f, -0.0f}, 0, {0, 0.6f, 0, 0.8f}},
    // d = -1.25 + 3/128 < -0.9995: b is negated and the two are blended.
    // Only a.x*b.x is negative, so the sign of any other product would keep
    // b; and e.x - a.x = -0.25, so a sign error in the blend's x shows.
    {"nearly opposite: b negated, then blended", {1.25f, 0.5f, 0.25f, 0.125f},
     {-1, 0.015625f, 0.03125f, 0.0625f}, 0.25f,
     QuatBits(0x3F715F33, 0x3E96DB80, 0x3E1217F0, 0x3D7E135E)},
};

TEST(Slerp, ExactCases) {
  for (const auto& c : kSlerpExact) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(quat::slerp(c.a, c.b, c.t), c.want));
  }
}

TEST(Slerp, TrigonometricBranchEndsAndExtrapolates) {
  const quat a = quat::fromAxisAngle(kY, 0.2f);
  const quat b = quat::fromAxisAngle(kY, 1.4f);
  EXPECT_TRUE(SameBits(quat::slerp(a, b, 0), a));
  EXPECT_TRUE(Near(quat::slerp(a, b, 1), b, 1e-6f));
  EXPECT_TRUE(Near(quat::slerp(a, b, 0.5f), quat::fromAxisAngle(kY, 0.8f), 1e-6f));
  // t is not clamped.
  EXPECT_TRUE(Near(quat::slerp(a, b, 2), quat::fromAxisAngle(kY, 2.6f), 1e-5f));
  EXPECT_TRUE(Near(quat::slerp(a, b, -1), quat::fromAxisAngle(kY, -1.0f), 1e-5f));
}

TEST(Slerp, TakesTheShorterArc) {
  const quat a = quat::fromAxisAngle(kY, 0.2f);
  const quat b = quat::fromAxisAngle(kY, 1.4f);
  const quat minusB(-b.x, -b.y, -b.z, -b.w);
  // -b is the same rotation: negating it back is exact, so are the results.
  for (const float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    EXPECT_TRUE(SameBits(quat::slerp(a, minusB, t), quat::slerp(a, b, t)));
  }
  // Half a turn about Y: d is cosf(PI/2), about -4.4e-8, so b is negated and
  // the halfway rotation is -90 degrees about Y, taking +X to +Z.
  const quat h = quat::slerp(quat(), quat::fromAxisAngle(kY, vexo::PI), 0.5f);
  EXPECT_TRUE(Near(h, quat(0, -0.70710678f, 0, 0.70710678f), 1e-6f));
  EXPECT_TRUE(Near(h.rotate(kX), kZ, 1e-6f));
}

TEST(Slerp, NanPropagates) {
  const quat h = quat::slerp(quat(), quat(kNaN, 0, 0, 1), 0.5f);
  EXPECT_TRUE(std::isnan(h.x) && std::isnan(h.y) && std::isnan(h.z) &&
              std::isnan(h.w));
}

}  // namespace
