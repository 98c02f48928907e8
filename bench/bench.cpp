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
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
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
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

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
  static std::vector<vec3> batch(kBatch);
  // vexo's own copy of the inputs, read as each peer reads its own: through
  // the lambdas' captured reference, every call that a compiler does not
  // prove its stores away from the vectors reloaded that reference too.
  struct Data {
    std::vector<vec3> a, b, eye, points;
    std::vector<vec4> v;
    std::vector<mat4> m, n, affine;
    std::vector<quat> q, r;
  };
  const Inputs& in = In();
  static Data d{in.a, in.b, in.eye, in.points, in.v, in.m, in.n, in.affine, in.q, in.r};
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
  };
  static Data d;
  static std::vector<glm::vec3> out3(kN), batch(kBatch);
  static std::vector<glm::vec4> out4(kN);
  static std::vector<glm::mat4> outm(kN);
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
  };
  static Data d;
  static std::vector<Vector3f> out3(kN), batch(kBatch);
  static std::vector<Vector4f, Eigen::aligned_allocator<Vector4f>> out4(kN);
  static std::vector<Matrix4f, Eigen::aligned_allocator<Matrix4f>> outm(kN);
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
  };
  static Data d;
  static std::vector<V3> out3(kN), batch(kBatch);
  static std::vector<V4> out4(kN);
  static std::vector<M4> outm(kN);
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
  Add("batch", "cglm", kBatch, [&] {
    for (std::size_t i = 0; i < kBatch; ++i) {
      vec4 p = {d.points[i].v[0], d.points[i].v[1], d.points[i].v[2], 1.0f}, c;
      glm_mat4_mulv(d.m[0].m, p, c);
      glm_vec3_divs(c, c[3], batch[i].v);
    }
  });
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

void PrintTable() {
  const char* ops[] = {"normalize", "cross", "mat4*vec4", "transformPoint", "lookAt", "perspective",
                       "fromAxisAngle", "quat*quat", "rotate", "slerp", "mat4*mat4", "inverted",
                       "invertedAffine", "fromQuat", "transformVector", "batch"};
  std::printf("\n%-15s %8s %8s %8s %8s %7s\n", "ns/op", "vexo", "glm", "eigen", "cglm", "ratio");
  double logSum = 0;
  int count = 0;
  for (const char* op : ops) {
    auto& row = g_table[op];
    const double best = std::min({row["glm"], row["eigen"], row["cglm"]});
    const double ratio = row["vexo"] / best;
    logSum += std::log(ratio);
    ++count;
    std::printf("%-15s %8.2f %8.2f %8.2f %8.2f %7.2f\n", op, row["vexo"], row["glm"], row["eigen"],
                row["cglm"], ratio);
  }
  std::printf("%-15s %44.2f\n", "geometric mean", std::exp(logSum / count));
  auto& batch = g_table["batch"];
  std::printf("batch: vexo %.2f ns/point, copy of the same bytes %.2f ns/point: %.2fx the floor\n",
              batch["vexo"], batch["copy"], batch["vexo"] / batch["copy"]);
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
  return 0;
}
