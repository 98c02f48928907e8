// vexo side by side with GLM, Eigen and cglm: every operation runs in all four
// libraries over the same 4096 prepared inputs, in one binary, and the table
// at the end gives ns per operation, vexo's ratio to the fastest peer, and the
// geometric mean of the ratios. The batch row transforms 1,000,000 points by
// one matrix; "copy" is the machine's floor for it, a memcpy of the same
// bytes.
//
// Peers get the work vexo's contract implies: fromAxisAngle normalizes the
// axis in every library, transformPoint divides by w. The inverses run over
// well-conditioned affine matrices (rotation * scale * translation); cglm's
// affine inverse, glm_inv_tr, assumes a pure rotation and transposes the 3x3,
// so it does less work than the others (and is not the inverse of these
// scaled inputs).
//
// The culling and picking rows build each library's frustum planes of a
// view-projection, test spheres and boxes against them, transform boxes and
// intersect rays with boxes and triangles; the culling batches run
// frustum::cull over 100,000 spheres and boxes against each peer's loop of
// single tests and against a memcpy of the bytes read and written. Their
// results are compared across the libraries before anything is timed (see
// Checked).
//
// The camera rows build 0..1 projections (and a reversed infinite one), map
// points to the window and back, pick rays and intersect them, against each
// peer's own function where it has one; a peer without one prints "-" and is
// left out of the row's ratio. The latency rows ("latency:op") chain kN calls
// of one operation, each result feeding the next call (see AddLatency).
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common.hpp"
#include "math3d.hpp"
#include "peers.hpp"

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cglm/cglm.h>
// cglm.h brings only the depth range it is configured for (-1..1); the 0..1
// builders and project come from their own headers.
#include <cglm/clipspace/ortho_rh_zo.h>
#include <cglm/clipspace/persp_rh_zo.h>
#include <cglm/clipspace/project_zo.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/intersect.hpp>
#include <glm/gtx/quaternion.hpp>

namespace {

const int kN = 4096;
const std::size_t kBatch = 1000000;
const std::size_t kCull = 100000;  // volumes in each culling batch

using vexobench::M3;
using vexobench::M4;
using vexobench::Pseudo;
using vexobench::Q;
using vexobench::ToCglm;
using vexobench::ToEigen;
using vexobench::ToGlm;
using vexobench::V2;
using vexobench::V3;
using vexobench::V4;

// The shared inputs, in vexo's types; each library converts them once.
struct Inputs {
  std::vector<vexo::vec3> a, b, eye;
  std::vector<vexo::vec4> v;
  std::vector<vexo::mat4> m, n, affine;
  std::vector<vexo::quat> q, r;
  std::vector<float> t, angle, fov, aspect;
  std::vector<vexo::vec3> points;
  // The camera rows.
  vexo::vec4 viewport;
  std::vector<vexo::mat4> view, proj;
  std::vector<float> zNear, zFar, left, right, bottom, top, boxLeft, boxRight, boxBottom, boxTop;
  std::vector<vexo::vec3> world, window;
  std::vector<float> pixelX, pixelY, radius, offset;
  std::vector<vexo::ray> rays;
  std::vector<vexo::vec3> centre, normal;
  // The latency chains.
  std::vector<vexo::vec3> positive, shortA;
  std::vector<vexo::mat4> rotation, rigid;
  // The culling and picking rows.
  std::vector<vexo::mat4> viewProj;
  std::vector<vexo::frustum> frusta;
  std::vector<vexo::sphere> spheres, manySpheres;
  std::vector<vexo::aabb> boxes, manyBoxes, localBoxes, rayBoxes;
  std::vector<vexo::vec3> triA, triB, triC;
  Inputs() {
    unsigned s = 12345;
    for (int i = 0; i < kN; ++i) {
      a.emplace_back(Pseudo(s), Pseudo(s), Pseudo(s));
      b.emplace_back(Pseudo(s), Pseudo(s), Pseudo(s));
      eye.emplace_back(Pseudo(s) * 5, Pseudo(s) * 5, 5 + Pseudo(s));
      v.emplace_back(Pseudo(s), Pseudo(s), Pseudo(s), 1.0f);
      vexo::mat4 mm;
      for (float& e : mm.m) e = Pseudo(s);
      mm.at(3, 3) = 2.0f + Pseudo(s);
      m.push_back(mm);
      q.push_back(vexo::quat(Pseudo(s), Pseudo(s), Pseudo(s), Pseudo(s)).normalized());
      r.push_back(vexo::quat(Pseudo(s), Pseudo(s), Pseudo(s), Pseudo(s)).normalized());
      t.push_back(0.5f + 0.5f * Pseudo(s));
      angle.push_back(3.0f * Pseudo(s));
      fov.push_back(1.0f + 0.5f * Pseudo(s));
      aspect.push_back(1.5f + 0.3f * Pseudo(s));
    }
    for (std::size_t i = 0; i < kBatch; ++i) points.emplace_back(Pseudo(s), Pseudo(s), Pseudo(s));
    // The right operands of mat4 * mat4, and the affine matrices for the
    // inverses: a rotation, a scale of 0.5..2 on each axis and a translation
    // of up to 10, built once. A seed of their own keeps the inputs above as
    // they were.
    unsigned u = 67890;
    for (int i = 0; i < kN; ++i) {
      vexo::mat4 nn;
      for (float& e : nn.m) e = Pseudo(u);
      nn.at(3, 3) = 2.0f + Pseudo(u);
      n.push_back(nn);
      const vexo::quat rot = vexo::quat(Pseudo(u), Pseudo(u), Pseudo(u), Pseudo(u)).normalized();
      const vexo::vec3 scale(1.25f + 0.75f * Pseudo(u), 1.25f + 0.75f * Pseudo(u),
                             1.25f + 0.75f * Pseudo(u));
      const vexo::vec3 move(10 * Pseudo(u), 10 * Pseudo(u), 10 * Pseudo(u));
      affine.push_back(vexo::mat4::fromQuat(rot) * vexo::mat4::scale(scale) *
                       vexo::mat4::translate(move));
    }
    // The camera rows, from a seed of their own. Camera i looks from eye[i]
    // at a[i] through a 0..1 perspective of fov[i] and aspect[i], its near
    // plane at 0.05..0.5 and its far plane at 50..500, into a 1920x1080
    // viewport. Per camera: the off-centre near rectangle of a frustum (the
    // centre moved by up to a fifth of its half sizes), an orthographic box
    // 10..40 high, a world point 1..50 ahead inside 90% of the field of view
    // and its window coordinates, a pixel to pick through, the ray picked
    // through it (unit direction), a sphere of radius 0.5..1.5 whose centre
    // lies 1..50 along that ray moved by up to 1.25 radii on each axis (about
    // half the rays hit), and a plane crossing the ray 5 behind to 50 ahead
    // of its origin (about one in eleven behind, a miss).
    using vexo::clipDepth;
    viewport = vexo::vec4(0, 0, 1920, 1080);
    unsigned c = 24680;
    for (int i = 0; i < kN; ++i) {
      const float zn = 0.275f + 0.225f * Pseudo(c), zf = 275 + 225 * Pseudo(c);
      zNear.push_back(zn);
      zFar.push_back(zf);
      view.push_back(vexo::mat4::lookAt(eye[i], a[i], vexo::vec3(0, 1, 0)));
      proj.push_back(vexo::mat4::perspective(fov[i], aspect[i], zn, zf, clipDepth::ZERO_TO_ONE));
      const float tanHalf = std::tan(fov[i] / 2);
      const float ty = zn * tanHalf, tx = ty * aspect[i];
      const float sx = 0.2f * tx * Pseudo(c), sy = 0.2f * ty * Pseudo(c);
      left.push_back(sx - tx);
      right.push_back(sx + tx);
      bottom.push_back(sy - ty);
      top.push_back(sy + ty);
      const float h = 12.5f + 7.5f * Pseudo(c), cx = 5 * Pseudo(c), cy = 5 * Pseudo(c);
      boxLeft.push_back(cx - h * aspect[i]);
      boxRight.push_back(cx + h * aspect[i]);
      boxBottom.push_back(cy - h);
      boxTop.push_back(cy + h);
      const float ahead = 25.5f + 24.5f * Pseudo(c);
      const float vy = 0.9f * ahead * tanHalf * Pseudo(c);
      const float vx = 0.9f * ahead * tanHalf * aspect[i] * Pseudo(c);
      world.push_back(view[i].inverted().transformPoint(vexo::vec3(vx, vy, -ahead)));
      window.push_back(vexo::project(world[i], view[i], proj[i], viewport, clipDepth::ZERO_TO_ONE));
      pixelX.push_back(960 + 960 * Pseudo(c));
      pixelY.push_back(540 + 540 * Pseudo(c));
      rays.push_back(
          vexo::pickRay(pixelX[i], pixelY[i], view[i], proj[i], viewport, clipDepth::ZERO_TO_ONE));
      const float size = 1.0f + 0.5f * Pseudo(c), along = 25.5f + 24.5f * Pseudo(c);
      radius.push_back(size);
      centre.push_back(rays[i].pointAt(along) +
                       vexo::vec3(Pseudo(c), Pseudo(c), Pseudo(c)) * (1.25f * size));
      normal.push_back(vexo::vec3(Pseudo(c), Pseudo(c), Pseudo(c)).normalized());
      offset.push_back(normal[i].dot(rays[i].pointAt(22.5f + 27.5f * Pseudo(c))));
    }
    // The latency chains: offsets with every component in 0.25..1, the
    // cross operands a[i] halved (shorter than 1), the rotations of q[i],
    // and the rotations of r[i] followed by a move of up to 1 on each axis.
    for (int i = 0; i < kN; ++i) {
      positive.emplace_back(0.625f + 0.375f * Pseudo(c), 0.625f + 0.375f * Pseudo(c),
                            0.625f + 0.375f * Pseudo(c));
      shortA.push_back(a[i] * 0.5f);
      rotation.push_back(vexo::mat4::fromQuat(q[i]));
      rigid.push_back(vexo::mat4::translate(vexo::vec3(Pseudo(c), Pseudo(c), Pseudo(c))) *
                      vexo::mat4::fromQuat(r[i]));
    }
    // The culling and picking rows, from a seed of their own. Camera i's
    // view-projection takes depth to -1..1 (the range cglm's planes assume),
    // and its frustum is fromMatrix of it. Each volume lies 0..55 ahead of
    // its camera, off the view axis by up to kSpread times the half field of
    // view on each axis, so that about half of them are outside: spheres of
    // radius 0.5..1.5, boxes of half sizes 0.25..1.5 on each axis. The
    // batches place 100,000 of each around camera 0 alike. The boxes to
    // transform have centres within 1 of the origin and half sizes
    // 0.1..1, under the affine matrices of the inverses. Along each picked
    // ray, 1..50 ahead, an equilateral triangle in a random plane, its
    // vertices a size of 0.5..1.5 from its centre, moved off the ray by up
    // to half a size on each axis, and a box of half sizes 0.25..1.5 sizes,
    // moved off by up to 1.5 sizes, so that about half the rays hit each.
    unsigned k = 13579;
    const float kSpread = 1.6f, kTriangleOff = 0.5f;
    const auto volumeCentre = [&](int camera) {
      const float ahead = 27.5f + 27.5f * Pseudo(k), tanHalf = std::tan(fov[camera] / 2);
      const float vy = kSpread * ahead * tanHalf * Pseudo(k);
      const float vx = kSpread * ahead * tanHalf * aspect[camera] * Pseudo(k);
      return vexo::vec3(vx, vy, -ahead);
    };
    const auto halfSizes = [&] {
      return vexo::vec3(0.875f + 0.625f * Pseudo(k), 0.875f + 0.625f * Pseudo(k),
                        0.875f + 0.625f * Pseudo(k));
    };
    const vexo::mat4 world0 = view[0].inverted();
    for (int i = 0; i < kN; ++i) {
      const vexo::mat4 projection = vexo::mat4::perspective(fov[i], aspect[i], zNear[i], zFar[i]);
      viewProj.push_back(projection * view[i]);
      frusta.push_back(vexo::frustum::fromMatrix(viewProj[i], clipDepth::NEGATIVE_ONE_TO_ONE));
      const vexo::mat4 toWorld = view[i].inverted();
      spheres.emplace_back(toWorld.transformPoint(volumeCentre(i)), 1.0f + 0.5f * Pseudo(k));
      const vexo::vec3 centreI = toWorld.transformPoint(volumeCentre(i)), halfI = halfSizes();
      boxes.emplace_back(centreI - halfI, centreI + halfI);
      const vexo::vec3 local(Pseudo(k), Pseudo(k), Pseudo(k));
      const vexo::vec3 localHalf(0.55f + 0.45f * Pseudo(k), 0.55f + 0.45f * Pseudo(k),
                                 0.55f + 0.45f * Pseudo(k));
      localBoxes.emplace_back(local - localHalf, local + localHalf);
      const float size = 1.0f + 0.5f * Pseudo(k), along = 25.5f + 24.5f * Pseudo(k);
      const vexo::vec3 onRay = rays[i].pointAt(along) +
                               vexo::vec3(Pseudo(k), Pseudo(k), Pseudo(k)) * (kTriangleOff * size);
      const vexo::vec3 u = vexo::vec3(Pseudo(k), Pseudo(k), Pseudo(k)).normalized();
      const vexo::vec3 w = u.cross(vexo::vec3(Pseudo(k), Pseudo(k), Pseudo(k))).normalized();
      triA.push_back(onRay + u * size);
      triB.push_back(onRay + (u * -0.5f + w * 0.866f) * size);
      triC.push_back(onRay + (u * -0.5f - w * 0.866f) * size);
      const vexo::vec3 boxHalf = halfSizes() * size;
      const vexo::vec3 boxCentre =
          rays[i].pointAt(along) + vexo::vec3(Pseudo(k), Pseudo(k), Pseudo(k)) * (1.5f * size);
      rayBoxes.emplace_back(boxCentre - boxHalf, boxCentre + boxHalf);
    }
    for (std::size_t i = 0; i < kCull; ++i) {
      manySpheres.emplace_back(world0.transformPoint(volumeCentre(0)), 1.0f + 0.5f * Pseudo(k));
      const vexo::vec3 centreI = world0.transformPoint(volumeCentre(0)), halfI = halfSizes();
      manyBoxes.emplace_back(centreI - halfI, centreI + halfI);
    }
  }
};
const Inputs& In() {
  static const Inputs inputs;
  return inputs;
}

std::map<std::string, std::map<std::string, double>> g_table;  // op -> lib -> ns

// Every workload, kept for the instruction counts as well.
struct Workload {
  std::string op, lib;
  double perIteration;
  std::function<void()> body;
};
std::vector<Workload> g_workloads;

template <typename Body>
void Add(const std::string& op, const std::string& lib, double perIteration, Body body) {
  g_workloads.push_back({op, lib, perIteration, body});
  benchmark::RegisterBenchmark((op + "/" + lib).c_str(),
                               [body](benchmark::State& state) {
                                 for (auto _ : state) {
                                   body();
                                   benchmark::ClobberMemory();
                                 }
                               })
      ->Unit(benchmark::kNanosecond)
      ->Arg(static_cast<int64_t>(perIteration));
}

// The latency rows ("latency:op"): one chain of kN calls, each call's result
// an argument of the next, so the time per call is the operation's latency
// rather than the loop's throughput. Every library runs the same chain on the
// same inputs, and each chain is built to stay away from zero, infinity and
// NaN over its kN steps at the cost of at most three additions per step, the
// same in every library:
//   normalize       v = normalize(v + positive[i]), positive in 0.25..1 on
//                   each axis, so the sum is never short
//   cross           v = cross(v, shortA[i]) + positive[i]: |shortA| < 1, so
//                   the cross product shrinks v and the sum bounds it away
//                   from zero
//   mat4*vec4       v = rotation[i] * v, a rotation: |v| stays 1 but for
//                   rounding
//   transformPoint  p = rigid[i].transformPoint(p), a rotation and a move of
//                   up to 1 on each axis: p wanders (to about 50 from the
//                   origin after kN steps), w stays 1
//   quat*quat       q = q * r[i], unit quaternions
//   rotate          v = q[i].rotate(v), unit quaternions
//   slerp           q = slerp(q, r[i], t[i]), unit quaternions, t in 0..1
//   mat4*mat4       m = m * rotation[i], a product of rotations
// The chain's last value goes to four floats of g_chainEnds, which main()
// compares across the libraries before anything is timed.
std::map<std::string, std::map<std::string, std::array<float, 4>>> g_chainEnds;

template <typename Chain>
void AddLatency(const std::string& op, const std::string& lib, Chain chain) {
  float* end = g_chainEnds[op][lib].data();  // a map's elements stay where they are
  Add("latency:" + op, lib, kN, [chain, end] { chain(end); });
}

void Store(float* end, float x, float y, float z, float w) {
  end[0] = x;
  end[1] = y;
  end[2] = z;
  end[3] = w;
}

// The culling and picking rows and the culling batches: every library's
// workload runs once before anything is timed, and its results, read back
// as floats, are compared with vexo's (ResultsAgree): the visible and
// culled flags exactly, the planes to 1e-5 and the boxes and ray distances
// (NO_HIT, -1, for a miss) to 1e-4, each relative to the larger of 1 and
// vexo's value. The workload and the function that reads its results are
// kept together, since a library's rows share its output arrays.
//
// The one exception: a volume whose distance from a plane is within 1e-4 of
// its coordinates' and the plane offset's magnitudes may be kept by vexo and
// culled by a peer (or the other way round), since vexo widens each test by
// a margin of 2^-20 of those magnitudes and the peers' roundings differ.
// vexo's rows of flags say which volumes are that close (`near`).
struct Checked {
  std::function<void()> body;
  std::function<std::vector<float>()> read;
  std::function<bool(std::size_t)> near;
};
std::map<std::string, std::map<std::string, Checked>> g_checked;  // op -> lib

template <typename Body, typename Read>
void AddChecked(const std::string& op, const std::string& lib, double perIteration, Body body,
                Read read, std::function<bool(std::size_t)> near = nullptr) {
  Add(op, lib, perIteration, body);
  g_checked[op][lib] = Checked{body, read, near};
}

// Whether a sphere or box is within 1e-4 of one of f's planes, relative to
// its coordinates' and the plane's magnitudes, in double precision: for a
// box, the distance of its corner farthest inside the plane.
bool NearPlane(const vexo::frustum& f, const vexo::sphere& s) {
  const vexo::vec3& c = s.centre;
  for (const vexo::plane& p : f.planes) {
    const double d = double(p.normal.x) * c.x + double(p.normal.y) * c.y +
                     double(p.normal.z) * c.z - p.offset + s.radius;
    const double size =
        std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z) + s.radius + std::fabs(p.offset) + 1;
    if (std::fabs(d) <= 1e-4 * size) return true;
  }
  return false;
}
bool NearPlane(const vexo::frustum& f, const vexo::aabb& b) {
  for (const vexo::plane& p : f.planes) {
    const double d = std::max(double(p.normal.x) * b.min.x, double(p.normal.x) * b.max.x) +
                     std::max(double(p.normal.y) * b.min.y, double(p.normal.y) * b.max.y) +
                     std::max(double(p.normal.z) * b.min.z, double(p.normal.z) * b.max.z) -
                     p.offset;
    const double size = std::fabs(b.min.x) + std::fabs(b.max.x) + std::fabs(b.min.y) +
                        std::fabs(b.max.y) + std::fabs(b.min.z) + std::fabs(b.max.z) +
                        std::fabs(p.offset) + 1;
    if (std::fabs(d) <= 1e-4 * size) return true;
  }
  return false;
}

template <class Bytes>
std::vector<float> Flags(const Bytes& flags) {
  return std::vector<float>(flags.begin(), flags.end());
}

// ---- vexo -----------------------------------------------------------------
void RegisterVexo() {
  using vexo::mat4;
  using vexo::quat;
  using vexo::vec3;
  using vexo::vec4;
  static std::vector<vec3> out3(kN);
  static std::vector<vec4> out4(kN);
  static std::vector<mat4> outm(kN);
  static std::vector<quat> outq(kN);
  static std::vector<float> outf(kN);
  static std::vector<vec3> batch(kBatch);
  const Inputs& in = In();
  // vexo's own copy of the inputs, read as each peer reads its own: through
  // the lambdas' captured reference, every call whose stores a compiler
  // cannot prove away from the vectors would reload that reference too. The
  // scalar inputs (t, fov, near, far, pixels, radii...) are read from the
  // shared inputs by every library alike.
  static const Inputs d = in;
  Add("normalize", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = d.a[i].normalized();
  });
  Add("cross", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = d.a[i].cross(d.b[i]);
  });
  Add("mat4*vec4", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) out4[i] = d.m[i] * d.v[i];
  });
  Add("transformPoint", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = d.m[i].transformPoint(d.a[i]);
  });
  Add("lookAt", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = mat4::lookAt(d.eye[i], d.a[i], vec3(0, 1, 0));
  });
  Add("perspective", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = mat4::perspective(in.fov[i], in.aspect[i], 0.1f, 100.0f);
  });
  Add("fromAxisAngle", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = quat::fromAxisAngle(d.a[i], in.angle[i]);
  });
  Add("quat*quat", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = d.q[i] * d.r[i];
  });
  Add("rotate", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = d.q[i].rotate(d.a[i]);
  });
  Add("slerp", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = quat::slerp(d.q[i], d.r[i], in.t[i]);
  });
  Add("mat4*mat4", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = d.m[i] * d.n[i];
  });
  Add("inverted", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = d.affine[i].inverted();
  });
  Add("invertedAffine", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = d.affine[i].invertedAffine();
  });
  Add("fromQuat", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = mat4::fromQuat(d.q[i]);
  });
  Add("transformVector", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = d.m[i].transformVector(d.a[i]);
  });
  Add("determinant", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outf[i] = d.m[i].determinant();
  });
  Add("normalMatrix", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = d.affine[i].normalMatrix();
  });
  Add("rotateAxis", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = mat4::rotate(d.a[i], in.angle[i]);
  });
  Add("fromMat4", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = quat::fromMat4(d.rotation[i]);
  });
  Add("fromTo", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = quat::fromTo(d.a[i], d.b[i]);
  });
  Add("nlerp", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = quat::nlerp(d.q[i], d.r[i], in.t[i]);
  });
  using vexo::clipDepth;
  static std::vector<vexo::ray> outr(kN);
  Add("perspectiveZO", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = mat4::perspective(in.fov[i], in.aspect[i], in.zNear[i], in.zFar[i],
                                  clipDepth::ZERO_TO_ONE);
  });
  Add("perspectiveInf", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] =
          mat4::perspectiveInfinite(in.fov[i], in.aspect[i], in.zNear[i], clipDepth::ONE_TO_ZERO);
  });
  Add("orthoZO", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = mat4::ortho(in.boxLeft[i], in.boxRight[i], in.boxBottom[i], in.boxTop[i],
                            in.zNear[i], in.zFar[i], clipDepth::ZERO_TO_ONE);
  });
  Add("frustumZO", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = mat4::frustum(in.left[i], in.right[i], in.bottom[i], in.top[i], in.zNear[i],
                              in.zFar[i], clipDepth::ZERO_TO_ONE);
  });
  Add("project", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i)
      out3[i] = vexo::project(d.world[i], d.view[i], d.proj[i], d.viewport, clipDepth::ZERO_TO_ONE);
  });
  Add("unProject", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i)
      out3[i] =
          vexo::unProject(d.window[i], d.view[i], d.proj[i], d.viewport, clipDepth::ZERO_TO_ONE);
  });
  Add("pickRay", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outr[i] = vexo::pickRay(in.pixelX[i], in.pixelY[i], d.view[i], d.proj[i], d.viewport,
                              clipDepth::ZERO_TO_ONE);
  });
  Add("intersectSphere", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outf[i] = d.rays[i].intersectSphere(d.centre[i], in.radius[i]);
  });
  Add("intersectPlane", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outf[i] = d.rays[i].intersectPlane(d.normal[i], in.offset[i]);
  });
  static std::vector<vexo::frustum> outFrusta(kN);
  static std::vector<vexo::aabb> outBoxes(kN);
  static std::vector<unsigned char> outFlags(kN);
  const auto readFlags = [] { return Flags(outFlags); };
  const auto readFloats = [] { return outf; };
  AddChecked(
      "frustumPlanes", "vexo", kN,
      [&] {
        for (int i = 0; i < kN; ++i)
          outFrusta[i] = vexo::frustum::fromMatrix(d.viewProj[i], clipDepth::NEGATIVE_ONE_TO_ONE);
      },
      [] {
        std::vector<float> r;
        for (const vexo::frustum& f : outFrusta)
          for (const vexo::plane& p : f.planes)
            r.insert(r.end(), {p.normal.x, p.normal.y, p.normal.z, p.offset});
        return r;
      });
  AddChecked(
      "sphereInFrustum", "vexo", kN,
      [&] {
        for (int i = 0; i < kN; ++i) outFlags[i] = d.frusta[i].intersects(d.spheres[i]) ? 1 : 0;
      },
      readFlags, [](std::size_t i) { return NearPlane(d.frusta[i], d.spheres[i]); });
  AddChecked(
      "boxInFrustum", "vexo", kN,
      [&] {
        for (int i = 0; i < kN; ++i) outFlags[i] = d.frusta[i].intersects(d.boxes[i]) ? 1 : 0;
      },
      readFlags, [](std::size_t i) { return NearPlane(d.frusta[i], d.boxes[i]); });
  AddChecked(
      "boxTransformed", "vexo", kN,
      [&] {
        for (int i = 0; i < kN; ++i) outBoxes[i] = d.localBoxes[i].transformed(d.affine[i]);
      },
      [] {
        std::vector<float> r;
        for (const vexo::aabb& b : outBoxes)
          r.insert(r.end(), {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z});
        return r;
      });
  AddChecked(
      "intersectAabb", "vexo", kN,
      [&] {
        for (int i = 0; i < kN; ++i) outf[i] = d.rays[i].intersectAabb(d.rayBoxes[i]);
      },
      readFloats);
  AddChecked(
      "intersectTriangle", "vexo", kN,
      [&] {
        for (int i = 0; i < kN; ++i)
          outf[i] = d.rays[i].intersectTriangle(d.triA[i], d.triB[i], d.triC[i]);
      },
      readFloats);
  AddLatency("normalize", "vexo", [&](float* end) {
    vec3 v(0.6f, 0.0f, 0.8f);
    for (int i = 0; i < kN; ++i) v = (v + d.positive[i]).normalized();
    Store(end, v.x, v.y, v.z, 0);
  });
  AddLatency("cross", "vexo", [&](float* end) {
    vec3 v(0.6f, 0.0f, 0.8f);
    for (int i = 0; i < kN; ++i) v = v.cross(d.shortA[i]) + d.positive[i];
    Store(end, v.x, v.y, v.z, 0);
  });
  AddLatency("mat4*vec4", "vexo", [&](float* end) {
    vec4 v(0.6f, 0.0f, 0.8f, 1.0f);
    for (int i = 0; i < kN; ++i) v = d.rotation[i] * v;
    Store(end, v.x, v.y, v.z, v.w);
  });
  AddLatency("transformPoint", "vexo", [&](float* end) {
    vec3 p(0.6f, 0.0f, 0.8f);
    for (int i = 0; i < kN; ++i) p = d.rigid[i].transformPoint(p);
    Store(end, p.x, p.y, p.z, 0);
  });
  AddLatency("quat*quat", "vexo", [&](float* end) {
    quat q;
    for (int i = 0; i < kN; ++i) q = q * d.r[i];
    Store(end, q.x, q.y, q.z, q.w);
  });
  AddLatency("rotate", "vexo", [&](float* end) {
    vec3 v(0.6f, 0.0f, 0.8f);
    for (int i = 0; i < kN; ++i) v = d.q[i].rotate(v);
    Store(end, v.x, v.y, v.z, 0);
  });
  AddLatency("slerp", "vexo", [&](float* end) {
    quat q;
    for (int i = 0; i < kN; ++i) q = quat::slerp(q, d.r[i], in.t[i]);
    Store(end, q.x, q.y, q.z, q.w);
  });
  AddLatency("mat4*mat4", "vexo", [&](float* end) {
    mat4 m = mat4::identity();
    for (int i = 0; i < kN; ++i) m = m * d.rotation[i];
    Store(end, m.m[0], m.m[1], m.m[5], m.m[10]);
  });
  Add("batch", "vexo", kBatch,
      [&] { d.m[0].transformPoints(d.points.data(), batch.data(), kBatch); });
  Add("batch", "copy", kBatch, [&] {
    std::memcpy(static_cast<void*>(batch.data()), d.points.data(), kBatch * sizeof(vec3));
  });
}

// ---- GLM ------------------------------------------------------------------
// GLM has no planes, boxes or frustum: its culling rows write the usual
// formulas with its types. A plane is a vec4 (n, d), dot(n, p) + d >= 0
// inside; a sphere a vec4 (centre, radius); a box its min and max.
namespace glmcull {
struct Box {
  glm::vec3 min, max;
};
struct Frustum {
  glm::vec4 p[6];  // left, right, bottom, top, near, far
};
// The rows of m added and subtracted (depth -1..1), each plane divided by
// its normal's length.
Frustum FromMatrix(const glm::mat4& m) {
  const glm::mat4 t = glm::transpose(m);
  Frustum f = {{t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]}};
  for (glm::vec4& p : f.p) p /= glm::length(glm::vec3(p));
  return f;
}
// d + r < 0 for some plane, in order, the first that culls ending the test.
inline bool SphereVisible(const Frustum& f, const glm::vec4& s) {
  for (const glm::vec4& p : f.p)
    if (glm::dot(glm::vec3(p), glm::vec3(s)) + p.w + s.w < 0.0f) return false;
  return true;
}
// The centre and half extents against each plane: outside when the
// centre's distance plus the extents' reach along |n| is below 0.
inline bool BoxVisible(const Frustum& f, const Box& b) {
  const glm::vec3 c = (b.min + b.max) * 0.5f, e = (b.max - b.min) * 0.5f;
  for (const glm::vec4& p : f.p) {
    const glm::vec3 n(p);
    if (glm::dot(n, c) + p.w + glm::dot(glm::abs(n), e) < 0.0f) return false;
  }
  return true;
}
}  // namespace glmcull

void RegisterGlm() {
  struct Data {
    std::vector<glm::vec3> a, b, eye, points;
    std::vector<glm::vec4> v;
    std::vector<glm::mat4> m, n, affine;
    std::vector<glm::quat> q, r;
    std::vector<glm::mat4> view, proj, rotation, rigid;
    std::vector<glm::vec3> world, window, origin, direction, centre, normal, planeOrigin;
    std::vector<glm::vec3> positive, shortA;
    glm::vec4 viewport;
  };
  static Data d;
  static std::vector<glm::vec3> out3(kN), batch(kBatch);
  static std::vector<glm::vec4> out4(kN);
  static std::vector<glm::mat4> outm(kN);
  static std::vector<glm::mat3> outm3(kN);
  static std::vector<float> outf(kN);
  static std::vector<glm::quat> outq(kN);
  const Inputs& in = In();
  for (int i = 0; i < kN; ++i) {
    d.a.push_back(ToGlm(in.a[i]));
    d.b.push_back(ToGlm(in.b[i]));
    d.eye.push_back(ToGlm(in.eye[i]));
    d.v.emplace_back(in.v[i].x, in.v[i].y, in.v[i].z, in.v[i].w);
    d.m.push_back(ToGlm(in.m[i]));
    d.n.push_back(ToGlm(in.n[i]));
    d.affine.push_back(ToGlm(in.affine[i]));
    d.q.push_back(ToGlm(in.q[i]));
    d.r.push_back(ToGlm(in.r[i]));
  }
  for (const auto& p : in.points) d.points.push_back(ToGlm(p));
  for (int i = 0; i < kN; ++i) {
    d.view.push_back(ToGlm(in.view[i]));
    d.proj.push_back(ToGlm(in.proj[i]));
    d.rotation.push_back(ToGlm(in.rotation[i]));
    d.rigid.push_back(ToGlm(in.rigid[i]));
    d.world.push_back(ToGlm(in.world[i]));
    d.window.push_back(ToGlm(in.window[i]));
    d.origin.push_back(ToGlm(in.rays[i].origin));
    d.direction.push_back(ToGlm(in.rays[i].direction));
    d.centre.push_back(ToGlm(in.centre[i]));
    d.normal.push_back(ToGlm(in.normal[i]));
    // GLM's plane is a point on it and its normal: the unit normal times
    // the offset.
    d.planeOrigin.push_back(ToGlm(in.normal[i]) * in.offset[i]);
    d.positive.push_back(ToGlm(in.positive[i]));
    d.shortA.push_back(ToGlm(in.shortA[i]));
  }
  d.viewport = glm::vec4(in.viewport.x, in.viewport.y, in.viewport.z, in.viewport.w);
  Add("normalize", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = glm::normalize(d.a[i]);
  });
  Add("cross", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = glm::cross(d.a[i], d.b[i]);
  });
  Add("mat4*vec4", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) out4[i] = d.m[i] * d.v[i];
  });
  Add("transformPoint", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      const glm::vec4 c = d.m[i] * glm::vec4(d.a[i], 1.0f);
      out3[i] = glm::vec3(c) / c.w;
    }
  });
  Add("lookAt", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = glm::lookAtRH(d.eye[i], d.a[i], glm::vec3(0, 1, 0));
  });
  Add("perspective", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = glm::perspectiveRH_NO(in.fov[i], in.aspect[i], 0.1f, 100.0f);
  });
  Add("fromAxisAngle", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = glm::angleAxis(in.angle[i], glm::normalize(d.a[i]));
  });
  Add("quat*quat", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = d.q[i] * d.r[i];
  });
  Add("rotate", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = d.q[i] * d.a[i];
  });
  Add("slerp", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = glm::slerp(d.q[i], d.r[i], in.t[i]);
  });
  Add("mat4*mat4", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = d.m[i] * d.n[i];
  });
  Add("inverted", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = glm::inverse(d.affine[i]);
  });
  Add("invertedAffine", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = glm::affineInverse(d.affine[i]);
  });
  Add("fromQuat", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = glm::mat4_cast(d.q[i]);
  });
  Add("transformVector", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = glm::vec3(d.m[i] * glm::vec4(d.a[i], 0.0f));
  });
  Add("determinant", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outf[i] = glm::determinant(d.m[i]);
  });
  Add("normalMatrix", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outm3[i] = glm::inverseTranspose(glm::mat3(d.affine[i]));
  });
  Add("rotateAxis", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = glm::rotate(glm::mat4(1.0f), in.angle[i], d.a[i]);
  });
  Add("fromMat4", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = glm::quat_cast(d.rotation[i]);
  });
  // glm::rotation takes unit directions.
  Add("fromTo", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outq[i] = glm::rotation(glm::normalize(d.a[i]), glm::normalize(d.b[i]));
  });
  // GLM has no nlerp: its lerp along the shorter arc, normalized.
  Add("nlerp", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      const glm::quat e = glm::dot(d.q[i], d.r[i]) < 0.0f ? -d.r[i] : d.r[i];
      outq[i] = glm::normalize(glm::lerp(d.q[i], e, in.t[i]));
    }
  });
  struct Ray {
    glm::vec3 origin, direction;
  };
  static std::vector<Ray> outr(kN);
  Add("perspectiveZO", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = glm::perspectiveRH_ZO(in.fov[i], in.aspect[i], in.zNear[i], in.zFar[i]);
  });
  // GLM's infinite perspective maps depth to -1..1; it has no reversed one.
  Add("perspectiveInf", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = glm::infinitePerspectiveRH(in.fov[i], in.aspect[i], in.zNear[i]);
  });
  Add("orthoZO", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = glm::orthoRH_ZO(in.boxLeft[i], in.boxRight[i], in.boxBottom[i], in.boxTop[i],
                                in.zNear[i], in.zFar[i]);
  });
  Add("frustumZO", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = glm::frustumRH_ZO(in.left[i], in.right[i], in.bottom[i], in.top[i], in.zNear[i],
                                  in.zFar[i]);
  });
  Add("project", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      out3[i] = glm::projectZO(d.world[i], d.view[i], d.proj[i], d.viewport);
  });
  Add("unProject", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      out3[i] = glm::unProjectZO(d.window[i], d.view[i], d.proj[i], d.viewport);
  });
  // The usual picking idiom: the window point unprojected at the near and
  // at the far plane, and the normalized difference.
  Add("pickRay", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      const glm::vec3 nearPoint = glm::unProjectZO(glm::vec3(in.pixelX[i], in.pixelY[i], 0.0f),
                                                   d.view[i], d.proj[i], d.viewport);
      const glm::vec3 farPoint = glm::unProjectZO(glm::vec3(in.pixelX[i], in.pixelY[i], 1.0f),
                                                  d.view[i], d.proj[i], d.viewport);
      outr[i] = Ray{nearPoint, glm::normalize(farPoint - nearPoint)};
    }
  });
  Add("intersectSphere", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      float t;
      outf[i] = glm::intersectRaySphere(d.origin[i], d.direction[i], d.centre[i],
                                        in.radius[i] * in.radius[i], t)
                    ? t
                    : -1.0f;
    }
  });
  Add("intersectPlane", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      float t;
      outf[i] =
          glm::intersectRayPlane(d.origin[i], d.direction[i], d.planeOrigin[i], d.normal[i], t)
              ? t
              : -1.0f;
    }
  });
  {
    using glmcull::Box;
    struct Cull {
      std::vector<glm::mat4> viewProj;
      std::vector<glmcull::Frustum> frusta;
      std::vector<glm::vec4> spheres;
      std::vector<Box> boxes, localBoxes, rayBoxes;
      std::vector<glm::vec3> triA, triB, triC;
    };
    static Cull c;
    const auto box = [&](const vexo::aabb& b) { return Box{ToGlm(b.min), ToGlm(b.max)}; };
    for (int i = 0; i < kN; ++i) {
      c.viewProj.push_back(ToGlm(in.viewProj[i]));
      c.frusta.push_back(glmcull::FromMatrix(c.viewProj[i]));
      c.spheres.emplace_back(ToGlm(in.spheres[i].centre), in.spheres[i].radius);
      c.boxes.push_back(box(in.boxes[i]));
      c.localBoxes.push_back(box(in.localBoxes[i]));
      c.rayBoxes.push_back(box(in.rayBoxes[i]));
      c.triA.push_back(ToGlm(in.triA[i]));
      c.triB.push_back(ToGlm(in.triB[i]));
      c.triC.push_back(ToGlm(in.triC[i]));
    }
    static std::vector<glmcull::Frustum> outFrusta(kN);
    static std::vector<Box> outBoxes(kN);
    static std::vector<unsigned char> outFlags(kN);
    const auto readFlags = [] { return Flags(outFlags); };
    const auto readFloats = [] { return outf; };
    AddChecked(
        "frustumPlanes", "glm", kN,
        [&] {
          for (int i = 0; i < kN; ++i) outFrusta[i] = glmcull::FromMatrix(c.viewProj[i]);
        },
        [] {
          std::vector<float> r;
          for (const glmcull::Frustum& f : outFrusta)
            for (const glm::vec4& p : f.p) r.insert(r.end(), {p.x, p.y, p.z, -p.w});
          return r;
        });
    AddChecked(
        "sphereInFrustum", "glm", kN,
        [&] {
          for (int i = 0; i < kN; ++i)
            outFlags[i] = glmcull::SphereVisible(c.frusta[i], c.spheres[i]) ? 1 : 0;
        },
        readFlags);
    AddChecked(
        "boxInFrustum", "glm", kN,
        [&] {
          for (int i = 0; i < kN; ++i)
            outFlags[i] = glmcull::BoxVisible(c.frusta[i], c.boxes[i]) ? 1 : 0;
        },
        readFlags);
    // The centre through the matrix and the half extents through its upper
    // 3x3 with every element's magnitude.
    AddChecked(
        "boxTransformed", "glm", kN,
        [&] {
          for (int i = 0; i < kN; ++i) {
            const glm::mat4& m = d.affine[i];
            const Box& b = c.localBoxes[i];
            const glm::vec3 centre = (b.min + b.max) * 0.5f, half = (b.max - b.min) * 0.5f;
            const glm::vec3 moved = glm::vec3(m * glm::vec4(centre, 1.0f));
            const glm::vec3 reach = glm::abs(glm::vec3(m[0])) * half.x +
                                    glm::abs(glm::vec3(m[1])) * half.y +
                                    glm::abs(glm::vec3(m[2])) * half.z;
            outBoxes[i] = Box{moved - reach, moved + reach};
          }
        },
        [] {
          std::vector<float> r;
          for (const Box& b : outBoxes)
            r.insert(r.end(), {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z});
          return r;
        });
    // Slabs by the direction's reciprocal.
    AddChecked(
        "intersectAabb", "glm", kN,
        [&] {
          for (int i = 0; i < kN; ++i) {
            const Box& b = c.rayBoxes[i];
            const glm::vec3 inverse = 1.0f / d.direction[i];
            const glm::vec3 t0 = (b.min - d.origin[i]) * inverse,
                            t1 = (b.max - d.origin[i]) * inverse;
            const glm::vec3 lo = glm::min(t0, t1), hi = glm::max(t0, t1);
            const float tNear = glm::max(glm::max(lo.x, lo.y), glm::max(lo.z, 0.0f));
            const float tFar = glm::min(glm::min(hi.x, hi.y), hi.z);
            outf[i] = tNear <= tFar ? tNear : -1.0f;
          }
        },
        readFloats);
    // GLM's test reports hits behind the origin too: kept only for t >= 0.
    AddChecked(
        "intersectTriangle", "glm", kN,
        [&] {
          for (int i = 0; i < kN; ++i) {
            glm::vec2 weights;
            float t;
            outf[i] = glm::intersectRayTriangle(d.origin[i], d.direction[i], c.triA[i], c.triB[i],
                                                c.triC[i], weights, t) &&
                              t >= 0.0f
                          ? t
                          : -1.0f;
          }
        },
        readFloats);
  }
  AddLatency("normalize", "glm", [&](float* end) {
    glm::vec3 v(0.6f, 0.0f, 0.8f);
    for (int i = 0; i < kN; ++i) v = glm::normalize(v + d.positive[i]);
    Store(end, v.x, v.y, v.z, 0);
  });
  AddLatency("cross", "glm", [&](float* end) {
    glm::vec3 v(0.6f, 0.0f, 0.8f);
    for (int i = 0; i < kN; ++i) v = glm::cross(v, d.shortA[i]) + d.positive[i];
    Store(end, v.x, v.y, v.z, 0);
  });
  AddLatency("mat4*vec4", "glm", [&](float* end) {
    glm::vec4 v(0.6f, 0.0f, 0.8f, 1.0f);
    for (int i = 0; i < kN; ++i) v = d.rotation[i] * v;
    Store(end, v.x, v.y, v.z, v.w);
  });
  AddLatency("transformPoint", "glm", [&](float* end) {
    glm::vec3 p(0.6f, 0.0f, 0.8f);
    for (int i = 0; i < kN; ++i) {
      const glm::vec4 c = d.rigid[i] * glm::vec4(p, 1.0f);
      p = glm::vec3(c) / c.w;
    }
    Store(end, p.x, p.y, p.z, 0);
  });
  AddLatency("quat*quat", "glm", [&](float* end) {
    glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < kN; ++i) q = q * d.r[i];
    Store(end, q.x, q.y, q.z, q.w);
  });
  AddLatency("rotate", "glm", [&](float* end) {
    glm::vec3 v(0.6f, 0.0f, 0.8f);
    for (int i = 0; i < kN; ++i) v = d.q[i] * v;
    Store(end, v.x, v.y, v.z, 0);
  });
  AddLatency("slerp", "glm", [&](float* end) {
    glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < kN; ++i) q = glm::slerp(q, d.r[i], in.t[i]);
    Store(end, q.x, q.y, q.z, q.w);
  });
  AddLatency("mat4*mat4", "glm", [&](float* end) {
    glm::mat4 m(1.0f);
    for (int i = 0; i < kN; ++i) m = m * d.rotation[i];
    Store(end, m[0][0], m[0][1], m[1][1], m[2][2]);
  });
  Add("batch", "glm", kBatch, [&] {
    const glm::mat4 m = d.m[0];
    for (std::size_t i = 0; i < kBatch; ++i) {
      const glm::vec4 c = m * glm::vec4(d.points[i], 1.0f);
      batch[i] = glm::vec3(c) / c.w;
    }
  });
}

// ---- Eigen ----------------------------------------------------------------
// Eigen has planes (Hyperplane) and boxes (AlignedBox, with transformed())
// but no frustum: its culling rows write the formulas with those types. A
// sphere is a centre and a radius.
namespace eigencull {
using Plane = Eigen::Hyperplane<float, 3>;
struct Frustum {
  Plane p[6];  // left, right, bottom, top, near, far
};
struct Sphere {
  Eigen::Vector3f centre;
  float radius;
};
// The rows of m added and subtracted (depth -1..1), each plane normalized.
Frustum FromMatrix(const Eigen::Matrix4f& m) {
  const Eigen::Vector4f r0 = m.row(0), r1 = m.row(1), r2 = m.row(2), r3 = m.row(3);
  const Eigen::Vector4f rows[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  Frustum f;
  for (int k = 0; k < 6; ++k) {
    f.p[k].coeffs() = rows[k];
    f.p[k].normalize();
  }
  return f;
}
inline bool SphereVisible(const Frustum& f, const Sphere& s) {
  for (const Plane& p : f.p)
    if (p.signedDistance(s.centre) + s.radius < 0.0f) return false;
  return true;
}
inline bool BoxVisible(const Frustum& f, const Eigen::AlignedBox3f& b) {
  const Eigen::Vector3f c = b.center(), e = b.sizes() * 0.5f;
  for (const Plane& p : f.p)
    if (p.signedDistance(c) + p.normal().cwiseAbs().dot(e) < 0.0f) return false;
  return true;
}
}  // namespace eigencull

void RegisterEigen() {
  using Eigen::Matrix4f;
  using Eigen::Quaternionf;
  using Eigen::Vector3f;
  using Eigen::Vector4f;
  struct Data {
    std::vector<Vector3f> a, b, eye, points;
    std::vector<Vector4f, Eigen::aligned_allocator<Vector4f>> v;
    std::vector<Matrix4f, Eigen::aligned_allocator<Matrix4f>> m, n;
    std::vector<Eigen::Affine3f, Eigen::aligned_allocator<Eigen::Affine3f>> affine;
    std::vector<Quaternionf, Eigen::aligned_allocator<Quaternionf>> q, r;
    std::vector<Matrix4f, Eigen::aligned_allocator<Matrix4f>> rotation, rigid;
    std::vector<Vector3f> positive, shortA;
    std::vector<Eigen::ParametrizedLine<float, 3>> rays;
    std::vector<Eigen::Hyperplane<float, 3>> planes;
  };
  static Data d;
  static std::vector<Vector3f> out3(kN), batch(kBatch);
  static std::vector<Vector4f, Eigen::aligned_allocator<Vector4f>> out4(kN);
  static std::vector<Matrix4f, Eigen::aligned_allocator<Matrix4f>> outm(kN);
  static std::vector<Eigen::Matrix3f> outm3(kN);
  static std::vector<float> outf(kN);
  static std::vector<Quaternionf, Eigen::aligned_allocator<Quaternionf>> outq(kN);
  static std::vector<Eigen::Affine3f, Eigen::aligned_allocator<Eigen::Affine3f>> outa(kN);
  const Inputs& in = In();
  for (int i = 0; i < kN; ++i) {
    d.a.push_back(ToEigen(in.a[i]));
    d.b.push_back(ToEigen(in.b[i]));
    d.eye.push_back(ToEigen(in.eye[i]));
    d.v.emplace_back(in.v[i].x, in.v[i].y, in.v[i].z, in.v[i].w);
    d.m.push_back(Eigen::Map<const Matrix4f>(in.m[i].data()));  // column-major
    d.n.push_back(Eigen::Map<const Matrix4f>(in.n[i].data()));
    d.affine.emplace_back(Eigen::Map<const Matrix4f>(in.affine[i].data()));
    d.q.push_back(ToEigen(in.q[i]));
    d.r.push_back(ToEigen(in.r[i]));
  }
  for (const auto& p : in.points) d.points.push_back(ToEigen(p));
  for (int i = 0; i < kN; ++i) {
    d.rotation.push_back(Eigen::Map<const Matrix4f>(in.rotation[i].data()));
    d.rigid.push_back(Eigen::Map<const Matrix4f>(in.rigid[i].data()));
    d.positive.push_back(ToEigen(in.positive[i]));
    d.shortA.push_back(ToEigen(in.shortA[i]));
    d.rays.emplace_back(ToEigen(in.rays[i].origin), ToEigen(in.rays[i].direction));
    d.planes.emplace_back(ToEigen(in.normal[i]), -in.offset[i]);  // n.dot(p) - offset == 0
  }
  Add("normalize", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = d.a[i].normalized();
  });
  Add("cross", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = d.a[i].cross(d.b[i]);
  });
  Add("mat4*vec4", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) out4[i] = d.m[i] * d.v[i];
  });
  Add("transformPoint", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = (d.m[i] * d.a[i].homogeneous()).hnormalized();
  });
  // Eigen has no camera builders: the same formulas written with its types.
  Add("lookAt", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      const Vector3f f = (d.eye[i] - d.a[i]).normalized();
      const Vector3f r = Vector3f(0, 1, 0).cross(f).normalized();
      const Vector3f u = f.cross(r);
      Matrix4f& m = outm[i];
      m << r.x(), r.y(), r.z(), -r.dot(d.eye[i]), u.x(), u.y(), u.z(), -u.dot(d.eye[i]), f.x(),
          f.y(), f.z(), -f.dot(d.eye[i]), 0, 0, 0, 1;
    }
  });
  Add("perspective", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      const float t = std::tan(in.fov[i] / 2), n = 0.1f, f = 100.0f;
      Matrix4f& m = outm[i];
      m << 1 / (in.aspect[i] * t), 0, 0, 0, 0, 1 / t, 0, 0, 0, 0, -(f + n) / (f - n),
          -(2 * f * n) / (f - n), 0, 0, -1, 0;
    }
  });
  Add("fromAxisAngle", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outq[i] = Quaternionf(Eigen::AngleAxisf(in.angle[i], d.a[i].normalized()));
  });
  Add("quat*quat", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = d.q[i] * d.r[i];
  });
  Add("rotate", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = d.q[i] * d.a[i];
  });
  Add("slerp", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = d.q[i].slerp(in.t[i], d.r[i]);
  });
  Add("mat4*mat4", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = d.m[i] * d.n[i];
  });
  Add("inverted", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = d.affine[i].matrix().inverse();
  });
  Add("invertedAffine", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) outa[i] = d.affine[i].inverse(Eigen::Affine);
  });
  Add("fromQuat", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      Matrix4f& m = outm[i];
      m.setIdentity();
      m.topLeftCorner<3, 3>() = d.q[i].toRotationMatrix();
    }
  });
  Add("transformVector", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = d.m[i].topLeftCorner<3, 3>() * d.a[i];
  });
  Add("determinant", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) outf[i] = d.m[i].determinant();
  });
  Add("normalMatrix", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) outm3[i] = d.affine[i].linear().inverse().transpose();
  });
  Add("rotateAxis", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = Eigen::Affine3f(Eigen::AngleAxisf(in.angle[i], d.a[i].normalized())).matrix();
  });
  Add("fromMat4", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outq[i] = Quaternionf(Eigen::Matrix3f(d.rotation[i].topLeftCorner<3, 3>()));
  });
  Add("fromTo", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = Quaternionf::FromTwoVectors(d.a[i], d.b[i]);
  });
  // Eigen has no projections, no window mapping and no sphere; its line and
  // plane meet at any parameter, so the miss (behind the origin, parallel)
  // is tested here as vexo's contract states it.
  Add("intersectPlane", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      const float t = d.rays[i].intersectionParameter(d.planes[i]);
      outf[i] = t >= 0.0f && t <= FLT_MAX ? t : -1.0f;
    }
  });
  {
    using Eigen::AlignedBox3f;
    struct Cull {
      std::vector<Matrix4f, Eigen::aligned_allocator<Matrix4f>> viewProj;
      std::vector<eigencull::Frustum, Eigen::aligned_allocator<eigencull::Frustum>> frusta;
      std::vector<eigencull::Sphere> spheres;
      std::vector<AlignedBox3f> boxes, localBoxes, rayBoxes;
    };
    static Cull c;
    const auto box = [&](const vexo::aabb& b) {
      return AlignedBox3f(ToEigen(b.min), ToEigen(b.max));
    };
    for (int i = 0; i < kN; ++i) {
      c.viewProj.push_back(Eigen::Map<const Matrix4f>(in.viewProj[i].data()));
      c.frusta.push_back(eigencull::FromMatrix(c.viewProj[i]));
      c.spheres.push_back(eigencull::Sphere{ToEigen(in.spheres[i].centre), in.spheres[i].radius});
      c.boxes.push_back(box(in.boxes[i]));
      c.localBoxes.push_back(box(in.localBoxes[i]));
      c.rayBoxes.push_back(box(in.rayBoxes[i]));
    }
    static std::vector<eigencull::Frustum, Eigen::aligned_allocator<eigencull::Frustum>> outFrusta(
        kN);
    static std::vector<AlignedBox3f> outBoxes(kN);
    static std::vector<unsigned char> outFlags(kN);
    const auto readFlags = [] { return Flags(outFlags); };
    const auto readFloats = [] { return outf; };
    AddChecked(
        "frustumPlanes", "eigen", kN,
        [&] {
          for (int i = 0; i < kN; ++i) outFrusta[i] = eigencull::FromMatrix(c.viewProj[i]);
        },
        [] {
          std::vector<float> r;
          for (const eigencull::Frustum& f : outFrusta)
            for (const eigencull::Plane& p : f.p)
              r.insert(r.end(), {p.normal().x(), p.normal().y(), p.normal().z(), -p.offset()});
          return r;
        });
    AddChecked(
        "sphereInFrustum", "eigen", kN,
        [&] {
          for (int i = 0; i < kN; ++i)
            outFlags[i] = eigencull::SphereVisible(c.frusta[i], c.spheres[i]) ? 1 : 0;
        },
        readFlags);
    AddChecked(
        "boxInFrustum", "eigen", kN,
        [&] {
          for (int i = 0; i < kN; ++i)
            outFlags[i] = eigencull::BoxVisible(c.frusta[i], c.boxes[i]) ? 1 : 0;
        },
        readFlags);
    AddChecked(
        "boxTransformed", "eigen", kN,
        [&] {
          for (int i = 0; i < kN; ++i) outBoxes[i] = c.localBoxes[i].transformed(d.affine[i]);
        },
        [] {
          std::vector<float> r;
          for (const AlignedBox3f& b : outBoxes)
            r.insert(r.end(), {b.min().x(), b.min().y(), b.min().z(), b.max().x(), b.max().y(),
                               b.max().z()});
          return r;
        });
    // Slabs by the direction's reciprocal; Eigen has no ray-box or
    // ray-triangle test.
    AddChecked(
        "intersectAabb", "eigen", kN,
        [&] {
          for (int i = 0; i < kN; ++i) {
            const AlignedBox3f& b = c.rayBoxes[i];
            const Vector3f inverse = d.rays[i].direction().cwiseInverse();
            const Vector3f t0 = (b.min() - d.rays[i].origin()).cwiseProduct(inverse);
            const Vector3f t1 = (b.max() - d.rays[i].origin()).cwiseProduct(inverse);
            const float tNear = std::max(t0.cwiseMin(t1).maxCoeff(), 0.0f);
            const float tFar = t0.cwiseMax(t1).minCoeff();
            outf[i] = tNear <= tFar ? tNear : -1.0f;
          }
        },
        readFloats);
  }
  AddLatency("normalize", "eigen", [&](float* end) {
    Vector3f v(0.6f, 0.0f, 0.8f);
    for (int i = 0; i < kN; ++i) v = (v + d.positive[i]).normalized();
    Store(end, v.x(), v.y(), v.z(), 0);
  });
  AddLatency("cross", "eigen", [&](float* end) {
    Vector3f v(0.6f, 0.0f, 0.8f);
    for (int i = 0; i < kN; ++i) v = v.cross(d.shortA[i]) + d.positive[i];
    Store(end, v.x(), v.y(), v.z(), 0);
  });
  AddLatency("mat4*vec4", "eigen", [&](float* end) {
    Vector4f v(0.6f, 0.0f, 0.8f, 1.0f);
    for (int i = 0; i < kN; ++i) v = d.rotation[i] * v;
    Store(end, v.x(), v.y(), v.z(), v.w());
  });
  AddLatency("transformPoint", "eigen", [&](float* end) {
    Vector3f p(0.6f, 0.0f, 0.8f);
    for (int i = 0; i < kN; ++i) p = (d.rigid[i] * p.homogeneous()).hnormalized();
    Store(end, p.x(), p.y(), p.z(), 0);
  });
  AddLatency("quat*quat", "eigen", [&](float* end) {
    Quaternionf q = Quaternionf::Identity();
    for (int i = 0; i < kN; ++i) q = q * d.r[i];
    Store(end, q.x(), q.y(), q.z(), q.w());
  });
  AddLatency("rotate", "eigen", [&](float* end) {
    Vector3f v(0.6f, 0.0f, 0.8f);
    for (int i = 0; i < kN; ++i) v = d.q[i] * v;
    Store(end, v.x(), v.y(), v.z(), 0);
  });
  AddLatency("slerp", "eigen", [&](float* end) {
    Quaternionf q = Quaternionf::Identity();
    for (int i = 0; i < kN; ++i) q = q.slerp(in.t[i], d.r[i]);
    Store(end, q.x(), q.y(), q.z(), q.w());
  });
  AddLatency("mat4*mat4", "eigen", [&](float* end) {
    Matrix4f m = Matrix4f::Identity();
    for (int i = 0; i < kN; ++i) m = m * d.rotation[i];
    Store(end, m(0, 0), m(1, 0), m(1, 1), m(2, 2));
  });
  Add("batch", "eigen", kBatch, [&] {
    const Matrix4f m = d.m[0];
    for (std::size_t i = 0; i < kBatch; ++i)
      batch[i] = (m * d.points[i].homogeneous()).hnormalized();
  });
}

// ---- cglm -----------------------------------------------------------------
// cglm's planes are vec4 (n, d), dot(n, p) + d >= 0 inside, its spheres vec4
// (centre, radius), its boxes vec3[2] (min, max). 0.8.8 has a frustum's
// planes, a box against them and a box's transform, but no sphere against
// the planes and no ray against a box: those are written with its
// functions.
namespace cglmcull {
struct Frustum {
  vec4 p[6];  // left, right, bottom, top, near, far
};
struct Sphere {
  vec4 s;
};
struct Box {
  vec3 b[2];
};
inline bool SphereVisible(Frustum& f, Sphere& s) {
  for (int k = 0; k < 6; ++k)
    if (glm_vec3_dot(f.p[k], s.s) + f.p[k][3] + s.s[3] < 0.0f) return false;
  return true;
}
}  // namespace cglmcull

void RegisterCglm() {
  struct Data {
    std::vector<V3> a, b, eye, points;
    std::vector<V4> v;
    std::vector<M4> m, n, affine;
    std::vector<Q> q, r;
    std::vector<M4> view, proj, rotation, rigid;
    std::vector<V3> world, window, positive, shortA;
    V4 viewport;
  };
  static Data d;
  static std::vector<V3> out3(kN), batch(kBatch);
  static std::vector<V4> out4(kN);
  static std::vector<M4> outm(kN);
  static std::vector<M3> outm3(kN);
  static std::vector<float> outf(kN);
  static std::vector<Q> outq(kN);
  const Inputs& in = In();
  for (int i = 0; i < kN; ++i) {
    d.a.push_back(ToCglm(in.a[i]));
    d.b.push_back(ToCglm(in.b[i]));
    d.eye.push_back(ToCglm(in.eye[i]));
    d.v.push_back(V4{{in.v[i].x, in.v[i].y, in.v[i].z, in.v[i].w}});
    d.m.push_back(ToCglm(in.m[i]));
    d.n.push_back(ToCglm(in.n[i]));
    d.affine.push_back(ToCglm(in.affine[i]));
    d.q.push_back(ToCglm(in.q[i]));
    d.r.push_back(ToCglm(in.r[i]));
  }
  for (const auto& p : in.points) d.points.push_back(ToCglm(p));
  for (int i = 0; i < kN; ++i) {
    d.view.push_back(ToCglm(in.view[i]));
    d.proj.push_back(ToCglm(in.proj[i]));
    d.rotation.push_back(ToCglm(in.rotation[i]));
    d.rigid.push_back(ToCglm(in.rigid[i]));
    d.world.push_back(ToCglm(in.world[i]));
    d.window.push_back(ToCglm(in.window[i]));
    d.positive.push_back(ToCglm(in.positive[i]));
    d.shortA.push_back(ToCglm(in.shortA[i]));
  }
  d.viewport = V4{{in.viewport.x, in.viewport.y, in.viewport.z, in.viewport.w}};
  Add("normalize", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_vec3_normalize_to(d.a[i].v, out3[i].v);
  });
  Add("cross", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_vec3_cross(d.a[i].v, d.b[i].v, out3[i].v);
  });
  Add("mat4*vec4", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_mat4_mulv(d.m[i].m, d.v[i].v, out4[i].v);
  });
  Add("transformPoint", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      vec4 p = {d.a[i].v[0], d.a[i].v[1], d.a[i].v[2], 1.0f}, c;
      glm_mat4_mulv(d.m[i].m, p, c);
      glm_vec3_divs(c, c[3], out3[i].v);
    }
  });
  Add("lookAt", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      vec3 up = {0, 1, 0};
      glm_lookat(d.eye[i].v, d.a[i].v, up, outm[i].m);
    }
  });
  Add("perspective", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_perspective(in.fov[i], in.aspect[i], 0.1f, 100.0f, outm[i].m);
  });
  Add("fromAxisAngle", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_quatv(outq[i].q, in.angle[i], d.a[i].v);
  });
  Add("quat*quat", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_quat_mul(d.q[i].q, d.r[i].q, outq[i].q);
  });
  Add("rotate", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_quat_rotatev(d.q[i].q, d.a[i].v, out3[i].v);
  });
  Add("slerp", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_quat_slerp(d.q[i].q, d.r[i].q, in.t[i], outq[i].q);
  });
  Add("mat4*mat4", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_mat4_mul(d.m[i].m, d.n[i].m, outm[i].m);
  });
  Add("inverted", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_mat4_inv(d.affine[i].m, outm[i].m);
  });
  // glm_inv_tr inverts in place and only rotation + translation: the 3x3 is
  // transposed, not inverted (less work than the others).
  Add("invertedAffine", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      outm[i] = d.affine[i];
      glm_inv_tr(outm[i].m);
    }
  });
  Add("fromQuat", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_quat_mat4(d.q[i].q, outm[i].m);
  });
  Add("transformVector", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_mat4_mulv3(d.m[i].m, d.a[i].v, 0.0f, out3[i].v);
  });
  Add("determinant", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) outf[i] = glm_mat4_det(d.m[i].m);
  });
  Add("normalMatrix", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      mat3 upper;
      glm_mat4_pick3(d.affine[i].m, upper);
      glm_mat3_inv(upper, outm3[i].m);
      glm_mat3_transpose(outm3[i].m);
    }
  });
  Add("rotateAxis", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_rotate_make(outm[i].m, in.angle[i], d.a[i].v);
  });
  Add("fromMat4", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_mat4_quat(d.rotation[i].m, outq[i].q);
  });
  // glm_quat_from_vecs takes unit directions.
  Add("fromTo", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      vec3 na, nb;
      glm_vec3_normalize_to(d.a[i].v, na);
      glm_vec3_normalize_to(d.b[i].v, nb);
      glm_quat_from_vecs(na, nb, outq[i].q);
    }
  });
  Add("nlerp", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_quat_nlerp(d.q[i].q, d.r[i].q, in.t[i], outq[i].q);
  });
  // cglm 0.8.8 has no infinite perspective and no ray against a sphere or a
  // plane. Its project takes one matrix: the view is applied first by
  // glm_mat4_mulv3, the arithmetic of vexo's and GLM's project; unproject
  // inverts proj * view once, as glm_unproject does, into glm_unprojecti_zo.
  struct Ray {
    vec3 origin, direction;
  };
  static std::vector<Ray> outr(kN);
  Add("perspectiveZO", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      glm_perspective_rh_zo(in.fov[i], in.aspect[i], in.zNear[i], in.zFar[i], outm[i].m);
  });
  Add("orthoZO", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      glm_ortho_rh_zo(in.boxLeft[i], in.boxRight[i], in.boxBottom[i], in.boxTop[i], in.zNear[i],
                      in.zFar[i], outm[i].m);
  });
  Add("frustumZO", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      glm_frustum_rh_zo(in.left[i], in.right[i], in.bottom[i], in.top[i], in.zNear[i], in.zFar[i],
                        outm[i].m);
  });
  Add("project", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      vec3 inView;
      glm_mat4_mulv3(d.view[i].m, d.world[i].v, 1.0f, inView);
      glm_project_zo(inView, d.proj[i].m, d.viewport.v, out3[i].v);
    }
  });
  Add("unProject", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      mat4 viewProj, inverse;
      glm_mat4_mul(d.proj[i].m, d.view[i].m, viewProj);
      glm_mat4_inv(viewProj, inverse);
      glm_unprojecti_zo(d.window[i].v, inverse, d.viewport.v, out3[i].v);
    }
  });
  // The picking idiom with cglm's inverse-taking unproject: one inverse for
  // the near and the far point.
  Add("pickRay", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      mat4 viewProj, inverse;
      glm_mat4_mul(d.proj[i].m, d.view[i].m, viewProj);
      glm_mat4_inv(viewProj, inverse);
      vec3 nearWindow = {in.pixelX[i], in.pixelY[i], 0.0f},
           farWindow = {in.pixelX[i], in.pixelY[i], 1.0f};
      vec3 farPoint;
      glm_unprojecti_zo(nearWindow, inverse, d.viewport.v, outr[i].origin);
      glm_unprojecti_zo(farWindow, inverse, d.viewport.v, farPoint);
      glm_vec3_sub(farPoint, outr[i].origin, outr[i].direction);
      glm_vec3_normalize(outr[i].direction);
    }
  });
  {
    using cglmcull::Box;
    struct Cull {
      std::vector<M4> viewProj;
      std::vector<cglmcull::Frustum> frusta;
      std::vector<cglmcull::Sphere> spheres;
      std::vector<Box> boxes, localBoxes, rayBoxes;
      std::vector<V3> origin, direction, triA, triB, triC;
    };
    static Cull c;
    const auto box = [&](const vexo::aabb& b) {
      return Box{{{b.min.x, b.min.y, b.min.z}, {b.max.x, b.max.y, b.max.z}}};
    };
    for (int i = 0; i < kN; ++i) {
      c.viewProj.push_back(ToCglm(in.viewProj[i]));
      cglmcull::Frustum f;
      glm_frustum_planes(c.viewProj[i].m, f.p);
      c.frusta.push_back(f);
      const vexo::sphere& s = in.spheres[i];
      c.spheres.push_back(cglmcull::Sphere{{s.centre.x, s.centre.y, s.centre.z, s.radius}});
      c.boxes.push_back(box(in.boxes[i]));
      c.localBoxes.push_back(box(in.localBoxes[i]));
      c.rayBoxes.push_back(box(in.rayBoxes[i]));
      c.origin.push_back(ToCglm(in.rays[i].origin));
      c.direction.push_back(ToCglm(in.rays[i].direction));
      c.triA.push_back(ToCglm(in.triA[i]));
      c.triB.push_back(ToCglm(in.triB[i]));
      c.triC.push_back(ToCglm(in.triC[i]));
    }
    static std::vector<cglmcull::Frustum> outFrusta(kN);
    static std::vector<Box> outBoxes(kN);
    static std::vector<unsigned char> outFlags(kN);
    const auto readFlags = [] { return Flags(outFlags); };
    const auto readFloats = [] { return outf; };
    AddChecked(
        "frustumPlanes", "cglm", kN,
        [&] {
          for (int i = 0; i < kN; ++i) glm_frustum_planes(c.viewProj[i].m, outFrusta[i].p);
        },
        [] {
          std::vector<float> r;
          for (const cglmcull::Frustum& f : outFrusta)
            for (const auto& p : f.p) r.insert(r.end(), {p[0], p[1], p[2], -p[3]});
          return r;
        });
    AddChecked(
        "sphereInFrustum", "cglm", kN,
        [&] {
          for (int i = 0; i < kN; ++i)
            outFlags[i] = cglmcull::SphereVisible(c.frusta[i], c.spheres[i]) ? 1 : 0;
        },
        readFlags);
    AddChecked(
        "boxInFrustum", "cglm", kN,
        [&] {
          for (int i = 0; i < kN; ++i)
            outFlags[i] = glm_aabb_frustum(c.boxes[i].b, c.frusta[i].p) ? 1 : 0;
        },
        readFlags);
    AddChecked(
        "boxTransformed", "cglm", kN,
        [&] {
          for (int i = 0; i < kN; ++i)
            glm_aabb_transform(c.localBoxes[i].b, d.affine[i].m, outBoxes[i].b);
        },
        [] {
          std::vector<float> r;
          for (const Box& b : outBoxes)
            r.insert(r.end(), {b.b[0][0], b.b[0][1], b.b[0][2], b.b[1][0], b.b[1][1], b.b[1][2]});
          return r;
        });
    AddChecked(
        "intersectAabb", "cglm", kN,
        [&] {
          for (int i = 0; i < kN; ++i) {
            vec3 one = {1.0f, 1.0f, 1.0f}, inverse, t0, t1, lo, hi;
            glm_vec3_div(one, c.direction[i].v, inverse);
            glm_vec3_sub(c.rayBoxes[i].b[0], c.origin[i].v, t0);
            glm_vec3_mul(t0, inverse, t0);
            glm_vec3_sub(c.rayBoxes[i].b[1], c.origin[i].v, t1);
            glm_vec3_mul(t1, inverse, t1);
            glm_vec3_minv(t0, t1, lo);
            glm_vec3_maxv(t0, t1, hi);
            const float tNear = glm_max(glm_vec3_max(lo), 0.0f), tFar = glm_vec3_min(hi);
            outf[i] = tNear <= tFar ? tNear : -1.0f;
          }
        },
        readFloats);
    AddChecked(
        "intersectTriangle", "cglm", kN,
        [&] {
          for (int i = 0; i < kN; ++i) {
            float t;
            outf[i] = glm_ray_triangle(c.origin[i].v, c.direction[i].v, c.triA[i].v, c.triB[i].v,
                                       c.triC[i].v, &t)
                          ? t
                          : -1.0f;
          }
        },
        readFloats);
  }
  AddLatency("normalize", "cglm", [&](float* end) {
    vec3 v = {0.6f, 0.0f, 0.8f};
    for (int i = 0; i < kN; ++i) {
      glm_vec3_add(v, d.positive[i].v, v);
      glm_vec3_normalize(v);
    }
    Store(end, v[0], v[1], v[2], 0);
  });
  AddLatency("cross", "cglm", [&](float* end) {
    vec3 v = {0.6f, 0.0f, 0.8f};
    for (int i = 0; i < kN; ++i) {
      glm_vec3_cross(v, d.shortA[i].v, v);
      glm_vec3_add(v, d.positive[i].v, v);
    }
    Store(end, v[0], v[1], v[2], 0);
  });
  AddLatency("mat4*vec4", "cglm", [&](float* end) {
    vec4 v = {0.6f, 0.0f, 0.8f, 1.0f};
    for (int i = 0; i < kN; ++i) glm_mat4_mulv(d.rotation[i].m, v, v);
    Store(end, v[0], v[1], v[2], v[3]);
  });
  AddLatency("transformPoint", "cglm", [&](float* end) {
    vec3 p = {0.6f, 0.0f, 0.8f};
    for (int i = 0; i < kN; ++i) {
      vec4 h = {p[0], p[1], p[2], 1.0f}, c;
      glm_mat4_mulv(d.rigid[i].m, h, c);
      glm_vec3_divs(c, c[3], p);
    }
    Store(end, p[0], p[1], p[2], 0);
  });
  AddLatency("quat*quat", "cglm", [&](float* end) {
    versor q = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < kN; ++i) glm_quat_mul(q, d.r[i].q, q);
    Store(end, q[0], q[1], q[2], q[3]);
  });
  AddLatency("rotate", "cglm", [&](float* end) {
    vec3 v = {0.6f, 0.0f, 0.8f};
    for (int i = 0; i < kN; ++i) glm_quat_rotatev(d.q[i].q, v, v);
    Store(end, v[0], v[1], v[2], 0);
  });
  AddLatency("slerp", "cglm", [&](float* end) {
    versor q = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < kN; ++i) glm_quat_slerp(q, d.r[i].q, in.t[i], q);
    Store(end, q[0], q[1], q[2], q[3]);
  });
  AddLatency("mat4*mat4", "cglm", [&](float* end) {
    mat4 m = GLM_MAT4_IDENTITY_INIT;
    for (int i = 0; i < kN; ++i) glm_mat4_mul(m, d.rotation[i].m, m);
    Store(end, m[0][0], m[0][1], m[1][1], m[2][2]);
  });
  Add("batch", "cglm", kBatch, [&] {
    for (std::size_t i = 0; i < kBatch; ++i) {
      vec4 p = {d.points[i].v[0], d.points[i].v[1], d.points[i].v[2], 1.0f}, c;
      glm_mat4_mulv(d.m[0].m, p, c);
      glm_vec3_divs(c, c[3], batch[i].v);
    }
  });
}

// ---- Batches at the memory floor --------------------------------------------
// 1,000,000 points or directions through one matrix or quaternion, in every
// library, each against the floor, a memcpy of the same bytes ("batch/copy"):
//   batchAffine   an affine matrix (rotation * scale * translation, bottom
//                 row 0, 0, 0, 1), for which no library needs to divide:
//                 vexo's transformPoints, GLM's vec3(m * vec4(p, 1)),
//                 Eigen's Affine3f * p, cglm's glm_mat4_mulv3(m, p, 1, out)
//   batchVectors  a general matrix, w = 0: transformVectors, and each
//                 peer's transformVector loop
//   batchRotate   a unit quaternion: rotate(in, out, n), and each peer's
//                 loop of single rotations
// Each library converts the points once, into arrays of its own.
const char* const kBatchRows[] = {"batchAffine", "batchVectors", "batchRotate"};

void RegisterBatches() {
  const Inputs& in = In();
  {
    using vexo::vec3;
    static std::vector<vec3> out(kBatch);
    const vexo::mat4 affine = in.affine[0], m = in.m[0];
    const vexo::quat q = in.q[0];
    const vec3* points = in.points.data();
    Add("batchAffine", "vexo", kBatch, [=] { affine.transformPoints(points, out.data(), kBatch); });
    Add("batchVectors", "vexo", kBatch, [=] { m.transformVectors(points, out.data(), kBatch); });
    Add("batchRotate", "vexo", kBatch, [=] { q.rotate(points, out.data(), kBatch); });
  }
  {
    static std::vector<glm::vec3> points, out(kBatch);
    for (const auto& p : in.points) points.emplace_back(p.x, p.y, p.z);
    glm::mat4 affine, m;
    std::memcpy(static_cast<void*>(&affine), in.affine[0].data(), sizeof affine);
    std::memcpy(static_cast<void*>(&m), in.m[0].data(), sizeof m);
    const glm::quat q(in.q[0].w, in.q[0].x, in.q[0].y, in.q[0].z);
    Add("batchAffine", "glm", kBatch, [=] {
      for (std::size_t i = 0; i < kBatch; ++i)
        out[i] = glm::vec3(affine * glm::vec4(points[i], 1.0f));
    });
    Add("batchVectors", "glm", kBatch, [=] {
      for (std::size_t i = 0; i < kBatch; ++i) out[i] = glm::vec3(m * glm::vec4(points[i], 0.0f));
    });
    Add("batchRotate", "glm", kBatch, [=] {
      for (std::size_t i = 0; i < kBatch; ++i) out[i] = q * points[i];
    });
  }
  {
    using Eigen::Vector3f;
    static std::vector<Vector3f> points, out(kBatch);
    for (const auto& p : in.points) points.emplace_back(p.x, p.y, p.z);
    // Members of a static: Eigen's fixed-size types need their alignment,
    // which a lambda's copy would not keep.
    static const Eigen::Affine3f affine(Eigen::Map<const Eigen::Matrix4f>(in.affine[0].data()));
    static const Eigen::Matrix4f m = Eigen::Map<const Eigen::Matrix4f>(in.m[0].data());
    static const Eigen::Quaternionf q(in.q[0].w, in.q[0].x, in.q[0].y, in.q[0].z);
    Add("batchAffine", "eigen", kBatch, [] {
      for (std::size_t i = 0; i < kBatch; ++i) out[i] = affine * points[i];
    });
    Add("batchVectors", "eigen", kBatch, [] {
      for (std::size_t i = 0; i < kBatch; ++i) out[i] = m.topLeftCorner<3, 3>() * points[i];
    });
    Add("batchRotate", "eigen", kBatch, [] {
      for (std::size_t i = 0; i < kBatch; ++i) out[i] = q * points[i];
    });
  }
  {
    static std::vector<V3> points, out(kBatch);
    for (const auto& p : in.points) points.push_back(V3{{p.x, p.y, p.z}});
    static M4 affine, m;
    std::memcpy(affine.m, in.affine[0].data(), sizeof affine.m);  // column-major
    std::memcpy(m.m, in.m[0].data(), sizeof m.m);
    static Q q = {{in.q[0].x, in.q[0].y, in.q[0].z, in.q[0].w}};  // cglm: w last
    Add("batchAffine", "cglm", kBatch, [] {
      for (std::size_t i = 0; i < kBatch; ++i)
        glm_mat4_mulv3(affine.m, points[i].v, 1.0f, out[i].v);
    });
    Add("batchVectors", "cglm", kBatch, [] {
      for (std::size_t i = 0; i < kBatch; ++i) glm_mat4_mulv3(m.m, points[i].v, 0.0f, out[i].v);
    });
    Add("batchRotate", "cglm", kBatch, [] {
      for (std::size_t i = 0; i < kBatch; ++i) glm_quat_rotatev(q.q, points[i].v, out[i].v);
    });
  }
}

// ---- Culling batches at the memory floor ------------------------------------
// frustum::cull over 100,000 spheres and 100,000 boxes around camera 0 (about
// half of them outside), against each peer's loop of its single test, each
// library's own planes of that camera, storing a 1 or 0 per volume and
// counting the 1s as cull does. The floor, "copy", is a memcpy of the
// volumes (16 or 24 bytes each) and one of the flags (1 byte each): the
// bytes the kernel reads plus the bytes it writes, moved in the same run.
const char* const kCullRows[] = {"cullSpheres", "cullBoxes"};
std::size_t g_kept;  // the last batch's count of visible volumes

void RegisterCullBatches() {
  const Inputs& in = In();
  {
    static const std::vector<vexo::sphere> spheres = in.manySpheres;
    static const std::vector<vexo::aabb> boxes = in.manyBoxes;
    static std::vector<unsigned char> visible(kCull), flagCopy(kCull);
    static std::vector<vexo::sphere> sphereCopy(kCull);
    static std::vector<vexo::aabb> boxCopy(kCull);
    const vexo::frustum f = in.frusta[0];
    // The count is the arrays' size rather than the constant kCull: with a
    // constant count g++ 12 -O3 warns (-Waggressive-loop-optimizations) of
    // cull's scalar tail loop, which then runs no iteration.
    AddChecked(
        "cullSpheres", "vexo", kCull,
        [f] { g_kept = f.cull(spheres.data(), spheres.size(), visible.data()); },
        [] { return Flags(visible); }, [f](std::size_t i) { return NearPlane(f, spheres[i]); });
    AddChecked(
        "cullBoxes", "vexo", kCull,
        [f] { g_kept = f.cull(boxes.data(), boxes.size(), visible.data()); },
        [] { return Flags(visible); }, [f](std::size_t i) { return NearPlane(f, boxes[i]); });
    Add("cullSpheres", "copy", kCull, [] {
      std::memcpy(static_cast<void*>(sphereCopy.data()), spheres.data(),
                  kCull * sizeof(vexo::sphere));
      std::memcpy(flagCopy.data(), visible.data(), kCull);
    });
    Add("cullBoxes", "copy", kCull, [] {
      std::memcpy(static_cast<void*>(boxCopy.data()), boxes.data(), kCull * sizeof(vexo::aabb));
      std::memcpy(flagCopy.data(), visible.data(), kCull);
    });
  }
  {
    using glmcull::Box;
    static std::vector<glm::vec4> spheres;
    static std::vector<Box> boxes;
    static std::vector<unsigned char> visible(kCull);
    for (const vexo::sphere& s : in.manySpheres)
      spheres.emplace_back(s.centre.x, s.centre.y, s.centre.z, s.radius);
    for (const vexo::aabb& b : in.manyBoxes)
      boxes.push_back(
          Box{glm::vec3(b.min.x, b.min.y, b.min.z), glm::vec3(b.max.x, b.max.y, b.max.z)});
    glm::mat4 m;
    std::memcpy(static_cast<void*>(&m), in.viewProj[0].data(), sizeof m);
    const glmcull::Frustum f = glmcull::FromMatrix(m);
    AddChecked(
        "cullSpheres", "glm", kCull,
        [f] {
          std::size_t kept = 0;
          for (std::size_t i = 0; i < kCull; ++i)
            kept += visible[i] = glmcull::SphereVisible(f, spheres[i]) ? 1 : 0;
          g_kept = kept;
        },
        [] { return Flags(visible); });
    AddChecked(
        "cullBoxes", "glm", kCull,
        [f] {
          std::size_t kept = 0;
          for (std::size_t i = 0; i < kCull; ++i)
            kept += visible[i] = glmcull::BoxVisible(f, boxes[i]) ? 1 : 0;
          g_kept = kept;
        },
        [] { return Flags(visible); });
  }
  {
    using Eigen::AlignedBox3f;
    static std::vector<eigencull::Sphere> spheres;
    static std::vector<AlignedBox3f> boxes;
    static std::vector<unsigned char> visible(kCull);
    for (const vexo::sphere& s : in.manySpheres)
      spheres.push_back(
          eigencull::Sphere{Eigen::Vector3f(s.centre.x, s.centre.y, s.centre.z), s.radius});
    for (const vexo::aabb& b : in.manyBoxes)
      boxes.emplace_back(Eigen::Vector3f(b.min.x, b.min.y, b.min.z),
                         Eigen::Vector3f(b.max.x, b.max.y, b.max.z));
    // A static: Eigen's planes need their alignment, which a lambda's copy
    // would not keep.
    static const eigencull::Frustum f =
        eigencull::FromMatrix(Eigen::Map<const Eigen::Matrix4f>(in.viewProj[0].data()));
    AddChecked(
        "cullSpheres", "eigen", kCull,
        [] {
          std::size_t kept = 0;
          for (std::size_t i = 0; i < kCull; ++i)
            kept += visible[i] = eigencull::SphereVisible(f, spheres[i]) ? 1 : 0;
          g_kept = kept;
        },
        [] { return Flags(visible); });
    AddChecked(
        "cullBoxes", "eigen", kCull,
        [] {
          std::size_t kept = 0;
          for (std::size_t i = 0; i < kCull; ++i)
            kept += visible[i] = eigencull::BoxVisible(f, boxes[i]) ? 1 : 0;
          g_kept = kept;
        },
        [] { return Flags(visible); });
  }
  {
    using cglmcull::Box;
    static std::vector<cglmcull::Sphere> spheres;
    static std::vector<Box> boxes;
    static std::vector<unsigned char> visible(kCull);
    for (const vexo::sphere& s : in.manySpheres)
      spheres.push_back(cglmcull::Sphere{{s.centre.x, s.centre.y, s.centre.z, s.radius}});
    for (const vexo::aabb& b : in.manyBoxes)
      boxes.push_back(Box{{{b.min.x, b.min.y, b.min.z}, {b.max.x, b.max.y, b.max.z}}});
    static cglmcull::Frustum f;
    static M4 m;
    std::memcpy(m.m, in.viewProj[0].data(), sizeof m.m);
    glm_frustum_planes(m.m, f.p);
    AddChecked(
        "cullSpheres", "cglm", kCull,
        [] {
          std::size_t kept = 0;
          for (std::size_t i = 0; i < kCull; ++i)
            kept += visible[i] = cglmcull::SphereVisible(f, spheres[i]) ? 1 : 0;
          g_kept = kept;
        },
        [] { return Flags(visible); });
    AddChecked(
        "cullBoxes", "cglm", kCull,
        [] {
          std::size_t kept = 0;
          for (std::size_t i = 0; i < kCull; ++i)
            kept += visible[i] = glm_aabb_frustum(boxes[i].b, f.p) ? 1 : 0;
          g_kept = kept;
        },
        [] { return Flags(visible); });
  }
}

// One row of a batch table: each library's time ("-" where it has none),
// and its ratio to the floor; the fastest peer's time in best (0 for none).
struct BatchCells {
  std::string times, floors;
  double best = 0;
};
BatchCells Cells(const std::map<std::string, double>& row, double floor) {
  const char* libs[] = {"vexo", "glm", "eigen", "cglm"};
  BatchCells out;
  char cell[32];
  for (const char* lib : libs) {
    const auto it = row.find(lib);
    const bool has = it != row.end();
    if (has) {
      std::snprintf(cell, sizeof cell, " %8.2f", it->second);
    } else {
      std::snprintf(cell, sizeof cell, " %8s", "-");
    }
    out.times += cell;
    std::snprintf(cell, sizeof cell, " %.2f", has ? it->second / floor : 0.0);
    out.floors += has ? cell : " -";
    if (has && lib != libs[0] && (out.best == 0 || it->second < out.best)) out.best = it->second;
  }
  return out;
}

// A batch table with a floor of each row's own ("copy", measured in the
// same run): ns per element (unit) for each row, vexo's ratio to the
// fastest peer, the floor, and each library's ratio to it. The header
// comes before the first row that ran.
template <std::size_t N>
void PrintFloorTable(const char* unit, const char* const (&ops)[N]) {
  bool header = false;
  for (const char* op : ops) {
    const auto& row = g_table[op];
    if (row.count("vexo") == 0 || row.count("copy") == 0)
      continue;  // left out by --benchmark_filter
    if (!header) {
      std::printf("\n%-15s %8s %8s %8s %8s %7s %7s   ratio to the floor\n", unit, "vexo", "glm",
                  "eigen", "cglm", "ratio", "copy");
      header = true;
    }
    const double floor = row.at("copy");
    const BatchCells c = Cells(row, floor);
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, " %7.2f", c.best > 0 ? row.at("vexo") / c.best : 0.0);
    std::printf("%-15s%s%s %7.2f  %s\n", op, c.times.c_str(), ratio, floor, c.floors.c_str());
  }
}

// A table of per-call rows: ns per call in each library ("-" for a peer
// without the operation), vexo's ratio to the fastest peer ("-" where no
// peer has it, left out of the mean) and the geometric mean of the ratios,
// labelled mean. The header comes first where always is set, else before
// the first row that ran.
template <std::size_t N>
void PrintPerCallTable(const char* title, const char* const (&ops)[N], const char* mean,
                       bool always) {
  const char* peers[] = {"glm", "eigen", "cglm"};
  bool header = false;
  double logSum = 0;
  int count = 0;
  for (const char* op : ops) {
    const auto& row = g_table[op];
    if (!header && (always || row.count("vexo") != 0)) {
      std::printf("\n%-22s %8s %8s %8s %8s %7s\n", title, "vexo", "glm", "eigen", "cglm", "ratio");
      header = true;
    }
    if (row.count("vexo") == 0) continue;  // left out by --benchmark_filter
    std::printf("%-22s %8.2f", op, row.at("vexo"));
    double best = 0;
    for (const char* peer : peers) {
      const auto it = row.find(peer);
      if (it == row.end()) {
        std::printf(" %8s", "-");
        continue;
      }
      std::printf(" %8.2f", it->second);
      if (best == 0 || it->second < best) best = it->second;
    }
    if (best == 0) {
      std::printf(" %7s\n", "-");
      continue;
    }
    const double ratio = row.at("vexo") / best;
    logSum += std::log(ratio);
    ++count;
    std::printf(" %7.2f\n", ratio);
  }
  if (count > 0) std::printf("%-22s %44.2f\n", mean, std::exp(logSum / count));
}

// ns per volume for each culling batch, vexo's ratio to the fastest peer,
// the floor measured in the same run, and each library's ratio to it.
void PrintCullBatches() { PrintFloorTable("ns/volume", kCullRows); }

// ---- 2D points and 3x3 matrices ---------------------------------------------
// vec2 and mat3 in every library, printed in tables of their own after the
// culling batches. Per call, over 4096 inputs of their own (seed 97531):
//   vec2.normalize       a.normalized(): glm::normalize, Vector2f::normalized(),
//                        glm_vec2_normalize_to
//   vec2.dot             a.dot(b): glm::dot, Vector2f::dot, glm_vec2_dot
//   mat3*vec3            m * v: m * v, Matrix3f * Vector3f, glm_mat3_mulv
//   mat3*mat3            m * n: m * n, Matrix3f * Matrix3f, glm_mat3_mul
//   mat3.inverted        r.inverted(), r the upper 3x3 of the inverses' affine
//                        matrices (rotation * scale): glm::inverse,
//                        Matrix3f::inverse(), glm_mat3_inv
//   mat3.transformPoint  m.transformPoint(p), which divides by w, each w in
//                        0.5..3.5: vec2(m * vec3(p, 1)) / w,
//                        (m * p.homogeneous()).hnormalized(), glm_mat3_mulv
//                        and glm_vec2_divs by w
// m and n have elements in -1..1 but the bottom row (+-0.25, +-0.25, 1..3);
// a, b and the points have coordinates in -1..1, v in -1..1 too. The
// batches, each against a memcpy of the same bytes ("copy", its floor):
//   batch2D          1,000,000 points through an affine 2D matrix, translate
//                    * rotate * scale: transformPoints, and each peer's loop
//                    of vec2(m * vec3(p, 1)) (Eigen: Affine2f * p; cglm:
//                    glm_mat3_mulv of (x, y, 1)), none dividing
//   batch2D:4096     the same on 4096 points (32 KB each way)
//   batch2DProject   1,000,000 points through m[0], divided by w
// Every row runs once before anything is timed and its results are
// compared with vexo's (ResultsAgree), to 1e-4 relative.
const std::size_t kBatch2D = 1000000, kSmallBatch2D = 4096;
const char* const k2DOps[] = {"vec2.normalize", "vec2.dot",      "mat3*vec3",
                              "mat3*mat3",      "mat3.inverted", "mat3.transformPoint"};
const char* const k2DBatchRows[] = {"batch2D", "batch2D:4096", "batch2DProject"};

struct Inputs2D {
  std::vector<vexo::vec2> a, b, p, batch;
  std::vector<vexo::vec3> v;
  std::vector<vexo::mat3> m, n, r;
  vexo::mat3 affine;
  Inputs2D() {
    unsigned s = 97531;
    const auto general = [&s] {
      vexo::mat3 m = vexo::mat3::identity();
      for (float& e : m.m) e = Pseudo(s);
      m.at(0, 2) = 0.25f * Pseudo(s);
      m.at(1, 2) = 0.25f * Pseudo(s);
      m.at(2, 2) = 2.0f + Pseudo(s);
      return m;
    };
    for (int i = 0; i < kN; ++i) {
      a.emplace_back(Pseudo(s), Pseudo(s));
      b.emplace_back(Pseudo(s), Pseudo(s));
      p.emplace_back(Pseudo(s), Pseudo(s));
      v.emplace_back(Pseudo(s), Pseudo(s), Pseudo(s));
      m.push_back(general());
      n.push_back(general());
      r.push_back(vexo::mat3::fromMat4(In().affine[i]));
    }
    for (std::size_t i = 0; i < kBatch2D; ++i) batch.emplace_back(Pseudo(s), Pseudo(s));
    affine = vexo::mat3::translate(0.3f, -0.2f) * vexo::mat3::rotate(0.7f) *
             vexo::mat3::scale(1.5f, 0.75f);
  }
};
const Inputs2D& In2D() {
  static const Inputs2D inputs;
  return inputs;
}

// The floats of n results of a library's type T, in memory order.
template <typename T>
std::vector<float> Floats(const T* p, std::size_t n) {
  static_assert(sizeof(T) % sizeof(float) == 0, "floats");
  std::vector<float> out(n * sizeof(T) / sizeof(float));
  std::memcpy(out.data(), static_cast<const void*>(p), out.size() * sizeof(float));
  return out;
}
// The floats of a library's results, read when ResultsAgree calls it.
template <class T>
std::function<std::vector<float>()> Floats(const std::vector<T>& out) {
  return [&out] { return Floats(out.data(), out.size()); };
}

void Register2D() {
  const Inputs2D& in = In2D();
  {
    using vexo::mat3;
    using vexo::vec2;
    using vexo::vec3;
    static const Inputs2D d = in;
    static std::vector<vec2> out2(kN), batch(kBatch2D), small(kSmallBatch2D), copy(kBatch2D);
    static std::vector<vec3> out3(kN);
    static std::vector<mat3> outm(kN);
    static std::vector<float> outf(kN);
    AddChecked(
        "vec2.normalize", "vexo", kN,
        [] {
          for (int i = 0; i < kN; ++i) out2[i] = d.a[i].normalized();
        },
        Floats(out2));
    AddChecked(
        "vec2.dot", "vexo", kN,
        [] {
          for (int i = 0; i < kN; ++i) outf[i] = d.a[i].dot(d.b[i]);
        },
        Floats(outf));
    AddChecked(
        "mat3*vec3", "vexo", kN,
        [] {
          for (int i = 0; i < kN; ++i) out3[i] = d.m[i] * d.v[i];
        },
        Floats(out3));
    AddChecked(
        "mat3*mat3", "vexo", kN,
        [] {
          for (int i = 0; i < kN; ++i) outm[i] = d.m[i] * d.n[i];
        },
        Floats(outm));
    AddChecked(
        "mat3.inverted", "vexo", kN,
        [] {
          for (int i = 0; i < kN; ++i) outm[i] = d.r[i].inverted();
        },
        Floats(outm));
    AddChecked(
        "mat3.transformPoint", "vexo", kN,
        [] {
          for (int i = 0; i < kN; ++i) out2[i] = d.m[i].transformPoint(d.p[i]);
        },
        Floats(out2));
    const mat3 affine = d.affine, m = d.m[0];
    const vec2* points = d.batch.data();
    AddChecked(
        "batch2D", "vexo", kBatch2D,
        [=] { affine.transformPoints(points, batch.data(), kBatch2D); }, Floats(batch));
    AddChecked(
        "batch2D:4096", "vexo", kSmallBatch2D,
        [=] { affine.transformPoints(points, small.data(), kSmallBatch2D); }, Floats(small));
    AddChecked(
        "batch2DProject", "vexo", kBatch2D,
        [=] { m.transformPoints(points, batch.data(), kBatch2D); }, Floats(batch));
    Add("batch2D", "copy", kBatch2D,
        [=] { std::memcpy(static_cast<void*>(copy.data()), points, kBatch2D * sizeof(vec2)); });
    Add("batch2D:4096", "copy", kSmallBatch2D, [=] {
      std::memcpy(static_cast<void*>(copy.data()), points, kSmallBatch2D * sizeof(vec2));
    });
    Add("batch2DProject", "copy", kBatch2D,
        [=] { std::memcpy(static_cast<void*>(copy.data()), points, kBatch2D * sizeof(vec2)); });
  }
  {
    struct Data {
      std::vector<glm::vec2> a, b, p, batch;
      std::vector<glm::vec3> v;
      std::vector<glm::mat3> m, n, r;
      glm::mat3 affine;
    };
    static Data d;
    for (int i = 0; i < kN; ++i) {
      d.a.emplace_back(in.a[i].x, in.a[i].y);
      d.b.emplace_back(in.b[i].x, in.b[i].y);
      d.p.emplace_back(in.p[i].x, in.p[i].y);
      d.v.emplace_back(in.v[i].x, in.v[i].y, in.v[i].z);
      d.m.push_back(ToGlm(in.m[i]));
      d.n.push_back(ToGlm(in.n[i]));
      d.r.push_back(ToGlm(in.r[i]));
    }
    for (const vexo::vec2& q : in.batch) d.batch.emplace_back(q.x, q.y);
    d.affine = ToGlm(in.affine);
    static std::vector<glm::vec2> out2(kN), batch(kBatch2D), small(kSmallBatch2D);
    static std::vector<glm::vec3> out3(kN);
    static std::vector<glm::mat3> outm(kN);
    static std::vector<float> outf(kN);
    AddChecked(
        "vec2.normalize", "glm", kN,
        [] {
          for (int i = 0; i < kN; ++i) out2[i] = glm::normalize(d.a[i]);
        },
        Floats(out2));
    AddChecked(
        "vec2.dot", "glm", kN,
        [] {
          for (int i = 0; i < kN; ++i) outf[i] = glm::dot(d.a[i], d.b[i]);
        },
        Floats(outf));
    AddChecked(
        "mat3*vec3", "glm", kN,
        [] {
          for (int i = 0; i < kN; ++i) out3[i] = d.m[i] * d.v[i];
        },
        Floats(out3));
    AddChecked(
        "mat3*mat3", "glm", kN,
        [] {
          for (int i = 0; i < kN; ++i) outm[i] = d.m[i] * d.n[i];
        },
        Floats(outm));
    AddChecked(
        "mat3.inverted", "glm", kN,
        [] {
          for (int i = 0; i < kN; ++i) outm[i] = glm::inverse(d.r[i]);
        },
        Floats(outm));
    AddChecked(
        "mat3.transformPoint", "glm", kN,
        [] {
          for (int i = 0; i < kN; ++i) {
            const glm::vec3 c = d.m[i] * glm::vec3(d.p[i], 1.0f);
            out2[i] = glm::vec2(c) / c.z;
          }
        },
        Floats(out2));
    AddChecked(
        "batch2D", "glm", kBatch2D,
        [] {
          for (std::size_t i = 0; i < kBatch2D; ++i)
            batch[i] = glm::vec2(d.affine * glm::vec3(d.batch[i], 1.0f));
        },
        Floats(batch));
    AddChecked(
        "batch2D:4096", "glm", kSmallBatch2D,
        [] {
          for (std::size_t i = 0; i < kSmallBatch2D; ++i)
            small[i] = glm::vec2(d.affine * glm::vec3(d.batch[i], 1.0f));
        },
        Floats(small));
    AddChecked(
        "batch2DProject", "glm", kBatch2D,
        [] {
          const glm::mat3 m = d.m[0];
          for (std::size_t i = 0; i < kBatch2D; ++i) {
            const glm::vec3 c = m * glm::vec3(d.batch[i], 1.0f);
            batch[i] = glm::vec2(c) / c.z;
          }
        },
        Floats(batch));
  }
  {
    using Eigen::Matrix3f;
    using Eigen::Vector2f;
    using Eigen::Vector3f;
    struct Data {
      std::vector<Vector2f> a, b, p, batch;
      std::vector<Vector3f> v;
      std::vector<Matrix3f> m, n, r;
      Eigen::Affine2f affine;
    };
    static Data d;
    for (int i = 0; i < kN; ++i) {
      d.a.emplace_back(in.a[i].x, in.a[i].y);
      d.b.emplace_back(in.b[i].x, in.b[i].y);
      d.p.emplace_back(in.p[i].x, in.p[i].y);
      d.v.emplace_back(in.v[i].x, in.v[i].y, in.v[i].z);
      d.m.push_back(Eigen::Map<const Matrix3f>(in.m[i].data()));  // column-major
      d.n.push_back(Eigen::Map<const Matrix3f>(in.n[i].data()));
      d.r.push_back(Eigen::Map<const Matrix3f>(in.r[i].data()));
    }
    for (const vexo::vec2& q : in.batch) d.batch.emplace_back(q.x, q.y);
    d.affine = Eigen::Affine2f(Eigen::Map<const Matrix3f>(in.affine.data()));
    static std::vector<Vector2f> out2(kN), batch(kBatch2D), small(kSmallBatch2D);
    static std::vector<Vector3f> out3(kN);
    static std::vector<Matrix3f> outm(kN);
    static std::vector<float> outf(kN);
    AddChecked(
        "vec2.normalize", "eigen", kN,
        [] {
          for (int i = 0; i < kN; ++i) out2[i] = d.a[i].normalized();
        },
        Floats(out2));
    AddChecked(
        "vec2.dot", "eigen", kN,
        [] {
          for (int i = 0; i < kN; ++i) outf[i] = d.a[i].dot(d.b[i]);
        },
        Floats(outf));
    AddChecked(
        "mat3*vec3", "eigen", kN,
        [] {
          for (int i = 0; i < kN; ++i) out3[i] = d.m[i] * d.v[i];
        },
        Floats(out3));
    AddChecked(
        "mat3*mat3", "eigen", kN,
        [] {
          for (int i = 0; i < kN; ++i) outm[i] = d.m[i] * d.n[i];
        },
        Floats(outm));
    AddChecked(
        "mat3.inverted", "eigen", kN,
        [] {
          for (int i = 0; i < kN; ++i) outm[i] = d.r[i].inverse();
        },
        Floats(outm));
    AddChecked(
        "mat3.transformPoint", "eigen", kN,
        [] {
          for (int i = 0; i < kN; ++i) out2[i] = (d.m[i] * d.p[i].homogeneous()).hnormalized();
        },
        Floats(out2));
    AddChecked(
        "batch2D", "eigen", kBatch2D,
        [] {
          for (std::size_t i = 0; i < kBatch2D; ++i) batch[i] = d.affine * d.batch[i];
        },
        Floats(batch));
    AddChecked(
        "batch2D:4096", "eigen", kSmallBatch2D,
        [] {
          for (std::size_t i = 0; i < kSmallBatch2D; ++i) small[i] = d.affine * d.batch[i];
        },
        Floats(small));
    AddChecked(
        "batch2DProject", "eigen", kBatch2D,
        [] {
          const Matrix3f m = d.m[0];
          for (std::size_t i = 0; i < kBatch2D; ++i)
            batch[i] = (m * d.batch[i].homogeneous()).hnormalized();
        },
        Floats(batch));
  }
  {
    struct Data {
      std::vector<V2> a, b, p, batch;
      std::vector<V3> v;
      std::vector<M3> m, n, r;
      M3 affine;
    };
    static Data d;
    for (int i = 0; i < kN; ++i) {
      d.a.push_back(V2{{in.a[i].x, in.a[i].y}});
      d.b.push_back(V2{{in.b[i].x, in.b[i].y}});
      d.p.push_back(V2{{in.p[i].x, in.p[i].y}});
      d.v.push_back(ToCglm(in.v[i]));
      d.m.push_back(ToCglm(in.m[i]));
      d.n.push_back(ToCglm(in.n[i]));
      d.r.push_back(ToCglm(in.r[i]));
    }
    for (const vexo::vec2& q : in.batch) d.batch.push_back(V2{{q.x, q.y}});
    d.affine = ToCglm(in.affine);
    static std::vector<V2> out2(kN), batch(kBatch2D), small(kSmallBatch2D);
    static std::vector<V3> out3(kN);
    static std::vector<M3> outm(kN);
    static std::vector<float> outf(kN);
    AddChecked(
        "vec2.normalize", "cglm", kN,
        [] {
          for (int i = 0; i < kN; ++i) glm_vec2_normalize_to(d.a[i].v, out2[i].v);
        },
        Floats(out2));
    AddChecked(
        "vec2.dot", "cglm", kN,
        [] {
          for (int i = 0; i < kN; ++i) outf[i] = glm_vec2_dot(d.a[i].v, d.b[i].v);
        },
        Floats(outf));
    AddChecked(
        "mat3*vec3", "cglm", kN,
        [] {
          for (int i = 0; i < kN; ++i) glm_mat3_mulv(d.m[i].m, d.v[i].v, out3[i].v);
        },
        Floats(out3));
    AddChecked(
        "mat3*mat3", "cglm", kN,
        [] {
          for (int i = 0; i < kN; ++i) glm_mat3_mul(d.m[i].m, d.n[i].m, outm[i].m);
        },
        Floats(outm));
    AddChecked(
        "mat3.inverted", "cglm", kN,
        [] {
          for (int i = 0; i < kN; ++i) glm_mat3_inv(d.r[i].m, outm[i].m);
        },
        Floats(outm));
    AddChecked(
        "mat3.transformPoint", "cglm", kN,
        [] {
          for (int i = 0; i < kN; ++i) {
            vec3 q = {d.p[i].v[0], d.p[i].v[1], 1.0f}, c;
            glm_mat3_mulv(d.m[i].m, q, c);
            glm_vec2_divs(c, c[2], out2[i].v);
          }
        },
        Floats(out2));
    AddChecked(
        "batch2D", "cglm", kBatch2D,
        [] {
          for (std::size_t i = 0; i < kBatch2D; ++i) {
            vec3 q = {d.batch[i].v[0], d.batch[i].v[1], 1.0f}, c;
            glm_mat3_mulv(d.affine.m, q, c);
            glm_vec2_copy(c, batch[i].v);
          }
        },
        Floats(batch));
    AddChecked(
        "batch2D:4096", "cglm", kSmallBatch2D,
        [] {
          for (std::size_t i = 0; i < kSmallBatch2D; ++i) {
            vec3 q = {d.batch[i].v[0], d.batch[i].v[1], 1.0f}, c;
            glm_mat3_mulv(d.affine.m, q, c);
            glm_vec2_copy(c, small[i].v);
          }
        },
        Floats(small));
    AddChecked(
        "batch2DProject", "cglm", kBatch2D,
        [] {
          for (std::size_t i = 0; i < kBatch2D; ++i) {
            vec3 q = {d.batch[i].v[0], d.batch[i].v[1], 1.0f}, c;
            glm_mat3_mulv(d.m[0].m, q, c);
            glm_vec2_divs(c, c[2], batch[i].v);
          }
        },
        Floats(batch));
  }
}

// The 2D and 3x3 per-call rows in a table of their own (ns per call, vexo's
// ratio to the fastest peer, their geometric mean), then the 2D batches (ns
// per point, vexo's ratio to the fastest peer, each row's floor and each
// library's ratio to it). Their headers differ from the tables above, which
// chart.py reads.
void Print2D() {
  PrintPerCallTable("ns/op(2D,3x3)", k2DOps, "geometric mean (2D)", false);
  PrintFloorTable("ns/2Dpoint", k2DBatchRows);
}

// ns per point for each batch row, vexo's ratio to the fastest peer, and
// each library's ratio to the floor measured in the same run.
void PrintBatches() {
  const auto copy = g_table["batch"].find("copy");
  if (copy == g_table["batch"].end()) return;  // left out by --benchmark_filter
  const double floor = copy->second;
  std::printf("\n%-15s %8s %8s %8s %8s %7s   ratio to the floor (copy %.2f ns/point)\n", "ns/point",
              "vexo", "glm", "eigen", "cglm", "ratio", floor);
  for (const char* op : kBatchRows) {
    const auto& row = g_table[op];
    if (row.count("vexo") == 0) continue;
    const BatchCells c = Cells(row, floor);
    char ratio[32];
    if (c.best > 0) {
      std::snprintf(ratio, sizeof ratio, " %7.2f", row.at("vexo") / c.best);
    } else {
      std::snprintf(ratio, sizeof ratio, " %7s", "-");
    }
    std::printf("%-15s%s%s  %s\n", op, c.times.c_str(), ratio, c.floors.c_str());
  }
}

// Collects ns per operation (per point for the batch) from every run.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const std::size_t slash = name.find('/');
      const std::size_t second = name.find('/', slash + 1);
      const double perIteration = std::stod(name.substr(second + 1));
      if (run.run_type != Run::RT_Iteration) continue;
      // The fastest repetition: on a shared machine the slower ones measure
      // the neighbours.
      double& ns = g_table[name.substr(0, slash)][name.substr(slash + 1, second - slash - 1)];
      const double measured = run.GetAdjustedRealTime() / perIteration;
      if (ns == 0 || measured < ns) ns = measured;
    }
  }
};

// The rows in table order; a peer without the operation prints "-" and is
// left out of that row's ratio.
const char* const kOps[] = {"normalize",
                            "cross",
                            "mat4*vec4",
                            "transformPoint",
                            "lookAt",
                            "perspective",
                            "fromAxisAngle",
                            "quat*quat",
                            "rotate",
                            "slerp",
                            "mat4*mat4",
                            "inverted",
                            "invertedAffine",
                            "fromQuat",
                            "transformVector",
                            "determinant",
                            "normalMatrix",
                            "rotateAxis",
                            "fromMat4",
                            "fromTo",
                            "nlerp",
                            "perspectiveZO",
                            "perspectiveInf",
                            "orthoZO",
                            "frustumZO",
                            "project",
                            "unProject",
                            "pickRay",
                            "intersectSphere",
                            "intersectPlane",
                            "frustumPlanes",
                            "sphereInFrustum",
                            "boxInFrustum",
                            "boxTransformed",
                            "intersectAabb",
                            "intersectTriangle",
                            "latency:normalize",
                            "latency:cross",
                            "latency:mat4*vec4",
                            "latency:transformPoint",
                            "latency:quat*quat",
                            "latency:rotate",
                            "latency:slerp",
                            "latency:mat4*mat4",
                            "batch"};

void PrintTable() {
  PrintPerCallTable("ns/op", kOps, "geometric mean", true);
  auto& batch = g_table["batch"];
  if (batch.count("vexo") == 0 || batch.count("copy") == 0) return;
  std::printf("batch: vexo %.2f ns/point, copy of the same bytes %.2f ns/point: %.2fx the floor\n",
              batch["vexo"], batch["copy"], batch["vexo"] / batch["copy"]);
}

// Runs every latency chain once and compares its last value with vexo's:
// the same chain in another library rounds differently but must end within
// 1e-3 of it (relative to the larger component, at least 1), finite and
// away from zero. slerp is compared up to sign: cglm negates the start
// rather than the end of a long arc, giving -q for q, the same rotation.
bool ChainsAgree() {
  for (const Workload& w : g_workloads)
    if (w.op.compare(0, 8, "latency:") == 0) w.body();
  bool agree = true;
  for (const auto& op : g_chainEnds) {
    const std::array<float, 4>& ours = op.second.at("vexo");
    float scale = 1;
    for (float x : ours) scale = std::max(scale, std::fabs(x));
    for (const auto& lib : op.second) {
      const std::array<float, 4>& theirs = lib.second;
      float same = 0, negated = 0, size = 0;
      for (int k = 0; k < 4; ++k) {
        same = std::max(same, std::fabs(theirs[k] - ours[k]));
        negated = std::max(negated, std::fabs(theirs[k] + ours[k]));
        size = std::max(size, std::fabs(theirs[k]));
      }
      const float error = op.first == "slerp" ? std::min(same, negated) : same;
      if (!(error <= 1e-3f * scale) || !(size >= 1e-3f)) {
        std::fprintf(stderr, "latency:%s: %s ends at (%g, %g, %g, %g), vexo at (%g, %g, %g, %g)\n",
                     op.first.c_str(), lib.first.c_str(), theirs[0], theirs[1], theirs[2],
                     theirs[3], ours[0], ours[1], ours[2], ours[3]);
        agree = false;
      }
    }
  }
  return agree;
}

// Runs each checked workload once, reads its results back and compares them
// with vexo's (see Checked for the tolerances); prints how many volumes vexo
// keeps and how many rays hit, and reports the first disagreement of each
// row and library.
bool ResultsAgree() {
  bool agree = true;
  std::string counts;
  for (const auto& op : g_checked) {
    const auto ours = op.second.find("vexo");
    if (ours == op.second.end()) continue;
    ours->second.body();
    const std::vector<float> expected = ours->second.read();
    const bool flags = op.first == "sphereInFrustum" || op.first == "boxInFrustum" ||
                       op.first == "cullSpheres" || op.first == "cullBoxes";
    const bool hits = op.first == "intersectAabb" || op.first == "intersectTriangle";
    const float tolerance = flags ? 0.0f : op.first == "frustumPlanes" ? 1e-5f : 1e-4f;
    if (flags || hits) {
      std::size_t n = 0;
      for (float x : expected) n += flags ? x > 0.0f : x >= 0.0f;
      counts += " " + op.first + " " + std::to_string(n) + "/" + std::to_string(expected.size());
    }
    std::size_t nearPlanes = 0;  // flags that differ for a volume that close to a plane
    for (const auto& lib : op.second) {
      if (lib.first == "vexo") continue;
      lib.second.body();
      const std::vector<float> theirs = lib.second.read();
      for (std::size_t k = 0; k < expected.size(); ++k) {
        if (k < theirs.size() && std::fabs(theirs[k] - expected[k]) <=
                                     tolerance * std::max(1.0f, std::fabs(expected[k])))
          continue;
        if (k < theirs.size() && ours->second.near && ours->second.near(k)) {
          ++nearPlanes;
          continue;
        }
        std::fprintf(stderr, "%s: %s gives %g at %zu, vexo %g\n", op.first.c_str(),
                     lib.first.c_str(), k < theirs.size() ? theirs[k] : 0.0f, k, expected[k]);
        agree = false;
        break;
      }
    }
    if (nearPlanes > 0)
      counts += " (" + std::to_string(nearPlanes) + " peer flags differ near a plane)";
  }
  std::printf("visible or hit:%s\n", counts.c_str());
  return agree;
}

// --count, under callgrind started with --collect-atstart=no (bench/count.sh):
// each workload runs once to warm up, then `kCountReps` times with
// collection on, and its counts are dumped under the name
// "op/lib/calls" for count.sh to divide.
const int kCountReps = 3;
int CountInstructions() {
  if (!RUNNING_ON_VALGRIND) {
    std::fprintf(stderr, "--count needs callgrind: run bench/count.sh\n");
    return 2;
  }
  for (const Workload& w : g_workloads) {
    w.body();
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    for (int r = 0; r < kCountReps; ++r) {
      w.body();
      benchmark::ClobberMemory();
    }
    CALLGRIND_TOGGLE_COLLECT;
    const std::string name =
        w.op + "/" + w.lib + "/" + std::to_string(static_cast<long>(w.perIteration) * kCountReps);
    CALLGRIND_DUMP_STATS_AT(name.c_str());
  }
  return 0;
}

// ---- frame batches ------------------------------------------------------
// The batches a frame's animation, hierarchy and culling go through, each
// against vexo's own loop of single calls ("loop"), each peer's idiomatic
// loop and the floor ("copy": a memcpy of every array the batch reads and
// of the one it writes, the bytes it moves, in the same run). Per element:
//   frameLerp       10,000 vec3 blends at one t: lerp(a, b, t, out, n);
//                   glm::mix, Eigen's a + (b - a) * t, glm_vec3_lerp
//   frameNlerp      10,000 quaternion blends at one t: quat::nlerp on
//                   arrays; GLM and Eigen along the shorter arc, normalized,
//                   glm_quat_nlerp
//   frameSlerp      the same pairs by quat::slerp on arrays; glm::slerp,
//                   Quaternionf::slerp, glm_quat_slerp
//   frameFromTrs    10,000 local matrices: mat4::fromTrs on arrays; GLM's
//                   mat4_cast with columns 0..2 scaled and column 3 set,
//                   Eigen's Affine3f::fromPositionOrientationScale, cglm's
//                   glm_quat_mat4, glm_scale and column 3 set
//   frameMultiply   10,000 products a[i] * b[i]: mat4::multiply; each
//                   peer's product
//   frameHierarchy  10,000 world matrices of 64-bone skeletons, parents
//                   first: mat4::multiplyHierarchy; each peer's loop of
//                   world[parent] * local
//   frameCull       100,000 boxes, each under its own affine matrix,
//                   against camera 0's frustum: frustum::cull(boxes,
//                   world, n, visible); "twoStep" is vexo's two existing
//                   calls, the boxes transformed into an array
//                   (aabb::transformed) and then cull(boxes); the peers'
//                   loops of their box transform (the boxTransformed rows)
//                   and box test (the boxInFrustum rows)
// The two key poses of a bone differ by a turn of 0.01 to 0.5 radians
// about a random axis, half of the second ones negated (the other arc), so
// that about one blend in nine is above slerp's linear threshold (a turn
// below 0.063). No turn is below 0.002, where glm_quat_slerp lerps without
// the shorter arc's flip. Before
// anything is timed, each row runs once in every library: vexo's loop
// must give its batch's bits, and each peer's results must agree with
// vexo's to 1e-4 (relative to 1 or the value; quaternions up to sign; the
// culling flags exactly, but for a box whose transformed box lies within
// 1e-4 of a plane, as the culling rows allow).
const std::size_t kBones = 10000;
const char* const kFrameRows[] = {"frameLerp",     "frameNlerp",     "frameSlerp", "frameFromTrs",
                                  "frameMultiply", "frameHierarchy", "frameCull"};

// Every array of these rows, in every library, is 64-byte aligned, as an
// engine's pools of bones and objects are: a matrix then fills one cache
// line whatever its type's own alignment (4 bytes for vexo's and GLM's, 16
// for Eigen's, 32 for cglm's under AVX).
template <class T>
struct LineAligned {
  using value_type = T;
  LineAligned() = default;
  template <class U>
  LineAligned(const LineAligned<U>&) noexcept {}
  T* allocate(std::size_t n) {
    return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64)));
  }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t(64)); }
  template <class U>
  bool operator==(const LineAligned<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const LineAligned<U>&) const noexcept {
    return false;
  }
};
template <class T>
using Lines = std::vector<T, LineAligned<T>>;

struct FrameInputs {
  Lines<vexo::vec3> a, b, translation, scale;
  Lines<vexo::quat> q, r;
  Lines<vexo::mat4> local, other;
  Lines<int> parent;
  Lines<vexo::aabb> boxes;
  Lines<vexo::mat4> world;
  float t = 0.375f;
  FrameInputs() {
    unsigned s = 97531;
    for (std::size_t i = 0; i < kBones; ++i) {
      a.emplace_back(Pseudo(s), Pseudo(s), Pseudo(s));
      b.emplace_back(Pseudo(s), Pseudo(s), Pseudo(s));
      translation.emplace_back(Pseudo(s), Pseudo(s), Pseudo(s));
      scale.emplace_back(1.0f + 0.25f * Pseudo(s), 1.0f + 0.25f * Pseudo(s),
                         1.0f + 0.25f * Pseudo(s));
      const vexo::quat key = vexo::quat(Pseudo(s), Pseudo(s), Pseudo(s), Pseudo(s)).normalized();
      const vexo::quat turn = vexo::quat::fromAxisAngle(vexo::vec3(Pseudo(s), Pseudo(s), Pseudo(s)),
                                                        0.255f + 0.245f * Pseudo(s));
      q.push_back(key);
      r.push_back(Pseudo(s) < 0.0f ? -(turn * key) : turn * key);
    }
    local.resize(kBones);
    vexo::mat4::fromTrs(translation.data(), q.data(), scale.data(), local.data(), kBones);
    for (std::size_t i = 0; i < kBones; ++i) other.push_back(local[(i * 7919) % kBones]);
    // A skeleton of 64 bones in depth-first order: the root, a spine of 8,
    // a neck and head of 3 with 6 face bones off the head, two arms of 4
    // off the spine's second bone from the top with five fingers of 3 off
    // each hand, two legs of 4 off the root, and single bones off the root
    // to make up 64.
    Lines<int> bones = {-1};
    const auto chain = [&bones](int from, int length) {
      int at = from;
      for (int k = 0; k < length; ++k) {
        bones.push_back(at);
        at = static_cast<int>(bones.size()) - 1;
      }
      return at;
    };
    const int top = chain(0, 8);
    chain(chain(top, 3), 6);
    for (int arm = 0; arm < 2; ++arm) {
      const int hand = chain(top - 1, 4);
      for (int finger = 0; finger < 5; ++finger) chain(hand, 3);
    }
    for (int leg = 0; leg < 2; ++leg) chain(0, 4);
    while (bones.size() < 64) chain(0, 1);
    for (std::size_t i = 0; i < kBones; ++i) {
      const int p = bones[i % 64];
      parent.push_back(p < 0 ? -1 : static_cast<int>(i / 64 * 64) + p);
    }
    // The culling row: boxes within 1 of their object's origin, half sizes
    // 0.25..1, each object turned, scaled by 0.5..1.5 and placed about
    // camera 0 as the culling batches place their volumes (about half of
    // them outside).
    const Inputs& in = In();
    const vexo::mat4 toWorld = in.view[0].inverted();
    const float tanHalf = std::tan(in.fov[0] / 2);
    for (std::size_t i = 0; i < kCull; ++i) {
      const vexo::vec3 centre(Pseudo(s), Pseudo(s), Pseudo(s));
      const vexo::vec3 half(0.625f + 0.375f * Pseudo(s), 0.625f + 0.375f * Pseudo(s),
                            0.625f + 0.375f * Pseudo(s));
      boxes.emplace_back(centre - half, centre + half);
      const float ahead = 27.5f + 27.5f * Pseudo(s);
      const vexo::vec3 at(1.6f * ahead * tanHalf * in.aspect[0] * Pseudo(s),
                          1.6f * ahead * tanHalf * Pseudo(s), -ahead);
      const vexo::quat turn = vexo::quat(Pseudo(s), Pseudo(s), Pseudo(s), Pseudo(s)).normalized();
      const float size = 1.0f + 0.5f * Pseudo(s);
      world.push_back(
          vexo::mat4::fromTrs(toWorld.transformPoint(at), turn, vexo::vec3(size, size, size)));
    }
  }
};
const FrameInputs& Frame() {
  static const FrameInputs inputs;
  return inputs;
}

// Each row's results as floats, per library, for FrameResultsAgree.
std::map<std::string, std::map<std::string, std::function<std::vector<float>()>>> g_frameResults;
// The culling row's transformed boxes near a plane (see NearPlane).
std::vector<bool> g_frameNear;

template <typename Body, typename Read>
void AddFrame(const std::string& op, const std::string& lib, std::size_t n, Body body, Read read) {
  Add(op, lib, static_cast<double>(n), body);
  g_frameResults[op][lib] = [body, read] {
    body();
    return read();
  };
}
// The floor of a row: a memcpy of each of the arrays given, into scratch
// of its own.
void AddFloor(const std::string& op, std::size_t n,
              std::vector<std::pair<const void*, std::size_t>> arrays) {
  std::size_t bytes = 0;
  for (const auto& a : arrays) bytes += a.second;
  auto scratch = std::make_shared<Lines<unsigned char>>(bytes);
  Add(op, "copy", static_cast<double>(n), [arrays, scratch] {
    unsigned char* to = scratch->data();
    for (const auto& a : arrays) {
      std::memcpy(to, a.first, a.second);
      to += a.second;
    }
  });
}

void RegisterFrameBatches() {
  const FrameInputs& in = Frame();
  const float t = in.t;
  const std::size_t n = kBones;
  {
    using vexo::aabb;
    using vexo::mat4;
    using vexo::quat;
    using vexo::vec3;
    static const FrameInputs d = in;
    static Lines<vec3> out3(n), loop3(n);
    static Lines<quat> outq(n), loopq(n);
    static Lines<mat4> outm(n), loopm(n);
    static Lines<unsigned char> visible(kCull), loopVisible(kCull);
    static Lines<aabb> transformed(kCull);
    AddFrame(
        "frameLerp", "vexo", n, [t] { vexo::lerp(d.a.data(), d.b.data(), t, out3.data(), n); },
        [] { return Floats(out3.data(), n); });
    AddFrame(
        "frameLerp", "loop", n,
        [t] {
          for (std::size_t i = 0; i < n; ++i) loop3[i] = vexo::lerp(d.a[i], d.b[i], t);
        },
        [] { return Floats(loop3.data(), n); });
    AddFrame(
        "frameNlerp", "vexo", n, [t] { quat::nlerp(d.q.data(), d.r.data(), t, outq.data(), n); },
        [] { return Floats(outq.data(), n); });
    AddFrame(
        "frameNlerp", "loop", n,
        [t] {
          for (std::size_t i = 0; i < n; ++i) loopq[i] = quat::nlerp(d.q[i], d.r[i], t);
        },
        [] { return Floats(loopq.data(), n); });
    AddFrame(
        "frameSlerp", "vexo", n, [t] { quat::slerp(d.q.data(), d.r.data(), t, outq.data(), n); },
        [] { return Floats(outq.data(), n); });
    AddFrame(
        "frameSlerp", "loop", n,
        [t] {
          for (std::size_t i = 0; i < n; ++i) loopq[i] = quat::slerp(d.q[i], d.r[i], t);
        },
        [] { return Floats(loopq.data(), n); });
    AddFrame(
        "frameFromTrs", "vexo", n,
        [] { mat4::fromTrs(d.translation.data(), d.q.data(), d.scale.data(), outm.data(), n); },
        [] { return Floats(outm.data(), n); });
    AddFrame(
        "frameFromTrs", "loop", n,
        [] {
          for (std::size_t i = 0; i < n; ++i)
            loopm[i] = mat4::fromTrs(d.translation[i], d.q[i], d.scale[i]);
        },
        [] { return Floats(loopm.data(), n); });
    AddFrame(
        "frameMultiply", "vexo", n,
        [] { mat4::multiply(d.local.data(), d.other.data(), outm.data(), n); },
        [] { return Floats(outm.data(), n); });
    AddFrame(
        "frameMultiply", "loop", n,
        [] {
          for (std::size_t i = 0; i < n; ++i) loopm[i] = d.local[i] * d.other[i];
        },
        [] { return Floats(loopm.data(), n); });
    AddFrame(
        "frameHierarchy", "vexo", n,
        [] { mat4::multiplyHierarchy(d.local.data(), d.parent.data(), outm.data(), n); },
        [] { return Floats(outm.data(), n); });
    AddFrame(
        "frameHierarchy", "loop", n,
        [] {
          for (std::size_t i = 0; i < n; ++i) {
            const int p = d.parent[i];
            loopm[i] = p < 0 ? d.local[i] : loopm[static_cast<std::size_t>(p)] * d.local[i];
          }
        },
        [] { return Floats(loopm.data(), n); });
    const vexo::frustum f = In().frusta[0];
    AddFrame(
        "frameCull", "vexo", kCull,
        [f] { g_kept = f.cull(d.boxes.data(), d.world.data(), kCull, visible.data()); },
        [] { return Flags(visible); });
    AddFrame(
        "frameCull", "loop", kCull,
        [f] {
          std::size_t kept = 0;
          for (std::size_t i = 0; i < kCull; ++i)
            kept += loopVisible[i] = f.intersects(d.boxes[i].transformed(d.world[i])) ? 1 : 0;
          g_kept = kept;
        },
        [] { return Flags(loopVisible); });
    AddFrame(
        "frameCull", "twoStep", kCull,
        [f] {
          for (std::size_t i = 0; i < kCull; ++i)
            transformed[i] = d.boxes[i].transformed(d.world[i]);
          g_kept = f.cull(transformed.data(), kCull, loopVisible.data());
        },
        [] { return Flags(loopVisible); });
    g_frameNear.resize(kCull);
    for (std::size_t i = 0; i < kCull; ++i)
      g_frameNear[i] = NearPlane(f, d.boxes[i].transformed(d.world[i]));
    AddFloor("frameLerp", n,
             {{d.a.data(), n * sizeof(vec3)},
              {d.b.data(), n * sizeof(vec3)},
              {out3.data(), n * sizeof(vec3)}});
    for (const char* op : {"frameNlerp", "frameSlerp"})
      AddFloor(op, n,
               {{d.q.data(), n * sizeof(quat)},
                {d.r.data(), n * sizeof(quat)},
                {outq.data(), n * sizeof(quat)}});
    AddFloor("frameFromTrs", n,
             {{d.translation.data(), n * sizeof(vec3)},
              {d.q.data(), n * sizeof(quat)},
              {d.scale.data(), n * sizeof(vec3)},
              {outm.data(), n * sizeof(mat4)}});
    AddFloor("frameMultiply", n,
             {{d.local.data(), n * sizeof(mat4)},
              {d.other.data(), n * sizeof(mat4)},
              {outm.data(), n * sizeof(mat4)}});
    AddFloor("frameHierarchy", n,
             {{d.local.data(), n * sizeof(mat4)},
              {d.parent.data(), n * sizeof(int)},
              {outm.data(), n * sizeof(mat4)}});
    AddFloor("frameCull", kCull,
             {{d.boxes.data(), kCull * sizeof(aabb)},
              {d.world.data(), kCull * sizeof(mat4)},
              {visible.data(), kCull}});
  }
  {
    struct Data {
      Lines<glm::vec3> a, b, translation, scale;
      Lines<glm::quat> q, r;
      Lines<glm::mat4> local, other, world;
      Lines<glmcull::Box> boxes;
    };
    static Data d;
    for (std::size_t i = 0; i < n; ++i) {
      d.a.push_back(ToGlm(in.a[i]));
      d.b.push_back(ToGlm(in.b[i]));
      d.translation.push_back(ToGlm(in.translation[i]));
      d.scale.push_back(ToGlm(in.scale[i]));
      d.q.push_back(ToGlm(in.q[i]));
      d.r.push_back(ToGlm(in.r[i]));
      d.local.push_back(ToGlm(in.local[i]));
      d.other.push_back(ToGlm(in.other[i]));
    }
    for (std::size_t i = 0; i < kCull; ++i) {
      d.boxes.push_back(glmcull::Box{ToGlm(in.boxes[i].min), ToGlm(in.boxes[i].max)});
      d.world.push_back(ToGlm(in.world[i]));
    }
    static Lines<glm::vec3> out3(n);
    static Lines<glm::quat> outq(n);
    static Lines<glm::mat4> outm(n);
    static Lines<unsigned char> visible(kCull);
    const Lines<int>* parent = &in.parent;
    const glmcull::Frustum f = glmcull::FromMatrix(ToGlm(In().viewProj[0]));
    AddFrame(
        "frameLerp", "glm", n,
        [t] {
          for (std::size_t i = 0; i < n; ++i) out3[i] = glm::mix(d.a[i], d.b[i], t);
        },
        [] { return Floats(&out3[0].x, 3 * n); });
    AddFrame(
        "frameNlerp", "glm", n,
        [t] {
          for (std::size_t i = 0; i < n; ++i) {
            const glm::quat e = glm::dot(d.q[i], d.r[i]) < 0.0f ? -d.r[i] : d.r[i];
            outq[i] = glm::normalize(glm::lerp(d.q[i], e, t));
          }
        },
        [] { return Floats(&outq[0].x, 4 * n); });
    AddFrame(
        "frameSlerp", "glm", n,
        [t] {
          for (std::size_t i = 0; i < n; ++i) outq[i] = glm::slerp(d.q[i], d.r[i], t);
        },
        [] { return Floats(&outq[0].x, 4 * n); });
    AddFrame(
        "frameFromTrs", "glm", n,
        [] {
          for (std::size_t i = 0; i < n; ++i) {
            glm::mat4 m = glm::mat4_cast(d.q[i]);
            m[0] *= d.scale[i].x;
            m[1] *= d.scale[i].y;
            m[2] *= d.scale[i].z;
            m[3] = glm::vec4(d.translation[i], 1.0f);
            outm[i] = m;
          }
        },
        [] { return Floats(&outm[0][0][0], 16 * n); });
    AddFrame(
        "frameMultiply", "glm", n,
        [] {
          for (std::size_t i = 0; i < n; ++i) outm[i] = d.local[i] * d.other[i];
        },
        [] { return Floats(&outm[0][0][0], 16 * n); });
    AddFrame(
        "frameHierarchy", "glm", n,
        [parent] {
          for (std::size_t i = 0; i < n; ++i) {
            const int p = (*parent)[i];
            outm[i] = p < 0 ? d.local[i] : outm[static_cast<std::size_t>(p)] * d.local[i];
          }
        },
        [] { return Floats(&outm[0][0][0], 16 * n); });
    AddFrame(
        "frameCull", "glm", kCull,
        [f] {
          std::size_t kept = 0;
          for (std::size_t i = 0; i < kCull; ++i) {
            const glm::mat4& m = d.world[i];
            const glmcull::Box& b = d.boxes[i];
            const glm::vec3 centre = (b.min + b.max) * 0.5f, half = (b.max - b.min) * 0.5f;
            const glm::vec3 moved = glm::vec3(m * glm::vec4(centre, 1.0f));
            const glm::vec3 reach = glm::abs(glm::vec3(m[0])) * half.x +
                                    glm::abs(glm::vec3(m[1])) * half.y +
                                    glm::abs(glm::vec3(m[2])) * half.z;
            kept += visible[i] =
                glmcull::BoxVisible(f, glmcull::Box{moved - reach, moved + reach}) ? 1 : 0;
          }
          g_kept = kept;
        },
        [] { return Flags(visible); });
  }
  {
    using Eigen::Matrix4f;
    using Eigen::Quaternionf;
    using Eigen::Vector3f;
    struct Data {
      Lines<Vector3f> a, b, translation, scale;
      Lines<Quaternionf> q, r;
      Lines<Matrix4f> local, other;
      Lines<Eigen::Affine3f> world;
      Lines<Eigen::AlignedBox3f> boxes;
    };
    static Data d;
    for (std::size_t i = 0; i < n; ++i) {
      d.a.push_back(ToEigen(in.a[i]));
      d.b.push_back(ToEigen(in.b[i]));
      d.translation.push_back(ToEigen(in.translation[i]));
      d.scale.push_back(ToEigen(in.scale[i]));
      d.q.push_back(ToEigen(in.q[i]));
      d.r.push_back(ToEigen(in.r[i]));
      d.local.push_back(Eigen::Map<const Matrix4f>(in.local[i].data()));
      d.other.push_back(Eigen::Map<const Matrix4f>(in.other[i].data()));
    }
    for (std::size_t i = 0; i < kCull; ++i) {
      d.boxes.emplace_back(ToEigen(in.boxes[i].min), ToEigen(in.boxes[i].max));
      d.world.emplace_back(Eigen::Map<const Matrix4f>(in.world[i].data()));
    }
    static Lines<Vector3f> out3(n);
    static Lines<Quaternionf> outq(n);
    static Lines<Matrix4f> outm(n);
    static Lines<unsigned char> visible(kCull);
    const Lines<int>* parent = &in.parent;
    static const eigencull::Frustum f =
        eigencull::FromMatrix(Eigen::Map<const Matrix4f>(In().viewProj[0].data()));
    // Eigen keeps a quaternion's coefficients as x, y, z, w, as vexo does.
    AddFrame(
        "frameLerp", "eigen", n,
        [t] {
          for (std::size_t i = 0; i < n; ++i) out3[i] = d.a[i] + (d.b[i] - d.a[i]) * t;
        },
        [] { return Floats(out3[0].data(), 3 * n); });
    AddFrame(
        "frameNlerp", "eigen", n,
        [t] {
          for (std::size_t i = 0; i < n; ++i) {
            const Eigen::Vector4f a = d.q[i].coeffs(), e = d.q[i].dot(d.r[i]) < 0.0f
                                                               ? -d.r[i].coeffs()
                                                               : d.r[i].coeffs();
            outq[i].coeffs() = (a + (e - a) * t).normalized();
          }
        },
        [] { return Floats(outq[0].coeffs().data(), 4 * n); });
    AddFrame(
        "frameSlerp", "eigen", n,
        [t] {
          for (std::size_t i = 0; i < n; ++i) outq[i] = d.q[i].slerp(t, d.r[i]);
        },
        [] { return Floats(outq[0].coeffs().data(), 4 * n); });
    AddFrame(
        "frameFromTrs", "eigen", n,
        [] {
          for (std::size_t i = 0; i < n; ++i) {
            Eigen::Affine3f a;
            a.fromPositionOrientationScale(d.translation[i], d.q[i], d.scale[i]);
            outm[i] = a.matrix();
          }
        },
        [] { return Floats(outm[0].data(), 16 * n); });
    AddFrame(
        "frameMultiply", "eigen", n,
        [] {
          for (std::size_t i = 0; i < n; ++i) outm[i] = d.local[i] * d.other[i];
        },
        [] { return Floats(outm[0].data(), 16 * n); });
    AddFrame(
        "frameHierarchy", "eigen", n,
        [parent] {
          for (std::size_t i = 0; i < n; ++i) {
            const int p = (*parent)[i];
            if (p < 0) {
              outm[i] = d.local[i];
            } else {
              outm[i] = outm[static_cast<std::size_t>(p)] * d.local[i];
            }
          }
        },
        [] { return Floats(outm[0].data(), 16 * n); });
    AddFrame(
        "frameCull", "eigen", kCull,
        [] {
          std::size_t kept = 0;
          for (std::size_t i = 0; i < kCull; ++i)
            kept += visible[i] =
                eigencull::BoxVisible(f, d.boxes[i].transformed(d.world[i])) ? 1 : 0;
          g_kept = kept;
        },
        [] { return Flags(visible); });
  }
  {
    struct Data {
      Lines<V3> a, b, translation, scale;
      Lines<Q> q, r;
      Lines<M4> local, other, world;
      Lines<cglmcull::Box> boxes;
    };
    static Data d;
    for (std::size_t i = 0; i < n; ++i) {
      d.a.push_back(ToCglm(in.a[i]));
      d.b.push_back(ToCglm(in.b[i]));
      d.translation.push_back(ToCglm(in.translation[i]));
      d.scale.push_back(ToCglm(in.scale[i]));
      d.q.push_back(ToCglm(in.q[i]));
      d.r.push_back(ToCglm(in.r[i]));
      d.local.push_back(ToCglm(in.local[i]));
      d.other.push_back(ToCglm(in.other[i]));
    }
    for (std::size_t i = 0; i < kCull; ++i) {
      const vexo::aabb& b = in.boxes[i];
      d.boxes.push_back(cglmcull::Box{{{b.min.x, b.min.y, b.min.z}, {b.max.x, b.max.y, b.max.z}}});
      d.world.push_back(ToCglm(in.world[i]));
    }
    static Lines<V3> out3(n);
    static Lines<Q> outq(n);
    static Lines<M4> outm(n);
    static Lines<unsigned char> visible(kCull);
    const Lines<int>* parent = &in.parent;
    static cglmcull::Frustum f;
    static M4 vp;
    std::memcpy(vp.m, In().viewProj[0].data(), sizeof vp.m);
    glm_frustum_planes(vp.m, f.p);
    AddFrame(
        "frameLerp", "cglm", n,
        [t] {
          for (std::size_t i = 0; i < n; ++i) glm_vec3_lerp(d.a[i].v, d.b[i].v, t, out3[i].v);
        },
        [] { return Floats(out3.data(), n); });
    AddFrame(
        "frameNlerp", "cglm", n,
        [t] {
          for (std::size_t i = 0; i < n; ++i) glm_quat_nlerp(d.q[i].q, d.r[i].q, t, outq[i].q);
        },
        [] { return Floats(outq.data(), n); });
    AddFrame(
        "frameSlerp", "cglm", n,
        [t] {
          for (std::size_t i = 0; i < n; ++i) glm_quat_slerp(d.q[i].q, d.r[i].q, t, outq[i].q);
        },
        [] { return Floats(outq.data(), n); });
    AddFrame(
        "frameFromTrs", "cglm", n,
        [] {
          for (std::size_t i = 0; i < n; ++i) {
            glm_quat_mat4(d.q[i].q, outm[i].m);
            glm_scale(outm[i].m, d.scale[i].v);
            glm_vec4(d.translation[i].v, 1.0f, outm[i].m[3]);
          }
        },
        [] { return Floats(outm.data(), n); });
    AddFrame(
        "frameMultiply", "cglm", n,
        [] {
          for (std::size_t i = 0; i < n; ++i) glm_mat4_mul(d.local[i].m, d.other[i].m, outm[i].m);
        },
        [] { return Floats(outm.data(), n); });
    AddFrame(
        "frameHierarchy", "cglm", n,
        [parent] {
          for (std::size_t i = 0; i < n; ++i) {
            const int p = (*parent)[i];
            if (p < 0) {
              glm_mat4_copy(d.local[i].m, outm[i].m);
            } else {
              glm_mat4_mul(outm[static_cast<std::size_t>(p)].m, d.local[i].m, outm[i].m);
            }
          }
        },
        [] { return Floats(outm.data(), n); });
    AddFrame(
        "frameCull", "cglm", kCull,
        [] {
          std::size_t kept = 0;
          for (std::size_t i = 0; i < kCull; ++i) {
            cglmcull::Box moved;
            glm_aabb_transform(d.boxes[i].b, d.world[i].m, moved.b);
            kept += visible[i] = glm_aabb_frustum(moved.b, f.p) ? 1 : 0;
          }
          g_kept = kept;
        },
        [] { return Flags(visible); });
  }
}

// Runs every frame row once in every library and compares its results
// with vexo's batch (see the section's comment); reports the first
// disagreement of each row and library.
bool FrameResultsAgree() {
  bool agree = true;
  std::string nearFlags;
  for (const auto& op : g_frameResults) {
    const std::vector<float> ours = op.second.at("vexo")();
    const bool flags = op.first == "frameCull";
    const bool quats = op.first == "frameNlerp" || op.first == "frameSlerp";
    std::size_t near = 0;
    for (const auto& lib : op.second) {
      if (lib.first == "vexo") continue;
      const std::vector<float> theirs = lib.second();
      const bool exact = lib.first == "loop" || lib.first == "twoStep";
      bool same = theirs.size() == ours.size();
      if (same && exact)
        same = std::memcmp(theirs.data(), ours.data(), ours.size() * sizeof(float)) == 0;
      for (std::size_t k = 0; same && !exact && k < ours.size(); ++k) {
        const std::size_t group = quats ? k / 4 * 4 : k;
        float error = std::fabs(theirs[k] - ours[k]);
        if (quats) {
          // Up to sign: the whole quaternion negated is the same rotation.
          float plus = 0, minus = 0;
          for (std::size_t c = group; c < group + 4; ++c) {
            plus = std::max(plus, std::fabs(theirs[c] - ours[c]));
            minus = std::max(minus, std::fabs(theirs[c] + ours[c]));
          }
          error = std::min(plus, minus);
        }
        if (error <= (flags ? 0.0f : 1e-4f * std::max(1.0f, std::fabs(ours[k])))) continue;
        if (flags && g_frameNear[k]) {
          ++near;
          continue;
        }
        std::fprintf(stderr, "%s: %s gives %g at %zu, vexo %g\n", op.first.c_str(),
                     lib.first.c_str(), theirs[k], k, ours[k]);
        same = false;
      }
      if (!same) {
        if (exact)
          std::fprintf(stderr, "%s: %s differs from the batch's bits\n", op.first.c_str(),
                       lib.first.c_str());
        agree = false;
      }
    }
    if (flags) {
      std::size_t kept = 0;
      for (float x : ours) kept += x > 0.0f;
      nearFlags = " frameCull " + std::to_string(kept) + "/" + std::to_string(ours.size()) +
                  " visible (" + std::to_string(near) + " peer flags differ near a plane)";
    }
  }
  std::printf("frame batches agree:%s\n", nearFlags.c_str());
  return agree;
}

// ns per element for each frame row: vexo's batch, its loop of single
// calls, each peer; the batch's ratio to the fastest peer and to its own
// loop; the floor measured in the same run and the batch's ratio to it.
void PrintFrameBatches() {
  bool header = false;
  for (const char* op : kFrameRows) {
    const auto& row = g_table[op];
    if (row.count("vexo") == 0 || row.count("copy") == 0)
      continue;  // left out by --benchmark_filter
    if (!header) {
      std::printf("\n%-15s %8s %8s %8s %8s %8s %7s %7s %7s %7s\n", "ns/element", "vexo", "loop",
                  "glm", "eigen", "cglm", "ratio", "/loop", "copy", "/copy");
      header = true;
    }
    const double vexo = row.at("vexo");
    std::printf("%-15s %8.2f", op, vexo);
    double best = 0;
    for (const char* lib : {"loop", "glm", "eigen", "cglm"}) {
      const auto it = row.find(lib);
      if (it == row.end()) {
        std::printf(" %8s", "-");
        continue;
      }
      std::printf(" %8.2f", it->second);
      if (std::strcmp(lib, "loop") != 0 && (best == 0 || it->second < best)) best = it->second;
    }
    const auto loop = row.find("loop");
    std::printf(" %7.2f %7.2f %7.2f %7.2f\n", best > 0 ? vexo / best : 0.0,
                loop != row.end() ? vexo / loop->second : 0.0, row.at("copy"),
                vexo / row.at("copy"));
    const auto twoStep = row.find("twoStep");
    if (twoStep != row.end())
      std::printf(
          "%-15s %8.2f   (aabb::transformed into an array, then cull(boxes): the batch is %.2f of "
          "it)\n",
          "  twoStep", twoStep->second, vexo / twoStep->second);
  }
}

}  // namespace

// ---- Animation and editing rows --------------------------------------------
// Euler angles, axis and angle out, decompose and fromTrs, quaternion log,
// exp and pow, squad and its control points, and the cubic curves, each
// against the peers' equivalents where they have one ("-" where not), in a
// table of their own printed after the others. Every row's results are
// compared with vexo's before anything is timed (ResultsAgree, to 1e-4):
// rotations as quaternions with their largest component made positive,
// Euler angles as the rotation they stand for in the order each library's
// function uses, a decomposition as the matrix fromTrs builds of its parts.
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <glm/gtx/spline.hpp>

namespace {

// The inputs of these rows, from a seed of their own: Euler angles within
// +-3 radians on each axis; translations within 10 and scales of 0.5..2
// for fromTrs (the rotations q); for angle, axis and pow the quaternions q
// with w made >= 0 (GLM's axis and angle read a rotation of w < 0 the
// other way round, and its pow, where |w| is above cos(0.5), takes the
// angle from the vector part as if w were positive); pure quaternions
// with each component within 1.5 for exp; for squad chains of keys
// k0..k3, each the one before turned by up to 1.5 radians about a random
// axis (so every pair takes its shorter arc, as GLM's mix, which does not
// flip, also does), and the control points of k1 and k2 by
// quat::squadControl; four control points within 1 for the curves.
// decompose takes the affine matrices of the inverses, the blend weights t
// are the shared ones.
struct AnimationInputs {
  std::vector<vexo::vec3> angles, move, scale, p0, p1, p2, p3;
  std::vector<vexo::quat> q, upper, pure, k0, k1, k2, k3, a, b;
  std::vector<vexo::mat4> affine;
  AnimationInputs() {
    const Inputs& in = In();
    unsigned s = 97531;
    const auto turn = [&](const vexo::quat& from) {
      const vexo::vec3 axis(Pseudo(s), Pseudo(s), Pseudo(s));
      return from * vexo::quat::fromAxisAngle(axis, 1.5f * Pseudo(s));
    };
    for (int i = 0; i < kN; ++i) {
      angles.emplace_back(3 * Pseudo(s), 3 * Pseudo(s), 3 * Pseudo(s));
      move.emplace_back(10 * Pseudo(s), 10 * Pseudo(s), 10 * Pseudo(s));
      scale.emplace_back(1.25f + 0.75f * Pseudo(s), 1.25f + 0.75f * Pseudo(s),
                         1.25f + 0.75f * Pseudo(s));
      q.push_back(in.q[i]);
      upper.push_back(in.q[i].w < 0 ? -in.q[i] : in.q[i]);
      pure.emplace_back(1.5f * Pseudo(s), 1.5f * Pseudo(s), 1.5f * Pseudo(s), 0.0f);
      k0.push_back(in.r[i]);
      k1.push_back(turn(k0[i]));
      k2.push_back(turn(k1[i]));
      k3.push_back(turn(k2[i]));
      a.push_back(vexo::quat::squadControl(k0[i], k1[i], k2[i]));
      b.push_back(vexo::quat::squadControl(k1[i], k2[i], k3[i]));
      p0.push_back(in.a[i]);
      p1.push_back(in.b[i]);
      p2.emplace_back(Pseudo(s), Pseudo(s), Pseudo(s));
      p3.emplace_back(Pseudo(s), Pseudo(s), Pseudo(s));
      affine.push_back(in.affine[i]);
    }
  }
};
const AnimationInputs& AnimationIn() {
  static const AnimationInputs inputs;
  return inputs;
}

const char* const kAnimationRows[] = {
    "fromEuler", "toEuler", "mat4FromEuler", "decompose",  "fromTrs", "angle", "axis", "log", "exp",
    "pow",       "squad",   "squadControl",  "catmullRom", "hermite", "bezier"};

// What ResultsAgree compares: a rotation with its largest component made
// positive (q and -q are one rotation), Euler angles as the rotation
// fromEuler makes of them in the given order.
void PushRotation(std::vector<float>& out, float x, float y, float z, float w) {
  const vexo::quat q(x, y, z, w);
  float largest = 0;
  for (int k = 0; k < 4; ++k)
    if (std::fabs(q[k]) > std::fabs(largest)) largest = q[k];
  const vexo::quat r = largest < 0 ? -q : q;
  out.insert(out.end(), {r.x, r.y, r.z, r.w});
}
void PushEuler(std::vector<float>& out, float x, float y, float z, vexo::eulerOrder order) {
  const vexo::quat q = vexo::quat::fromEuler(vexo::vec3(x, y, z), order);
  PushRotation(out, q.x, q.y, q.z, q.w);
}
void PushMatrix(std::vector<float>& out, const float* m) { out.insert(out.end(), m, m + 16); }

void RegisterAnimationVexo() {
  using vexo::eulerOrder;
  using vexo::mat4;
  using vexo::quat;
  using vexo::vec3;
  static const AnimationInputs d = AnimationIn();  // read as the peers read theirs
  static std::vector<quat> outq(kN);
  static std::vector<vec3> out3(kN);
  static std::vector<mat4> outm(kN);
  static std::vector<vexo::trs> outTrs(kN);
  static std::vector<float> outf(kN);
  const std::vector<float>& t = In().t;
  const auto readQuats = [] {
    std::vector<float> r;
    for (const quat& q : outq) PushRotation(r, q.x, q.y, q.z, q.w);
    return r;
  };
  const auto readVectors = [] {
    std::vector<float> r;
    for (const vec3& v : out3) r.insert(r.end(), {v.x, v.y, v.z});
    return r;
  };
  const auto readMatrices = [] {
    std::vector<float> r;
    for (const mat4& m : outm) PushMatrix(r, m.data());
    return r;
  };
  AddChecked(
      "fromEuler", "vexo", kN,
      [] {
        for (int i = 0; i < kN; ++i) outq[i] = quat::fromEuler(d.angles[i], eulerOrder::ZYX);
      },
      readQuats);
  AddChecked(
      "toEuler", "vexo", kN,
      [] {
        for (int i = 0; i < kN; ++i) out3[i] = d.q[i].toEuler(eulerOrder::ZYX);
      },
      [] {
        std::vector<float> r;
        for (const vec3& a : out3) PushEuler(r, a.x, a.y, a.z, eulerOrder::ZYX);
        return r;
      });
  AddChecked(
      "mat4FromEuler", "vexo", kN,
      [] {
        for (int i = 0; i < kN; ++i) outm[i] = mat4::fromEuler(d.angles[i], eulerOrder::YXZ);
      },
      readMatrices);
  AddChecked(
      "decompose", "vexo", kN,
      [] {
        for (int i = 0; i < kN; ++i) outTrs[i] = d.affine[i].decompose();
      },
      [] {
        std::vector<float> r;
        for (const vexo::trs& p : outTrs) PushMatrix(r, mat4::fromTrs(p).data());
        return r;
      });
  AddChecked(
      "fromTrs", "vexo", kN,
      [] {
        for (int i = 0; i < kN; ++i) outm[i] = mat4::fromTrs(d.move[i], d.q[i], d.scale[i]);
      },
      readMatrices);
  AddChecked(
      "angle", "vexo", kN,
      [] {
        for (int i = 0; i < kN; ++i) outf[i] = d.upper[i].angle();
      },
      [] { return outf; });
  AddChecked(
      "axis", "vexo", kN,
      [] {
        for (int i = 0; i < kN; ++i) out3[i] = d.upper[i].axis();
      },
      readVectors);
  AddChecked(
      "log", "vexo", kN,
      [] {
        for (int i = 0; i < kN; ++i) outq[i] = vexo::log(d.q[i]);
      },
      [] {
        std::vector<float> r;
        for (const quat& q : outq) r.insert(r.end(), {q.x, q.y, q.z, q.w});
        return r;
      });
  AddChecked(
      "exp", "vexo", kN,
      [] {
        for (int i = 0; i < kN; ++i) outq[i] = vexo::exp(d.pure[i]);
      },
      readQuats);
  AddChecked(
      "pow", "vexo", kN,
      [&t] {
        for (int i = 0; i < kN; ++i) outq[i] = vexo::pow(d.upper[i], t[i]);
      },
      readQuats);
  AddChecked(
      "squad", "vexo", kN,
      [&t] {
        for (int i = 0; i < kN; ++i) outq[i] = quat::squad(d.k1[i], d.a[i], d.b[i], d.k2[i], t[i]);
      },
      readQuats);
  AddChecked(
      "squadControl", "vexo", kN,
      [] {
        for (int i = 0; i < kN; ++i) outq[i] = quat::squadControl(d.k0[i], d.k1[i], d.k2[i]);
      },
      readQuats);
  AddChecked(
      "catmullRom", "vexo", kN,
      [&t] {
        for (int i = 0; i < kN; ++i)
          out3[i] = vexo::catmullRom(d.p0[i], d.p1[i], d.p2[i], d.p3[i], t[i]);
      },
      readVectors);
  AddChecked(
      "hermite", "vexo", kN,
      [&t] {
        for (int i = 0; i < kN; ++i)
          out3[i] = vexo::hermite(d.p0[i], d.p1[i], d.p2[i], d.p3[i], t[i]);
      },
      readVectors);
  AddChecked(
      "bezier", "vexo", kN,
      [&t] {
        for (int i = 0; i < kN; ++i)
          out3[i] = vexo::bezier(d.p0[i], d.p1[i], d.p2[i], d.p3[i], t[i]);
      },
      readVectors);
}

// GLM's Euler functions: the quaternion of a vec3 of angles is the product
// qz * qy * qx (vexo's ZYX), eulerAngles takes it back, and eulerAngleYXZ
// is Ry * Rx * Rz (vexo's YXZ). squad is mix(mix(q1, q2, h), mix(s1, s2,
// h), 2h(1 - h)), mix being slerp without the shorter-arc flip, and
// intermediate its control point.
void RegisterAnimationGlm() {
  struct Data {
    std::vector<glm::vec3> angles, move, scale, p0, p1, p2, p3;
    std::vector<glm::quat> q, upper, pure, k0, k1, k2, a, b;
    std::vector<glm::mat4> affine;
  };
  static Data d;
  static std::vector<glm::quat> outq(kN);
  static std::vector<glm::vec3> out3(kN), outMove(kN), outScale(kN);
  static std::vector<glm::mat4> outm(kN);
  static std::vector<float> outf(kN);
  const AnimationInputs& in = AnimationIn();
  const std::vector<float>& t = In().t;
  for (int i = 0; i < kN; ++i) {
    d.angles.push_back(ToGlm(in.angles[i]));
    d.move.push_back(ToGlm(in.move[i]));
    d.scale.push_back(ToGlm(in.scale[i]));
    d.p0.push_back(ToGlm(in.p0[i]));
    d.p1.push_back(ToGlm(in.p1[i]));
    d.p2.push_back(ToGlm(in.p2[i]));
    d.p3.push_back(ToGlm(in.p3[i]));
    d.q.push_back(ToGlm(in.q[i]));
    d.upper.push_back(ToGlm(in.upper[i]));
    d.pure.push_back(ToGlm(in.pure[i]));
    d.k0.push_back(ToGlm(in.k0[i]));
    d.k1.push_back(ToGlm(in.k1[i]));
    d.k2.push_back(ToGlm(in.k2[i]));
    d.a.push_back(ToGlm(in.a[i]));
    d.b.push_back(ToGlm(in.b[i]));
    d.affine.push_back(ToGlm(in.affine[i]));
  }
  const auto readQuats = [] {
    std::vector<float> r;
    for (const glm::quat& q : outq) PushRotation(r, q.x, q.y, q.z, q.w);
    return r;
  };
  const auto readVectors = [] {
    std::vector<float> r;
    for (const glm::vec3& v : out3) r.insert(r.end(), {v.x, v.y, v.z});
    return r;
  };
  const auto readMatrices = [] {
    std::vector<float> r;
    for (const glm::mat4& m : outm) PushMatrix(r, &m[0][0]);
    return r;
  };
  AddChecked(
      "fromEuler", "glm", kN,
      [] {
        for (int i = 0; i < kN; ++i) outq[i] = glm::quat(d.angles[i]);
      },
      readQuats);
  AddChecked(
      "toEuler", "glm", kN,
      [] {
        for (int i = 0; i < kN; ++i) out3[i] = glm::eulerAngles(d.q[i]);
      },
      [] {
        std::vector<float> r;
        for (const glm::vec3& a : out3) PushEuler(r, a.x, a.y, a.z, vexo::eulerOrder::ZYX);
        return r;
      });
  AddChecked(
      "mat4FromEuler", "glm", kN,
      [] {
        for (int i = 0; i < kN; ++i)
          outm[i] = glm::eulerAngleYXZ(d.angles[i].y, d.angles[i].x, d.angles[i].z);
      },
      readMatrices);
  AddChecked(
      "decompose", "glm", kN,
      [] {
        glm::vec3 skew;
        glm::vec4 perspective;
        for (int i = 0; i < kN; ++i)
          glm::decompose(d.affine[i], outScale[i], outq[i], outMove[i], skew, perspective);
      },
      [] {
        std::vector<float> r;
        for (int i = 0; i < kN; ++i) {
          const vexo::mat4 m =
              vexo::mat4::fromTrs(vexo::vec3(outMove[i].x, outMove[i].y, outMove[i].z),
                                  vexo::quat(outq[i].x, outq[i].y, outq[i].z, outq[i].w),
                                  vexo::vec3(outScale[i].x, outScale[i].y, outScale[i].z));
          PushMatrix(r, m.data());
        }
        return r;
      });
  AddChecked(
      "fromTrs", "glm", kN,
      [] {
        for (int i = 0; i < kN; ++i)
          outm[i] = glm::translate(glm::mat4(1.0f), d.move[i]) * glm::mat4_cast(d.q[i]) *
                    glm::scale(glm::mat4(1.0f), d.scale[i]);
      },
      readMatrices);
  AddChecked(
      "angle", "glm", kN,
      [] {
        for (int i = 0; i < kN; ++i) outf[i] = glm::angle(d.upper[i]);
      },
      [] { return outf; });
  AddChecked(
      "axis", "glm", kN,
      [] {
        for (int i = 0; i < kN; ++i) out3[i] = glm::axis(d.upper[i]);
      },
      readVectors);
  AddChecked(
      "log", "glm", kN,
      [] {
        for (int i = 0; i < kN; ++i) outq[i] = glm::log(d.q[i]);
      },
      [] {
        std::vector<float> r;
        for (const glm::quat& q : outq) r.insert(r.end(), {q.x, q.y, q.z, q.w});
        return r;
      });
  AddChecked(
      "exp", "glm", kN,
      [] {
        for (int i = 0; i < kN; ++i) outq[i] = glm::exp(d.pure[i]);
      },
      readQuats);
  AddChecked(
      "pow", "glm", kN,
      [&t] {
        for (int i = 0; i < kN; ++i) outq[i] = glm::pow(d.upper[i], t[i]);
      },
      readQuats);
  AddChecked(
      "squad", "glm", kN,
      [&t] {
        for (int i = 0; i < kN; ++i) outq[i] = glm::squad(d.k1[i], d.k2[i], d.a[i], d.b[i], t[i]);
      },
      readQuats);
  AddChecked(
      "squadControl", "glm", kN,
      [] {
        for (int i = 0; i < kN; ++i) outq[i] = glm::intermediate(d.k0[i], d.k1[i], d.k2[i]);
      },
      readQuats);
  AddChecked(
      "catmullRom", "glm", kN,
      [&t] {
        for (int i = 0; i < kN; ++i)
          out3[i] = glm::catmullRom(d.p0[i], d.p1[i], d.p2[i], d.p3[i], t[i]);
      },
      readVectors);
  AddChecked(
      "hermite", "glm", kN,
      [&t] {
        for (int i = 0; i < kN; ++i)
          out3[i] = glm::hermite(d.p0[i], d.p1[i], d.p2[i], d.p3[i], t[i]);
      },
      readVectors);
  // GLM has no Bezier curve: the Bernstein form written with its types.
  AddChecked(
      "bezier", "glm", kN,
      [&t] {
        for (int i = 0; i < kN; ++i) {
          const float s = t[i], u = 1.0f - s;
          out3[i] = (u * u * u) * d.p0[i] + (3.0f * s * u * u) * d.p1[i] +
                    (3.0f * s * s * u) * d.p2[i] + (s * s * s) * d.p3[i];
        }
      },
      readVectors);
}

// Eigen's rotations are products of AngleAxisf (ZYX for the quaternion,
// YXZ for the matrix), its Euler angles Matrix3f::eulerAngles(2, 1, 0)
// (angles about Z, Y, X with R = Rz * Ry * Rx), its decomposition
// Transform::computeRotationScaling (a polar decomposition by SVD), and its
// axis and angle those of AngleAxisf(q). It has no quaternion log, exp,
// pow or squad and no curves.
void RegisterAnimationEigen() {
  using Eigen::AngleAxisf;
  using Eigen::Matrix3f;
  using Eigen::Matrix4f;
  using Eigen::Quaternionf;
  using Eigen::Vector3f;
  struct Data {
    std::vector<Vector3f> angles, move, scale;
    std::vector<Quaternionf, Eigen::aligned_allocator<Quaternionf>> q, upper;
    std::vector<Eigen::Affine3f, Eigen::aligned_allocator<Eigen::Affine3f>> affine;
  };
  static Data d;
  static std::vector<Quaternionf, Eigen::aligned_allocator<Quaternionf>> outq(kN);
  static std::vector<Vector3f> out3(kN), outMove(kN);
  static std::vector<Matrix3f> outScale(kN);
  static std::vector<Matrix4f, Eigen::aligned_allocator<Matrix4f>> outm(kN);
  static std::vector<float> outf(kN);
  const AnimationInputs& in = AnimationIn();
  for (int i = 0; i < kN; ++i) {
    d.angles.push_back(ToEigen(in.angles[i]));
    d.move.push_back(ToEigen(in.move[i]));
    d.scale.push_back(ToEigen(in.scale[i]));
    d.q.push_back(ToEigen(in.q[i]));
    d.upper.push_back(ToEigen(in.upper[i]));
    d.affine.emplace_back(Eigen::Map<const Matrix4f>(in.affine[i].data()));
  }
  const auto readQuats = [] {
    std::vector<float> r;
    for (const Quaternionf& q : outq) PushRotation(r, q.x(), q.y(), q.z(), q.w());
    return r;
  };
  const auto readMatrices = [] {
    std::vector<float> r;
    for (const Matrix4f& m : outm) PushMatrix(r, m.data());
    return r;
  };
  const Vector3f x = Vector3f::UnitX(), y = Vector3f::UnitY(), z = Vector3f::UnitZ();
  AddChecked(
      "fromEuler", "eigen", kN,
      [x, y, z] {
        for (int i = 0; i < kN; ++i) {
          const Vector3f& a = d.angles[i];
          outq[i] = AngleAxisf(a.z(), z) * AngleAxisf(a.y(), y) * AngleAxisf(a.x(), x);
        }
      },
      readQuats);
  AddChecked(
      "toEuler", "eigen", kN,
      [] {
        for (int i = 0; i < kN; ++i) out3[i] = d.q[i].toRotationMatrix().eulerAngles(2, 1, 0);
      },
      [] {
        std::vector<float> r;
        for (const Vector3f& a : out3) PushEuler(r, a.z(), a.y(), a.x(), vexo::eulerOrder::ZYX);
        return r;
      });
  AddChecked(
      "mat4FromEuler", "eigen", kN,
      [x, y, z] {
        for (int i = 0; i < kN; ++i) {
          const Vector3f& a = d.angles[i];
          outm[i].setIdentity();
          outm[i].topLeftCorner<3, 3>() =
              (AngleAxisf(a.y(), y) * AngleAxisf(a.x(), x) * AngleAxisf(a.z(), z))
                  .toRotationMatrix();
        }
      },
      readMatrices);
  AddChecked(
      "decompose", "eigen", kN,
      [] {
        Matrix3f rotation;
        for (int i = 0; i < kN; ++i) {
          d.affine[i].computeRotationScaling(&rotation, &outScale[i]);
          outq[i] = Quaternionf(rotation);
          outMove[i] = d.affine[i].translation();
        }
      },
      [] {
        std::vector<float> r;
        for (int i = 0; i < kN; ++i) {
          const Matrix3f& s = outScale[i];
          const vexo::mat4 m =
              vexo::mat4::fromTrs(vexo::vec3(outMove[i].x(), outMove[i].y(), outMove[i].z()),
                                  vexo::quat(outq[i].x(), outq[i].y(), outq[i].z(), outq[i].w()),
                                  vexo::vec3(s(0, 0), s(1, 1), s(2, 2)));
          PushMatrix(r, m.data());
        }
        return r;
      });
  AddChecked(
      "fromTrs", "eigen", kN,
      [] {
        for (int i = 0; i < kN; ++i)
          outm[i] =
              (Eigen::Translation3f(d.move[i]) * d.q[i] * Eigen::Scaling(d.scale[i])).matrix();
      },
      readMatrices);
  AddChecked(
      "angle", "eigen", kN,
      [] {
        for (int i = 0; i < kN; ++i) outf[i] = AngleAxisf(d.upper[i]).angle();
      },
      [] { return outf; });
  AddChecked(
      "axis", "eigen", kN,
      [] {
        for (int i = 0; i < kN; ++i) out3[i] = AngleAxisf(d.upper[i]).axis();
      },
      [] {
        std::vector<float> r;
        for (const Vector3f& v : out3) r.insert(r.end(), {v.x(), v.y(), v.z()});
        return r;
      });
}

// cglm 0.8.8 has Euler matrices (glm_euler_yxz is Ry * Rx * Rz) and one
// extraction, glm_euler_angles, for its XYZ order (Rx * Ry * Rz: vexo's
// XYZ), from a matrix; glm_decompose gives the rotation as a matrix. It has
// no quaternion of Euler angles, no quaternion log, exp, pow or squad, and
// its curves, glm_hermite and glm_bezier, take one float coordinate a call.
void RegisterAnimationCglm() {
  struct Data {
    std::vector<V3> angles, move, scale, p0, p1, p2, p3;
    std::vector<Q> q, upper;
    std::vector<M4> affine;
  };
  static Data d;
  static std::vector<V3> out3(kN), outScale(kN);
  static std::vector<M4> outm(kN);
  static std::vector<Q> outq(kN);
  static std::vector<float> outf(kN);
  static std::vector<V4> outMove(kN);
  const AnimationInputs& in = AnimationIn();
  const std::vector<float>& t = In().t;
  for (int i = 0; i < kN; ++i) {
    d.angles.push_back(ToCglm(in.angles[i]));
    d.move.push_back(ToCglm(in.move[i]));
    d.scale.push_back(ToCglm(in.scale[i]));
    d.p0.push_back(ToCglm(in.p0[i]));
    d.p1.push_back(ToCglm(in.p1[i]));
    d.p2.push_back(ToCglm(in.p2[i]));
    d.p3.push_back(ToCglm(in.p3[i]));
    d.q.push_back(ToCglm(in.q[i]));
    d.upper.push_back(ToCglm(in.upper[i]));
    d.affine.push_back(ToCglm(in.affine[i]));
  }
  const auto readVectors = [] {
    std::vector<float> r;
    for (const V3& v : out3) r.insert(r.end(), {v.v[0], v.v[1], v.v[2]});
    return r;
  };
  const auto readMatrices = [] {
    std::vector<float> r;
    for (const M4& m : outm) PushMatrix(r, &m.m[0][0]);
    return r;
  };
  AddChecked(
      "toEuler", "cglm", kN,
      [] {
        M4 m;
        for (int i = 0; i < kN; ++i) {
          glm_quat_mat4(d.q[i].q, m.m);
          glm_euler_angles(m.m, out3[i].v);
        }
      },
      [] {
        std::vector<float> r;
        for (const V3& a : out3) PushEuler(r, a.v[0], a.v[1], a.v[2], vexo::eulerOrder::XYZ);
        return r;
      });
  AddChecked(
      "mat4FromEuler", "cglm", kN,
      [] {
        for (int i = 0; i < kN; ++i) glm_euler_yxz(d.angles[i].v, outm[i].m);
      },
      readMatrices);
  AddChecked(
      "decompose", "cglm", kN,
      [] {
        M4 rotation;
        for (int i = 0; i < kN; ++i) {
          glm_decompose(d.affine[i].m, outMove[i].v, rotation.m, outScale[i].v);
          glm_mat4_quat(rotation.m, outq[i].q);
        }
      },
      [] {
        std::vector<float> r;
        for (int i = 0; i < kN; ++i) {
          const float* t3 = outMove[i].v;
          const float* q = outq[i].q;
          const float* s = outScale[i].v;
          PushMatrix(r, vexo::mat4::fromTrs(vexo::vec3(t3[0], t3[1], t3[2]),
                                            vexo::quat(q[0], q[1], q[2], q[3]),
                                            vexo::vec3(s[0], s[1], s[2]))
                            .data());
        }
        return r;
      });
  AddChecked(
      "fromTrs", "cglm", kN,
      [] {
        for (int i = 0; i < kN; ++i) {
          glm_translate_make(outm[i].m, d.move[i].v);
          glm_quat_rotate(outm[i].m, d.q[i].q, outm[i].m);
          glm_scale(outm[i].m, d.scale[i].v);
        }
      },
      readMatrices);
  AddChecked(
      "angle", "cglm", kN,
      [] {
        for (int i = 0; i < kN; ++i) outf[i] = glm_quat_angle(d.upper[i].q);
      },
      [] { return outf; });
  AddChecked(
      "axis", "cglm", kN,
      [] {
        for (int i = 0; i < kN; ++i) glm_quat_axis(d.upper[i].q, out3[i].v);
      },
      readVectors);
  // glm_hermite(s, p0, t0, t1, p1) and glm_bezier(s, p0, c0, c1, p1), one
  // coordinate at a time.
  AddChecked(
      "hermite", "cglm", kN,
      [&t] {
        for (int i = 0; i < kN; ++i)
          for (int k = 0; k < 3; ++k)
            out3[i].v[k] =
                glm_hermite(t[i], d.p0[i].v[k], d.p1[i].v[k], d.p3[i].v[k], d.p2[i].v[k]);
      },
      readVectors);
  AddChecked(
      "bezier", "cglm", kN,
      [&t] {
        for (int i = 0; i < kN; ++i)
          for (int k = 0; k < 3; ++k)
            out3[i].v[k] = glm_bezier(t[i], d.p0[i].v[k], d.p1[i].v[k], d.p2[i].v[k], d.p3[i].v[k]);
      },
      readVectors);
}

void RegisterAnimation() {
  RegisterAnimationVexo();
  RegisterAnimationGlm();
  RegisterAnimationEigen();
  RegisterAnimationCglm();
}

// ns per call of each of these rows, vexo's ratio to the fastest peer and
// the geometric mean of the ratios, as the main table.
void PrintAnimation() {
  PrintPerCallTable("animation, ns/op", kAnimationRows, "geometric mean", false);
}

// ---- the affine product ---------------------------------------------------
// affine*affine: kN products a[i] * b[i] of affine matrices (a turn, a
// scale and a move each: the inputs' `affine`, b the same array reversed),
// by vexo's mat4::multiplyAffine, GLM's mat4 * mat4 (GLM has no affine
// product), Eigen's Affine3f * Affine3f and cglm's glm_mul, both of which
// take the matrices as affine; `full` is vexo's mat4 * mat4 on the same
// pairs. latency:affine*affine is the chain m = product(m, rigid[i]).
// Each library's products are compared with vexo's before anything is
// timed (ResultsAgree), and the chains' ends (ChainsAgree).
const char* const kAffineRows[] = {"affine*affine", "latency:affine*affine"};

void RegisterAffineProduct() {
  using Eigen::Affine3f;
  using AffineVector = std::vector<Affine3f, Eigen::aligned_allocator<Affine3f>>;
  struct M4 {
    ::mat4 m;
  };
  struct Data {
    std::vector<vexo::mat4> a, b, rigid;
    std::vector<glm::mat4> glmA, glmB, glmRigid;
    AffineVector eigenA, eigenB, eigenRigid;
    std::vector<M4> cglmA, cglmB, cglmRigid;
  };
  static Data d;
  static std::vector<vexo::mat4> out(kN), outFull(kN);
  static std::vector<glm::mat4> outGlm(kN);
  static AffineVector outEigen(kN);
  static std::vector<M4> outCglm(kN);
  const Inputs& in = In();
  for (int i = 0; i < kN; ++i) {
    const vexo::mat4 x = in.affine[i], y = in.affine[kN - 1 - i], r = in.rigid[i];
    d.a.push_back(x);
    d.b.push_back(y);
    d.rigid.push_back(r);
    glm::mat4 g[3];
    Affine3f e[3];
    M4 c[3];
    const vexo::mat4* from[3] = {&x, &y, &r};
    for (int k = 0; k < 3; ++k) {
      std::memcpy(static_cast<void*>(&g[k]), from[k]->data(), sizeof g[k]);  // column-major
      std::memcpy(e[k].matrix().data(), from[k]->data(), 16 * sizeof(float));
      std::memcpy(c[k].m, from[k]->data(), sizeof c[k].m);
    }
    d.glmA.push_back(g[0]);
    d.glmB.push_back(g[1]);
    d.glmRigid.push_back(g[2]);
    d.eigenA.push_back(e[0]);
    d.eigenB.push_back(e[1]);
    d.eigenRigid.push_back(e[2]);
    d.cglmA.push_back(c[0]);
    d.cglmB.push_back(c[1]);
    d.cglmRigid.push_back(c[2]);
  }
  const auto floats = [](const float* p) { return std::vector<float>(p, p + 16 * kN); };
  AddChecked(
      "affine*affine", "vexo", kN,
      [] {
        for (int i = 0; i < kN; ++i) out[i] = vexo::mat4::multiplyAffine(d.a[i], d.b[i]);
      },
      [floats] { return floats(out[0].m); });
  AddChecked(
      "affine*affine", "full", kN,
      [] {
        for (int i = 0; i < kN; ++i) outFull[i] = d.a[i] * d.b[i];
      },
      [floats] { return floats(outFull[0].m); });
  AddChecked(
      "affine*affine", "glm", kN,
      [] {
        for (int i = 0; i < kN; ++i) outGlm[i] = d.glmA[i] * d.glmB[i];
      },
      [floats] { return floats(&outGlm[0][0][0]); });
  AddChecked(
      "affine*affine", "eigen", kN,
      [] {
        for (int i = 0; i < kN; ++i) outEigen[i] = d.eigenA[i] * d.eigenB[i];
      },
      [floats] { return floats(outEigen[0].matrix().data()); });
  AddChecked(
      "affine*affine", "cglm", kN,
      [] {
        for (int i = 0; i < kN; ++i) glm_mul(d.cglmA[i].m, d.cglmB[i].m, outCglm[i].m);
      },
      [floats] { return floats(outCglm[0].m[0]); });
  AddLatency("affine*affine", "vexo", [](float* end) {
    vexo::mat4 m = vexo::mat4::identity();
    for (int i = 0; i < kN; ++i) m = vexo::mat4::multiplyAffine(m, d.rigid[i]);
    Store(end, m.m[0], m.m[1], m.m[5], m.m[12]);
  });
  AddLatency("affine*affine", "full", [](float* end) {
    vexo::mat4 m = vexo::mat4::identity();
    for (int i = 0; i < kN; ++i) m = m * d.rigid[i];
    Store(end, m.m[0], m.m[1], m.m[5], m.m[12]);
  });
  AddLatency("affine*affine", "glm", [](float* end) {
    glm::mat4 m(1.0f);
    for (int i = 0; i < kN; ++i) m = m * d.glmRigid[i];
    Store(end, m[0][0], m[0][1], m[1][1], m[3][0]);
  });
  AddLatency("affine*affine", "eigen", [](float* end) {
    Affine3f m = Affine3f::Identity();
    for (int i = 0; i < kN; ++i) m = m * d.eigenRigid[i];
    Store(end, m(0, 0), m(1, 0), m(1, 1), m(0, 3));
  });
  AddLatency("affine*affine", "cglm", [](float* end) {
    ::mat4 m = GLM_MAT4_IDENTITY_INIT;
    for (int i = 0; i < kN; ++i) glm_mul(m, d.cglmRigid[i].m, m);
    Store(end, m[0][0], m[0][1], m[1][1], m[3][0]);
  });
}

// ns per product, vexo's full product beside it, and vexo over the fastest
// peer.
void PrintAffineProduct() {
  const char* libs[] = {"full", "glm", "eigen", "cglm"};
  bool header = false;
  for (const char* op : kAffineRows) {
    const auto& row = g_table[op];
    if (row.count("vexo") == 0) continue;  // left out by --benchmark_filter
    if (!header) {
      std::printf("\n%-22s %8s %8s %8s %8s %8s %7s\n", "affine, ns/op", "vexo", "full", "glm",
                  "eigen", "cglm", "ratio");
      header = true;
    }
    std::printf("%-22s %8.2f", op, row.at("vexo"));
    double best = 0;
    for (const char* lib : libs) {
      const auto it = row.find(lib);
      if (it == row.end()) {
        std::printf(" %8s", "-");
        continue;
      }
      std::printf(" %8.2f", it->second);
      if (std::strcmp(lib, "full") != 0 && (best == 0 || it->second < best)) best = it->second;
    }
    if (best == 0) {
      std::printf(" %7s\n", "-");
    } else {
      std::printf(" %7.2f\n", row.at("vexo") / best);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterVexo();
  RegisterGlm();
  RegisterEigen();
  RegisterCglm();
  RegisterBatches();
  RegisterCullBatches();
  Register2D();
  RegisterAnimation();
  RegisterFrameBatches();
  RegisterAffineProduct();
  if (!ChainsAgree() || !ResultsAgree() || !FrameResultsAgree()) return 1;
  if (argc == 2 && std::strcmp(argv[1], "--count") == 0) return CountInstructions();
  // Five repetitions, the table keeping each one's fastest.
  vexobench::Initialize(argc, argv, 5);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable();
  PrintBatches();
  PrintCullBatches();
  Print2D();
  PrintAnimation();
  PrintFrameBatches();
  PrintAffineProduct();
  return 0;
}
