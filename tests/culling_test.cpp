// Frustums from matrices, the culling tests and their batches, and the
// images of boxes and spheres under a matrix, checked against the exact
// clip volume and the exact images, evaluated in double precision.
//
// The double-precision evaluations below round at about 1e-16 of the
// magnitudes involved, far below the library's margins of 2^-20 (about
// 1e-6) of the same magnitudes: where they call a volume touching, it is
// touching or within 1e-15 of it in exact arithmetic, which the library
// must keep all the same.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "exact_clip.hpp"
#include "support.hpp"

namespace {

using vexo::aabb;
using vexo::clipDepth;
using vexo::frustum;
using vexo::mat4;
using vexo::plane;
using vexo::sphere;
using vexo::vec3;
using namespace vexo_test;
using vexo_exact::ClipVolume;
using vexo_exact::D;
using vexo_exact::D4x4;
using vexo_exact::ExactClipVolume;
using vexo_exact::Inverse;

const clipDepth kDepths[] = {clipDepth::NEGATIVE_ONE_TO_ONE, clipDepth::ZERO_TO_ONE,
                             clipDepth::ONE_TO_ZERO};

int Index(clipDepth depth) { return static_cast<int>(depth); }

std::string Describe(const sphere& s) {
  std::ostringstream o;
  o << "sphere (" << Show(s.centre.x) << ", " << Show(s.centre.y) << ", " << Show(s.centre.z)
    << ") r " << Show(s.radius);
  return o.str();
}
std::string Describe(const aabb& b) {
  std::ostringstream o;
  o << "box (" << Show(b.min.x) << ", " << Show(b.min.y) << ", " << Show(b.min.z) << ") .. ("
    << Show(b.max.x) << ", " << Show(b.max.y) << ", " << Show(b.max.z) << ")";
  return o.str();
}

struct D3 {
  double x, y, z;
};
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(D3 a) { return std::sqrt(Dot(a, a)); }
D3 Of(const vec3& v) { return {D(v.x), D(v.y), D(v.z)}; }
vec3 ToFloat(D3 a) {
  return vec3(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z));
}

// ------------------------------ The exact clip volume (exact_clip.hpp)

double Value(const double (&a)[4], D3 p) { return ((a[0] * p.x + a[1] * p.y) + a[2] * p.z) + a[3]; }

// How far outside plane k the volume lies, in units of the plane's normal
// (positive outside), and the magnitudes the library's margin is relative
// to; the zero plane has neither.
struct Outside {
  double by, scale;
};
Outside SphereOutside(const ClipVolume& v, int k, const sphere& s) {
  const D3 c = Of(s.centre);
  const double r = D(s.radius);
  if (v.length[k] == 0) return {-r, 1};
  const double len = v.length[k];
  return {-(Value(v.a[k], c) / len) - r,
          std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z) + r + std::fabs(v.a[k][3]) / len};
}
// A box is outside a plane when its corner farthest inside it is.
Outside BoxOutside(const ClipVolume& v, int k, const aabb& b) {
  const double(&a)[4] = v.a[k];
  const D3 corner{D(a[0] >= 0 ? b.max.x : b.min.x), D(a[1] >= 0 ? b.max.y : b.min.y),
                  D(a[2] >= 0 ? b.max.z : b.min.z)};
  if (v.length[k] == 0) return {0, 1};
  const double len = v.length[k];
  return {-(Value(a, corner) / len), D(std::fabs(b.min.x)) + D(std::fabs(b.max.x)) +
                                         D(std::fabs(b.min.y)) + D(std::fabs(b.max.y)) +
                                         D(std::fabs(b.min.z)) + D(std::fabs(b.max.z)) +
                                         std::fabs(a[3]) / len};
}

D3 FromClip(const D4x4& inv, double x, double y, double z) {
  double p[4];
  for (int r = 0; r < 4; ++r)
    p[r] = ((inv.e[r][0] * x + inv.e[r][1] * y) + inv.e[r][2] * z) + inv.e[r][3];
  return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

// ------------------------------ The cameras

struct Camera {
  const char* name;
  mat4 projection;
  vec3 eye, target, up;
  bool infinite;
};

// Perspectives, a box and an off-centre frustum, each looked through from
// near the origin or far from it.
std::vector<Camera> Cameras(clipDepth depth) {
  return {
      {"perspective 60 degrees 0.1..1000",
       mat4::perspective(vexo::radians(60), 16.0f / 9, 0.1f, 1000, depth),
       {1.5f, 2, 3},
       {-4, 1, -7},
       {0, 1, 0},
       false},
      {"perspective far from the origin",
       mat4::perspective(1.1f, 0.75f, 0.5f, 60, depth),
       {31000, -12000, 27000},
       {31010, -11990, 26970},
       {0.3f, 1, 0.1f},
       false},
      {"perspectiveInfinite",
       mat4::perspectiveInfinite(0.9f, 1.6f, 0.05f, depth),
       {2, -1, 0.5f},
       {-3, 0.25f, 8},
       {0, 0, 1},
       true},
      {"ortho",
       mat4::ortho(-20, 30, -10, 15, -5, 200, depth),
       {100, 50, -80},
       {0, 0, 0},
       {0, 1, 0},
       false},
      {"off-centre frustum",
       mat4::frustum(-0.3f, 0.5f, -0.2f, 0.4f, 0.25f, 300, depth),
       {-700, 300, 1200},
       {-690, 290, 1180},
       {1, 0, 0},
       false},
  };
}

// The window depths of the near and far planes per range; the far one of
// perspectiveInfinite is replaced by a depth at about 200 times near.
double NearDepth(clipDepth d) {
  return d == clipDepth::NEGATIVE_ONE_TO_ONE ? -1 : d == clipDepth::ZERO_TO_ONE ? 0 : 1;
}
double FarDepth(clipDepth d, bool infinite) {
  if (infinite) return d == clipDepth::ONE_TO_ZERO ? 0.01 : 0.99;
  return d == clipDepth::ONE_TO_ZERO ? 0 : 1;
}

// ------------------------------ fromMatrix

// Points on the near and far planes, built from the projection's own
// distances by the view's inverse, lie on fromMatrix's near and far planes
// to within 2^-19 of their distance from the origin and are inside. Except
// for the far plane of a -1..1 or 0..1 perspective: that is the difference
// of two rows equal to within near / far, and the rounded matrix's own far
// plane lies up to about far^2 / near * 2^-24 from the far distance (0.1 in
// 700 here), on either side; there the points are those of the matrix's own
// far plane, from its inverse in double precision. The reversed range's far
// plane is a row of its own and keeps the far distance. The far plane of
// perspectiveInfinite is the zero plane: a point at any distance ahead is
// inside.
TEST(Frustum, NearAndFarPlanesForEachDepthRange) {
  for (const clipDepth depth : kDepths) {
    SCOPED_TRACE(Index(depth));
    const float n = 0.3f, f = 700, fov = 1.2f, aspect = 1.6f;
    const float h = std::tan(fov / 2) * n, w = h * aspect;
    struct Volume {
      const char* name;
      mat4 projection;
      float left, right, bottom, top;  // the near rectangle
      bool perspective, infinite;
    };
    const Volume volumes[] = {
        {"perspective", mat4::perspective(fov, aspect, n, f, depth), -w, w, -h, h, true, false},
        {"perspectiveInfinite", mat4::perspectiveInfinite(fov, aspect, n, depth), -w, w, -h, h,
         true, true},
        {"frustum", mat4::frustum(-0.2f, 0.5f, -0.1f, 0.3f, n, f, depth), -0.2f, 0.5f, -0.1f, 0.3f,
         true, false},
        {"ortho", mat4::ortho(-3, 5, -2, 4, n, f, depth), -3, 5, -2, 4, false, false},
    };
    const vec3 eye(40, -25, 130);
    const mat4 view = mat4::lookAt(eye, vec3(35, -20, 120), vec3(0, 1, 0));
    const mat4 toWorld = view.inverted();
    for (const Volume& v : volumes) {
      SCOPED_TRACE(v.name);
      const frustum fr = frustum::fromMatrix(v.projection * view, depth);
      const D4x4 inverse = Inverse(v.projection * view);
      for (const float sx : {0.05f, 0.5f, 0.95f}) {
        for (const float sy : {0.05f, 0.3f, 0.95f}) {
          const float x = v.left + (v.right - v.left) * sx, y = v.bottom + (v.top - v.bottom) * sy;
          const vec3 onNear = toWorld.transformPoint(vec3(x, y, -n));
          const float k = v.perspective ? f / n : 1;
          const vec3 onFar = toWorld.transformPoint(vec3(x * k, y * k, -f));
          const float tolerance =
              static_cast<float>(std::ldexp(Length(Of(onNear)) + Length(Of(onFar)), -19));
          EXPECT_LE(std::fabs(fr.planes[4].signedDistance(onNear)), tolerance);
          EXPECT_TRUE(fr.contains(onNear));
          if (v.infinite) {
            EXPECT_TRUE(SameBits(fr.planes[5].normal, vec3(0, 0, 0)));
            EXPECT_TRUE(SameBits(fr.planes[5].offset, 0.0f));
            for (const float far : {1e4f, 1e12f, 1e30f}) {
              const vec3 ahead = toWorld.transformPoint(vec3(x * far / n, y * far / n, -far));
              EXPECT_TRUE(fr.contains(ahead)) << far;
              EXPECT_TRUE(fr.intersects(sphere(ahead, 0)));
              EXPECT_TRUE(fr.intersects(aabb(ahead, ahead)));
            }
          } else if (depth == clipDepth::ONE_TO_ZERO || !v.perspective) {
            EXPECT_LE(std::fabs(fr.planes[5].signedDistance(onFar)), tolerance);
            EXPECT_TRUE(fr.contains(onFar));
          } else {
            const vec3 onMatrixFar =
                ToFloat(FromClip(inverse, 2 * D(sx) - 1, 2 * D(sy) - 1, FarDepth(depth, false)));
            EXPECT_LE(std::fabs(fr.planes[5].signedDistance(onMatrixFar)), tolerance);
            EXPECT_TRUE(fr.contains(onMatrixFar));
            EXPECT_LE(std::fabs(D(fr.planes[5].signedDistance(onFar))),
                      std::ldexp(D(f) * D(f) / D(n), -22));
          }
        }
      }
      // Every plane's normal is unit and points inward: the centre of the
      // view volume is inside all six by far.
      const float mid = v.infinite ? 2 * n : (n + f) / 2;
      const float k = v.perspective ? mid / n : 1;
      const vec3 centre = toWorld.transformPoint(
          vec3((v.left + v.right) / 2 * k, (v.bottom + v.top) / 2 * k, -mid));
      for (int p = 0; p < (v.infinite ? 5 : 6); ++p) {
        EXPECT_NEAR(fr.planes[p].normal.length(), 1.0f, 1e-6f) << p;
        EXPECT_GT(fr.planes[p].signedDistance(centre), 0.0f) << p;
      }
    }
  }
}

// The default frustum, and that of a matrix of NaN, have six zero planes
// and keep every volume: only a negative radius or an empty box is outside
// whatever the planes.
TEST(Frustum, DefaultCullsNothing) {
  const frustum none;
  mat4 nan;
  for (float& e : nan.m) e = kNaN;
  const frustum ofNaN = frustum::fromMatrix(nan, clipDepth::ZERO_TO_ONE);
  for (int k = 0; k < 6; ++k) {
    EXPECT_TRUE(SameBits(none.planes[k].normal, vec3(0, 0, 0)));
    EXPECT_TRUE(SameBits(none.planes[k].offset, 0.0f));
    EXPECT_TRUE(SameBits(ofNaN.planes[k].normal, vec3(0, 0, 0)));
    EXPECT_TRUE(SameBits(ofNaN.planes[k].offset, 0.0f));
  }
  const vec3 points[] = {
      {0, 0, 0}, {-0.0f, 0, 0}, {3e38f, -3e38f, 1e-45f}, {kInf, 0, 0}, {kNaN, 1, 2}};
  for (const frustum* f : {&none, &ofNaN}) {
    for (const vec3& p : points) {
      SCOPED_TRACE(Show(p.x));
      EXPECT_TRUE(f->contains(p));
      EXPECT_TRUE(f->intersects(sphere(p, 0)));
      EXPECT_TRUE(f->intersects(sphere(p, 3e38f)));
      EXPECT_TRUE(f->intersects(aabb(p, p)));
      EXPECT_TRUE(f->intersects(aabb(vec3(-kInf, -kInf, -kInf), p)));
    }
    EXPECT_FALSE(f->intersects(sphere(vec3(), -1)));
    EXPECT_FALSE(f->intersects(sphere(vec3(), -0.0f - 1e-45f)));
    EXPECT_TRUE(f->intersects(sphere(vec3(), -0.0f)));
    EXPECT_FALSE(f->intersects(aabb::empty()));
    EXPECT_FALSE(f->intersects(aabb(vec3(0, 0, 1), vec3(0, 0, 0))));
  }
}

// ------------------------------ The promise, and its converse

// Volumes on and near every plane, edge and corner of each camera's clip
// volume, every depth range: spheres whose surface just reaches a plane
// (centre at the radius outward from it, rounded to float), boxes with a
// corner on it and the rest outward, with gaps from 0 to 1% of the
// distance from the eye, radii and sides from 0 to twice that distance.
// None that lies outside no plane in exact arithmetic is culled (the
// promise), every one outside some plane by more than 1e-5 of its
// magnitudes is (the converse: the margin costs little), through the
// batches as well as single calls. The volumes probe the margin: many lie
// within 2^-20 of their magnitudes of a plane, on both sides.
TEST(Frustum, NeverCullsATouchingVolumeAndCullsOnesClearlyOutside) {
  Uniforms u(20260419);
  int nearTheMargin = 0, outsideButKept = 0, cases = 0;
  for (const clipDepth depth : kDepths) {
    for (const Camera& cam : Cameras(depth)) {
      SCOPED_TRACE(std::string(cam.name) + ", depth range " + std::to_string(Index(depth)));
      const mat4 m = cam.projection * mat4::lookAt(cam.eye, cam.target, cam.up);
      const ClipVolume exact = ExactClipVolume(m, depth);
      ASSERT_TRUE(exact.exact);
      const frustum fr = frustum::fromMatrix(m, depth);
      const D4x4 inv = Inverse(m);
      D3 corner[8];
      for (int i = 0; i < 8; ++i) {
        corner[i] = FromClip(inv, i & 1 ? 1 : -1, i & 2 ? 1 : -1,
                             i & 4 ? FarDepth(depth, cam.infinite) : NearDepth(depth));
      }
      // The planes a corner lies on: left or right, bottom or top, near or
      // far.
      const auto planesOf = [](int i, int k) {
        return k == 0 ? (i & 1 ? 1 : 0) : k == 1 ? (i & 2 ? 3 : 2) : (i & 4 ? 5 : 4);
      };
      std::vector<sphere> spheres;
      std::vector<aabb> boxes;
      for (int n = 0; n < 1500; ++n) {
        // A point on a corner, an edge or a face, and the planes it is on.
        const int kind = u.below(3), i = u.below(8), axis = u.below(3);
        int on[3], count = 0;
        D3 x;
        if (kind == 0) {
          x = corner[i];
          for (int k = 0; k < 3; ++k) on[count++] = planesOf(i, k);
        } else if (kind == 1) {
          x = corner[i] + (corner[i ^ (1 << axis)] - corner[i]) * u.unit();
          for (int k = 0; k < 3; ++k) {
            if (k != axis) on[count++] = planesOf(i, k);
          }
        } else {
          const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
          const double s = u.unit(), t = u.unit();
          const D3 c00 = corner[i], c10 = corner[i ^ (1 << a1)], c01 = corner[i ^ (1 << a2)],
                   c11 = corner[i ^ (1 << a1) ^ (1 << a2)];
          x = (c00 * (1 - s) + c10 * s) * (1 - t) + (c01 * (1 - s) + c11 * s) * t;
          on[count++] = planesOf(i, axis);
        }
        D3 out{0, 0, 0};
        for (int k = 0; k < count; ++k) {
          const int p = on[k];
          if (exact.length[p] == 0) continue;
          out = out - D3{exact.a[p][0], exact.a[p][1], exact.a[p][2]} * (1 / exact.length[p]);
        }
        if (Length(out) == 0) continue;  // perspectiveInfinite's far face
        out = out * (1 / Length(out));
        const double distance = std::fmax(Length(x - Of(cam.eye)), 1e-3);
        const double scales[] = {0, 1e-9, 1e-7, 1e-6, 1e-4, 1e-2};
        // One draw a declarator: the operands of a product are evaluated
        // in an order of the compiler's.
        const double sign = u.coin() ? 1 : -1, gapScale = scales[u.below(6)], gapUnit = u.unit();
        const double gap = sign * gapScale * distance * gapUnit;
        const double sizes[] = {0, 1e-7, 1e-3, 0.1, 2};
        const double size = sizes[u.below(5)], sizeUnit = u.unit();
        const float r = static_cast<float>(size * distance * sizeUnit);
        spheres.emplace_back(ToFloat(x + out * (D(r) + gap)), r);
        const vec3 p = ToFloat(x + out * gap);
        double e[3];
        for (double& side : e) {
          const double sideScale = sizes[u.below(5)];
          side = sideScale * distance * u.unit();
        }
        const double o[3] = {out.x, out.y, out.z};
        float lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
          const float pk = k == 0 ? p.x : k == 1 ? p.y : p.z;
          const float far = static_cast<float>(D(pk) + (o[k] >= 0 ? e[k] : -e[k]));
          lo[k] = o[k] >= 0 ? pk : far;
          hi[k] = o[k] >= 0 ? far : pk;
        }
        boxes.emplace_back(vec3(lo[0], lo[1], lo[2]), vec3(hi[0], hi[1], hi[2]));
      }
      std::vector<unsigned char> sphereVisible(spheres.size()), boxVisible(boxes.size());
      fr.cull(spheres.data(), spheres.size(), sphereVisible.data());
      fr.cull(boxes.data(), boxes.size(), boxVisible.data());
      int failures = 0;
      const auto check = [&](const std::string& what, bool kept, bool batchKept,
                             const Outside(&by)[6]) {
        ++cases;
        double worst = -1e300, worstRelative = -1e300;
        for (const Outside& o : by) {
          worst = std::fmax(worst, o.by);
          worstRelative = std::fmax(worstRelative, o.by / o.scale);
        }
        if (std::fabs(worstRelative) <= 1.0 / 1048576) ++nearTheMargin;
        if (worst > 0 && kept) ++outsideButKept;
        const bool mustKeep = worst <= 0, mustCull = worstRelative > 1e-5;
        if (((mustKeep && !kept) || (mustCull && kept) || kept != batchKept) && ++failures <= 5) {
          ADD_FAILURE() << what << (mustKeep ? " is outside no plane" : " is clearly outside")
                        << ", outside by " << worst << " (" << worstRelative
                        << " relative); intersects " << kept << ", cull " << int{batchKept};
        }
      };
      for (std::size_t i = 0; i < spheres.size(); ++i) {
        Outside by[6];
        for (int k = 0; k < 6; ++k) by[k] = SphereOutside(exact, k, spheres[i]);
        check(Describe(spheres[i]), fr.intersects(spheres[i]), sphereVisible[i] != 0, by);
      }
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        Outside by[6];
        for (int k = 0; k < 6; ++k) by[k] = BoxOutside(exact, k, boxes[i]);
        check(Describe(boxes[i]), fr.intersects(boxes[i]), boxVisible[i] != 0, by);
      }
      EXPECT_EQ(failures, 0);
    }
  }
  EXPECT_GT(nearTheMargin, cases / 10);
  EXPECT_GT(outsideButKept, cases / 20);
}

// ------------------------------ The batches

// cull() gives each volume the answer of intersects(), 1 or 0, for every
// count 0..40 (groups of 8 and of 4 and a scalar tail, in every mix),
// returns the number of 1s, and writes nothing past visible[count - 1].
TEST(Frustum, CullBatchesEqualSingleCalls) {
  const mat4 m = mat4::perspective(1.0f, 1.25f, 0.5f, 80, clipDepth::ZERO_TO_ONE) *
                 mat4::lookAt(vec3(3, 1, 2), vec3(0, 0, -20), vec3(0, 1, 0));
  const frustum fr = frustum::fromMatrix(m, clipDepth::ZERO_TO_ONE);
  Uniforms u(41);
  sphere spheres[40];
  aabb boxes[40];
  for (int i = 0; i < 40; ++i) {
    const vec3 c{u.real(-60, 60), u.real(-60, 60), u.real(-90, 10)};
    const float r = u.real(0, 15);
    spheres[i] = sphere(c, r);
    boxes[i] = aabb(c - vec3(r, r * 0.5f, r), c + vec3(r * 0.25f, r, r));
  }
  // Inputs the lanes must treat as one call does.
  spheres[5].radius = -1;
  spheres[6].centre.y = kNaN;
  spheres[13].radius = kInf;
  spheres[22].centre.x = -kInf;
  boxes[3] = aabb::empty();
  boxes[9].min.z = kNaN;
  boxes[17] = aabb(vec3(1, 0, 0), vec3(0, 0, 0));
  boxes[30].max.x = kInf;
  std::size_t keptSpheres = 0, keptBoxes = 0;
  for (int i = 0; i < 40; ++i) {
    keptSpheres += fr.intersects(spheres[i]);
    keptBoxes += fr.intersects(boxes[i]);
  }
  ASSERT_GT(keptSpheres, 5u);
  ASSERT_LT(keptSpheres, 35u);
  ASSERT_GT(keptBoxes, 5u);
  ASSERT_LT(keptBoxes, 35u);
  const unsigned char guard = 0xA5;
  for (std::size_t count = 0; count <= 40; ++count) {
    SCOPED_TRACE(count);
    unsigned char visible[41];
    std::memset(visible, guard, sizeof visible);
    std::size_t want = 0;
    for (std::size_t i = 0; i < count; ++i) want += fr.intersects(spheres[i]);
    EXPECT_EQ(fr.cull(spheres, count, visible), want);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(visible[i], fr.intersects(spheres[i]) ? 1 : 0) << "sphere " << i;
    }
    EXPECT_EQ(visible[count], guard);

    std::memset(visible, guard, sizeof visible);
    want = 0;
    for (std::size_t i = 0; i < count; ++i) want += fr.intersects(boxes[i]);
    EXPECT_EQ(fr.cull(boxes, count, visible), want);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(visible[i], fr.intersects(boxes[i]) ? 1 : 0) << "box " << i;
    }
    EXPECT_EQ(visible[count], guard);
  }
  EXPECT_EQ(fr.cull(static_cast<const sphere*>(nullptr), 0, nullptr), 0u);
  EXPECT_EQ(fr.cull(static_cast<const aabb*>(nullptr), 0, nullptr), 0u);
}

// ------------------------------ aabb::transformed

// The exact image of a box's corner under m's rows 0..2, in double: each
// product of two floats is exact, the sums round at 1e-16.
D3 ExactImage(const mat4& m, D3 p) {
  double r[3];
  for (int i = 0; i < 3; ++i) {
    r[i] = ((static_cast<double>(m.at(0, i)) * p.x + static_cast<double>(m.at(1, i)) * p.y) +
            static_cast<double>(m.at(2, i)) * p.z) +
           D(m.at(3, i));
  }
  return {r[0], r[1], r[2]};
}
bool Encloses(const aabb& b, D3 p) {
  return D(b.min.x) <= p.x && p.x <= D(b.max.x) && D(b.min.y) <= p.y && p.y <= D(b.max.y) &&
         D(b.min.z) <= p.z && p.z <= D(b.max.z);
}

// An affine matrix with random rotation, scale, shear and translation.
mat4 RandomAffine(Uniforms& u) {
  const vec3 axis = vec3{u.real(-1, 1), u.real(-1, 1), u.real(-1, 1)}.normalized();
  const float scale = std::pow(10.0f, u.real(-2, 2)), angle = u.real(-3.2, 3.2);
  const vec3 scales{scale * u.real(0.1, 1), scale * u.real(0.1, 1), scale * u.real(0.1, 1)};
  mat4 m = mat4::rotate(axis.length() > 0 ? axis : vec3(0, 0, 1), angle) * mat4::scale(scales);
  m.at(1, 0) += u.real(-1, 1) * scale;  // shear
  const float reach = std::pow(10.0f, u.real(-1, 5));
  for (int i = 0; i < 3; ++i) m.at(3, i) = u.real(-D(reach), D(reach));
  return m;
}

// The box holds the exact images of all eight corners, for boxes near and
// far from the origin under random affine matrices, and so does the box of
// the fixture below, whose corner (min.x, min.y, max.z) the same formula
// without the widening misses in z by a rounding of its sums.
TEST(Transformed, BoxEnclosesTheExactCorners) {
  Uniforms u(8);
  for (int n = 0; n < 3000; ++n) {
    const mat4 m = RandomAffine(u);
    const float reach = std::pow(10.0f, u.real(-3, 5)), side = reach * u.real(0, 2);
    const vec3 lo{u.real(-D(reach), D(reach)), u.real(-D(reach), D(reach)),
                  u.real(-D(reach), D(reach))};
    const aabb box(lo, lo + vec3{side * u.real(0, 1), side * u.real(0, 1), side * u.real(0, 1)});
    const aabb image = box.transformed(m);
    for (int i = 0; i < 8; ++i) {
      const D3 corner{D(i & 1 ? box.max.x : box.min.x), D(i & 2 ? box.max.y : box.min.y),
                      D(i & 4 ? box.max.z : box.min.z)};
      ASSERT_TRUE(Encloses(image, ExactImage(m, corner)))
          << n << " " << Describe(box) << " corner " << i;
    }
  }

  const aabb box(Vec3Bits(0x425FEF5E, 0xC25A20F4, 0xC2A97A08),
                 Vec3Bits(0x42CF9CB2, 0xC2417E0F, 0xC2854569));
  const std::uint32_t columns[16] = {
      0x3F64D410, 0xBE35EC98, 0x3FF4BB0A, 0, 0xBF44984E, 0x3E1DADE0, 0xBF71CBD8, 0,
      0x3B92DC00, 0xBFD3965D, 0xBFDB1C1D, 0, 0xC1810126, 0xC2393FB2, 0xC2C1A2C8, 0x3F800000};
  mat4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = FromBits(columns[i]);
  // The unwidened bounds: the same sums of the smaller and of the larger
  // products, plus the translation.
  aabb plain;
  for (int i = 0; i < 3; ++i) {
    float t[3][2];
    for (int j = 0; j < 3; ++j) {
      t[j][0] = vexo::product(m.at(j, i), box.min[j]);
      t[j][1] = vexo::product(m.at(j, i), box.max[j]);
    }
    const float low = ((std::fmin(t[0][0], t[0][1]) + std::fmin(t[1][0], t[1][1])) +
                       std::fmin(t[2][0], t[2][1])) +
                      m.at(3, i);
    const float high = ((std::fmax(t[0][0], t[0][1]) + std::fmax(t[1][0], t[1][1])) +
                        std::fmax(t[2][0], t[2][1])) +
                       m.at(3, i);
    (i == 0 ? plain.min.x : i == 1 ? plain.min.y : plain.min.z) = low;
    (i == 0 ? plain.max.x : i == 1 ? plain.max.y : plain.max.z) = high;
  }
  int missed = 0;
  const aabb image = box.transformed(m);
  for (int i = 0; i < 8; ++i) {
    const D3 corner{D(i & 1 ? box.max.x : box.min.x), D(i & 2 ? box.max.y : box.min.y),
                    D(i & 4 ? box.max.z : box.min.z)};
    missed += !Encloses(plain, ExactImage(m, corner));
    EXPECT_TRUE(Encloses(image, ExactImage(m, corner))) << i;
  }
  EXPECT_GT(missed, 0);
}

// Any empty box, empty() or not, gives empty(), whatever the matrix.
TEST(Transformed, EmptyBoxStaysEmpty) {
  mat4 nan;
  for (float& e : nan.m) e = kNaN;
  const mat4 matrices[] = {mat4::identity(), mat4::translate(1, 2, 3) * mat4::scale(-1, 2, 0),
                           mat4(), nan};
  const aabb empties[] = {aabb::empty(), aabb(vec3(1, 0, 0), vec3(0, 1, 1)),
                          aabb(vec3(0, 0, 0), vec3(1, 1, -kInf))};
  for (const mat4& m : matrices) {
    for (const aabb& b : empties) {
      const aabb t = b.transformed(m);
      const float g[6] = {t.min.x, t.min.y, t.min.z, t.max.x, t.max.y, t.max.z};
      const float w[6] = {kInf, kInf, kInf, -kInf, -kInf, -kInf};
      EXPECT_TRUE(SameFloats(g, w)) << Describe(b);
    }
  }
}

// ------------------------------ sphere::transformed

// Points of the sphere's surface, mapped exactly, and the result's centre:
// all within the result's radius, evaluated in double.
::testing::AssertionResult EnclosesImage(const sphere& s, const mat4& m, Uniforms& u,
                                         const D3* extra = nullptr) {
  const sphere t = s.transformed(m);
  const D3 c = Of(t.centre);
  const auto test = [&](D3 direction) -> ::testing::AssertionResult {
    const D3 p = Of(s.centre) + direction * (static_cast<double>(s.radius) / Length(direction));
    const double d = Length(ExactImage(m, p) - c);
    if (d <= D(t.radius)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << Describe(s) << " -> " << Describe(t) << ": a point at " << d;
  };
  if (extra != nullptr) {
    const auto r = test(*extra);
    if (!r) return r;
  }
  for (int i = 0; i < 64; ++i) {
    D3 v{u(-1, 1), u(-1, 1), u(-1, 1)};
    if (i < 6)
      v = D3{i % 3 == 0 ? 1.0 : 0.0, i % 3 == 1 ? 1.0 : 0.0, i % 3 == 2 ? 1.0 : 0.0} *
          (i < 3 ? 1 : -1);
    if (Length(v) == 0) continue;
    const auto r = test(v);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

// Random spheres under random affine matrices; and the shear with rows
// (1, 1, 0), (0, 1, 0), (0, 0, 1), which stretches (1, 1.618, 0) by 1.618
// where its largest column is 1.414 long: the radius is the unit sphere's
// sqrt(3) bound plus the margin.
TEST(Transformed, SphereEnclosesTheExactImage) {
  Uniforms u(9);
  for (int n = 0; n < 2000; ++n) {
    const mat4 m = RandomAffine(u);
    const float reach = std::pow(10.0f, u.real(-3, 5));
    const vec3 c{u.real(-D(reach), D(reach)), u.real(-D(reach), D(reach)),
                 u.real(-D(reach), D(reach))};
    const sphere s(c, reach * std::pow(10.0f, u.real(-6, 1)));
    ASSERT_TRUE(EnclosesImage(s, m, u)) << n;
  }
  mat4 shear = mat4::identity();
  shear.at(1, 0) = 1;
  const double phi = (1 + std::sqrt(5.0)) / 2;
  const D3 stretched{1, phi, 0};
  const sphere unit(vec3(0, 0, 0), 1);
  const double longest = Length(ExactImage(shear, stretched * (1 / Length(stretched))));
  EXPECT_GT(longest, std::sqrt(2.0) + 0.2);
  EXPECT_TRUE(EnclosesImage(unit, shear, u, &stretched));
  const float k = std::sqrt(3.0f);
  EXPECT_TRUE(SameBits(unit.transformed(shear).radius,
                       k + vexo::product(k + std::ldexp(1.0f, -60), std::ldexp(1.0f, -20))));
  // The same away from the origin.
  for (const vec3 c : {vec3(1e4f, -3, 7), vec3(0.1f, 0.2f, 0.3f)}) {
    EXPECT_TRUE(
        EnclosesImage(sphere(c, 0.5f), mat4::translate(-20, 5, 1e3f) * shear, u, &stretched));
  }
}

// For a rotation times a scale (scale first) the columns are orthogonal and
// the radius is r times the largest column's length, within 2^-19 of it,
// for centres no farther out than the radius.
TEST(Transformed, SphereIsTightForRotationTimesScale) {
  Uniforms u(10);
  for (int n = 0; n < 1000; ++n) {
    const vec3 axis = vec3{u.real(-1, 1), u.real(-1, 1), u.real(-1, 1)}.normalized();
    const float scale = std::pow(10.0f, u.real(-3, 3)), angle = u.real(-3.2, 3.2);
    const vec3 scales{scale * u.real(0.1, 1), scale * u.real(0.1, 1), scale * u.real(0.1, 1)};
    const mat4 m =
        mat4::rotate(axis.length() > 0 ? axis : vec3(1, 0, 0), angle) * mat4::scale(scales);
    const float r = std::pow(10.0f, u.real(-4, 4));
    const sphere s(
        vec3{u.real(-D(r), D(r)), u.real(-D(r), D(r)), u.real(-D(r), D(r))} * (1.0f / 16), r);
    double longest = 0;
    for (int j = 0; j < 3; ++j) {
      longest = std::fmax(longest, Length(D3{D(m.at(j, 0)), D(m.at(j, 1)), D(m.at(j, 2))}));
    }
    const double want = D(r) * longest;
    const float got = s.transformed(m).radius;
    ASSERT_GE(D(got), want * (1 - 1e-7)) << n;
    ASSERT_LE(std::fabs(D(got) - want), std::ldexp(want, -19))
        << n << " " << Show(got) << " want " << want;
  }
  // The empty sphere stays empty: its radius is kept, the centre moved.
  const sphere empty = sphere(vec3(1, 2, 3), -1).transformed(mat4::translate(1, 1, 1));
  EXPECT_TRUE(SameBits(empty.centre, vec3(2, 3, 4)));
  EXPECT_TRUE(SameBits(empty.radius, -1.0f));
}

}  // namespace
