// Quaternion log, exp and pow, squad and its control points. Exact where no
// library function decides the bits (no vector part, zero, the exponent 0,
// the hemisphere flips, the keys at t = 0); elsewhere atan2f, logf, expf,
// sinf and cosf decide the last bits, and the results are held to the
// rotations they stand for within stated tolerances.
#include <cmath>
#include <type_traits>
#include <vector>

#include "support.hpp"

namespace {

using vexo::quat;
using vexo::vec3;
using namespace vexo_test;

double D(float f) { return static_cast<double>(f); }

// A rotation of some angle in (-2 PI, 2 PI) about an axis of the unit cube
// (so both signs of w, and both arcs), and the two it was made from.
struct Turn {
  vec3 axis;
  float angle;
  quat q;
};
Turn RandomTurn(Uniforms& u) {
  for (;;) {
    const vec3 axis(u.real(-1, 1), u.real(-1, 1), u.real(-1, 1));
    if (axis.length() < 0.1f) continue;
    const float angle = u.real(-6.2, 6.2);
    return Turn{axis, angle, quat::fromAxisAngle(axis, angle)};
  }
}

struct LogCase {
  const char* name;
  quat in;
  quat want;
};
// No vector part to speak of: k is 0, atan2f is not called, and logf(1) is
// +0 (and logf(0) -inf) in every C library.
const LogCase kLog[] = {
    {"identity", {0, 0, 0, 1}, {0, 0, 0, 0}},
    // The same rotation as the identity, and the same log: no flip to the
    // shorter arc, and none needed.
    {"minus one", {0, 0, 0, -1}, {0, 0, 0, 0}},
    {"signed zeros kept", {-0.0f, 0, -0.0f, -1}, {-0.0f, 0, -0.0f, 0}},
    {"zero", {0, 0, 0, 0}, {0, 0, 0, -kInf}},
    // (1e-23)^2 underflows to 0, so len is 0 and the vector part is lost.
    {"squared length underflows", {1e-23f, 0, -1e-23f, 1}, {0, 0, -0.0f, 0}},
    {"nan", {kNaN, 0, 0, 1}, {kNaN, 0, 0, kNaN}},
};

TEST(QuatLog, Table) {
  for (const auto& c : kLog) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(vexo::log(c.in), c.want));
  }
}

// exp of a zero vector part multiplies it by expf(w)*1 and sets w to
// expf(w)*cosf(0): the identity for w = 0, in every C library (expf(0) and
// cosf(0) are 1). A vector part whose squared length underflows is kept as
// it stands, sin(v)/v being 1 there.
TEST(QuatExp, WithoutAVectorPart) {
  EXPECT_TRUE(SameBits(vexo::exp(quat(0, 0, 0, 0)), quat(0, 0, 0, 1)));
  EXPECT_TRUE(SameBits(vexo::exp(quat(-0.0f, 0, -0.0f, -0.0f)), quat(-0.0f, 0, -0.0f, 1)));
  EXPECT_TRUE(SameBits(vexo::exp(quat(1e-23f, 0, -1e-30f, 0)), quat(1e-23f, 0, -1e-30f, 1)));
  EXPECT_TRUE(SameBits(vexo::exp(quat(0, 0, 0, 0.5f)), quat(0, 0, 0, std::exp(0.5f))));
}

// exp(log(q)) is q for unit q of every angle, w < 0 included: 5.6e-7 at
// worst over 200,000 random ones, held here to 1e-6. log(exp(v)) is v
// where the vector part is shorter than PI (atan2's range), any w in
// -2..2: 7.2e-7 for components up to PI, held to 1.5e-6. log(-q) takes the
// other arc, (n*(h - PI), 0) for q = (n*sin h, cos h): 9.5e-7, held to
// 1.5e-6 (the reference's h - PI rounds too).
TEST(QuatLog, ExpIsItsInverse) {
  Uniforms u(2027);
  for (int i = 0; i < 2000; ++i) {
    SCOPED_TRACE(i);
    const Turn turn = RandomTurn(u);
    EXPECT_TRUE(Near(vexo::exp(vexo::log(turn.q)), turn.q, 1e-6f));
    const vec3 v = turn.axis.normalized() * u.real(0, 3.14);
    const quat l(v.x, v.y, v.z, u.real(-2, 2));
    EXPECT_TRUE(Near(vexo::log(vexo::exp(l)), l, 1.5e-6f));
    const float h = 0.5f * std::fabs(turn.angle);
    if (h < vexo::HALF_PI) {
      const vec3 n = turn.axis.normalized() * (turn.angle < 0 ? -1.0f : 1.0f);
      const vec3 other = n * (h - vexo::PI);
      EXPECT_TRUE(Near(vexo::log(-turn.q), quat(other.x, other.y, other.z, 0), 1.5e-6f));
    }
  }
}

// pow(q, 0) is log(q) * 0, each zero with its component's sign, through
// exp's k = 1: the identity, whatever the C library. -0 flips the zeros.
TEST(QuatPow, ZeroGivesTheIdentity) {
  const quat q = quat::fromAxisAngle(vec3(1, -2, 3), 4.0f);  // x > 0, y < 0, z > 0, w < 0
  EXPECT_TRUE(SameBits(vexo::pow(q, 0.0f), quat(0, -0.0f, 0, 1)));
  EXPECT_TRUE(SameBits(vexo::pow(q, -0.0f), quat(-0.0f, 0, -0.0f, 1)));
  EXPECT_TRUE(SameBits(vexo::pow(quat(), 0.7f), quat(0, 0, 0, 1)));
}

// pow follows q's own arc: pow(q, t) is fromAxisAngle(axis, t * angle) for
// q = fromAxisAngle(axis, angle), angles in (-2 PI, 2 PI), t in -2..2:
// 1.4e-6 at worst over 200,000 (the reference's own t * angle, up to 4 PI,
// rounds by up to 4.8e-7 rad), held to 2.5e-6. pow(q, 1) is q, and the
// square of pow(q, 0.5) is q, sign and all: 5.1e-7 and 5.4e-7, held to
// 1e-6.
TEST(QuatPow, TurnsByAPartOfTheAngle) {
  Uniforms u(77);
  for (int i = 0; i < 2000; ++i) {
    SCOPED_TRACE(i);
    const Turn turn = RandomTurn(u);
    const float t = u.real(-2, 2);
    EXPECT_TRUE(
        Near(vexo::pow(turn.q, t), quat::fromAxisAngle(turn.axis, t * turn.angle), 2.5e-6f));
    EXPECT_TRUE(Near(vexo::pow(turn.q, 1.0f), turn.q, 1e-6f));
    const quat half = vexo::pow(turn.q, 0.5f);
    EXPECT_TRUE(Near(half * half, turn.q, 1e-6f));
  }
}

// With using namespace vexo, a call of log, exp or pow on plain numbers
// still finds the C library's functions: no conversion makes a quat of a
// float, so vexo's overloads are never candidates that could win.
TEST(QuatLog, NumbersStillReachTheCLibrary) {
  using namespace vexo;
  static_assert(!std::is_convertible<float, quat>::value, "a float must never become a quat");
  static_assert(!std::is_convertible<double, quat>::value, "a double must never become a quat");
  const double x = 0.75;
  EXPECT_EQ(log(x), std::log(x));
  EXPECT_EQ(exp(x), std::exp(x));
  EXPECT_EQ(pow(x, 3.0), std::pow(x, 3.0));
}

// Keys through which squad runs: consecutive ones mostly in opposite
// hemispheres (negative dot products), as a program's keys come, with
// turns of 0.2 to 2.6 radians between them about changing axes.
std::vector<quat> Keys() {
  return {quat::fromAxisAngle(vec3(0, 1, 0), 0.3f),
          quat::fromAxisAngle(vec3(1, 0.5f, 0), 1.1f),
          -quat::fromAxisAngle(vec3(0.2f, 1, -0.4f), 2.0f),
          quat::fromAxisAngle(vec3(-1, 0.3f, 0.8f), 1.4f),
          -quat::fromAxisAngle(vec3(0.5f, -1, 0.2f), -0.6f),
          quat::fromAxisAngle(vec3(0, 0.1f, 1), 2.6f)};
}
// Each key's control point, the first and last keys their own neighbours.
std::vector<quat> Controls(const std::vector<quat>& k) {
  const std::size_t n = k.size();
  std::vector<quat> a(n);
  for (std::size_t i = 0; i < n; ++i) {
    a[i] = quat::squadControl(k[i == 0 ? 0 : i - 1], k[i], k[i + 1 == n ? i : i + 1]);
  }
  return a;
}

// The flips to the shorter arcs make the control point the same for a
// neighbour or its negation, bit for bit (negating a quaternion negates its
// dot product exactly), and negating the key negates the control point.
TEST(Squad, ControlPointIgnoresTheNeighboursSigns) {
  const std::vector<quat> k = Keys();
  for (std::size_t i = 1; i + 1 < k.size(); ++i) {
    SCOPED_TRACE(i);
    const quat a = quat::squadControl(k[i - 1], k[i], k[i + 1]);
    EXPECT_TRUE(SameBits(quat::squadControl(-k[i - 1], k[i], k[i + 1]), a));
    EXPECT_TRUE(SameBits(quat::squadControl(k[i - 1], k[i], -k[i + 1]), a));
    EXPECT_TRUE(SameBits(quat::squadControl(-k[i - 1], k[i], -k[i + 1]), a));
    EXPECT_TRUE(SameBits(quat::squadControl(k[i - 1], -k[i], k[i + 1]), -a));
  }
}

// At t = 0 the weight (t + t)*(1 - t) is 0 and both slerps are at t = 0:
// for these keys the outer slerp takes its trigonometric branch (the key
// and its control point are further apart than SLERP_LINEAR_THRESHOLD),
// whose t = 0 gives its first argument itself, so squad gives the key bit
// for bit. At t = 1 the weight is 0 again and squad gives slerp(q1, q2, 1),
// bit for bit: q2 or -q2 (slerp's shorter arc) to 2.4e-7.
TEST(Squad, HitsTheKeys) {
  const std::vector<quat> k = Keys();
  const std::vector<quat> a = Controls(k);
  for (std::size_t i = 0; i + 1 < k.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_LT(k[i].dot(a[i]), vexo::SLERP_LINEAR_THRESHOLD);
    EXPECT_TRUE(SameBits(quat::squad(k[i], a[i], a[i + 1], k[i + 1], 0), k[i]));
    const quat end = quat::squad(k[i], a[i], a[i + 1], k[i + 1], 1);
    EXPECT_TRUE(SameBits(end, quat::slerp(k[i], k[i + 1], 1)));
    EXPECT_TRUE(Near(end, k[i + 1], 2.4e-7f) || Near(end, -k[i + 1], 2.4e-7f));
  }
}

struct Vector {
  double x, y, z;
};
// The turn from one rotation to another, as its axis times its angle in
// radians: of to * from^-1 (from taken as unit), in double precision, the
// shorter way, so the same for either sign of either rotation.
Vector Turning(const quat& from, const quat& to) {
  const double ax = D(to.x), ay = D(to.y), az = D(to.z), aw = D(to.w);
  const double bx = -D(from.x), by = -D(from.y), bz = -D(from.z), bw = D(from.w);
  double x = ((aw * bx + ax * bw) + ay * bz) - az * by;
  double y = ((aw * by - ax * bz) + ay * bw) + az * bx;
  double z = ((aw * bz + ax * by) - ay * bx) + az * bw;
  double w = ((aw * bw - ax * bx) - ay * by) - az * bz;
  if (w < 0) {
    x = -x;
    y = -y;
    z = -z;
    w = -w;
  }
  const double s = std::sqrt(x * x + y * y + z * z);
  const double k = s > 0 ? 2 * std::atan2(s, w) / s : 2;
  return Vector{x * k, y * k, z * k};
}

// A curve through the keys, segment(i, t) from key i (t = 0) to key i + 1
// (t = 1), at each inner key: the angle between the rotations the segments
// on either side end and start on, and the largest component of the
// difference between the rates of turn (radians per unit of t) arriving and
// leaving. Each rate is a one-sided difference of second order,
// (4*f(h) - f(2h)) / 2h with h = 2^-8, of the turn from the key's rotation,
// so it reads both signs of a quaternion alike.
struct Joint {
  double gap, rateJump;
};
template <class Segment>
std::vector<Joint> Joints(std::size_t keys, Segment segment) {
  const float h = 1.0f / 256;
  std::vector<Joint> joints;
  for (std::size_t i = 1; i + 1 < keys; ++i) {
    const quat arriving = segment(i - 1, 1.0f), leaving = segment(i, 0.0f);
    const Vector a1 = Turning(arriving, segment(i - 1, 1 - h));
    const Vector a2 = Turning(arriving, segment(i - 1, 1 - 2 * h));
    const Vector l1 = Turning(leaving, segment(i, h));
    const Vector l2 = Turning(leaving, segment(i, 2 * h));
    const double in[3] = {-(4 * a1.x - a2.x), -(4 * a1.y - a2.y), -(4 * a1.z - a2.z)};
    const double out[3] = {4 * l1.x - l2.x, 4 * l1.y - l2.y, 4 * l1.z - l2.z};
    double jump = 0;
    for (int c = 0; c < 3; ++c) jump = std::fmax(jump, std::fabs(in[c] - out[c]) / (2 * D(h)));
    const Vector gap = Turning(arriving, leaving);
    joints.push_back(Joint{std::sqrt(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z), jump});
  }
  return joints;
}

// Through six keys, four of them in the other hemisphere from the one
// before: squad's rotation is continuous at every key (the segments meet
// within 1e-6 rad) and so is its rate of turn, within 2e-3 rad per unit of
// t (2.9e-4 measured; the differences' own error is of order h^2 and
// their rounding about 1e-4). Slerp from key to key through the same keys
// meets them too, but changes its rate by 1.4 to 3.6 at every key: the
// check tells the two apart.
TEST(Squad, RateOfTurnContinuousThroughTheKeys) {
  const std::vector<quat> k = Keys();
  const std::vector<quat> a = Controls(k);
  const double kRateTolerance = 2e-3;
  const std::vector<Joint> squad = Joints(k.size(), [&](std::size_t i, float t) {
    return quat::squad(k[i], a[i], a[i + 1], k[i + 1], t);
  });
  const std::vector<Joint> slerp =
      Joints(k.size(), [&](std::size_t i, float t) { return quat::slerp(k[i], k[i + 1], t); });
  for (std::size_t j = 0; j < squad.size(); ++j) {
    SCOPED_TRACE(::testing::Message() << "key " << j + 1);
    EXPECT_LT(squad[j].gap, 1e-6);
    EXPECT_LT(squad[j].rateJump, kRateTolerance);
    EXPECT_LT(slerp[j].gap, 1e-6);
    EXPECT_GT(slerp[j].rateJump, 100 * kRateTolerance);
  }
}

}  // namespace
