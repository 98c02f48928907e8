// quat: construction, product, rotation (one vector and a batch),
// normalization, slerp, and the operations built on them: dot, inverse,
// equality, nlerp, fromTo, fromMat4.
#include <new>
#include <vector>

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
    EXPECT_TRUE(SameBits(quat::fromAxisAngle(vec3(0, 2, 0), a), quat::fromAxisAngle(kY, a)));
  }
  // A degenerate axis gives (0, 0, 0, cos h).
  EXPECT_TRUE(SameBits(quat::fromAxisAngle(vec3(0, 0, 0), 1.0f), quat(0, 0, 0, std::cos(0.5f))));
  EXPECT_TRUE(
      SameBits(quat::fromAxisAngle(vec3(kThreshold, 0, 0), 1.0f), quat(0, 0, 0, std::cos(0.5f))));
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
    // clang-format off
    const quat a = QuatBits(c.a[0], c.a[1], c.a[2], c.a[3]);
    const quat b = QuatBits(c.b[0], c.b[1], c.b[2], c.b[3]);
    EXPECT_TRUE(SameBits(a * b, QuatBits(c.product[0], c.product[1],
                                         c.product[2], c.product[3])));
    // clang-format on
    EXPECT_TRUE(SameBits(a.rotate(vec3(b.x, b.y, b.z)),
                         Vec3Bits(c.rotated[0], c.rotated[1], c.rotated[2])));
  }
}

// Rotations in a chain, each result the next one's vector, as a loop keeps
// them in registers (where the kernel clears lane 3 of the previous result
// instead of loading a 0): every step has the formula's bits, as constant
// evaluation gives them. A lane 3 left holding z gives v's w the value z and
// changes the first step already.
struct RotationChain {
  vec3 steps[6];
};
constexpr quat kChainTurns[] = {quat(0.5f, -0.5f, 0.5f, 0.5f), quat(0, 0, 0, -1),
                                quat(0.6f, 0, 0, -0.8f),       quat(-0.28f, 0.96f, 0, 0),
                                quat(0.1f, -0.7f, 0.3f, 0.6f), quat(0, 0, 0, -1)};
constexpr RotationChain ChainedRotations(vec3 v) {
  RotationChain c{};
  for (int i = 0; i < 6; ++i) {
    v = kChainTurns[i].rotate(v);
    c.steps[i] = v;
  }
  return c;
}
TEST(Quat, RotationsChainedThroughRegisters) {
  constexpr vec3 kStart(0.6f, -0.0f, 0.8f);
  constexpr RotationChain kWant = ChainedRotations(kStart);
  vec3 v = kStart;
  for (int i = 0; i < 6; ++i) {
    v = kChainTurns[i].rotate(v);
    EXPECT_TRUE(SameBits(v, kWant.steps[i])) << "step " << i;
  }
}

// The batch rotation, rotate(in, out, n), against the single rotate for
// each of kProducts' quaternions and some of their own: the vectors are
// kProducts' (so each quaternion meets its own pair, whose zero terms
// decide a sign, at index k, k + 8 and k + 16: in a group of 8, of 4, and
// among the last ones), then signed zeros, an infinity and NaN. An
// infinite component of the quaternion makes its x*0 terms NaN, and every
// result NaN.
TEST(Quat, RotateBatchTable) {
  vec3 vectors[21];
  for (int i = 0; i < 21; ++i) {
    const auto& b = kProducts[i % 8].b;
    vectors[i] = Vec3Bits(b[0], b[1], b[2]);
  }
  vectors[9] = vec3(-0.0f, -0.0f, -0.0f);
  vectors[10] = vec3(0, 0, 0);
  vectors[11] = vec3(kInf, 1, -2);
  vectors[13] = vec3(0.5f, kNaN, 3);
  std::vector<quat> quats;
  for (const auto& c : kProducts) quats.push_back(QuatBits(c.a[0], c.a[1], c.a[2], c.a[3]));
  quats.push_back(quat());
  quats.push_back(quat(-0.0f, 0.6f, -0.0f, 0.8f));
  quats.push_back(quat(0, 0, kInf, 1));
  for (const quat& q : quats) {
    SCOPED_TRACE(::testing::Message() << "quaternion " << &q - quats.data());
    EXPECT_TRUE(BatchGivesSingleBits(
        vectors, [&](const vec3* in, vec3* out, std::size_t n) { q.rotate(in, out, n); },
        [&](const vec3& v) { return q.rotate(v); }));
  }
  // The pinned rotations of kProducts, each in the last group.
  for (const auto& c : kProducts) {
    const auto& b = c.b;
    const vec3 v[1] = {Vec3Bits(b[0], b[1], b[2])};
    vec3 out[1];
    QuatBits(c.a[0], c.a[1], c.a[2], c.a[3]).rotate(v, out, 1);
    EXPECT_TRUE(SameBits(out[0], Vec3Bits(c.rotated[0], c.rotated[1], c.rotated[2])));
  }
  vec3 out[1];
  quat(0, 0, kInf, 1).rotate(vectors, out, 1);
  EXPECT_TRUE(SameBits(out[0], vec3(kNaN, kNaN, kNaN)));
}

TEST(Quat, Conjugate) {
  EXPECT_TRUE(SameBits(quat(1, 2, 3, 4).conjugate(), quat(-1, -2, -3, 4)));
  EXPECT_TRUE(SameBits(quat().conjugate(), quat(-0.0f, -0.0f, -0.0f, 1)));
}

// q + r sums component by component; s * q is q * s, bit for bit.
TEST(Quat, SumAndScaleFromTheLeft) {
  EXPECT_TRUE(
      SameBits(quat(1, -2, 0.5f, -0.0f) + quat(0.25f, 2, -0.5f, -0.0f), quat(1.25f, 0, 0, -0.0f)));
  const quat q(0.1f, -0.7f, 0.3f, 0.6f);
  EXPECT_TRUE(SameBits(0.3f * q, q * 0.3f));
  EXPECT_TRUE(SameBits(-0.0f * quat(1, -1, 0, 2), quat(-0.0f, 0, -0.0f, -0.0f)));
}

// q - r: each component of r from the same component of q (not r - q, nor
// q + r, nor -(r - q), which turns the +0 of x - x into -0).
TEST(Quat, DifferencePerComponent) {
  EXPECT_TRUE(
      SameBits(quat(1, -2, 0.5f, -0.0f) - quat(0.25f, 3, -0.5f, 0), quat(0.75f, -5, 1, -0.0f)));
  EXPECT_TRUE(SameBits(quat(-0.0f, 1, -2, kInf) - quat(-0.0f, 1, -2, kInf), quat(0, 0, 0, kNaN)));
  static_assert(quat(1, 2, 3, 4) - quat(4, 3, 2, 1) == quat(-3, -1, 1, 3), "constexpr");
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
    {"reciprocal, not divisions",
     {1, 2, 3, 4},
     QuatBits(0x3E3AF4BA, 0x3EBAF4BA, 0x3F0C378C, 0x3F3AF4BA)},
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
    // Not degenerate: the length is inf and k = 0, so inf * 0 is NaN and
    // the finite components are zeros, as vec3::normalized divides them.
    {"an infinite component", {kInf, 0, 0, 1}, {kNaN, 0, 0, 0}},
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
    {"d next above the threshold",
     {0, 0, 0, 2},
     {0.5f, 0, 0, std::nextafter(0.49975f, 1.0f)},
     0,
     {0, 0, 0, 1}},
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
    {"nearly opposite: b negated, then blended",
     {1.25f, 0.5f, 0.25f, 0.125f},
     {-1, 0.015625f, 0.03125f, 0.0625f},
     0.25f,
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
  EXPECT_TRUE(std::isnan(h.x) && std::isnan(h.y) && std::isnan(h.z) && std::isnan(h.w));
}

}  // namespace

namespace {

using vexo::mat4;

// Cases from above whose sums every other order rounds differently: the
// squares of "squares summed in order", and slerp's "d at the threshold in
// this order only".
TEST(Quat, DotSumsInOrder) {
  const quat s = QuatBits(0xBFA43EC5, 0x3C9A0BD8, 0x3F539A7C, 0xBD65AE3D);
  EXPECT_TRUE(SameBits(s.dot(s), FromBits(0x401553CC)));
  EXPECT_TRUE(SameBits(QuatBits(0x3E6B2718, 0x3FC98FA8, 0x3F287788, 0xBD7FC54C)
                           .dot(QuatBits(0x4022BBEA, 0x3E9AA316, 0xBBC4BE70, 0x3F65D4A0)),
                       vexo::SLERP_LINEAR_THRESHOLD));
  EXPECT_TRUE(SameBits(quat(1, 2, 3, 4).dot(quat(-5, 6, -7, 8)), 18.0f));
}

struct InvertCase {
  const char* name;
  quat in;
  quat want;
};
const InvertCase kInverted[] = {
    // True divisions by 30: a product by 1/30 would make z 0xBDCCCCCE.
    {"divides by the squared length",
     {1, 2, 3, 4},
     QuatBits(0xBD088889, 0xBD888889, 0xBDCCCCCD, 0x3E088889)},
    // ... and w 0xBC2FBF32 here.
    {"signs", {0.5f, -0.25f, 3, -0.1f}, QuatBits(0xBD5BAEFE, 0x3CDBAEFE, 0xBEA4C33E, 0xBC2FBF31)},
    // Zeros: the vector part's negated, w's kept.
    {"next float above the threshold",
     {kAboveThreshold, 0, 0, 0},
     QuatBits(0xC61C4000, 0x80000000, 0x80000000, 0x00000000)},
    {"identity", {0, 0, 0, 1}, QuatBits(0x80000000, 0x80000000, 0x80000000, 0x3F800000)},
    {"zero", {0, 0, 0, 0}, {0, 0, 0, 1}},
    {"length at the threshold", {0, 0, 0, kThreshold}, {0, 0, 0, 1}},
    {"nan", {kNaN, 0, 0, 1}, {0, 0, 0, 1}},
    // lengthSquared overflows: each component divided by infinity.
    {"squared length overflows",
     {-1e20f, 0, 0, 1e20f},
     QuatBits(0x00000000, 0x80000000, 0x80000000, 0x00000000)},
    // ... and an infinite component divides inf by inf.
    {"an infinite component", {kInf, 0, 0, 1}, {kNaN, -0.0f, -0.0f, 0}},
};

TEST(Quat, InvertedTable) {
  for (const auto& c : kInverted) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.in.inverted(), c.want));
  }
  const quat q(0.5f, -0.25f, 3, -0.1f);
  EXPECT_TRUE(Near(q * q.inverted(), quat(), 1e-7f));
  EXPECT_TRUE(Near(q.inverted() * q, quat(), 1e-7f));
}

TEST(Quat, NegateAndScale) {
  EXPECT_TRUE(SameBits(-quat(1, -0.0f, 0, kInf), quat(-1, 0, -0.0f, -kInf)));
  // Each product as it stands, signed zeros included.
  EXPECT_TRUE(SameBits(quat(0.1f, -0.0f, 0, 3) * -0.3f, quat(0.1f * -0.3f, 0, -0.0f, 3 * -0.3f)));
  EXPECT_TRUE(SameBits(quat(1, 2, 3, 4) * 0.5f, quat(0.5f, 1, 1.5f, 2)));
}

struct EqualCase {
  const char* name;
  quat a, b;
  bool equal;
};
const EqualCase kEqual[] = {
    {"same", {1, 2, 3, 4}, {1, 2, 3, 4}, true},
    {"+0 and -0", {0, -0.0f, 0, 1}, {-0.0f, 0, 0, 1}, true},
    {"x differs", {1, 2, 3, 4}, {1.5f, 2, 3, 4}, false},
    {"w differs", {1, 2, 3, 4}, {1, 2, 3, 5}, false},
    {"q and -q", {0, 0.6f, 0, 0.8f}, {-0.0f, -0.6f, -0.0f, -0.8f}, false},
    {"nan in both", {0, 0, kNaN, 1}, {0, 0, kNaN, 1}, false},
};

TEST(Quat, EqualityTable) {
  for (const auto& c : kEqual) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

struct NlerpCase {
  const char* name;
  quat a, b;
  float t;
  quat want;
};
const NlerpCase kNlerp[] = {
    // slerp's nearly opposite case, the same bits.
    {"nearly opposite: b negated, then blended",
     {1.25f, 0.5f, 0.25f, 0.125f},
     {-1, 0.015625f, 0.03125f, 0.0625f},
     0.25f,
     QuatBits(0x3F715F33, 0x3E96DB80, 0x3E1217F0, 0x3D7E135E)},
    // d is -0: b kept, so x = -0 + (1 - -0)*0.5.
    {"d -0 keeps b",
     {-0.0f, 0.6f, 0, 0.8f},
     {1, -0.0f, -0.0f, -0.0f},
     0.5f,
     QuatBits(0x3F3504F3, 0x3ED93924, 0x00000000, 0x3F10D0C3)},
    // Far apart, a normalized blend: slerp's arc gives y 0x3EA1E89B.
    {"blend, not arc",
     {0, 0, 0, 1},
     {0, 0.6f, 0, 0.8f},
     0.5f,
     QuatBits(0x00000000, 0x3EA1E89C, 0x00000000, 0x3F72DCEA)},
    {"shorter arc",
     {0, 0, 0, 1},
     {-0.0f, -0.6f, -0.0f, -0.8f},
     0.5f,
     QuatBits(0x00000000, 0x3EA1E89C, 0x00000000, 0x3F72DCEA)},
    {"t = 0 normalizes a", {0, 0, 0, 2}, {1, 0, 0, 0}, 0, {0, 0, 0, 1}},
    {"degenerate blend", {0, 0, 0, 0}, {0, 0, 0, 0}, 0.5f, {0, 0, 0, 1}},
    {"nan t", {0, 0, 0, 1}, {1, 0, 0, 0}, kNaN, {0, 0, 0, 1}},
};

TEST(Nlerp, Table) {
  for (const auto& c : kNlerp) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(quat::nlerp(c.a, c.b, c.t), c.want));
  }
}

TEST(Nlerp, IsSlerpsLinearBranch) {
  const quat a = quat::fromAxisAngle(vec3(1, 2, 3), 0.8f);
  const quat near = quat::fromAxisAngle(vec3(1, 2, 3), 0.83f);
  for (const quat& b : {near, -near, a}) {
    for (const float t : {-0.5f, 0.0f, 0.3f, 1.0f, 1.7f}) {
      EXPECT_TRUE(SameBits(quat::nlerp(a, b, t), quat::slerp(a, b, t)));
    }
  }
}

struct FromToCase {
  const char* name;
  vec3 a, b;
  quat want;
};
const FromToCase kFromTo[] = {
    {"X to Y", {1, 0, 0}, {0, 1, 0}, QuatBits(0, 0, 0x3F3504F3, 0x3F3504F3)},
    {"lengths do not matter",
     {3, 4, 0},
     {0, 0, 5},
     QuatBits(0x3F10D0C3, 0xBED93924, 0x00000000, 0x3F3504F4)},
    {"general", {1, 2, 3}, {-2, 0.5f, 1}, QuatBits(0x3D181A80, 0xBF051736, 0x3EAB1DD8, 0x3F49072C)},
    {"same direction", {1, 0, 0}, {2, 0, 0}, {0, 0, 0, 1}},
    // Opposite: a half turn about na x (the least aligned axis), ties to
    // X, then Y: +X picks Y (Z would turn about -Y), +Z picks X (Y would
    // turn about -X), +Y picks X.
    {"+X to -X", {1, 0, 0}, {-1, 0, 0}, {0, 0, 1, 0}},
    {"+Z to -Z", {0, 0, 1}, {0, 0, -1}, {0, 1, 0, 0}},
    {"+Y to -Y", {0, 1, 0}, {0, -1, 0}, {0, 0, -1, 0}},
    {"(1, 1, 0) picks Z", {1, 1, 0}, {-1, -1, 0}, QuatBits(0x3F3504F4, 0xBF3504F4, 0, 0)},
    {"(1, -2, 3) picks X",
     {1, -2, 3},
     {-1, 2, -3},
     QuatBits(0x80000000, 0x3F55013F, 0x3F0E00D5, 0x00000000)},
    // na + nb = (0, 5e-5, 0), not above the threshold: the half turn.
    {"nearly opposite", {1, 0, 0}, {-1, 5e-5f, 0}, {0, 0, 1, 0}},
    // nb = (-1, 0, 0.0001) (1 + 1e-8 rounds to 1), so na + nb is
    // (0, 0, 0.0001) and lh the threshold exactly: still the half turn about
    // +Z. One float above, h is divided, n = +Z, and the result is the half
    // turn about -Y.
    {"half-way vector at the threshold", {1, 0, 0}, {-1, 0, kThreshold}, {0, 0, 1, 0}},
    {"half-way vector above the threshold", {1, 0, 0}, {-1, 0, kAboveThreshold}, {0, -1, 0, 0}},
    {"a zero", {0, 0, 0}, {0, 1, 0}, {0, 0, 0, 1}},
    // A length exactly at the threshold (sqrtf of the rounded square gives
    // it back): degenerate, where dividing would give X to Y or Y to X.
    {"a at the threshold", {kThreshold, 0, 0}, {0, 1, 0}, {0, 0, 0, 1}},
    {"b at the threshold", {0, 1, 0}, {kThreshold, 0, 0}, {0, 0, 0, 1}},
    {"nan", {1, 0, 0}, {0, kNaN, 1}, {0, 0, 0, 1}},
    {"infinite", {kInf, 0, 0}, {0, 1, 0}, {0, 0, 0, 1}},
    {"squared length overflows", {0, 1, 0}, {0, 0, 1e20f}, {0, 0, 0, 1}},
    // The bound is where the squared length overflows. The rounded squares
    // of 2^64 - 2^40 and 2^52 sum to FLT_MAX exactly, whose square root
    // rounds to the finite 2^64 - 2^40: an ordinary rotation. (2^64)^2 is
    // inf: the identity, where dividing by la = inf would make na zero and
    // the result (0, 0, 0, 0).
    {"a's squared length exactly FLT_MAX",
     {FromBits(0x5F7FFFFF), FromBits(0x59800000), 0},
     {0, 1, 0},
     QuatBits(0, 0, 0x3F34FF4C, 0x3F350A9D)},
    {"a's squared length overflows", {0, FromBits(0x5F800000), 0}, {1, 0, 0}, {0, 0, 0, 1}},
};

TEST(FromTo, Table) {
  for (const auto& c : kFromTo) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(quat::fromTo(c.a, c.b), c.want));
  }
}

TEST(FromTo, MapsAToB) {
  // Tolerances: a few ulps for well separated directions; near a half
  // turn, up to about 5e-7 over the radians short of it (4.6e-5 here).
  const struct {
    vec3 a, b;
    float tolerance;
  } kPairs[] = {
      {{1, 2, 3}, {-2, 0.5f, 1}, 3e-7f},
      {{0.3f, -0.1f, 0.9f}, {0.31f, -0.1f, 0.89f}, 3e-7f},
      {{-4, 1, 0.5f}, {4, -1.1f, -0.4f}, 2e-6f},
      {{1, 0, 0}, {-1, 1e-3f, 0}, 1e-4f},
  };
  for (const auto& p : kPairs) {
    const quat q = quat::fromTo(p.a, p.b);
    EXPECT_TRUE(Near(q.rotate(p.a.normalized()), p.b.normalized(), p.tolerance));
    EXPECT_NEAR(q.length(), 1.0f, 3e-7f);
  }
}

// The rotation part of m, rows r0, r1, r2 of the upper 3x3.
mat4 Rotation(const float (&rows)[3][3]) {
  mat4 m = mat4::identity();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.at(c, r) = rows[r][c];
  }
  return m;
}

struct FromMat4Case {
  const char* name;
  float rows[3][3];
  quat want;
};
const FromMat4Case kFromMat4[] = {
    {"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0, 1}},
    {"half turn about X", {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {1, 0, 0, 0}},
    {"half turn about Y", {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 1, 0, 0}},
    {"half turn about Z", {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {0, 0, 1, 0}},
    {"half turn about (1, 1, 0)",
     {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
     QuatBits(0x3F3504F3, 0x3F3504F3, 0, 0)},
    {"90 degrees about X",
     {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
     QuatBits(0x3F3504F3, 0, 0, 0x3F3504F3)},
    {"90 degrees about Z",
     {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
     QuatBits(0, 0, 0x3F3504F3, 0x3F3504F3)},
    {"120 degrees about (1, 1, 1)", {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {0.5f, 0.5f, 0.5f, 0.5f}},
    // The rotations of (0.2, 0.4, 0.4, 0.8) with its components permuted
    // and signs changed, each branch once: the largest component comes
    // out positive, and every off-diagonal pair's sign shows.
    {"w largest",
     {{0.36f, -0.48f, 0.8f}, {0.8f, 0.6f, 0}, {-0.48f, 0.64f, 0.6f}},
     QuatBits(0x3E4CCCCC, 0x3ECCCCCC, 0x3ECCCCCC, 0x3F4CCCCD)},
    {"x largest",
     {{0.6f, 0, 0.8f}, {-0.64f, -0.6f, 0.48f}, {0.48f, -0.8f, -0.36f}},
     QuatBits(0x3F4CCCCD, 0xBE4CCCCC, 0x3ECCCCCC, 0xBECCCCCC)},
    {"y largest",
     {{-0.36f, -0.48f, -0.8f}, {-0.8f, 0.6f, 0}, {0.48f, 0.64f, -0.6f}},
     QuatBits(0xBECCCCCC, 0x3F4CCCCD, 0x3E4CCCCC, 0xBECCCCCC)},
    {"z largest",
     {{-0.36f, 0.48f, -0.8f}, {-0.8f, -0.6f, 0}, {-0.48f, 0.64f, 0.6f}},
     QuatBits(0xBECCCCCC, 0x3E4CCCCC, 0x3F4CCCCD, 0xBECCCCCC)},
    // t = 1 = R00: the tie goes to w. The x branch would swap x and w.
    {"tie of trace and R00",
     {{1, 0, 0}, {0, 0, -0.75f}, {0, 0.75f, 0}},
     QuatBits(0x3F07C3B7, 0, 0, 0x3F3504F3)},
    // The trace branch with a radicand near its least (t = 0.28 = R22, a tie:
    // the rotation of (-15, -15, -20, 20) / sqrt(1250)). Its r changes with
    // one ulp more in the 1 of t + 1, where the 120 degree row's r = 1 does
    // not (sqrtf(1 + 2^-23) rounds to 1); that row's r changes with one ulp
    // less.
    {"trace branch, radicand 1.28",
     {{0, 1, 0}, {-0.28f, 0, 0.96f}, {0.96f, 0, 0.28f}},
     QuatBits(0xBED93924, 0xBED93924, 0xBF10D0C3, 0x3F10D0C2)},
    {"zero matrix", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0, 0.5f}},
};

TEST(FromMat4, Table) {
  for (const auto& c : kFromMat4) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(quat::fromMat4(Rotation(c.rows)), c.want));
  }
  // Column 3 and row 3 are not read.
  mat4 m = mat4::translate(5, -6, 7);
  m.at(0, 3) = 2;
  m.at(3, 3) = -9;
  EXPECT_TRUE(SameBits(quat::fromMat4(m), quat(0, 0, 0, 1)));
}

TEST(FromMat4, RotateYRoundTrip) {
  // rotateY and fromAxisAngle take their last bits from sinf and cosf; q
  // and -q are the same rotation, and fromMat4 makes the largest part
  // positive.
  for (const float a : {0.0f, 0.4f, -1.2f, 2.0f, 3.1f, vexo::PI, -vexo::HALF_PI, 4.5f}) {
    SCOPED_TRACE(a);
    const quat q = quat::fromMat4(mat4::rotateY(a));
    const quat want = quat::fromAxisAngle(kY, a);
    EXPECT_TRUE(Near(q, want, 1e-6f) || Near(q, -want, 1e-6f));
    for (const vec3& v : {kX, kZ, vec3(1, 2, -3)}) {
      const vexo::vec4 mv = mat4::rotateY(a) * vexo::vec4(v, 0);
      EXPECT_TRUE(Near(q.rotate(v), vec3(mv.x, mv.y, mv.z), 2e-6f));
    }
  }
}

// fromMat4(fromQuat(q)) is q or -q for unit quaternions of every angle,
// half turns about every kind of axis included (where the trace branch
// would divide by almost nothing): 2.4e-7 at worst over two million random
// ones, held here to 4.8e-7 (four ulps of 1/8).
TEST(FromMat4, FromQuatRoundTrip) {
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;  // -1..1
  };
  for (int i = 0; i < 2000; ++i) {
    const vec3 axis(next(), next(), next());
    const float angle = i % 4 == 0 ? vexo::PI : 3.5f * next();
    const quat q = quat::fromAxisAngle(axis, angle);
    if (!(q.length() > 0.5f)) continue;  // a degenerate axis
    SCOPED_TRACE(i);
    const quat back = quat::fromMat4(mat4::fromQuat(q));
    EXPECT_TRUE(Near(back, q, 4.8e-7f) || Near(back, -q, 4.8e-7f));
  }
}

}  // namespace
