// The cubic curves, catmullRom, hermite and bezier, on vec2 and vec3: their
// end points exactly, their shapes against the textbook forms and de
// Casteljau in double precision, their tangents at the ends, and the bits
// their stated order of evaluation gives.
#include <cmath>

#include "support.hpp"

namespace {

using vexo::vec2;
using vexo::vec3;
using namespace vexo_test;

double D(float f) { return static_cast<double>(f); }

// Component k of v, 0 to 2.
float At(const vec3& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

// Four control points, and the largest magnitude of a component among them.
struct Controls {
  vec3 p[4];
  double largest(int k) const {
    double m = 0;
    for (const vec3& v : p) m = std::fmax(m, std::fabs(D(At(v, k))));
    return m;
  }
};
// Points of -4..4, each component scaled by 10^k, k in -6..6.
Controls RandomControls(Uniforms& u) {
  Controls c;
  for (vec3& v : c.p) {
    const float scale = static_cast<float>(std::pow(10.0, u.below(13) - 6));
    v = vec3(u.real(-4, 4) * scale, u.real(-4, 4) * scale, u.real(-4, 4) * scale);
  }
  return c;
}
vec2 Xy(const vec3& v) { return vec2(v.x, v.y); }

// Each curve at t = 0 and at t = 1 through the control points p[0..3], of
// either vector type, against the end point it must give bit for bit.
template <class V>
void ExpectEndPoints(const char* type, const V* p) {
  SCOPED_TRACE(type);
  EXPECT_TRUE(SameBits(vexo::catmullRom(p[0], p[1], p[2], p[3], 0), p[1]));
  EXPECT_TRUE(SameBits(vexo::catmullRom(p[0], p[1], p[2], p[3], 1), p[2]));
  EXPECT_TRUE(SameBits(vexo::hermite(p[0], p[1], p[2], p[3], 0), p[0]));
  EXPECT_TRUE(SameBits(vexo::hermite(p[0], p[1], p[2], p[3], 1), p[2]));
  EXPECT_TRUE(SameBits(vexo::bezier(p[0], p[1], p[2], p[3], 0), p[0]));
  EXPECT_TRUE(SameBits(vexo::bezier(p[0], p[1], p[2], p[3], 1), p[3]));
}

// t = 0 and t = 1 make the weights exactly 0 and 1, so each curve starts and
// ends on its end points, bit for bit for finite nonzero values of any
// size: p1 and p2 for catmullRom, p0 and p1 for hermite, p0 and p3 for
// bezier. A -0 end point may come out +0 (the sum of the zero terms), and
// an infinite control value anywhere gives NaN (infinity times a zero
// weight).
TEST(Curves, EndExactlyOnTheirEndPoints) {
  Uniforms u(31);
  for (int i = 0; i < 1000; ++i) {
    SCOPED_TRACE(i);
    const Controls c = RandomControls(u);
    const vec3* p = c.p;
    ExpectEndPoints("vec3", p);
    const vec2 q[4] = {Xy(p[0]), Xy(p[1]), Xy(p[2]), Xy(p[3])};
    ExpectEndPoints("vec2", q);
  }
  const vec3 a(1, 2, 3), b(-0.0f, -0.0f, 5), c(2, -0.0f, 1);
  // x: 1*(-0) + (-0)*1 + 2*0 + 1*(-0) is +0; y: all four terms -0, so -0.
  EXPECT_TRUE(SameBits(vexo::catmullRom(a, b, c, a, 0), vec3(0, -0.0f, 5)));
  EXPECT_TRUE(SameBits(vexo::bezier(vec3(4, 5, 6), a, a, vec3(kInf, 0, 0), 0), vec3(kNaN, 5, 6)));
}

// Within 6e-7 of the largest |control value| (one ulp of it is 1.2e-7 or
// less) of the textbook forms evaluated in double precision, for t in
// 0..1: the Catmull-Rom matrix form, the Hermite basis functions, the
// Bernstein form and de Casteljau's construction; 2.6e-7 at worst
// measured over 100,000 random curves.
TEST(Curves, FollowTheTextbookForms) {
  Uniforms u(5);
  for (int i = 0; i < 2000; ++i) {
    SCOPED_TRACE(i);
    const Controls c = RandomControls(u);
    const float t = u.real(0, 1);
    const double s = D(t), s2 = s * s, s3 = s2 * s, r = 1 - s;
    const vec3* p = c.p;
    const vec3 got[3] = {vexo::catmullRom(p[0], p[1], p[2], p[3], t),
                         vexo::hermite(p[0], p[1], p[2], p[3], t),
                         vexo::bezier(p[0], p[1], p[2], p[3], t)};
    for (int k = 0; k < 3; ++k) {
      const double p0 = D(At(p[0], k)), p1 = D(At(p[1], k)), p2 = D(At(p[2], k)),
                   p3 = D(At(p[3], k));
      const double catmullRom =
          0.5 * (2 * p1 + (p2 - p0) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3) * s2 +
                 (3 * p1 - p0 - 3 * p2 + p3) * s3);
      const double hermite = (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * p1 +
                             (3 * s2 - 2 * s3) * p2 + (s3 - s2) * p3;
      const double bernstein = r * r * r * p0 + 3 * s * r * r * p1 + 3 * s2 * r * p2 + s3 * p3;
      const double a = p0 + (p1 - p0) * s, b = p1 + (p2 - p1) * s, e = p2 + (p3 - p2) * s;
      const double ab = a + (b - a) * s, be = b + (e - b) * s;
      const double casteljau = ab + (be - ab) * s;
      const double tolerance = 6e-7 * c.largest(k);
      EXPECT_NEAR(D(At(got[0], k)), catmullRom, tolerance) << "catmullRom, component " << k;
      EXPECT_NEAR(D(At(got[1], k)), hermite, tolerance) << "hermite, component " << k;
      EXPECT_NEAR(D(At(got[2], k)), bernstein, tolerance) << "bezier, component " << k;
      EXPECT_NEAR(D(At(got[2], k)), casteljau, tolerance)
          << "bezier by de Casteljau, component " << k;
    }
  }
}

// The tangents at the ends, by one-sided differences of second order with
// h = 2^-8 in double precision over the float curve: (p2 - p0)/2 and
// (p3 - p1)/2 for catmullRom, m0 and m1 for hermite, within 1e-3 of the
// largest |control value| (2.0e-4 measured over 100,000; the differences'
// rounding is about 1e-4 of it). A tangent twice or half as long, or that
// of the neighbour, is off by the order of the control values.
TEST(Curves, TangentsAtTheEnds) {
  Uniforms u(8);
  const float h = 1.0f / 256;
  const auto start = [h](const float(&f)[3]) {
    return (4 * D(f[1]) - 3 * D(f[0]) - D(f[2])) / (2 * D(h));
  };
  for (int i = 0; i < 1000; ++i) {
    SCOPED_TRACE(i);
    const Controls c = RandomControls(u);
    const vec3* p = c.p;
    for (int k = 0; k < 3; ++k) {
      float cr0[3], cr1[3], he0[3], he1[3];
      for (int j = 0; j < 3; ++j) {
        const float s = static_cast<float>(j) * h;
        cr0[j] = At(vexo::catmullRom(p[0], p[1], p[2], p[3], s), k);
        cr1[j] = At(vexo::catmullRom(p[0], p[1], p[2], p[3], 1 - s), k);
        he0[j] = At(vexo::hermite(p[0], p[1], p[2], p[3], s), k);
        he1[j] = At(vexo::hermite(p[0], p[1], p[2], p[3], 1 - s), k);
      }
      const double tolerance = 1e-3 * c.largest(k);
      EXPECT_NEAR(start(cr0), (D(At(p[2], k)) - D(At(p[0], k))) / 2, tolerance);
      EXPECT_NEAR(-start(cr1), (D(At(p[3], k)) - D(At(p[1], k))) / 2, tolerance);
      EXPECT_NEAR(start(he0), D(At(p[1], k)), tolerance);
      EXPECT_NEAR(-start(he1), D(At(p[3], k)), tolerance);
    }
  }
}

// Bits that the stated evaluation decides: Horner's scheme for each weight
// as the header writes it, halved last, then ((p0*w0 + p1*w1) + p2*w2) +
// p3*w3, every product rounded on its own. Some component of the hermite
// row, of the bezier row, and of one or the other catmullRom row changes
// under every other order of the four-term sum (the 22 other left to right
// orders that are not the same sum, and the three pairings), under a
// product fused into any one or more of its three additions, and under the
// other evaluations of the weights tried: the power basis (t, t*t, t*t*t),
// t*t taken first, each Horner step that is not exact fused into a
// multiply-add; for bezier (3*t)*(u*u), 3*((t*u)*u), (3*u)*(t*u) and de
// Casteljau's construction. The inputs were found by a search over random
// ones; the results are the independent model's (tests/repro/model.py).
// Constant evaluation gives the same bits (plain products there, which no
// constant evaluator fuses).
enum class Curve { kCatmullRom, kHermite, kBezier };
struct CurveCase {
  const char* name;
  Curve curve;
  vec3 p[4];
  float t;
  std::uint32_t want[3];
};
constexpr CurveCase kCurveBits[] = {
    {"catmullRom at 0.791",
     Curve::kCatmullRom,
     {{-0.66f, 0.34f, -1.27f},
      {1.16f, -2.79f, 3.83f},
      {1.46f, 3.64f, -1.33f},
      {-0.69f, -0.98f, -0.01f}},
     0.791f,
     {0x3FCAB84C, 0x40369F20, 0xBEFEF94D}},
    {"catmullRom at 0.483",
     Curve::kCatmullRom,
     {{2.25f, -2.29f, 2.87f},
      {-1.87f, 2.78f, 2.28f},
      {1.88f, -1.48f, 0.87f},
      {-3.42f, 0.68f, -0.92f}},
     0.483f,
     {0xBCAC0568, 0x3F7000F6, 0x3FD66069}},
    {"hermite at 0.823",
     Curve::kHermite,
     {{-2.44f, 1.64f, 2.04f},
      {3.42f, 2.24f, 3.82f},
      {1.34f, -0.51f, 1.70f},
      {1.31f, -1.93f, -0.62f}},
     0.823f,
     {0x3F753102, 0xBD2EA1A4, 0x3FF35440}},
    {"bezier at 0.602",
     Curve::kBezier,
     {{-3.49f, 0.58f, -1.76f},
      {1.98f, 0.04f, -2.33f},
      {2.24f, 1.31f, -1.61f},
      {0.80f, -3.36f, 0.59f}},
     0.602f,
     {0x3FBEBF47, 0xBDF20978, 0xBFAC3831}},
};

template <class Point>
constexpr Point Evaluate(Curve curve, const Point (&p)[4], float t) {
  return curve == Curve::kCatmullRom ? vexo::catmullRom(p[0], p[1], p[2], p[3], t)
         : curve == Curve::kHermite  ? vexo::hermite(p[0], p[1], p[2], p[3], t)
                                     : vexo::bezier(p[0], p[1], p[2], p[3], t);
}
constexpr vec3 kFolded[] = {Evaluate(kCurveBits[0].curve, kCurveBits[0].p, kCurveBits[0].t),
                            Evaluate(kCurveBits[1].curve, kCurveBits[1].p, kCurveBits[1].t),
                            Evaluate(kCurveBits[2].curve, kCurveBits[2].p, kCurveBits[2].t),
                            Evaluate(kCurveBits[3].curve, kCurveBits[3].p, kCurveBits[3].t)};
static_assert(sizeof kFolded / sizeof kFolded[0] == sizeof kCurveBits / sizeof kCurveBits[0],
              "one folded result per row");

TEST(Curves, EvaluationOrderTable) {
  for (std::size_t i = 0; i < sizeof kCurveBits / sizeof kCurveBits[0]; ++i) {
    const CurveCase& c = kCurveBits[i];
    SCOPED_TRACE(c.name);
    const vec2 q[4] = {Xy(c.p[0]), Xy(c.p[1]), Xy(c.p[2]), Xy(c.p[3])};
    const vec3 want = Vec3Bits(c.want[0], c.want[1], c.want[2]);
    EXPECT_TRUE(SameBits(Evaluate(c.curve, c.p, c.t), want));
    EXPECT_TRUE(SameBits(Evaluate(c.curve, q, c.t), Xy(want)));
    EXPECT_TRUE(SameBits(kFolded[i], want));
  }
}

}  // namespace
