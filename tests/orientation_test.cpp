// Orientation: Euler angles both ways, a quaternion's axis and angle,
// lookRotation and lookTo, fromTrs and decompose.
#include <cmath>

#include "support.hpp"

namespace {

using vexo::eulerOrder;
using vexo::HALF_PI;
using vexo::mat4;
using vexo::PI;
using vexo::quat;
using vexo::vec3;
using vexo::vec4;
using namespace vexo_test;

const vec3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

const eulerOrder kOrders[] = {eulerOrder::XYZ, eulerOrder::XZY, eulerOrder::YXZ,
                              eulerOrder::YZX, eulerOrder::ZXY, eulerOrder::ZYX};
const char* const kOrderNames[] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};
// Each order's middle axis, the one that locks at +-PI/2, and its last.
const int kMiddle[] = {1, 2, 0, 2, 0, 1};
const int kLast[] = {2, 1, 2, 0, 1, 0};

float Component(const vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
vec3 With(vec3 v, int i, float value) {
  (i == 0 ? v.x : i == 1 ? v.y : v.z) = value;
  return v;
}

double D(float f) { return static_cast<double>(f); }

// The largest component difference between a and the nearer of b and -b
// (the same rotation), in double.
double Apart(const quat& a, const quat& b) {
  double plus = 0, minus = 0;
  for (int i = 0; i < 4; ++i) {
    plus = std::fmax(plus, std::fabs(D(a[i]) - D(b[i])));
    minus = std::fmax(minus, std::fabs(D(a[i]) + D(b[i])));
  }
  return std::fmin(plus, minus);
}
// The largest difference between elements of the upper 3x3s, in double.
double Apart3(const mat4& a, const mat4& b) {
  double d = 0;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) d = std::fmax(d, std::fabs(D(a.at(c, r)) - D(b.at(c, r))));
  }
  return d;
}
double Apart(const mat4& a, const mat4& b) {
  double d = 0;
  for (int i = 0; i < 16; ++i) d = std::fmax(d, std::fabs(D(a.m[i]) - D(b.m[i])));
  return d;
}

// A random unit quaternion: a point drawn in the unit ball of R^4 (away
// from its centre), normalized in double.
quat RandomUnit(Uniforms& u) {
  for (;;) {
    const double c[4] = {u(-1, 1), u(-1, 1), u(-1, 1), u(-1, 1)};
    const double l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
    if (l > 1 || l < 0.1) continue;
    return quat(static_cast<float>(c[0] / l), static_cast<float>(c[1] / l),
                static_cast<float>(c[2] / l), static_cast<float>(c[3] / l));
  }
}

bool AnyNan(const vec3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

// ------------------------------ Euler angles

// The convention, one product per order written out: angles.x always
// turns about X, and the order is the order of the matrix product, the
// intrinsic turns in the order made. mat4::fromEuler is this product of
// matrices bit for bit; the quaternion's matrix is the same rotation, and
// the same product of quaternions, q_i(a) * q_j(b) * q_k(c), is near it.
template <class Turn>
Turn InOrder(eulerOrder order, const Turn& x, const Turn& y, const Turn& z) {
  switch (order) {
    case eulerOrder::XYZ:
      return (x * y) * z;
    case eulerOrder::XZY:
      return (x * z) * y;
    case eulerOrder::YXZ:
      return (y * x) * z;
    case eulerOrder::YZX:
      return (y * z) * x;
    case eulerOrder::ZXY:
      return (z * x) * y;
    case eulerOrder::ZYX:
      return (z * y) * x;
  }
  return Turn();
}
mat4 Product(eulerOrder order, const vec3& a) {
  return InOrder(order, mat4::rotateX(a.x), mat4::rotateY(a.y), mat4::rotateZ(a.z));
}
quat QuatProduct(eulerOrder order, const vec3& a) {
  return InOrder(order, quat::fromAxisAngle(kX, a.x), quat::fromAxisAngle(kY, a.y),
                 quat::fromAxisAngle(kZ, a.z));
}

TEST(Euler, EachOrderIsItsProductOfTurns) {
  const vec3 angles[] = {vec3(0.3f, -1.2f, 2.5f), vec3(-2.9f, 0.7f, -0.4f), vec3(1.5f, 1.5f, 1.5f)};
  for (int o = 0; o < 6; ++o) {
    for (const vec3& a : angles) {
      SCOPED_TRACE(::testing::Message()
                   << kOrderNames[o] << " " << a.x << " " << a.y << " " << a.z);
      const eulerOrder order = kOrders[o];
      EXPECT_TRUE(SameBits(mat4::fromEuler(a, order), Product(order, a)));
      EXPECT_LE(Apart(quat::fromEuler(a, order), QuatProduct(order, a)), 5e-7);
      EXPECT_LE(Apart3(mat4::fromQuat(quat::fromEuler(a, order)), Product(order, a)), 1e-6);
    }
  }
  // A value outside the six counts as XYZ.
  const eulerOrder outside = static_cast<eulerOrder>(6);
  const vec3 a(0.3f, -1.2f, 2.5f);
  EXPECT_TRUE(SameBits(quat::fromEuler(a, outside), quat::fromEuler(a, eulerOrder::XYZ)));
  EXPECT_TRUE(SameBits(mat4::fromEuler(a, outside), mat4::fromEuler(a, eulerOrder::XYZ)));
  const quat q = quat::fromEuler(a, eulerOrder::ZYX);
  EXPECT_TRUE(SameBits(q.toEuler(outside), q.toEuler(eulerOrder::XYZ)));
}

// YXZ as a Y-up camera that looks down -Z takes it: (pitch, yaw, roll).
TEST(Euler, YawPitchRollOfACamera) {
  const vec3 forward(0, 0, -1);
  // A yaw of 90 degrees turns the view to the left, from -Z to -X.
  EXPECT_TRUE(Near(quat::fromEuler(vec3(0, HALF_PI, 0), eulerOrder::YXZ).rotate(forward),
                   vec3(-1, 0, 0), 1e-6f));
  // Pitch 45 degrees up after that yaw, about the yawed X: the view goes
  // up and to the left. Turning about the fixed axes in the order Y, X
  // would leave it at -X.
  const float h = std::sqrt(0.5f);
  const quat look = quat::fromEuler(vec3(vexo::PI / 4, HALF_PI, 0), eulerOrder::YXZ);
  EXPECT_TRUE(Near(look.rotate(forward), vec3(-h, h, 0), 1e-6f));
  // A roll of 90 degrees turns up (+Y) to -X, counter-clockwise seen from
  // behind the camera.
  EXPECT_TRUE(Near(quat::fromEuler(vec3(0, 0, HALF_PI), eulerOrder::YXZ).rotate(kY), vec3(-1, 0, 0),
                   1e-6f));
  EXPECT_TRUE(Near(
      mat4::fromEuler(vec3(vexo::PI / 4, HALF_PI, 0), eulerOrder::YXZ).transformVector(forward),
      vec3(-h, h, 0), 1e-6f));
}

// A turn about one axis alone is fromAxisAngle about it, bit for bit but
// for the signs of zero components (so compared with ==), and the matrix
// that axis's rotateX, rotateY or rotateZ.
TEST(Euler, OneTurnIsThatAxisRotation) {
  const vec3 axes[] = {kX, kY, kZ};
  for (int o = 0; o < 6; ++o) {
    for (int axis = 0; axis < 3; ++axis) {
      for (const float a : {0.7f, -2.9f, PI}) {
        SCOPED_TRACE(::testing::Message() << kOrderNames[o] << " axis " << axis << " " << a);
        const vec3 angles = With(vec3(0, 0, 0), axis, a);
        const quat q = quat::fromEuler(angles, kOrders[o]);
        const quat want = quat::fromAxisAngle(axes[axis], a);
        EXPECT_TRUE(q.x == want.x && q.y == want.y && q.z == want.z && q.w == want.w)
            << q.x << " " << q.y << " " << q.z << " " << q.w;
        const mat4 m = mat4::fromEuler(angles, kOrders[o]);
        const mat4 turn = axis == 0   ? mat4::rotateX(a)
                          : axis == 1 ? mat4::rotateY(a)
                                      : mat4::rotateZ(a);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], turn.m[i]) << "element " << i;
      }
    }
  }
}

// Zero signs where an odd order negates a product. Those products are
// mul, not term: g++ builds a negated fma(a, b, -0) as -(a*b) + 0, which
// turns a -0 product into +0, and so made toEuler's first angle below +0
// (built with -mfma). In fromEuler's YXZ, y = cc*(sa*cb) - sc*(ca*sb) is
// -0 + -(+0) = -0 for a -0 yaw; x is +0, and z and w are the roll's sine
// and cosine.
TEST(Euler, NegatedProductsKeepZeroSigns) {
  volatile float zero = 0.0f;  // run-time values, which no compiler folds
  const float yaw = -zero, angle = 0.5f + zero;
  const quat roll = quat::fromAxisAngle(kZ, angle);
  EXPECT_TRUE(SameBits(quat::fromEuler(vec3(zero, yaw, angle), eulerOrder::YXZ),
                       quat(0, -0.0f, roll.z, roll.w)));
  // This quaternion's length overflows, so normalized() makes it (-0, 0,
  // 0, -0), whose matrix is the identity's with signed zeros: every angle
  // is -0 (with a negated term, the first came out +0).
  EXPECT_TRUE(
      SameBits(QuatBits(0x944A6F2E, 0x0BECE449, 0x7F7FFFFF, 0xBBEEF7F7).toEuler(eulerOrder::YXZ),
               vec3(-0.0f, -0.0f, -0.0f)));
}

// fromEuler(toEuler(q)) is q or -q for unit quaternions, every order:
// within 3.0e-7 at most over 2 million random ones per order (g++ -O2,
// glibc), held here to 2e-6. The angles come out in the stated ranges.
TEST(Euler, RoundTripOfRandomRotations) {
  Uniforms u(20240611);
  for (int o = 0; o < 6; ++o) {
    SCOPED_TRACE(kOrderNames[o]);
    double worst = 0;
    for (int n = 0; n < 20000; ++n) {
      const quat q = RandomUnit(u);
      const vec3 e = q.toEuler(kOrders[o]);
      worst = std::fmax(worst, Apart(quat::fromEuler(e, kOrders[o]), q));
      ASSERT_LE(std::fabs(Component(e, kMiddle[o])), HALF_PI) << n;
      ASSERT_TRUE(std::fabs(e.x) <= PI && std::fabs(e.y) <= PI && std::fabs(e.z) <= PI) << n;
    }
    EXPECT_LE(worst, 2e-6);
  }
}

TEST(Decompose, OneScaleNearAHalfTurn) {
  double worst = 0;
  for (int axis = 0; axis < 3; ++axis) {
    for (int k = 2; k <= 24; ++k) {
      // Turn about an axis perpendicular to the good one by PI - 2^-k.
      const vec3 about = axis == 0   ? vec3(0, 0.6f, 0.8f)
                         : axis == 1 ? vec3(0.8f, 0, 0.6f)
                                     : vec3(0.6f, 0.8f, 0);
      const quat q = quat::fromAxisAngle(about, PI - std::ldexp(1.0f, -k));
      const vec3 s = axis == 0 ? vec3(3, 0, 0) : axis == 1 ? vec3(0, 3, 0) : vec3(0, 0, 3);
      const mat4 m = mat4::fromTrs(vec3(1, 2, 3), q, s);
      const vexo::trs parts = m.decompose();
      ASSERT_TRUE(parts.isTrs) << axis << " " << k;
      worst = std::fmax(worst, Apart(mat4::fromTrs(parts), m) / 3.0);
    }
  }
  EXPECT_LE(worst, 2e-6);
}

// Near gimbal lock, the middle angle HALF_PI - 2^-k (in float) for k =
// 0..29 of either sign, the first and last any: the round trip is within
// 7.8e-7 at most over 2 million per order, held here to 2e-6 (and so to
// 1e-5); where the middle angle is within 2^-22 of the lock, toEuler is at
// it: its last angle is exactly +0. Never NaN.
TEST(Euler, RoundTripNearTheLock) {
  Uniforms u(77);
  for (int o = 0; o < 6; ++o) {
    SCOPED_TRACE(kOrderNames[o]);
    double worst = 0;
    for (int k = 0; k < 30; ++k) {
      for (const float sign : {1.0f, -1.0f}) {
        for (int n = 0; n < 100; ++n) {
          const float middle = sign * (HALF_PI - std::ldexp(1.0f, -k));
          const double pi = D(PI);
          const vec3 angles =
              With(vec3{u.real(-pi, pi), u.real(-pi, pi), u.real(-pi, pi)}, kMiddle[o], middle);
          const quat q = quat::fromEuler(angles, kOrders[o]);
          const vec3 e = q.toEuler(kOrders[o]);
          ASSERT_FALSE(AnyNan(e)) << "k = " << k;
          worst = std::fmax(worst, Apart(quat::fromEuler(e, kOrders[o]), q));
          if (k >= 22) {
            ASSERT_EQ(Bits(Component(e, kLast[o])), 0u) << "k = " << k;
          }
        }
      }
    }
    EXPECT_LE(worst, 2e-6);
  }
}

// At the lock exactly (the middle angle HALF_PI, either sign): the last
// angle is +0, the first carries the whole turn about the locked axis, the
// middle is within 1e-6 of +-PI/2, and the rotation is kept (2.4e-7 at
// most measured, held to 2e-6). (0.5, 0.5, 0.5, 0.5) is such a lock for
// XYZ, its rows exact: M[0][2] = 1, so c = 0 and a = b = pi/2.
TEST(Euler, AtTheLock) {
  const vec3 others[] = {vec3(0.4f, 0.4f, 0.4f), vec3(-2.5f, 1.0f, 3.0f), vec3(0, 0, 0),
                         vec3(3.1f, -0.2f, -3.1f)};
  for (int o = 0; o < 6; ++o) {
    for (const float sign : {1.0f, -1.0f}) {
      for (const vec3& v : others) {
        SCOPED_TRACE(::testing::Message() << kOrderNames[o] << " sign " << sign << " " << v.x << " "
                                          << v.y << " " << v.z);
        const vec3 angles = With(v, kMiddle[o], sign * HALF_PI);
        const quat q = quat::fromEuler(angles, kOrders[o]);
        const vec3 e = q.toEuler(kOrders[o]);
        EXPECT_EQ(Bits(Component(e, kLast[o])), 0u);
        EXPECT_NEAR(Component(e, kMiddle[o]), sign * HALF_PI, 1e-6f);
        EXPECT_LE(Apart(quat::fromEuler(e, kOrders[o]), q), 2e-6);
      }
    }
  }
  const vec3 e = quat(0.5f, 0.5f, 0.5f, 0.5f).toEuler(eulerOrder::XYZ);
  EXPECT_TRUE(Near(e, vec3(HALF_PI, HALF_PI, 0), 2.4e-7f));
  EXPECT_EQ(Bits(e.z), 0u);
}

// Degenerate quaternions read as normalized() reads them: the zero
// quaternion and NaN give the identity's angles, (0, 0, 0) (with == : the
// zeros' signs follow the order); an infinite component gives NaN. Any
// length is normalized first.
TEST(Euler, DegenerateQuaternions) {
  for (int o = 0; o < 6; ++o) {
    SCOPED_TRACE(kOrderNames[o]);
    for (const quat& q :
         {quat(0, 0, 0, 0), quat(kNaN, 0, 0, 1), quat(0, 0, 0, kThreshold), quat(0, 0, 0, -3)}) {
      const vec3 e = q.toEuler(kOrders[o]);
      EXPECT_TRUE(e.x == 0 && e.y == 0 && e.z == 0) << e.x << " " << e.y << " " << e.z;
    }
    EXPECT_TRUE(AnyNan(quat(0, kInf, 0, 1).toEuler(kOrders[o])));
    const quat q = quat::fromEuler(vec3(0.3f, -0.4f, 1.1f), kOrders[o]);
    EXPECT_TRUE(SameBits((q * 4.0f).toEuler(kOrders[o]), q.toEuler(kOrders[o])));
  }
}

// mat4::fromEuler, a product of three matrices, against the matrix of
// quat::fromEuler: within 7.8e-7 at most over 2 million angles per order
// in -4..4, held here to 2e-6.
TEST(Euler, MatrixAndQuaternionAgree) {
  Uniforms u(5);
  for (int o = 0; o < 6; ++o) {
    SCOPED_TRACE(kOrderNames[o]);
    double worst = 0;
    for (int n = 0; n < 20000; ++n) {
      const vec3 a{u.real(-4, 4), u.real(-4, 4), u.real(-4, 4)};
      worst = std::fmax(worst, Apart(mat4::fromEuler(a, kOrders[o]),
                                     mat4::fromQuat(quat::fromEuler(a, kOrders[o]))));
    }
    EXPECT_LE(worst, 2e-6);
  }
}

// ------------------------------ axis and angle

TEST(AxisAngle, IdentityAndTinyVectorParts) {
  EXPECT_TRUE(SameBits(quat().angle(), 0.0f));
  EXPECT_TRUE(SameBits(quat().axis(), kZ));
  EXPECT_TRUE(SameBits(quat(0, 0, 0, -1).axis(), kZ));
  EXPECT_TRUE(SameBits(quat(0, 0, 0, 0).axis(), kZ));
  EXPECT_TRUE(SameBits(quat(kNaN, 0, 0, 1).axis(), kZ));
  EXPECT_TRUE(std::isnan(quat(kNaN, 0, 0, 1).angle()));
  // A squared length that underflows to 0: no turn, about +Z.
  EXPECT_TRUE(SameBits(quat(1e-30f, 0, -1e-30f, 1).axis(), kZ));
  EXPECT_TRUE(SameBits(quat(1e-30f, 0, -1e-30f, 1).angle(), 0.0f));
  // One whose squares stay normal is divided by it: (0.6, 0, -0.8).
  EXPECT_TRUE(Near(quat(3e-19f, 0, -4e-19f, 1).axis(), vec3(0.6f, 0, -0.8f), 1e-6f));
}

// axis() divides, three true divisions: with |v| = sqrt(83), y = 5 / |v|
// differs from 5 * (1 / |v|). For w < 0 the vector part is negated first
// (zeros to -0), so that angle() is 0..PI about the axis.
TEST(AxisAngle, AxisDividesByTheLength) {
  const float l = std::sqrt(83.0f);
  ASSERT_NE(Bits(5.0f / l), Bits(5.0f * (1.0f / l)));
  EXPECT_TRUE(SameBits(quat(3, 5, 7, 2).axis(), vec3(3.0f / l, 5.0f / l, 7.0f / l)));
  EXPECT_TRUE(SameBits(quat(0, 3, 4, 1).axis(), vec3(0, 0.6f, 0.8f)));
  EXPECT_TRUE(SameBits(quat(0, 3, 4, -1).axis(), vec3(-0.0f, -0.6f, -0.8f)));
}

// 2*atan2(|v|, |w|) keeps its precision at both ends, where 2*acos(w)
// would not: an angle of 1e-6 comes back within 4 ulps (2*acosf(w) gives 0
// there, since cos(5e-7) rounds to 1), and PI - 1e-6 within 2 ulps.
TEST(AxisAngle, AngleNearZeroAndNearPi) {
  const vec3 axis = vec3(1, -2, 2).normalized();
  for (const float a : {1e-6f, 1e-4f, 0.25f, PI - 1e-3f, PI - 1e-6f}) {
    SCOPED_TRACE(a);
    const quat q = quat::fromAxisAngle(axis, a);
    EXPECT_LE(vexo::ulpDistance(q.angle(), a), a < 1.0f ? 4u : 2u);
    EXPECT_TRUE(Near(q.axis(), axis, 2e-6f));
  }
  ASSERT_EQ(quat::fromAxisAngle(axis, 1e-6f).w, 1.0f);
  // fromAxisAngle(Y, PI) has w = cosf(HALF_PI) < 0 (the float HALF_PI is
  // above pi/2): a half turn, about -Y.
  const quat half = quat::fromAxisAngle(kY, PI);
  ASSERT_LT(half.w, 0.0f);
  EXPECT_LE(vexo::ulpDistance(half.angle(), PI), 1u);
  EXPECT_TRUE(Near(half.axis(), vec3(0, -1, 0), 1e-7f));
  // Past PI, w < 0: the same rotation, 2*PI - a about the axis negated.
  const quat past = quat::fromAxisAngle(axis, 4.0f);
  EXPECT_NEAR(past.angle(), 2 * PI - 4.0f, 1e-6f);
  EXPECT_TRUE(Near(past.axis(), -axis, 1e-6f));
}

// q and -q are one rotation: the same angle and axis, bit for bit, and
// toAxisAngle() is axis() and angle().
TEST(AxisAngle, QAndMinusQ) {
  Uniforms u(9);
  for (int n = 0; n < 200; ++n) {
    const quat unit = RandomUnit(u);
    const quat q = n == 0 ? quat(0, 0.6f, 0, -0.8f) : unit * u.real(0.5, 2);
    SCOPED_TRACE(n);
    EXPECT_TRUE(SameBits((-q).angle(), q.angle()));
    EXPECT_TRUE(SameBits((-q).axis(), q.axis()));
    const vexo::axisAngle both = q.toAxisAngle();
    EXPECT_TRUE(SameBits(both.axis, q.axis()));
    EXPECT_TRUE(SameBits(both.angle, q.angle()));
    EXPECT_GE(q.angle(), 0.0f);
    EXPECT_LE(q.angle(), PI);
  }
}

// fromAxisAngle(toAxisAngle(q)) is q or -q: within 1.8e-7 at most over 2
// million random unit quaternions, held here to 5e-7.
TEST(AxisAngle, RoundTripThroughFromAxisAngle) {
  Uniforms u(31);
  double worst = 0;
  for (int n = 0; n < 20000; ++n) {
    const quat q = RandomUnit(u);
    const vexo::axisAngle a = q.toAxisAngle();
    worst = std::fmax(worst, Apart(quat::fromAxisAngle(a.axis, a.angle), q));
  }
  EXPECT_LE(worst, 5e-7);
}

// ------------------------------ lookRotation

// Its matrix is the view's rotation transposed: columns r, u, f where
// lookTo(eye, forward, up) has rows; within 5.7e-7 at most over 2 million
// random directions, held here to 1e-6. -Z goes to forward, +Y toward up.
TEST(LookRotation, IsTheViewTransposed) {
  Uniforms u(12);
  double worst = 0;
  for (int n = 0; n < 20000; ++n) {
    const vec3 f{u.real(-1, 1), u.real(-1, 1), u.real(-1, 1)};
    const vec3 up{u.real(-1, 1), u.real(-1, 1), u.real(-1, 1)};
    if (f.length() < 0.1f || up.cross(f).length() < 0.1f) continue;
    const quat q = quat::lookRotation(f, up);
    worst = std::fmax(worst, Apart3(mat4::fromQuat(q), mat4::lookTo(vec3(), f, up).transposed()));
    ASSERT_LE(std::fabs(q.length() - 1.0f), 3e-7f) << n;
    ASSERT_TRUE(Near(q.rotate(vec3(0, 0, -1)), f.normalized(), 2e-6f)) << n;
    ASSERT_GT(q.rotate(kY).dot(up), 0.0f) << n;
  }
  EXPECT_LE(worst, 1e-6);
  // Looking down -Z with +Y up is no turn.
  const quat none = quat::lookRotation(vec3(0, 0, -1), kY);
  EXPECT_TRUE(none == quat()) << none.x << " " << none.y << " " << none.z << " " << none.w;
}

// Where lookAt gives zero rows: a degenerate or NaN forward gives the
// identity; an up along forward (up x f not above the threshold) gives
// fromTo(-Z, forward), bit for bit, the half turn for +Z.
TEST(LookRotation, Fallbacks) {
  for (const vec3& f : {vec3(0, 0, 0), vec3(0, kThreshold, 0), vec3(kNaN, 1, 0)}) {
    EXPECT_TRUE(SameBits(quat::lookRotation(f, kY), quat()));
  }
  for (const vec3& f : {vec3(0, 0, 1), vec3(0, 0, -2), vec3(1, 2, 3), vec3(0, -1, 0)}) {
    SCOPED_TRACE(::testing::Message() << f.x << " " << f.y << " " << f.z);
    EXPECT_TRUE(SameBits(quat::lookRotation(f, f * 3.0f), quat::fromTo(vec3(0, 0, -1), f)));
  }
  EXPECT_TRUE(
      SameBits(quat::lookRotation(kX, vec3(1e-5f, 0, 0)), quat::fromTo(vec3(0, 0, -1), kX)));
}

// ------------------------------ lookTo

// lookTo's formula from the library's own vector operations: the same
// bits as the function on every path, its SSE2 kernel included.
mat4 LookToFormula(const vec3& eye, const vec3& direction, const vec3& up) {
  const vec3 f = (-direction).normalized();
  const vec3 r = up.cross(f).normalized();
  const vec3 u = f.cross(r);
  return mat4::fromColumns(vec4(r.x, u.x, f.x, 0), vec4(r.y, u.y, f.y, 0), vec4(r.z, u.z, f.z, 0),
                           vec4(-r.dot(eye), -u.dot(eye), -f.dot(eye), 1));
}

struct LookCase {
  const char* name;
  vec3 eye, direction, up;
};
const LookCase kLooks[] = {
    {"plain", {1.5f, -2.25f, 3}, {-0.75f, 4, 0.5f}, {0, 1, 0}},
    {"rounding", {10.1f, -3.3f, 7.7f}, {0.7f, -0.11f, -1.3f}, {0.05f, 1, -0.2f}},
    {"down -Z from the origin", {0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {"signed zeros", {-0.0f, 2, -0.0f}, {0, -0.0f, 3}, {-0.0f, 1, 0}},
    {"up along the view", {1, 2, 3}, {0, 5, 0}, {0, 1, 0}},
    {"no direction", {1, 2, 3}, {0, 0, 0}, {0, 1, 0}},
    {"direction at the threshold", {1, 2, 3}, {0, 0, kThreshold}, {0, 1, 0}},
    {"just above", {1, 2, 3}, {0, 0, kAboveThreshold}, {0, 1, 0}},
    {"nan", {1, 2, 3}, {kNaN, 0, -1}, {0, 1, 0}},
};

TEST(LookTo, FormulaOnEveryPath) {
  for (const auto& c : kLooks) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(
        SameBits(mat4::lookTo(c.eye, c.direction, c.up), LookToFormula(c.eye, c.direction, c.up)));
  }
}

// lookTo takes the direction as it is given. lookAt(eye, target, up) is
// lookTo(eye, target - eye, up) bit for bit (eye - target is exactly
// -(target - eye); no component of these is equal, which would give +0
// where the other gives -0), so lookAt(eye, eye + d, up) equals
// lookTo(eye, d, up) where eye + d - eye is d exactly, and can differ in
// the last bits where it is not. Any length of d gives the same view.
TEST(LookTo, LookAtOfTheTargetDifference) {
  for (const auto& c : {kLooks[0], kLooks[1]}) {
    const vec3 target = c.eye + c.direction;
    EXPECT_TRUE(
        SameBits(mat4::lookAt(c.eye, target, c.up), mat4::lookTo(c.eye, target - c.eye, c.up)));
  }
  const LookCase& exact = kLooks[0];
  ASSERT_TRUE(SameBits((exact.eye + exact.direction) - exact.eye, exact.direction));
  EXPECT_TRUE(SameBits(mat4::lookTo(exact.eye, exact.direction, exact.up),
                       mat4::lookAt(exact.eye, exact.eye + exact.direction, exact.up)));
  const LookCase& rounded = kLooks[1];
  ASSERT_FALSE(SameBits((rounded.eye + rounded.direction) - rounded.eye, rounded.direction));
  EXPECT_FALSE(SameBits(mat4::lookTo(rounded.eye, rounded.direction, rounded.up),
                        mat4::lookAt(rounded.eye, rounded.eye + rounded.direction, rounded.up)));
  // The same view but for that rounding (about 1e-6 of each coordinate
  // here, as eye is about 10).
  EXPECT_LE(Apart(mat4::lookTo(rounded.eye, rounded.direction, rounded.up),
                  mat4::lookAt(rounded.eye, rounded.eye + rounded.direction, rounded.up)),
            1e-5);
  for (const float scale : {0.25f, 8.0f, 1024.0f}) {
    EXPECT_TRUE(SameBits(mat4::lookTo(rounded.eye, rounded.direction * scale, rounded.up),
                         mat4::lookTo(rounded.eye, rounded.direction, rounded.up)));
  }
}

// ------------------------------ fromTrs

// Column c of the 3x3 is fromQuat(r)'s times s[c], one product each;
// column 3 is (t, 1), row 3 (+0, +0, +0, 1). The rotation is taken as it
// is. translate * fromQuat * scale by mat4 products gives the same values
// (its sums add only zeros to each product), compared with ==, since those
// zeros can change a zero's sign.
struct TrsCase {
  const char* name;
  vec3 t;
  quat r;
  vec3 s;
};
const TrsCase kTrs[] = {
    {"unit", {1.5f, -2, 100}, {0.18257418f, 0.36514837f, 0.5477226f, 0.73029674f}, {2, 0.5f, 3}},
    {"reflections and zeros", {-0.0f, 0, 7}, {-0.5f, 0.5f, 0.5f, 0.5f}, {-1.3f, 0, -0.0f}},
    {"not unit", {0.1f, 0.2f, 0.3f}, {0.1f, -0.7f, 0.3f, 0.6f}, {0.3f, -7, 1e-3f}},
    {"zero rotation", {4, 5, 6}, {0, 0, 0, 0}, {2, 3, 4}},
};

TEST(FromTrs, ProductsOfTheRotationsColumns) {
  for (const auto& c : kTrs) {
    SCOPED_TRACE(c.name);
    const mat4 m = mat4::fromTrs(c.t, c.r, c.s);
    const mat4 r = mat4::fromQuat(c.r);
    const float s[3] = {c.s.x, c.s.y, c.s.z};
    mat4 want;
    for (int col = 0; col < 3; ++col) {
      for (int row = 0; row < 3; ++row) want.at(col, row) = vexo::product(r.at(col, row), s[col]);
    }
    want.at(3, 0) = c.t.x;
    want.at(3, 1) = c.t.y;
    want.at(3, 2) = c.t.z;
    want.at(3, 3) = 1;
    EXPECT_TRUE(SameBits(m, want));
    const mat4 product = mat4::translate(c.t) * mat4::fromQuat(c.r) * mat4::scale(c.s);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], product.m[i]) << "element " << i;
    vexo::trs parts;
    parts.translation = c.t;
    parts.rotation = c.r;
    parts.scale = c.s;
    parts.isTrs = false;  // not read
    EXPECT_TRUE(SameBits(mat4::fromTrs(parts), m));
  }
}

// Compile-time results carry the run-time bits.
constexpr mat4 kCompileTimeTrs = mat4::fromTrs(
    vexo::trs{vec3(1, 2, 3), quat(0.1f, -0.7f, 0.3f, 0.6f), vec3(0.3f, -7, 1e-3f), true});
TEST(FromTrs, AtCompileTime) {
  volatile float rx = 0.1f;  // a run-time value, whatever the optimiser sees
  EXPECT_TRUE(SameBits(kCompileTimeTrs, mat4::fromTrs(vec3(1, 2, 3), quat(rx, -0.7f, 0.3f, 0.6f),
                                                      vec3(0.3f, -7, 1e-3f))));
}

// ------------------------------ decompose

// fromTrs(decompose(m)) is m again for m = fromTrs(t, q, s): within 8.5e-7
// of the largest |scale| at most over 2 million (scales e^-3..e^3 of
// random signs, translations up to 100), held here to 2e-6. The
// translation is column 3 as it stands; a reflection (an odd number of
// negative scales) puts its negative scale on Z, the others positive, and
// the rotation stays proper. With one, two or three scales zero the
// matrix comes back as well; with two, the rotation is the shortest turn
// of the good column's axis onto the column, made exact in that column, so
// a column near its axis negated (where fromTo's image strays by up to
// 3e-4) comes back as precisely: the second test turns the good column to
// within 2^-k radians of a half turn.
TEST(Decompose, RoundTrip) {
  Uniforms u(4);
  for (int zeros = 0; zeros <= 3; ++zeros) {
    SCOPED_TRACE(::testing::Message() << zeros << " zero scales");
    double worst = 0;
    for (int n = 0; n < 5000; ++n) {
      const quat q = RandomUnit(u);
      const vec3 t{u.real(-100, 100), u.real(-100, 100), u.real(-100, 100)};
      float s[3], largest = 0;
      int negatives = 0;
      for (float& e : s) {
        e = static_cast<float>(std::exp(u(-3, 3)));
        if (u.coin()) e = -e;
        largest = std::fmax(largest, std::fabs(e));
      }
      for (int z = 0; z < zeros; ++z) s[(n + z) % 3] = 0;
      for (const float e : s) negatives += e < 0 ? 1 : 0;
      const mat4 m = mat4::fromTrs(t, q, vec3(s[0], s[1], s[2]));
      const vexo::trs parts = m.decompose();
      ASSERT_TRUE(parts.isTrs) << n;
      ASSERT_TRUE(SameBits(parts.translation, t)) << n;
      ASSERT_LE(std::fabs(parts.rotation.length() - 1.0f), 3e-7f) << n;
      worst = std::fmax(worst, Apart(mat4::fromTrs(parts), m) / D(largest));
      if (zeros == 0) {
        ASSERT_TRUE(parts.scale.x > 0 && parts.scale.y > 0) << n;
        ASSERT_EQ(parts.scale.z < 0, negatives % 2 == 1) << n;
        ASSERT_NEAR(parts.scale.x, std::fabs(s[0]), 2e-6f * largest) << n;
      }
    }
    EXPECT_LE(worst, 2e-6);
  }
}

// Axis-aligned scales, bit for bit: the columns' directions are exact, and
// so are Gram-Schmidt and the rotation. A negative X or Y scale becomes a
// half turn about the other of the two and a negative Z scale; two
// negative scales are a half turn about the third axis. A zero column
// takes its direction from the others (one zero), from the shortest turn
// of its axis onto the one good column (two), or from the identity (three).
struct AxisAlignedCase {
  const char* name;
  vec3 s;
  quat rotation;
  vec3 scale;
};
const AxisAlignedCase kAxisAligned[] = {
    {"positive", {2, 3, 4}, {0, 0, 0, 1}, {2, 3, 4}},
    {"-X", {-2, 3, 4}, {0, 1, 0, 0}, {2, 3, -4}},
    {"-Y", {2, -3, 4}, {1, 0, 0, 0}, {2, 3, -4}},
    {"-Z", {2, 3, -4}, {0, 0, 0, 1}, {2, 3, -4}},
    {"-X -Y", {-2, -3, 4}, {0, 0, 1, 0}, {2, 3, 4}},
    {"all negative", {-2, -3, -4}, {0, 0, 1, 0}, {2, 3, -4}},
    {"X zero", {0, 3, 4}, {0, 0, 0, 1}, {0, 3, 4}},
    {"only X", {2, 0, 0}, {0, 0, 0, 1}, {2, 0, 0}},
    {"only -X: the half turn about Z", {-2, 0, 0}, {0, 0, 1, 0}, {2, 0, 0}},
    {"all zero", {0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0}},
    {"below the threshold", {5e-5f, 3, 4}, {0, 0, 0, 1}, {5e-5f, 3, 4}},
};

TEST(Decompose, AxisAlignedScales) {
  const vec3 t(1.5f, -2, 7);
  for (const auto& c : kAxisAligned) {
    SCOPED_TRACE(c.name);
    const vexo::trs parts = (mat4::translate(t) * mat4::scale(c.s)).decompose();
    EXPECT_TRUE(SameBits(parts.translation, t));
    EXPECT_TRUE(SameBits(parts.rotation, c.rotation));
    EXPECT_TRUE(SameBits(parts.scale, c.scale));
    EXPECT_TRUE(parts.isTrs);
  }
}

// Not translate * rotate * scale: isTrs is false, and the parts are still
// the documented ones. A shear: the rotation by Gram-Schmidt from column 0
// (here the identity) and the scales along it. A bottom row other than
// exactly (0, 0, 0, 1): the same parts as without it, the translation not
// divided by at(3,3); -0 there is still 0. Columns' directions within
// DEGENERACY_THRESHOLD of orthogonal in their dot product still count.
TEST(Decompose, NotAProduct) {
  const mat4 sheared =
      mat4::fromColumns(vec4(2, 0, 0, 0), vec4(1, 3, 0, 0), vec4(0, 0, 4, 0), vec4(5, 6, 7, 1));
  vexo::trs parts = sheared.decompose();
  EXPECT_FALSE(parts.isTrs);
  EXPECT_TRUE(SameBits(parts.translation, vec3(5, 6, 7)));
  EXPECT_TRUE(SameBits(parts.rotation, quat()));
  EXPECT_TRUE(SameBits(parts.scale, vec3(2, 3, 4)));

  const mat4 affine =
      mat4::fromTrs(vec3(1, 2, 3), quat(0.1f, -0.7f, 0.3f, 0.6f).normalized(), vec3(2, -0.5f, 3));
  const vexo::trs want = affine.decompose();
  ASSERT_TRUE(want.isTrs);
  for (int i = 0; i < 4; ++i) {
    for (const float e : {0.5f, -1e-30f, 2.0f, 1.0000001f, kNaN}) {
      SCOPED_TRACE(::testing::Message() << "bottom row element " << i << " " << e);
      mat4 m = affine;
      m.at(i, 3) = e;
      parts = m.decompose();
      EXPECT_FALSE(parts.isTrs);
      EXPECT_TRUE(SameBits(parts.translation, want.translation));
      EXPECT_TRUE(SameBits(parts.rotation, want.rotation));
      EXPECT_TRUE(SameBits(parts.scale, want.scale));
    }
  }
  mat4 signedZeros = affine;
  signedZeros.at(0, 3) = -0.0f;
  signedZeros.at(2, 3) = -0.0f;
  EXPECT_TRUE(signedZeros.decompose().isTrs);

  // Column 1 leaning toward column 0: a dot product of 5e-5 between the
  // directions still counts as orthogonal, 2e-4 does not.
  for (const float lean : {5e-5f, 2e-4f}) {
    const mat4 m = mat4::fromColumns(vec4(1, 0, 0, 0), vec4(lean, 1, 0, 0), vec4(0, 0, 1, 0),
                                     vec4(0, 0, 0, 1));
    EXPECT_EQ(m.decompose().isTrs, lean < 1e-4f) << lean;
  }
  // Two good but parallel columns: not a product; the rotation from the
  // first good column alone, turning X onto it.
  const mat4 parallel =
      mat4::fromColumns(vec4(1, 2, 2, 0), vec4(2, 4, 4, 0), vec4(0, 0, 0, 0), vec4(0, 0, 0, 1));
  parts = parallel.decompose();
  EXPECT_FALSE(parts.isTrs);
  EXPECT_TRUE(Near(parts.rotation.rotate(kX), vec3(1.0f / 3, 2.0f / 3, 2.0f / 3), 1e-6f));
  EXPECT_NEAR(parts.scale.x, 3.0f, 1e-6f);
}

}  // namespace
