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
#include <string>
#include <vector>

#include "math3d.hpp"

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

float Pseudo(unsigned& s) {
  s = s * 1664525u + 1013904223u;
  return static_cast<float>(s >> 8) / 16777216.0f * 2.0f - 1.0f;
}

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
      const vexo::quat rot =
          vexo::quat(Pseudo(u), Pseudo(u), Pseudo(u), Pseudo(u)).normalized();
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
      rays.push_back(vexo::pickRay(pixelX[i], pixelY[i], view[i], proj[i], viewport,
                                   clipDepth::ZERO_TO_ONE));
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
  benchmark::RegisterBenchmark((op + "/" + lib).c_str(), [body](benchmark::State& state) {
    for (auto _ : state) {
      body();
      benchmark::ClobberMemory();
    }
  })->Unit(benchmark::kNanosecond)->Arg(static_cast<int64_t>(perIteration));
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
  Add("normalize", "vexo", kN, [&] { for (int i = 0; i < kN; ++i) out3[i] = d.a[i].normalized(); });
  Add("cross", "vexo", kN, [&] { for (int i = 0; i < kN; ++i) out3[i] = d.a[i].cross(d.b[i]); });
  Add("mat4*vec4", "vexo", kN, [&] { for (int i = 0; i < kN; ++i) out4[i] = d.m[i] * d.v[i]; });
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
  Add("quat*quat", "vexo", kN, [&] { for (int i = 0; i < kN; ++i) outq[i] = d.q[i] * d.r[i]; });
  Add("rotate", "vexo", kN, [&] { for (int i = 0; i < kN; ++i) out3[i] = d.q[i].rotate(d.a[i]); });
  Add("slerp", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = quat::slerp(d.q[i], d.r[i], in.t[i]);
  });
  Add("mat4*mat4", "vexo", kN, [&] { for (int i = 0; i < kN; ++i) outm[i] = d.m[i] * d.n[i]; });
  Add("inverted", "vexo", kN, [&] { for (int i = 0; i < kN; ++i) outm[i] = d.affine[i].inverted(); });
  Add("invertedAffine", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = d.affine[i].invertedAffine();
  });
  Add("fromQuat", "vexo", kN, [&] { for (int i = 0; i < kN; ++i) outm[i] = mat4::fromQuat(d.q[i]); });
  Add("transformVector", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = d.m[i].transformVector(d.a[i]);
  });
  Add("determinant", "vexo", kN, [&] { for (int i = 0; i < kN; ++i) outf[i] = d.m[i].determinant(); });
  Add("normalMatrix", "vexo", kN, [&] { for (int i = 0; i < kN; ++i) outm[i] = d.affine[i].normalMatrix(); });
  Add("rotateAxis", "vexo", kN, [&] { for (int i = 0; i < kN; ++i) outm[i] = mat4::rotate(d.a[i], in.angle[i]); });
  Add("fromMat4", "vexo", kN, [&] { for (int i = 0; i < kN; ++i) outq[i] = quat::fromMat4(d.rotation[i]); });
  Add("fromTo", "vexo", kN, [&] { for (int i = 0; i < kN; ++i) outq[i] = quat::fromTo(d.a[i], d.b[i]); });
  Add("nlerp", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = quat::nlerp(d.q[i], d.r[i], in.t[i]);
  });
  using vexo::clipDepth;
  static std::vector<vexo::ray> outr(kN);
  Add("perspectiveZO", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = mat4::perspective(in.fov[i], in.aspect[i], in.zNear[i], in.zFar[i], clipDepth::ZERO_TO_ONE);
  });
  Add("perspectiveInf", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = mat4::perspectiveInfinite(in.fov[i], in.aspect[i], in.zNear[i], clipDepth::ONE_TO_ZERO);
  });
  Add("orthoZO", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = mat4::ortho(in.boxLeft[i], in.boxRight[i], in.boxBottom[i], in.boxTop[i], in.zNear[i],
                            in.zFar[i], clipDepth::ZERO_TO_ONE);
  });
  Add("frustumZO", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = mat4::frustum(in.left[i], in.right[i], in.bottom[i], in.top[i], in.zNear[i], in.zFar[i],
                              clipDepth::ZERO_TO_ONE);
  });
  Add("project", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i)
      out3[i] = vexo::project(d.world[i], d.view[i], d.proj[i], d.viewport, clipDepth::ZERO_TO_ONE);
  });
  Add("unProject", "vexo", kN, [&] {
    for (int i = 0; i < kN; ++i)
      out3[i] = vexo::unProject(d.window[i], d.view[i], d.proj[i], d.viewport, clipDepth::ZERO_TO_ONE);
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
  Add("batch", "vexo", kBatch, [&] { d.m[0].transformPoints(d.points.data(), batch.data(), kBatch); });
  Add("batch", "copy", kBatch, [&] {
    std::memcpy(static_cast<void*>(batch.data()), d.points.data(), kBatch * sizeof(vec3));
  });
}

// ---- GLM ------------------------------------------------------------------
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
  const auto v3 = [](const vexo::vec3& v) { return glm::vec3(v.x, v.y, v.z); };
  const auto m4 = [](const vexo::mat4& v) {
    glm::mat4 m;
    std::memcpy(static_cast<void*>(&m), v.data(), sizeof m);  // both column-major
    return m;
  };
  for (int i = 0; i < kN; ++i) {
    d.a.push_back(v3(in.a[i]));
    d.b.push_back(v3(in.b[i]));
    d.eye.push_back(v3(in.eye[i]));
    d.v.emplace_back(in.v[i].x, in.v[i].y, in.v[i].z, in.v[i].w);
    d.m.push_back(m4(in.m[i]));
    d.n.push_back(m4(in.n[i]));
    d.affine.push_back(m4(in.affine[i]));
    d.q.emplace_back(in.q[i].w, in.q[i].x, in.q[i].y, in.q[i].z);
    d.r.emplace_back(in.r[i].w, in.r[i].x, in.r[i].y, in.r[i].z);
  }
  for (const auto& p : in.points) d.points.push_back(v3(p));
  for (int i = 0; i < kN; ++i) {
    d.view.push_back(m4(in.view[i]));
    d.proj.push_back(m4(in.proj[i]));
    d.rotation.push_back(m4(in.rotation[i]));
    d.rigid.push_back(m4(in.rigid[i]));
    d.world.push_back(v3(in.world[i]));
    d.window.push_back(v3(in.window[i]));
    d.origin.push_back(v3(in.rays[i].origin));
    d.direction.push_back(v3(in.rays[i].direction));
    d.centre.push_back(v3(in.centre[i]));
    d.normal.push_back(v3(in.normal[i]));
    // GLM's plane is a point on it and its normal: the unit normal times
    // the offset.
    d.planeOrigin.push_back(v3(in.normal[i]) * in.offset[i]);
    d.positive.push_back(v3(in.positive[i]));
    d.shortA.push_back(v3(in.shortA[i]));
  }
  d.viewport = glm::vec4(in.viewport.x, in.viewport.y, in.viewport.z, in.viewport.w);
  Add("normalize", "glm", kN, [&] { for (int i = 0; i < kN; ++i) out3[i] = glm::normalize(d.a[i]); });
  Add("cross", "glm", kN, [&] { for (int i = 0; i < kN; ++i) out3[i] = glm::cross(d.a[i], d.b[i]); });
  Add("mat4*vec4", "glm", kN, [&] { for (int i = 0; i < kN; ++i) out4[i] = d.m[i] * d.v[i]; });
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
    for (int i = 0; i < kN; ++i) outm[i] = glm::perspectiveRH_NO(in.fov[i], in.aspect[i], 0.1f, 100.0f);
  });
  Add("fromAxisAngle", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = glm::angleAxis(in.angle[i], glm::normalize(d.a[i]));
  });
  Add("quat*quat", "glm", kN, [&] { for (int i = 0; i < kN; ++i) outq[i] = d.q[i] * d.r[i]; });
  Add("rotate", "glm", kN, [&] { for (int i = 0; i < kN; ++i) out3[i] = d.q[i] * d.a[i]; });
  Add("slerp", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = glm::slerp(d.q[i], d.r[i], in.t[i]);
  });
  Add("mat4*mat4", "glm", kN, [&] { for (int i = 0; i < kN; ++i) outm[i] = d.m[i] * d.n[i]; });
  Add("inverted", "glm", kN, [&] { for (int i = 0; i < kN; ++i) outm[i] = glm::inverse(d.affine[i]); });
  Add("invertedAffine", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = glm::affineInverse(d.affine[i]);
  });
  Add("fromQuat", "glm", kN, [&] { for (int i = 0; i < kN; ++i) outm[i] = glm::mat4_cast(d.q[i]); });
  Add("transformVector", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = glm::vec3(d.m[i] * glm::vec4(d.a[i], 0.0f));
  });
  Add("determinant", "glm", kN, [&] { for (int i = 0; i < kN; ++i) outf[i] = glm::determinant(d.m[i]); });
  Add("normalMatrix", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outm3[i] = glm::inverseTranspose(glm::mat3(d.affine[i]));
  });
  Add("rotateAxis", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = glm::rotate(glm::mat4(1.0f), in.angle[i], d.a[i]);
  });
  Add("fromMat4", "glm", kN, [&] { for (int i = 0; i < kN; ++i) outq[i] = glm::quat_cast(d.rotation[i]); });
  // glm::rotation takes unit directions.
  Add("fromTo", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = glm::rotation(glm::normalize(d.a[i]), glm::normalize(d.b[i]));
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
    for (int i = 0; i < kN; ++i) outm[i] = glm::perspectiveRH_ZO(in.fov[i], in.aspect[i], in.zNear[i], in.zFar[i]);
  });
  // GLM's infinite perspective maps depth to -1..1; it has no reversed one.
  Add("perspectiveInf", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = glm::infinitePerspectiveRH(in.fov[i], in.aspect[i], in.zNear[i]);
  });
  Add("orthoZO", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = glm::orthoRH_ZO(in.boxLeft[i], in.boxRight[i], in.boxBottom[i], in.boxTop[i], in.zNear[i],
                                in.zFar[i]);
  });
  Add("frustumZO", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      outm[i] = glm::frustumRH_ZO(in.left[i], in.right[i], in.bottom[i], in.top[i], in.zNear[i], in.zFar[i]);
  });
  Add("project", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = glm::projectZO(d.world[i], d.view[i], d.proj[i], d.viewport);
  });
  Add("unProject", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) out3[i] = glm::unProjectZO(d.window[i], d.view[i], d.proj[i], d.viewport);
  });
  // The usual picking idiom: the window point unprojected at the near and
  // at the far plane, and the normalized difference.
  Add("pickRay", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      const glm::vec3 nearPoint =
          glm::unProjectZO(glm::vec3(in.pixelX[i], in.pixelY[i], 0.0f), d.view[i], d.proj[i], d.viewport);
      const glm::vec3 farPoint =
          glm::unProjectZO(glm::vec3(in.pixelX[i], in.pixelY[i], 1.0f), d.view[i], d.proj[i], d.viewport);
      outr[i] = Ray{nearPoint, glm::normalize(farPoint - nearPoint)};
    }
  });
  Add("intersectSphere", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      float t;
      outf[i] = glm::intersectRaySphere(d.origin[i], d.direction[i], d.centre[i], in.radius[i] * in.radius[i], t)
                    ? t
                    : -1.0f;
    }
  });
  Add("intersectPlane", "glm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      float t;
      outf[i] = glm::intersectRayPlane(d.origin[i], d.direction[i], d.planeOrigin[i], d.normal[i], t) ? t : -1.0f;
    }
  });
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
  const auto v3 = [](const vexo::vec3& v) { return Vector3f(v.x, v.y, v.z); };
  for (int i = 0; i < kN; ++i) {
    d.a.push_back(v3(in.a[i]));
    d.b.push_back(v3(in.b[i]));
    d.eye.push_back(v3(in.eye[i]));
    d.v.emplace_back(in.v[i].x, in.v[i].y, in.v[i].z, in.v[i].w);
    d.m.push_back(Eigen::Map<const Matrix4f>(in.m[i].data()));  // column-major
    d.n.push_back(Eigen::Map<const Matrix4f>(in.n[i].data()));
    d.affine.emplace_back(Eigen::Map<const Matrix4f>(in.affine[i].data()));
    d.q.emplace_back(in.q[i].w, in.q[i].x, in.q[i].y, in.q[i].z);
    d.r.emplace_back(in.r[i].w, in.r[i].x, in.r[i].y, in.r[i].z);
  }
  for (const auto& p : in.points) d.points.push_back(v3(p));
  for (int i = 0; i < kN; ++i) {
    d.rotation.push_back(Eigen::Map<const Matrix4f>(in.rotation[i].data()));
    d.rigid.push_back(Eigen::Map<const Matrix4f>(in.rigid[i].data()));
    d.positive.push_back(v3(in.positive[i]));
    d.shortA.push_back(v3(in.shortA[i]));
    d.rays.emplace_back(v3(in.rays[i].origin), v3(in.rays[i].direction));
    d.planes.emplace_back(v3(in.normal[i]), -in.offset[i]);  // n.dot(p) - offset == 0
  }
  Add("normalize", "eigen", kN, [&] { for (int i = 0; i < kN; ++i) out3[i] = d.a[i].normalized(); });
  Add("cross", "eigen", kN, [&] { for (int i = 0; i < kN; ++i) out3[i] = d.a[i].cross(d.b[i]); });
  Add("mat4*vec4", "eigen", kN, [&] { for (int i = 0; i < kN; ++i) out4[i] = d.m[i] * d.v[i]; });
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
    for (int i = 0; i < kN; ++i) outq[i] = Quaternionf(Eigen::AngleAxisf(in.angle[i], d.a[i].normalized()));
  });
  Add("quat*quat", "eigen", kN, [&] { for (int i = 0; i < kN; ++i) outq[i] = d.q[i] * d.r[i]; });
  Add("rotate", "eigen", kN, [&] { for (int i = 0; i < kN; ++i) out3[i] = d.q[i] * d.a[i]; });
  Add("slerp", "eigen", kN, [&] { for (int i = 0; i < kN; ++i) outq[i] = d.q[i].slerp(in.t[i], d.r[i]); });
  Add("mat4*mat4", "eigen", kN, [&] { for (int i = 0; i < kN; ++i) outm[i] = d.m[i] * d.n[i]; });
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
  Add("determinant", "eigen", kN, [&] { for (int i = 0; i < kN; ++i) outf[i] = d.m[i].determinant(); });
  Add("normalMatrix", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) outm3[i] = d.affine[i].linear().inverse().transpose();
  });
  Add("rotateAxis", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) outm[i] = Eigen::Affine3f(Eigen::AngleAxisf(in.angle[i], d.a[i].normalized())).matrix();
  });
  Add("fromMat4", "eigen", kN, [&] {
    for (int i = 0; i < kN; ++i) outq[i] = Quaternionf(Eigen::Matrix3f(d.rotation[i].topLeftCorner<3, 3>()));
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
    for (std::size_t i = 0; i < kBatch; ++i) batch[i] = (m * d.points[i].homogeneous()).hnormalized();
  });
}

// ---- cglm -----------------------------------------------------------------
void RegisterCglm() {
  struct V3 { vec3 v; };
  struct V4 { vec4 v; };
  struct M4 { mat4 m; };
  struct Q { versor q; };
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
  struct M3 { mat3 m; };
  static std::vector<M4> outm(kN);
  static std::vector<M3> outm3(kN);
  static std::vector<float> outf(kN);
  static std::vector<Q> outq(kN);
  const Inputs& in = In();
  const auto v3 = [](const vexo::vec3& v) { return V3{{v.x, v.y, v.z}}; };
  for (int i = 0; i < kN; ++i) {
    d.a.push_back(v3(in.a[i]));
    d.b.push_back(v3(in.b[i]));
    d.eye.push_back(v3(in.eye[i]));
    d.v.push_back(V4{{in.v[i].x, in.v[i].y, in.v[i].z, in.v[i].w}});
    M4 m;
    std::memcpy(m.m, in.m[i].data(), sizeof m.m);  // column-major
    d.m.push_back(m);
    std::memcpy(m.m, in.n[i].data(), sizeof m.m);
    d.n.push_back(m);
    std::memcpy(m.m, in.affine[i].data(), sizeof m.m);
    d.affine.push_back(m);
    d.q.push_back(Q{{in.q[i].x, in.q[i].y, in.q[i].z, in.q[i].w}});  // cglm: w last
    d.r.push_back(Q{{in.r[i].x, in.r[i].y, in.r[i].z, in.r[i].w}});
  }
  for (const auto& p : in.points) d.points.push_back(v3(p));
  const auto m4 = [](const vexo::mat4& v) {
    M4 m;
    std::memcpy(m.m, v.data(), sizeof m.m);
    return m;
  };
  for (int i = 0; i < kN; ++i) {
    d.view.push_back(m4(in.view[i]));
    d.proj.push_back(m4(in.proj[i]));
    d.rotation.push_back(m4(in.rotation[i]));
    d.rigid.push_back(m4(in.rigid[i]));
    d.world.push_back(v3(in.world[i]));
    d.window.push_back(v3(in.window[i]));
    d.positive.push_back(v3(in.positive[i]));
    d.shortA.push_back(v3(in.shortA[i]));
  }
  d.viewport = V4{{in.viewport.x, in.viewport.y, in.viewport.z, in.viewport.w}};
  Add("normalize", "cglm", kN, [&] { for (int i = 0; i < kN; ++i) glm_vec3_normalize_to(d.a[i].v, out3[i].v); });
  Add("cross", "cglm", kN, [&] { for (int i = 0; i < kN; ++i) glm_vec3_cross(d.a[i].v, d.b[i].v, out3[i].v); });
  Add("mat4*vec4", "cglm", kN, [&] { for (int i = 0; i < kN; ++i) glm_mat4_mulv(d.m[i].m, d.v[i].v, out4[i].v); });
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
  Add("fromAxisAngle", "cglm", kN, [&] { for (int i = 0; i < kN; ++i) glm_quatv(outq[i].q, in.angle[i], d.a[i].v); });
  Add("quat*quat", "cglm", kN, [&] { for (int i = 0; i < kN; ++i) glm_quat_mul(d.q[i].q, d.r[i].q, outq[i].q); });
  Add("rotate", "cglm", kN, [&] { for (int i = 0; i < kN; ++i) glm_quat_rotatev(d.q[i].q, d.a[i].v, out3[i].v); });
  Add("slerp", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_quat_slerp(d.q[i].q, d.r[i].q, in.t[i], outq[i].q);
  });
  Add("mat4*mat4", "cglm", kN, [&] { for (int i = 0; i < kN; ++i) glm_mat4_mul(d.m[i].m, d.n[i].m, outm[i].m); });
  Add("inverted", "cglm", kN, [&] { for (int i = 0; i < kN; ++i) glm_mat4_inv(d.affine[i].m, outm[i].m); });
  // glm_inv_tr inverts in place and only rotation + translation: the 3x3 is
  // transposed, not inverted (less work than the others).
  Add("invertedAffine", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) {
      outm[i] = d.affine[i];
      glm_inv_tr(outm[i].m);
    }
  });
  Add("fromQuat", "cglm", kN, [&] { for (int i = 0; i < kN; ++i) glm_quat_mat4(d.q[i].q, outm[i].m); });
  Add("transformVector", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i) glm_mat4_mulv3(d.m[i].m, d.a[i].v, 0.0f, out3[i].v);
  });
  Add("determinant", "cglm", kN, [&] { for (int i = 0; i < kN; ++i) outf[i] = glm_mat4_det(d.m[i].m); });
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
  Add("fromMat4", "cglm", kN, [&] { for (int i = 0; i < kN; ++i) glm_mat4_quat(d.rotation[i].m, outq[i].q); });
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
      glm_ortho_rh_zo(in.boxLeft[i], in.boxRight[i], in.boxBottom[i], in.boxTop[i], in.zNear[i], in.zFar[i],
                      outm[i].m);
  });
  Add("frustumZO", "cglm", kN, [&] {
    for (int i = 0; i < kN; ++i)
      glm_frustum_rh_zo(in.left[i], in.right[i], in.bottom[i], in.top[i], in.zNear[i], in.zFar[i], outm[i].m);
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
      vec3 nearWindow = {in.pixelX[i], in.pixelY[i], 0.0f}, farWindow = {in.pixelX[i], in.pixelY[i], 1.0f};
      vec3 farPoint;
      glm_unprojecti_zo(nearWindow, inverse, d.viewport.v, outr[i].origin);
      glm_unprojecti_zo(farWindow, inverse, d.viewport.v, farPoint);
      glm_vec3_sub(farPoint, outr[i].origin, outr[i].direction);
      glm_vec3_normalize(outr[i].direction);
    }
  });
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
      for (std::size_t i = 0; i < kBatch; ++i) out[i] = glm::vec3(affine * glm::vec4(points[i], 1.0f));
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
    struct V3 { vec3 v; };
    struct M4 { mat4 m; };
    struct Q { versor q; };
    static std::vector<V3> points, out(kBatch);
    for (const auto& p : in.points) points.push_back(V3{{p.x, p.y, p.z}});
    static M4 affine, m;
    std::memcpy(affine.m, in.affine[0].data(), sizeof affine.m);  // column-major
    std::memcpy(m.m, in.m[0].data(), sizeof m.m);
    static Q q = {{in.q[0].x, in.q[0].y, in.q[0].z, in.q[0].w}};  // cglm: w last
    Add("batchAffine", "cglm", kBatch, [] {
      for (std::size_t i = 0; i < kBatch; ++i) glm_mat4_mulv3(affine.m, points[i].v, 1.0f, out[i].v);
    });
    Add("batchVectors", "cglm", kBatch, [] {
      for (std::size_t i = 0; i < kBatch; ++i) glm_mat4_mulv3(m.m, points[i].v, 0.0f, out[i].v);
    });
    Add("batchRotate", "cglm", kBatch, [] {
      for (std::size_t i = 0; i < kBatch; ++i) glm_quat_rotatev(q.q, points[i].v, out[i].v);
    });
  }
}

// ns per point for each batch row, vexo's ratio to the fastest peer, and
// each library's ratio to the floor measured in the same run.
void PrintBatches() {
  const auto copy = g_table["batch"].find("copy");
  if (copy == g_table["batch"].end()) return;  // left out by --benchmark_filter
  const double floor = copy->second;
  std::printf("\n%-15s %8s %8s %8s %8s %7s   ratio to the floor (copy %.2f ns/point)\n",
              "ns/point", "vexo", "glm", "eigen", "cglm", "ratio", floor);
  const char* libs[] = {"vexo", "glm", "eigen", "cglm"};
  for (const char* op : kBatchRows) {
    const auto& row = g_table[op];
    if (row.count("vexo") == 0) continue;
    std::string times, floors;
    double best = 0;
    char cell[32];
    for (const char* lib : libs) {
      const auto it = row.find(lib);
      const bool has = it != row.end();
      if (has) {
        std::snprintf(cell, sizeof cell, " %8.2f", it->second);
      } else {
        std::snprintf(cell, sizeof cell, " %8s", "-");
      }
      times += cell;
      std::snprintf(cell, sizeof cell, " %.2f", has ? it->second / floor : 0.0);
      floors += has ? cell : " -";
      if (has && lib != libs[0] && (best == 0 || it->second < best)) best = it->second;
    }
    if (best > 0) {
      std::snprintf(cell, sizeof cell, " %7.2f", row.at("vexo") / best);
    } else {
      std::snprintf(cell, sizeof cell, " %7s", "-");
    }
    std::printf("%-15s%s%s  %s\n", op, times.c_str(), cell, floors.c_str());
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
const char* const kOps[] = {
    "normalize", "cross", "mat4*vec4", "transformPoint", "lookAt", "perspective", "fromAxisAngle",
    "quat*quat", "rotate", "slerp", "mat4*mat4", "inverted", "invertedAffine", "fromQuat",
    "transformVector", "determinant", "normalMatrix", "rotateAxis", "fromMat4", "fromTo",
    "nlerp", "perspectiveZO", "perspectiveInf", "orthoZO", "frustumZO", "project",
    "unProject", "pickRay", "intersectSphere", "intersectPlane", "latency:normalize",
    "latency:cross", "latency:mat4*vec4", "latency:transformPoint", "latency:quat*quat",
    "latency:rotate", "latency:slerp", "latency:mat4*mat4", "batch"};

void PrintTable() {
  const char* peers[] = {"glm", "eigen", "cglm"};
  std::printf("\n%-22s %8s %8s %8s %8s %7s\n", "ns/op", "vexo", "glm", "eigen", "cglm", "ratio");
  double logSum = 0;
  int count = 0;
  for (const char* op : kOps) {
    const auto& row = g_table[op];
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
  if (count > 0) std::printf("%-22s %44.2f\n", "geometric mean", std::exp(logSum / count));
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
                     op.first.c_str(), lib.first.c_str(), theirs[0], theirs[1], theirs[2], theirs[3],
                     ours[0], ours[1], ours[2], ours[3]);
        agree = false;
      }
    }
  }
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

}  // namespace

int main(int argc, char** argv) {
  RegisterVexo();
  RegisterGlm();
  RegisterEigen();
  RegisterCglm();
  RegisterBatches();
  if (!ChainsAgree()) return 1;
  if (argc == 2 && std::strcmp(argv[1], "--count") == 0) return CountInstructions();
  // Five repetitions of every benchmark in random order, the table keeping
  // each one's fastest: a neighbour's burst then slows all four libraries
  // alike instead of whichever ran at that moment. Flags given on the command
  // line come later and win.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  char minTime[] = "--benchmark_min_time=0.05";
  args.insert(args.begin() + 1, {repetitions, interleaving, minTime});
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable();
  PrintBatches();
  return 0;
}
