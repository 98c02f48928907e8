// Rays against boxes and triangles: the tables of cases, the conservative
// box test, and the watertight triangle test on shared edges and vertices
// of a grid mesh and of closed box meshes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "support.hpp"

namespace {

using vexo::aabb;
using vexo::mat4;
using vexo::ray;
using vexo::triangleHit;
using vexo::vec3;
using namespace vexo_test;

const float kNoHit = vexo::NO_HIT;

double D(float f) { return static_cast<double>(f); }

std::string Describe(const ray& r) {
  return "ray (" + Show(r.origin.x) + ", " + Show(r.origin.y) + ", " + Show(r.origin.z) +
         ") + t (" + Show(r.direction.x) + ", " + Show(r.direction.y) + ", " + Show(r.direction.z) +
         ")";
}

// ------------------------------ intersectAabb

TEST(Ray, IntersectAabbTable) {
  const aabb box({1, -1, -2}, {3, 1, 2});
  const aabb all({-kInf, -kInf, -kInf}, {kInf, kInf, kInf});
  const aabb halfSpace({5, -kInf, -kInf}, {kInf, kInf, kInf});
  struct Case {
    const char* name;
    vec3 origin, direction;
    aabb box;
    float t;
  };
  const Case cases[] = {
      {"inside", {2, 0, 0}, {1, 2, 3}, box, 0},
      {"inside, zero direction", {2, 0, 0}, {0, 0, 0}, box, 0},
      {"on a face, pointing out", {3, 0, 0}, {1, 0, 0}, box, 0},
      {"from -x", {-1, 0, 0}, {1, 0, 0}, box, 2},
      {"from +x, longer direction", {5, 0, 0}, {-2, 0, 0}, box, 1},
      {"behind", {5, 0, 0}, {1, 0, 0}, box, kNoHit},
      {"zero components, inside their slabs", {0, 0.5f, 0.5f}, {1, 0, -0.0f}, box, 1},
      {"zero component outside its slab", {0, 1.5f, 0}, {1, 0, 0}, box, kNoHit},
      {"-0 component outside its slab", {0, 0, -2.5f}, {1, 0, -0.0f}, box, kNoHit},
      {"in a face's plane", {0, 1, 0}, {1, 0, 0}, box, 1},
      {"along an edge", {0, 1, 2}, {1, 0, 0}, box, 1},
      {"through a corner", {0, 2, 3}, {1, -1, -1}, box, 1},
      {"zero direction outside", {0, 0, 0}, {0, 0, 0}, box, kNoHit},
      {"NaN origin", {kNaN, 0, 0}, {1, 0, 0}, box, kNoHit},
      {"NaN direction", {-1, 0, 0}, {1, kNaN, 0}, box, kNoHit},
      {"infinite origin", {-kInf, 0, 0}, {1, 0, 0}, box, kNoHit},
      {"infinite direction", {-1, 0, 0}, {kInf, 0, 0}, box, kNoHit},
      {"empty()", {0, 0, 0}, {1, 0, 0}, aabb::empty(), kNoHit},
      {"min above max", {2, 0, 0}, {1, 0, 0}, aabb({1, 0, 0}, {3, -1, 1}), kNoHit},
      {"NaN bound", {2, 0, 0}, {1, 0, 0}, aabb({1, kNaN, -1}, {3, 1, 1}), kNoHit},
      {"the infinite box", {1e30f, -3, 7}, {0, 1, 0}, all, 0},
      {"a half-space", {0, 0, 0}, {1, 1, 0}, halfSpace, 5},
      {"a half-space behind", {0, 0, 0}, {-1, 1, 0}, halfSpace, kNoHit},
      // 2 / 1e-39 rounds beyond FLT_MAX.
      {"entry beyond FLT_MAX", {-1, 0, 0}, {1e-39f, 0, 0}, box, kNoHit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(ray(c.origin, c.direction).intersectAabb(c.box), c.t));
  }
  // A hit starting inside is +0, whatever the signs.
  EXPECT_TRUE(SameBits(ray({2, -0.0f, -0.0f}, {-1, -1, -1}).intersectAabb(box), 0.0f));
}

// The exact slab test in double precision: the differences are exact, the
// quotients round at 1e-16 relative, far inside the library's 2^-21.
bool MeetsExactly(const ray& r, const aabb& b) {
  double tNear = 0, tFar = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 3; ++i) {
    const double o = D(r.origin[i]), d = D(r.direction[i]), lo = D(b.min[i]), hi = D(b.max[i]);
    if (d == 0) {
      if (o < lo || o > hi) return false;
      continue;
    }
    const double t0 = (lo - o) / d, t1 = (hi - o) / d;
    tNear = std::fmax(tNear, std::fmin(t0, t1));
    tFar = std::fmin(tFar, std::fmax(t0, t1));
  }
  return tNear <= tFar;
}

// Rays from random origins aimed at points of a box's edges and at its
// corners, near and far from the origin, from near and far away: each that
// meets the box in exact arithmetic hits. The rounded directions put about
// half of them just outside, where the test may answer either way, and
// many of the rest inside by less than the quotients' rounding, which the
// margin covers.
TEST(Ray, IntersectAabbIsConservative) {
  Uniforms u(5);
  int required = 0, total = 0;
  for (int n = 0; n < 20000; ++n) {
    const float reach = std::pow(10.0f, u.real(-2, 4)), side = reach * u.real(0.001, 1);
    const vec3 lo{u.real(-D(reach), D(reach)), u.real(-D(reach), D(reach)),
                  u.real(-D(reach), D(reach))};
    const aabb box(lo,
                   lo + vec3{side * u.real(0.1, 1), side * u.real(0.1, 1), side * u.real(0.1, 1)});
    // A corner, or a point of an edge running along one axis.
    const int corner = static_cast<int>(u.unit() * 8), axis = static_cast<int>(u.unit() * 4);
    float target[3];
    for (int i = 0; i < 3; ++i) target[i] = (corner >> i & 1) ? box.max[i] : box.min[i];
    if (axis < 3) target[axis] = box.min[axis] + (box.max[axis] - box.min[axis]) * u.real(0, 1);
    const float away = side * std::pow(10.0f, u.real(-3, 3));
    const vec3 origin{target[0] + u.real(-D(away), D(away)), target[1] + u.real(-D(away), D(away)),
                      target[2] + u.real(-D(away), D(away))};
    // Half of them unit length, as pickRay gives: then the quotients at the
    // point aimed at are no longer all 1, and round apart.
    const vec3 towards = vec3(target[0], target[1], target[2]) - origin;
    const ray r(origin, n % 2 == 0 ? towards : towards.normalized());
    ++total;
    if (!MeetsExactly(r, box)) continue;
    ++required;
    ASSERT_GE(r.intersectAabb(box), 0.0f) << n << " " << Describe(r);
  }
  EXPECT_GT(required, total / 4);
}

// ------------------------------ intersectTriangle and hitTriangle

// t bit for bit, the weights by value: the sign of a zero weight is the
// sign the edge function's zero takes over det's, which nothing promises.
::testing::AssertionResult SameHit(const triangleHit& got, float t, const vec3& weights) {
  if (SameFloat(got.t, t) && got.barycentric.x == weights.x && got.barycentric.y == weights.y &&
      got.barycentric.z == weights.z) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "got t " << Show(got.t) << ", weights " << Show(got.barycentric.x) << " "
         << Show(got.barycentric.y) << " " << Show(got.barycentric.z) << "; want t " << Show(t)
         << ", weights " << Show(weights.x) << " " << Show(weights.y) << " " << Show(weights.z);
}

// Both sides, either winding, any direction length, and the misses, on the
// triangle (0,0,0), (4,0,0), (0,4,0), whose every result here is exact.
// A miss has the weights (+0, +0, +0).
TEST(Ray, TriangleTable) {
  const vec3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
  struct Case {
    const char* name;
    vec3 origin, direction;
    float t;
    vec3 weights;
  };
  const Case cases[] = {
      {"from above", {1, 1, 5}, {0, 0, -1}, 5, {0.5f, 0.25f, 0.25f}},
      {"from below", {1, 1, -5}, {0, 0, 1}, 5, {0.5f, 0.25f, 0.25f}},
      {"a direction of length 2", {1, 1, 5}, {0, 0, -2}, 2.5f, {0.5f, 0.25f, 0.25f}},
      {"at a vertex", {4, 0, 3}, {0, 0, -1}, 3, {0, 1, 0}},
      {"on an edge", {2, 2, 3}, {0, 0, -1}, 3, {0, 0.5f, 0.5f}},
      {"oblique", {0, 0, 2}, {2, 1, -2}, 1, {0.25f, 0.5f, 0.25f}},
      {"starting on it", {1, 1, 0}, {0, 0, 1}, 0, {0.5f, 0.25f, 0.25f}},
      {"outside an edge", {2.5f, 2, 3}, {0, 0, -1}, kNoHit, {}},
      {"behind", {1, 1, 5}, {0, 0, 1}, kNoHit, {}},
      {"parallel", {1, 1, 5}, {1, 0, 0}, kNoHit, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const ray r(k.origin, k.direction);
    EXPECT_TRUE(SameHit(r.hitTriangle(a, b, c), k.t, k.weights));
    EXPECT_TRUE(SameBits(r.intersectTriangle(a, b, c), k.t));
    // The other winding: the same t, b's and c's weights swapped.
    const vec3 swapped(k.weights.x, k.weights.z, k.weights.y);
    EXPECT_TRUE(SameHit(r.hitTriangle(a, c, b), k.t, swapped));
    if (k.t < 0) {
      EXPECT_TRUE(SameBits(r.hitTriangle(a, b, c).barycentric, vec3()));
    }
  }
}

// Triangles of zero area never hit, nor do a zero direction and NaN or
// infinite inputs; each is aimed at by a ray that would otherwise meet it.
TEST(Ray, TriangleDegenerateInputsNeverHit) {
  const ray down({1, 0.5f, 5}, {0, 0, -1});
  const ray alongX({-1, 1, 0}, {1, 0, 0});
  struct Case {
    const char* name;
    ray r;
    vec3 a, b, c;
  };
  const Case cases[] = {
      {"two equal vertices", down, {0, 0, 0}, {0, 0, 0}, {2, 2, 0}},
      {"two equal vertices, other pair", down, {0, 0, 0}, {4, 0, 0}, {4, 0, 0}},
      {"three equal vertices", ray({1, 1, 5}, {0, 0, -1}), {1, 1, 0}, {1, 1, 0}, {1, 1, 0}},
      {"collinear along x", ray({1, 0, 5}, {0, 0, -1}), {0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
      {"collinear, the ray along the line",
       ray({-1, 0, 0}, {1, 0, 0}),
       {0, 0, 0},
       {1, 0, 0},
       {3, 0, 0}},
      {"edge on, the ray in its plane", alongX, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}},
      {"zero direction on it", ray({1, 1, 0}, {0, 0, 0}), {0, 0, 0}, {4, 0, 0}, {0, 4, 0}},
      {"NaN origin", ray({1, kNaN, 5}, {0, 0, -1}), {0, 0, 0}, {4, 0, 0}, {0, 4, 0}},
      {"NaN direction", ray({1, 1, 5}, {kNaN, 0, -1}), {0, 0, 0}, {4, 0, 0}, {0, 4, 0}},
      {"infinite direction", ray({1, 1, 5}, {0, 0, -kInf}), {0, 0, 0}, {4, 0, 0}, {0, 4, 0}},
      {"infinite origin", ray({1, 1, kInf}, {0, 0, -1}), {0, 0, 0}, {4, 0, 0}, {0, 4, 0}},
      {"NaN vertex", down, {0, 0, 0}, {4, kNaN, 0}, {0, 4, 0}},
      {"infinite vertex", down, {0, 0, 0}, {kInf, 0, 0}, {0, 4, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const triangleHit hit = k.r.hitTriangle(k.a, k.b, k.c);
    EXPECT_TRUE(SameBits(hit.t, kNoHit));
    EXPECT_TRUE(SameBits(hit.barycentric, vec3()));
    EXPECT_TRUE(SameBits(k.r.intersectTriangle(k.a, k.b, k.c), kNoHit));
  }
}

// An edge function whose two products round to the same float while the
// exact ones differ by 2^-46: the ray (the z axis) passes that close to the
// shared edge b-c, exactly on a2's side. The float difference is 0, which
// alone would count as on the edge and hit both triangles; recomputed in
// double it has its exact sign, so only the triangle the ray crosses is
// hit, in either winding.
TEST(Ray, TriangleEdgeSignIsExactWhereItRoundsToZero) {
  const float e23 = std::ldexp(1.0f, -23), e22 = std::ldexp(1.0f, -22);
  const vec3 b(1 + e23, 1, 1), c(-(1 + e22), -(1 + e23), 1);
  const vec3 a(1, -1, 1), a2(-1, 1, 1);
  const ray zAxis({0, 0, 0}, {0, 0, 1});
  EXPECT_TRUE(SameBits(zAxis.intersectTriangle(a, b, c), kNoHit));
  EXPECT_TRUE(SameBits(zAxis.intersectTriangle(a, c, b), kNoHit));
  EXPECT_TRUE(SameBits(zAxis.intersectTriangle(a2, b, c), 1.0f));
  EXPECT_TRUE(SameBits(zAxis.intersectTriangle(a2, c, b), 1.0f));
}

// ------------------------------ Watertight

// The usual Möller-Trumbore test without an epsilon, in plain float
// arithmetic, for comparison only: how many of the rays that must hit it
// loses.
bool MollerTrumboreHits(const ray& r, const vec3& a, const vec3& b, const vec3& c) {
  const vec3 e1 = b - a, e2 = c - a;
  const vec3 p = r.direction.cross(e2);
  const float det = e1.dot(p);
  if (det == 0) return false;
  const float inv = 1 / det;
  const vec3 s = r.origin - a;
  const float u = s.dot(p) * inv;
  if (u < 0 || u > 1) return false;
  const vec3 q = s.cross(e1);
  const float v = r.direction.dot(q) * inv;
  if (v < 0 || u + v > 1) return false;
  return e2.dot(q) * inv >= 0;
}

struct Triangle {
  vec3 a, b, c;
};
struct Tally {
  int rays = 0, mollerTrumboreMisses = 0;
};

// True when r hits one of the triangles; counts whether Möller-Trumbore
// would have.
bool HitsOneOf(const ray& r, const std::vector<Triangle>& mesh, const std::vector<int>& which,
               Tally& tally) {
  bool hit = false, mt = false;
  for (const int i : which) {
    const Triangle& t = mesh[static_cast<std::size_t>(i)];
    hit = hit || r.intersectTriangle(t.a, t.b, t.c) >= 0;
    mt = mt || MollerTrumboreHits(r, t.a, t.b, t.c);
  }
  ++tally.rays;
  tally.mollerTrumboreMisses += !mt;
  return hit;
}

// A 16 x 16 grid of quads of two triangles each, on x, y in 0..6 with
// steps not representable and heights jittered, vertices floats. Rays from
// random origins above, aimed at the midpoint and at random points of
// every interior edge (the two triangles' shared edge, computed in float)
// hit one of the two triangles; rays aimed at every interior vertex hit
// one of the six around it. The slopes stay below 0.3 and the rays within
// 47 degrees of vertical, so that no ray meets the mesh edge on, where it
// could pass a fold of the mesh between two triangles and meet neither.
TEST(Ray, TriangleWatertightOnAGrid) {
  const int n = 16;
  Uniforms u(16);
  std::vector<vec3> v;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      v.emplace_back(static_cast<float>(i) * 0.37f, static_cast<float>(j) * 0.37f,
                     u.real(-0.05, 0.05));
    }
  }
  const auto at = [](int i, int j) { return static_cast<std::size_t>(j * (n + 1) + i); };
  // Quad (i, j) is triangles 2q and 2q + 1, q = j * n + i, split along the
  // diagonal from (i, j) to (i + 1, j + 1), both counter-clockwise from
  // above.
  std::vector<Triangle> mesh;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      mesh.push_back({v[at(i, j)], v[at(i + 1, j)], v[at(i + 1, j + 1)]});
      mesh.push_back({v[at(i, j)], v[at(i + 1, j + 1)], v[at(i, j + 1)]});
    }
  }
  const auto tri = [](int i, int j, int half) { return 2 * (j * n + i) + half; };
  struct Edge {
    vec3 p, q;
    std::vector<int> triangles;
  };
  std::vector<Edge> edges;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      edges.push_back({v[at(i, j)], v[at(i + 1, j + 1)], {tri(i, j, 0), tri(i, j, 1)}});
      if (j > 0) edges.push_back({v[at(i, j)], v[at(i + 1, j)], {tri(i, j, 0), tri(i, j - 1, 1)}});
      if (i > 0) edges.push_back({v[at(i, j)], v[at(i, j + 1)], {tri(i, j, 1), tri(i - 1, j, 0)}});
    }
  }
  Tally tally;
  const auto aim = [&u](const vec3& target) {
    const vec3 origin{target.x + u.real(-3, 3), target.y + u.real(-3, 3), u.real(4, 40)};
    return ray(origin, target - origin);
  };
  for (const Edge& e : edges) {
    for (int k = 0; k < 9; ++k) {
      const vec3 target = k == 0 ? (e.p + e.q) * 0.5f : e.p + (e.q - e.p) * u.real(0.01, 0.99);
      const ray r = aim(target);
      ASSERT_TRUE(HitsOneOf(r, mesh, e.triangles, tally)) << Describe(r);
    }
  }
  for (int j = 1; j < n; ++j) {
    for (int i = 1; i < n; ++i) {
      const std::vector<int> ring = {tri(i, j, 0),         tri(i, j, 1),         tri(i - 1, j, 0),
                                     tri(i - 1, j - 1, 0), tri(i - 1, j - 1, 1), tri(i, j - 1, 1)};
      for (int k = 0; k < 4; ++k) {
        const ray r = aim(v[at(i, j)]);
        ASSERT_TRUE(HitsOneOf(r, mesh, ring, tally)) << Describe(r);
      }
    }
  }
  std::printf("grid: %d rays, %d missed by Moller-Trumbore\n", tally.rays,
              tally.mollerTrumboreMisses);
  RecordProperty("moller_trumbore_misses", tally.mollerTrumboreMisses);
}

// The length of the exact chord of the ray through the convex solid of the
// box with the given corners, in units of the direction, from the planes
// of its faces in double precision (each through three of the face's
// corners, which the fourth is within float rounding of); negative where
// the ray misses.
double Chord(const ray& r, const vec3 (&c)[8], const vec3& centre) {
  double tNear = 0, tFar = std::numeric_limits<double>::infinity();
  for (int face = 0; face < 6; ++face) {
    const int axis = face / 2, a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    const vec3& p0 = c[(face % 2) << axis];
    const vec3& p1 = c[((face % 2) << axis) ^ 1 << a1];
    const vec3& p2 = c[((face % 2) << axis) ^ 1 << a2];
    const double ux = D(p1.x) - D(p0.x), uy = D(p1.y) - D(p0.y), uz = D(p1.z) - D(p0.z);
    const double vx = D(p2.x) - D(p0.x), vy = D(p2.y) - D(p0.y), vz = D(p2.z) - D(p0.z);
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    if (nx * (D(p0.x) - D(centre.x)) + ny * (D(p0.y) - D(centre.y)) + nz * (D(p0.z) - D(centre.z)) <
        0) {
      nx = -nx, ny = -ny, nz = -nz;
    }
    const double toPlane = nx * (D(p0.x) - D(r.origin.x)) + ny * (D(p0.y) - D(r.origin.y)) +
                           nz * (D(p0.z) - D(r.origin.z));
    const double along = nx * D(r.direction.x) + ny * D(r.direction.y) + nz * D(r.direction.z);
    if (along == 0) {
      if (toPlane < 0) return -1;
      continue;
    }
    const double t = toPlane / along;
    if (along < 0)
      tNear = std::fmax(tNear, t);
    else
      tFar = std::fmin(tFar, t);
  }
  return tFar - tNear;
}

// The 12 triangles of a box with the given corners (corner i has bit 0 for
// x, 1 for y, 2 for z), outward counter-clockwise.
const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                          {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
std::vector<Triangle> BoxMesh(const vec3 (&c)[8]) {
  std::vector<Triangle> mesh;
  for (const auto& f : kFaces) {
    mesh.push_back({c[f[0]], c[f[1]], c[f[2]]});
    mesh.push_back({c[f[0]], c[f[2]], c[f[3]]});
  }
  return mesh;
}

// A closed box mesh, axis-aligned and rotated (its vertices then not
// representable, its faces not quite flat): rays from outside aimed at
// points of its faces, edges and corners hit one of the 12 triangles, each
// that passes through the box in exact arithmetic (evaluated in double
// precision, a chord longer than 1e-4 of the distance to the point aimed
// at); every ray from inside does. A ray that only grazes an edge or a
// corner from outside is within rounding of meeting neither triangle in
// the ray's frame, and may miss.
TEST(Ray, TriangleWatertightOnClosedBoxes) {
  const vec3 half(1.25f, 0.75f, 2.5f), centre(3, -1, 0.5f);
  const mat4 rotated = mat4::translate(centre) * mat4::rotate(vec3(1, 2, 3).normalized(), 0.7f);
  Uniforms u(12);
  Tally tally;
  for (const bool rotate : {false, true}) {
    SCOPED_TRACE(rotate ? "rotated" : "axis-aligned");
    const auto place = [&](const vec3& local) {
      return rotate ? rotated.transformPoint(local) : local + centre;
    };
    vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
      corners[i] =
          place(vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z));
    }
    const std::vector<Triangle> mesh = BoxMesh(corners);
    std::vector<int> all(12);
    for (int i = 0; i < 12; ++i) all[static_cast<std::size_t>(i)] = i;
    int required = 0, total = 0;
    for (int n = 0; n < 6000; ++n) {
      // A point of a face (kind 0), of an edge (1), a corner (2) or a point
      // of the diagonal two triangles of a face share (3), from the box's
      // float corners, and an origin outside.
      const int kind = n % 4, face = static_cast<int>(u.unit() * 6);
      const int axis = face / 2, a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
      const bool flip1 = u.unit() < 0.5, flip2 = u.unit() < 0.5;
      const int base = (face % 2) << axis | (flip1 ? 1 << a1 : 0) | (flip2 ? 1 << a2 : 0);
      const float s = kind == 2 ? 0 : u.real(0, 1), t = kind == 0 ? u.real(0, 1) : 0;
      const vec3 c0 = corners[base], c1 = corners[base ^ 1 << a1], c2 = corners[base ^ 1 << a2];
      const vec3 d0 = corners[kFaces[face][0]], d2 = corners[kFaces[face][2]];
      const vec3 target = kind == 3   ? d0 + (d2 - d0) * s
                          : kind == 2 ? c0
                                      : c0 + (c1 - c0) * s + (c2 - c0) * t;
      vec3 origin;
      do {
        origin = place(vec3{u.real(-8, 8), u.real(-8, 8), u.real(-8, 8)});
      } while (std::fabs(origin.x - centre.x) < 3 && std::fabs(origin.y - centre.y) < 3 &&
               std::fabs(origin.z - centre.z) < 3);
      const ray r(origin, target - origin);
      ++total;
      if (!(Chord(r, corners, rotate ? rotated.transformPoint(vec3()) : centre) > 1e-4)) continue;
      ++required;
      ASSERT_TRUE(HitsOneOf(r, mesh, all, tally)) << n << " " << Describe(r);
    }
    EXPECT_GT(required, total / 2);
    for (int n = 0; n < 2000; ++n) {
      const vec3 inside = place(vec3{half.x * u.real(-0.999, 0.999), half.y * u.real(-0.999, 0.999),
                                     half.z * u.real(-0.999, 0.999)});
      const vec3 direction{u.real(-1, 1), u.real(-1, 1), u.real(-1, 1)};
      if (direction.length() == 0) continue;
      const ray r(inside, direction);
      ASSERT_TRUE(HitsOneOf(r, mesh, all, tally)) << n << " " << Describe(r);
    }
  }
  std::printf("closed boxes: %d rays, %d missed by Moller-Trumbore\n", tally.rays,
              tally.mollerTrumboreMisses);
  RecordProperty("moller_trumbore_misses", tally.mollerTrumboreMisses);
}

}  // namespace
