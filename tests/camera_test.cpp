// Projections for every depth range, window coordinates, picking rays and
// their intersections.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "support.hpp"

namespace {

using vexo::clipDepth;
using vexo::mat4;
using vexo::ray;
using vexo::vec3;
using vexo::vec4;
using namespace vexo_test;

const clipDepth kDepths[] = {clipDepth::NEGATIVE_ONE_TO_ONE, clipDepth::ZERO_TO_ONE,
                             clipDepth::ONE_TO_ZERO};
// The divided z of the near and of the far plane, per depth range.
const float kNearValue[] = {-1, 0, 1};
const float kFarValue[] = {1, 1, 0};

int Index(clipDepth depth) { return static_cast<int>(depth); }

mat4 Columns(const float (&e)[16]) {
  mat4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = e[i];
  return m;
}

// Floats between a and b on the number line, +0 and -0 being one.
int UlpsApart(float a, float b) {
  const auto line = [](float f) {
    const std::int64_t u = Bits(f);
    return (u & 0x80000000) != 0 ? -(u & 0x7FFFFFFF) : u;
  };
  return static_cast<int>(std::llabs(line(a) - line(b)));
}

// A deterministic stream of uniform floats; its own arithmetic may be fused
// where the build allows, which the properties below do not depend on.
class Uniforms {
 public:
  explicit Uniforms(std::uint64_t seed) : state_(seed) {}
  float operator()(float lo, float hi) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    const float unit = static_cast<float>(static_cast<std::uint32_t>(state_ >> 40)) / 16777216.0f;
    return lo + (hi - lo) * unit;
  }

 private:
  std::uint64_t state_;
};

// ------------------------------ Builders, element by element

// Inputs whose every element is exact: tan(pi/4) rounds to 1, near 1, far 3,
// so d = 2, and the frustum's and box's sides are powers of two apart.
TEST(Projection, ElementsForEachDepthRange) {
  const float t = 1;  // tanf(HALF_PI / 2)
  ASSERT_EQ(std::tan(vexo::HALF_PI / 2), t);
  struct Case {
    clipDepth depth;
    mat4 perspective, infinite, frustum, ortho;
  };
  const Case cases[] = {
      {clipDepth::NEGATIVE_ONE_TO_ONE,
       Columns({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}),
       Columns({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -2, 0}),
       Columns({0.5f, 0, 0, 0, 0, 2, 0, 0, 0.5f, -1, -2, -1, 0, 0, -3, 0}),
       Columns({0.25f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -0.5f, -0.0f, -2, 1})},
      {clipDepth::ZERO_TO_ONE,
       Columns({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.5f, -1, 0, 0, -1.5f, 0}),
       Columns({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -1, 0}),
       Columns({0.5f, 0, 0, 0, 0, 2, 0, 0, 0.5f, -1, -1.5f, -1, 0, 0, -1.5f, 0}),
       Columns({0.25f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, -0.5f, -0.0f, -0.5f, 1})},
      {clipDepth::ONE_TO_ZERO, Columns({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, -1, 0, 0, 1.5f, 0}),
       Columns({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0}),
       Columns({0.5f, 0, 0, 0, 0, 2, 0, 0, 0.5f, -1, 0.5f, -1, 0, 0, 1.5f, 0}),
       Columns({0.25f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, -0.5f, -0.0f, 1.5f, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Index(c.depth));
    EXPECT_TRUE(SameBits(mat4::perspective(vexo::HALF_PI, 2, 1, 3, c.depth), c.perspective));
    EXPECT_TRUE(SameBits(mat4::perspectiveInfinite(vexo::HALF_PI, 2, 1, c.depth), c.infinite));
    // Near rectangle x -1..3, y -1..0 at distance 1: centre (1, -0.5).
    EXPECT_TRUE(SameBits(mat4::frustum(-1, 3, -1, 0, 1, 3, c.depth), c.frustum));
    // The box x -2..6, y -1..1, depth 1..3.
    EXPECT_TRUE(SameBits(mat4::ortho(-2, 6, -1, 1, 1, 3, c.depth), c.ortho));
  }
}

// The four-argument perspective is NEGATIVE_ONE_TO_ONE, and a value outside
// the enumeration counts as it, bit for bit, whatever tanf gives.
TEST(Projection, DefaultAndUnknownDepthRangeAreNegativeOneToOne) {
  const clipDepth unknown = static_cast<clipDepth>(7);
  const mat4 gl = mat4::perspective(1.1f, 1.7f, 0.1f, 100);
  EXPECT_TRUE(
      SameBits(mat4::perspective(1.1f, 1.7f, 0.1f, 100, clipDepth::NEGATIVE_ONE_TO_ONE), gl));
  EXPECT_TRUE(SameBits(mat4::perspective(1.1f, 1.7f, 0.1f, 100, unknown), gl));
  EXPECT_TRUE(
      SameBits(mat4::perspectiveInfinite(1.1f, 1.7f, 0.1f, unknown),
               mat4::perspectiveInfinite(1.1f, 1.7f, 0.1f, clipDepth::NEGATIVE_ONE_TO_ONE)));
  EXPECT_TRUE(SameBits(mat4::frustum(-1, 2, -3, 4, 0.5f, 9, unknown),
                       mat4::frustum(-1, 2, -3, 4, 0.5f, 9, clipDepth::NEGATIVE_ONE_TO_ONE)));
  EXPECT_TRUE(SameBits(mat4::ortho(-1, 2, -3, 4, 0.5f, 9, unknown),
                       mat4::ortho(-1, 2, -3, 4, 0.5f, 9, clipDepth::NEGATIVE_ONE_TO_ONE)));
}

// at(3,2) is the rounded at(2,2) times a distance, not a quotient of its own:
// with near 0.7 and far 50 the two forms differ in the last bit.
TEST(Projection, DepthOffsetReusesTheRoundedScale) {
  const mat4 zo = mat4::perspective(1, 1, 0.7f, 50, clipDepth::ZERO_TO_ONE);
  const mat4 rz = mat4::perspective(1, 1, 0.7f, 50, clipDepth::ONE_TO_ZERO);
  const float d = 50 - 0.7f;
  EXPECT_TRUE(SameBits(zo.at(2, 2), -50 / d));
  EXPECT_TRUE(SameBits(zo.at(3, 2), vexo::product(-50 / d, 0.7f)));
  EXPECT_NE(Bits(zo.at(3, 2)), Bits(-vexo::product(50, 0.7f) / d));
  EXPECT_TRUE(SameBits(rz.at(2, 2), 0.7f / d));
  EXPECT_TRUE(SameBits(rz.at(3, 2), vexo::product(0.7f / d, 50)));
  EXPECT_NE(Bits(rz.at(3, 2)), Bits(vexo::product(50, 0.7f) / d));
}

// ------------------------------ Builders, as properties

// Random volumes (near 0.05..1, far up to 1000 times near; boxes of sides
// up to 200 and depths up to 1000), points anywhere on the near and the far
// rectangle. The plane that lands on 0 does so exactly; the others come
// within the largest error seen over 3 * 10^5 volumes each, with and
// without FMA: 6 ulps for the -1..1 perspectives, 4 for the 0..1 and 1..0
// ones; 32 for the -1..1 box, 8 for the others.
TEST(Projection, NearAndFarPlanesLandOnTheirDepthValues) {
  Uniforms u(20261220);
  for (const clipDepth depth : kDepths) {
    const int k = Index(depth);
    SCOPED_TRACE(k);
    const int perspectiveUlps = depth == clipDepth::NEGATIVE_ONE_TO_ONE ? 6 : 4;
    const int boxUlps = depth == clipDepth::NEGATIVE_ONE_TO_ONE ? 32 : 8;
    for (int i = 0; i < 300; ++i) {
      SCOPED_TRACE(i);
      const float n = u(0.05f, 1), f = n * u(10, 1000);
      const float fov = u(0.3f, 2.3f), aspect = u(0.5f, 2.5f);
      const float h = std::tan(fov / 2) * n, w = h * aspect, shift = u(-0.5f, 0.5f) * n;
      const float sx = u(0, 1), sy = u(0, 1);
      const vec3 onNear((2 * sx - 1) * w, (2 * sy - 1) * h, -n);
      const vec3 onFar(onNear.x * (f / n), onNear.y * (f / n), -f);
      const mat4 frustum = mat4::frustum(-w + shift, w + shift, -h - shift, h - shift, n, f, depth);
      const vec3 onFrustumNear(onNear.x + shift, onNear.y - shift, -n);
      const vec3 onFrustumFar(onFrustumNear.x * (f / n), onFrustumNear.y * (f / n), -f);
      const struct {
        const char* name;
        mat4 m;
        vec3 nearPoint, farPoint;
        int ulps;
      } volumes[] = {
          {"perspective", mat4::perspective(fov, aspect, n, f, depth), onNear, onFar,
           perspectiveUlps},
          {"frustum", frustum, onFrustumNear, onFrustumFar, perspectiveUlps},
      };
      for (const auto& v : volumes) {
        SCOPED_TRACE(v.name);
        const float zNear = v.m.transformPoint(v.nearPoint).z;
        const float zFar = v.m.transformPoint(v.farPoint).z;
        if (kNearValue[k] == 0) {
          EXPECT_TRUE(SameBits(zNear, 0.0f));
        }
        if (kFarValue[k] == 0) {
          EXPECT_TRUE(SameBits(zFar, 0.0f));
        }
        EXPECT_LE(UlpsApart(zNear, kNearValue[k]), v.ulps) << Show(zNear);
        EXPECT_LE(UlpsApart(zFar, kFarValue[k]), v.ulps) << Show(zFar);
      }
      // The infinite far plane's near plane is exact in every range.
      EXPECT_TRUE(
          SameBits(mat4::perspectiveInfinite(fov, aspect, n, depth).transformPoint(onNear).z,
                   kNearValue[k]));

      const float left = -u(1, 100), right = u(1, 100), bottom = -u(1, 100), top = u(1, 100);
      const float boxNear = u(-10, 10), boxFar = boxNear + u(1, 1000);
      const mat4 box = mat4::ortho(left, right, bottom, top, boxNear, boxFar, depth);
      const float x = left + (right - left) * sx, y = bottom + (top - bottom) * sy;
      const vec3 boxOnNear = box.transformPoint(vec3(x, y, -boxNear));
      const vec3 boxOnFar = box.transformPoint(vec3(x, y, -boxFar));
      if (kNearValue[k] == 0) {
        EXPECT_TRUE(SameBits(boxOnNear.z, 0.0f));
      }
      if (kFarValue[k] == 0) {
        EXPECT_TRUE(SameBits(boxOnFar.z, 0.0f));
      }
      EXPECT_LE(UlpsApart(boxOnNear.z, kNearValue[k]), boxUlps) << Show(boxOnNear.z);
      EXPECT_LE(UlpsApart(boxOnFar.z, kFarValue[k]), boxUlps) << Show(boxOnFar.z);
    }
  }
}

// The view's centre line lands at x = y = 0 at every depth, exactly: its
// x and y row terms are products with zeros.
TEST(Projection, CentreOfTheViewLandsAtTheOrigin) {
  for (const clipDepth depth : kDepths) {
    SCOPED_TRACE(Index(depth));
    const mat4 ms[] = {mat4::perspective(1.2f, 1.6f, 0.3f, 700, depth),
                       mat4::perspectiveInfinite(1.2f, 1.6f, 0.3f, depth),
                       mat4::ortho(-3, 3, -2, 2, 0.3f, 700, depth)};
    for (const mat4& m : ms) {
      for (const float distance : {0.3f, 1.0f, 55.5f, 700.0f}) {
        const vec3 p = m.transformPoint(vec3(0, 0, -distance));
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
      }
    }
  }
}

// Toward the far value as distance grows, never past it, finite at every
// distance up to float's largest, and every element finite.
TEST(Projection, InfiniteFarPlaneApproachesTheFarValue) {
  for (const clipDepth depth : kDepths) {
    const int k = Index(depth);
    SCOPED_TRACE(k);
    const mat4 m = mat4::perspectiveInfinite(1.0f, 1.5f, 0.1f, depth);
    for (const float e : m.m) EXPECT_TRUE(std::isfinite(e)) << Show(e);
    float previous = kNearValue[k];
    for (float distance = 0.2f; distance < 1e38f; distance *= 4) {
      const float z = m.transformPoint(vec3(0, 0, -distance)).z;
      ASSERT_TRUE(std::isfinite(z)) << distance;
      const float towardFar = kFarValue[k] > kNearValue[k] ? z - previous : previous - z;
      EXPECT_GE(towardFar, 0.0f) << distance;
      EXPECT_LE(std::fabs(z - kNearValue[k]), std::fabs(kFarValue[k] - kNearValue[k])) << distance;
      previous = z;
    }
    // -1..1 and 0..1 round to their far value 1 long before float's end;
    // 1..0 stays above 0 until its quotient underflows.
    if (kFarValue[k] == 1) {
      EXPECT_EQ(previous, 1.0f);
    }
    if (kFarValue[k] == 0) {
      EXPECT_GT(previous, 0.0f);
    }
  }
  // Reversed: one rounding of near / distance, float's full precision.
  const mat4 reversed = mat4::perspectiveInfinite(1.0f, 1.5f, 0.1f, clipDepth::ONE_TO_ZERO);
  for (const float distance : {0.3f, 7.0f, 1234.5f, 3e9f, 1e30f}) {
    EXPECT_TRUE(SameBits(reversed.transformPoint(vec3(0, 0, -distance)).z, 0.1f / distance));
  }
}

// What a depth buffer keeps: the distance read back from the divided depth,
// over distances from near to far (far / near = 10^4). The reversed range
// keeps float's relative precision throughout. -1..1 loses it toward the
// far plane, where its depths crowd below 1, and a correction matrix
// turning -1..1 into 1..0 after the fact cannot bring it back. Largest
// relative errors over these 10^4 distances: 1.2e-7, against 7.2e-4 for
// -1..1 and 5.3e-4 for the corrected -1..1.
TEST(Projection, ReversedDepthKeepsRelativePrecision) {
  const float n = 0.1f, f = 1000;
  const mat4 reversed = mat4::perspective(1.0f, 1.0f, n, f, clipDepth::ONE_TO_ZERO);
  const mat4 gl = mat4::perspective(1.0f, 1.0f, n, f);
  mat4 correction = mat4::identity();  // z' = 0.5 * w - 0.5 * z
  correction.at(2, 2) = -0.5f;
  correction.at(3, 2) = 0.5f;
  const mat4 corrected = correction * gl;
  double worstReversed = 0, worstGl = 0, worstCorrected = 0;
  for (int i = 0; i <= 10000; ++i) {
    const float distance = static_cast<float>(std::pow(10.0, 4.0 * i / 10000)) * n;
    const vec3 p(0, 0, -distance);
    const double zr = static_cast<double>(reversed.transformPoint(p).z);
    const double zg = static_cast<double>(gl.transformPoint(p).z);
    const double zc = static_cast<double>(corrected.transformPoint(p).z);
    // The exact depth maps of the float parameters, inverted in double.
    const double dn = static_cast<double>(n), df = static_cast<double>(f);
    const double d = static_cast<double>(distance);
    const double fromReversed = dn * df / (zr * (df - dn) + dn);
    const double fromGl = 2.0 * df * dn / ((df + dn) - zg * (df - dn));
    const double fromCorrected = dn * df / (zc * (df - dn) + dn);
    worstReversed = std::fmax(worstReversed, std::fabs(fromReversed - d) / d);
    worstGl = std::fmax(worstGl, std::fabs(fromGl - d) / d);
    worstCorrected = std::fmax(worstCorrected, std::fabs(fromCorrected - d) / d);
  }
  EXPECT_LE(worstReversed, 5e-7);
  EXPECT_GE(worstGl, 1e-4);  // the losses the reversed range avoids
  EXPECT_GE(worstCorrected, 1e-4);
}

// Zero-size volumes divide by zero by the IEEE rules, as documented.
TEST(Projection, DegenerateVolumesDivideByZero) {
  for (const clipDepth depth : kDepths) {
    SCOPED_TRACE(Index(depth));
    EXPECT_FALSE(std::isfinite(mat4::perspective(1, 1, 2, 2, depth).at(2, 2)));
    EXPECT_FALSE(std::isfinite(mat4::frustum(1, 1, -1, 1, 1, 5, depth).at(0, 0)));
    EXPECT_FALSE(std::isfinite(mat4::ortho(-1, 1, 3, 3, 1, 5, depth).at(1, 1)));
    EXPECT_FALSE(std::isfinite(mat4::ortho(-1, 1, -1, 1, 4, 4, depth).at(2, 2)));
    EXPECT_FALSE(std::isfinite(mat4::perspectiveInfinite(0, 1, 1, depth).at(1, 1)));
  }
}

// The y flip for a y-down window: scale(1, -1, 1) on the left negates the
// nonzero elements of row 1 and keeps the bits of every other nonzero
// element. Each element is a row sum with three zero terms, so every zero
// comes out +0: row 1's are not turned into -0, and the -0 of a centred
// ortho (its translation, and the depth offset of a near plane at -1 and a
// far at 1) becomes +0.
TEST(Projection, YFlipNegatesRowOne) {
  const mat4 projections[] = {
      mat4::perspective(1.1f, 1.7f, 0.1f, 100, clipDepth::ZERO_TO_ONE),
      mat4::frustum(-1, 2, -1, 3, 0.1f, 100, clipDepth::NEGATIVE_ONE_TO_ONE),
      mat4::ortho(-2, 2, -1, 1, -1, 1, clipDepth::NEGATIVE_ONE_TO_ONE),
  };
  for (const mat4& p : projections) {
    const mat4 flipped = mat4::scale(1, -1, 1) * p;
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) {
        const float e = p.at(c, r);
        const float want = e == 0 ? 0.0f : r == 1 ? -e : e;
        EXPECT_TRUE(SameBits(flipped.at(c, r), want)) << c << ", " << r;
      }
    }
  }
}

// ------------------------------ project, unProject

// An orthographic camera whose mapping is exact: the box -1..1 seen through
// a viewport at (10, 20), 640 x 480.
TEST(Window, ProjectMapsCornersAndCentreExactly) {
  const vec4 viewport(10, 20, 640, 480);
  for (const clipDepth depth : kDepths) {
    const int k = Index(depth);
    SCOPED_TRACE(k);
    const mat4 box = mat4::ortho(-1, 1, -1, 1, 1, 3, depth);
    const float nearWindow = depth == clipDepth::ONE_TO_ZERO ? 1.0f : 0.0f;
    const struct {
      vec3 point, window;
    } cases[] = {
        {vec3(0, 0, -1), vec3(330, 260, nearWindow)},
        {vec3(-1, -1, -1), vec3(10, 20, nearWindow)},
        {vec3(1, 1, -3), vec3(650, 500, 1 - nearWindow)},
        {vec3(0.5f, -0.5f, -2), vec3(490, 140, 0.5f)},
    };
    for (const auto& c : cases) {
      EXPECT_TRUE(
          SameBits(vexo::project(c.point, mat4::identity(), box, viewport, depth), c.window));
      EXPECT_TRUE(
          SameBits(vexo::unProject(c.window, mat4::identity(), box, viewport, depth), c.point));
    }
  }
}

// Random cameras (eye and target within 10 of the origin, near 0.05..1, far
// up to 1000 times near) and points inside the view volume, every builder
// and depth range: |unProject(project(p)) - p| measured against the point's
// distance plus the eye's distance from the origin (the scale of the
// coordinates' rounding). Largest seen over 3 * 10^5 points each, with and
// without FMA: 4.3e-4 (-1..1), 7.0e-4 (0..1), 2.2e-6 (1..0) for the
// perspectives, 2.4e-5 for the boxes. The bounds: 1e-3, 1e-3, 4e-6, 5e-5.
TEST(Window, UnProjectUndoesProject) {
  Uniforms u(71);
  const float kPerspectiveBound[] = {1e-3f, 1e-3f, 4e-6f};
  for (const clipDepth depth : kDepths) {
    const int k = Index(depth);
    SCOPED_TRACE(k);
    for (int i = 0; i < 400; ++i) {
      SCOPED_TRACE(i);
      const vec3 eye(u(-10, 10), u(-10, 10), u(-10, 10));
      const mat4 view = mat4::lookAt(eye, vec3(u(-10, 10), u(-10, 10), u(-10, 10)), vec3(0, 1, 0));
      const vec4 viewport(u(-100, 100), u(-100, 100), u(100, 4000), u(100, 4000));
      const float n = u(0.05f, 1), f = n * u(10, 1000);
      const float fov = u(0.3f, 2.3f), aspect = u(0.5f, 2.5f);
      const float h = std::tan(fov / 2), w = h * aspect;
      const float distance = i % 2 == 0 ? u(n, f) : n * std::pow(1000.0f, u(0, 1));
      const vec3 inView(u(-1, 1) * w * distance, u(-1, 1) * h * distance, -distance);
      const float boxNear = u(-10, 10), boxFar = boxNear + u(1, 1000);
      const vec3 inBox(u(-50, 50), u(-20, 20), -u(boxNear, boxFar));
      const struct {
        const char* name;
        mat4 projection;
        vec3 inView;
        float bound;
      } cameras[] = {
          {"perspective", mat4::perspective(fov, aspect, n, f, depth), inView,
           kPerspectiveBound[k]},
          {"infinite", mat4::perspectiveInfinite(fov, aspect, n, depth), inView,
           kPerspectiveBound[k]},
          {"ortho", mat4::ortho(-50, 50, -20, 20, boxNear, boxFar, depth), inBox, 5e-5f},
      };
      for (const auto& c : cameras) {
        SCOPED_TRACE(c.name);
        const vec3 p = view.inverted().transformPoint(c.inView);
        const vec3 window = vexo::project(p, view, c.projection, viewport, depth);
        const vec3 back = vexo::unProject(window, view, c.projection, viewport, depth);
        const float scale = c.inView.length() + eye.length();
        EXPECT_LE(vexo::distance(back, p), c.bound * scale)
            << "p " << p.x << ", " << p.y << ", " << p.z;
      }
    }
  }
}

// Points where no divide is possible, and inverses that do not exist: the
// documented results, never NaN.
TEST(Window, DegeneratePointsAndMatrices) {
  const vec4 viewport(0, 0, 800, 600);
  const mat4 view = mat4::lookAt(vec3(1, 2, 3), vec3(1, 2, 0), vec3(0, 1, 0));
  for (const clipDepth depth : kDepths) {
    SCOPED_TRACE(Index(depth));
    const mat4 p = mat4::perspective(1, 4.0f / 3, 0.5f, 50, depth);
    // In the camera's plane: clip w = 0, the clip coordinates undivided.
    const vec3 atCamera = vexo::project(vec3(5, 2, 3), view, p, viewport, depth);
    const vec4 clip = p * (view * vec4(5, 2, 3, 1));
    EXPECT_TRUE(SameBits(atCamera.x, 0 + (clip.x + 1) * 0.5f * 800));
    // Behind the camera: divided by a negative w, mirrored through the centre.
    const vec3 behind = vexo::project(vec3(0.5f, 2, 5), view, p, viewport, depth);
    const vec3 ahead = vexo::project(vec3(0.5f, 2, 1), view, p, viewport, depth);
    EXPECT_GT(behind.x, 400.0f);
    EXPECT_LT(ahead.x, 400.0f);
    for (const float e : {atCamera.x, atCamera.y, atCamera.z, behind.x, behind.y, behind.z}) {
      EXPECT_FALSE(std::isnan(e));
    }
    // A singular projection inverts to the zero matrix: the camera's position.
    EXPECT_TRUE(SameBits(vexo::unProject(vec3(100, 200, 0.5f), view, mat4(), viewport, depth),
                         vec3(1, 2, 3)));
    // A singular view: the zero matrix's image, the origin.
    EXPECT_TRUE(
        SameBits(vexo::unProject(vec3(100, 200, 0.5f), mat4(), p, viewport, depth), vec3(0, 0, 0)));
    // An inverse that overflows is the zero matrix as well, whichever of the
    // two it is: a subnormal scale has a determinant that is not zero and an
    // inverse element beyond FLT_MAX.
    const mat4 tiny = mat4::scale(1e-39f, 1, 1);
    EXPECT_TRUE(SameBits(vexo::unProject(vec3(100, 200, 0.5f), view, tiny, viewport, depth),
                         vec3(1, 2, 3)));
    EXPECT_TRUE(
        SameBits(vexo::unProject(vec3(100, 200, 0.5f), tiny, p, viewport, depth), vec3(0, 0, 0)));
    EXPECT_TRUE(
        SameBits(vexo::pickRay(100, 200, tiny, p, viewport, depth).direction, vec3(0, 0, 0)));
  }
  // The far plane of an infinite projection has view w = 0: the undivided
  // direction of the point at infinity, here straight ahead (-Z).
  const mat4 infinite = mat4::perspectiveInfinite(1, 1, 0.5f, clipDepth::ONE_TO_ZERO);
  const vec3 toInfinity = vexo::unProject(vec3(400, 300, 0), mat4::identity(), infinite, viewport,
                                          clipDepth::ONE_TO_ZERO);
  EXPECT_EQ(toInfinity.x, 0.0f);
  EXPECT_EQ(toInfinity.y, 0.0f);
  EXPECT_LT(toInfinity.z, 0.0f);
}

// ------------------------------ pickRay

// The centre pixel's ray is the view direction from a point on the near
// plane; any pixel's ray passes through the points that project onto it.
TEST(Picking, RaysThroughPixels) {
  const vec3 eye(40, -25, 70), target(-3, 8, 12);
  const mat4 view = mat4::lookAt(eye, target, vec3(0, 1, 0));
  const vec3 forward = (target - eye).normalized();
  const vec4 viewport(0, 0, 1280, 720);
  for (const clipDepth depth : kDepths) {
    SCOPED_TRACE(Index(depth));
    const mat4 projections[] = {mat4::perspective(0.9f, 16.0f / 9, 0.25f, 400, depth),
                                mat4::perspectiveInfinite(0.9f, 16.0f / 9, 0.25f, depth),
                                mat4::frustum(-0.3f, 0.2f, -0.1f, 0.15f, 0.25f, 400, depth),
                                mat4::ortho(-16, 16, -9, 9, 0.25f, 400, depth)};
    for (const mat4& projection : projections) {
      const ray centre = vexo::pickRay(640, 360, view, projection, viewport, depth);
      EXPECT_NEAR(centre.direction.length(), 1.0f, 1e-6f);
      if (projection.at(2, 0) == 0) {  // the view direction through the centre
        EXPECT_TRUE(Near(centre.direction, forward, 2e-6f));
        EXPECT_NEAR((centre.origin - eye).dot(forward), 0.25f, 1e-4f);  // eye at 85: ulps of 8e-6
      }
      // Through a point 60 ahead and off the axis, from its own pixel.
      const vec3 p = eye + forward * 60 + vec3(5, 3, -2);
      const vec3 w = vexo::project(p, view, projection, viewport, depth);
      const ray through = vexo::pickRay(w.x, w.y, view, projection, viewport, depth);
      const vec3 offset = p - through.origin;
      const float along = offset.dot(through.direction);
      EXPECT_GT(along, 0.0f);
      EXPECT_LE(vexo::distance(through.pointAt(along), p), 2e-4f);
    }
    // A singular projection: no direction.
    EXPECT_TRUE(
        SameBits(vexo::pickRay(10, 10, view, mat4(), viewport, depth).direction, vec3(0, 0, 0)));
  }
}

// ------------------------------ ray intersections

TEST(Ray, PointAtAndPlaneTable) {
  EXPECT_TRUE(SameBits(ray(vec3(1, 2, 3), vec3(0.5f, -1, 0)).pointAt(3), vec3(2.5f, -1, 3)));
  // The plane y = 2 (normal (0, 1, 0), offset 2), and 2x = 4 (normal
  // (2, 0, 0)): the normal's length cancels.
  const struct {
    const char* name;
    ray r;
    vec3 normal;
    float offset, want;
  } cases[] = {
      {"ahead", ray(vec3(0, 7, 0), vec3(0, -0.5f, 0)), vec3(0, 1, 0), 2, 10},
      {"long normal", ray(vec3(-1, 0, 0), vec3(1, 0, 0)), vec3(2, 0, 0), 4, 3},
      {"oblique", ray(vec3(0, 0, 0), vec3(0.6f, 0.8f, 0)), vec3(0, 1, 0), 2, 2 / 0.8f},
      {"origin on the plane: +0", ray(vec3(5, 2, 1), vec3(0, -1, 0)), vec3(0, 1, 0), 2, 0},
      {"origin at -0 distance: +0", ray(vec3(0, 0, 0), vec3(0, 1, 0)), vec3(0, 1, 0), -0.0f, 0},
      {"behind", ray(vec3(0, 7, 0), vec3(0, 1, 0)), vec3(0, 1, 0), 2, vexo::NO_HIT},
      {"parallel", ray(vec3(0, 7, 0), vec3(1, 0, 0)), vec3(0, 1, 0), 2, vexo::NO_HIT},
      {"parallel, in the plane", ray(vec3(0, 2, 0), vec3(1, 0, 0)), vec3(0, 1, 0), 2, vexo::NO_HIT},
      {"zero normal", ray(vec3(0, 7, 0), vec3(0, -1, 0)), vec3(0, 0, 0), 2, vexo::NO_HIT},
      {"beyond FLT_MAX", ray(vec3(0, 3e38f, 0), vec3(0, -1e-30f, 0)), vec3(0, 1, 0), 0,
       vexo::NO_HIT},
      {"NaN", ray(vec3(kNaN, 7, 0), vec3(0, -1, 0)), vec3(0, 1, 0), 2, vexo::NO_HIT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.r.intersectPlane(c.normal, c.offset), c.want));
  }
}

TEST(Ray, SphereTable) {
  // Unit sphere at (0, 0, -5) unless a case says otherwise.
  const vec3 centre(0, 0, -5);
  const struct {
    const char* name;
    ray r;
    vec3 centre;
    float radius, want;
  } cases[] = {
      {"head on: the near side", ray(vec3(0, 0, 0), vec3(0, 0, -1)), centre, 1, 4},
      {"direction of length 2: t in its units", ray(vec3(0, 0, 0), vec3(0, 0, -2)), centre, 1, 2},
      {"off centre, 3-4-5", ray(vec3(3, 0, 0), vec3(0, 0, -1)), vec3(0, 0, -10), 5, 6},
      {"tangent", ray(vec3(1, 0, 0), vec3(0, 0, -1)), centre, 1, 5},
      {"from inside: the exit", ray(vec3(0, 0, -5), vec3(0, 1, 0)), centre, 1, 1},
      {"on the surface, leaving: +0", ray(vec3(0, 0, -4), vec3(0, 0, 1)), centre, 1, 0},
      {"negative radius as its magnitude", ray(vec3(0, 0, 0), vec3(0, 0, -1)), centre, -1, 4},
      {"behind", ray(vec3(0, 0, 0), vec3(0, 0, 1)), centre, 1, vexo::NO_HIT},
      {"passes beside", ray(vec3(1.5f, 0, 0), vec3(0, 0, -1)), centre, 1, vexo::NO_HIT},
      {"zero direction", ray(vec3(0, 0, 0), vec3(0, 0, 0)), centre, 1, vexo::NO_HIT},
      {"overflow", ray(vec3(0, 0, 3e38f), vec3(0, 0, -1)), vec3(0, 0, -3e38f), 1, vexo::NO_HIT},
      {"NaN radius", ray(vec3(0, 0, 0), vec3(0, 0, -1)), centre, kNaN, vexo::NO_HIT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.r.intersectSphere(c.centre, c.radius), c.want));
  }
}

// Builders without trigonometry, and the window mapping, at compile time.
static_assert(mat4::ortho(-2, 6, -1, 1, 1, 3, clipDepth::ZERO_TO_ONE).at(3, 2) == -0.5f &&
                  mat4::frustum(-1, 3, -1, 0, 1, 3, clipDepth::ONE_TO_ZERO).at(3, 2) == 1.5f,
              "constexpr ortho and frustum");
static_assert(vexo::project(vec3(0.5f, -0.5f, -2), mat4::identity(),
                            mat4::ortho(-1, 1, -1, 1, 1, 3, clipDepth::NEGATIVE_ONE_TO_ONE),
                            vec4(10, 20, 640, 480), clipDepth::NEGATIVE_ONE_TO_ONE)
                      .x == 490.0f,
              "constexpr project");
static_assert(ray(vec3(0, 7, 0), vec3(0, -0.5f, 0)).intersectPlane(vec3(0, 1, 0), 2) == 10.0f,
              "constexpr intersectPlane");

}  // namespace
