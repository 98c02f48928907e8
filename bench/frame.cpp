// One frame of a renderer's math, written with vexo and with GLM, Eigen and
// cglm in one binary: the same scene in each library's own types, each stage
// in the library's own idiom (its loops of single calls, or its batch calls
// where it has them), timed stage by stage and as a whole frame, beside each
// stage's memory floor. The stages:
//   animation  10,000 bones, each a blend of two key poses by one weight t:
//              the rotation by nlerp or by slerp (two variants), the
//              translation and the scale by lerp
//   locals     each bone's local matrix from its translation, rotation and
//              scale (vexo: mat4::fromTrs)
//   hierarchy  world[i] = world[parent[i]] * local[i], parents before
//              children (a root's world is its local)
//   palette    the skinning palette, world[i] * inverseBind[i]
//   culling    100,000 object boxes, each transformed by its object's world
//              matrix and tested against the camera's frustum
//   vertices   the points and normals of the visible objects, 1,000,000 of
//              each, through their object's world matrix (the normals as
//              directions; the objects scale uniformly, so the matrix keeps
//              them perpendicular)
// A frame is the six stages in that order. Before anything is timed every
// library runs both frames once and its results are compared with vexo's
// (see FramesAgree); the program stops if one is off.
//
// The floor of a stage is the time of moving its bytes: a memcpy of the
// bytes it writes from as many of the bytes it reads, and memchr over the
// rest of the bytes it reads (or memset over the rest it writes), on
// buffers of those sizes (Floor); for the vertices, copies of the same
// scattered runs of bytes (VertexFloor). Library code, so the floor is the
// same in every build.
//
//   frame [--count] [Google Benchmark flags]
// --count runs each workload under callgrind (bench/count.sh) instead.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "common.hpp"
#include "math3d.hpp"
#include "peers.hpp"

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cglm/cglm.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace {

const std::size_t kBones = 10000;
const std::size_t kSkeleton = 100;  // bones per skeleton: bone 0, 100, ... are roots
const std::size_t kObjects = 100000;
const std::size_t kVisible = 50000;     // objects inside the frustum
const std::size_t kVertices = 1000000;  // points (and normals) of the visible objects
const float kBlend = 0.37f;             // the frame's weight between the key poses

using vexobench::M4;
using vexobench::Pseudo;
using vexobench::Q;
using vexobench::ToCglm;
using vexobench::ToEigen;
using vexobench::ToGlm;
using vexobench::V3;
std::size_t PseudoIndex(unsigned& s, std::size_t n) {
  s = s * 1664525u + 1013904223u;
  return static_cast<std::size_t>((s >> 8) % n);
}

// ---- The scene ---------------------------------------------------------------
// In vexo's types; each library converts it once into its own.
//
// Bones: 100 skeletons of 100 bones. Bone i's parent is a random earlier
// bone of its skeleton (a random recursive tree: about 5 levels deep on
// average, 12 at most here). Key pose 0 of a bone: a translation within 0.5
// on each axis, a unit rotation, a scale of 0.9..1.1 on each axis; key pose
// 1: the translation and scale drawn again, the rotation turned by 0.1..1
// radians about a random axis and negated for every other bone, so that
// half the blends take the shorter arc by negating. The bind pose is key
// pose 0's hierarchy; inverseBind its invertedAffine.
//
// Objects: 100,000 boxes, each with its world matrix (a rotation, a uniform
// scale of 0.5..2 and a translation) and its local box (centre within 0.5 of
// the origin, half sizes 0.25..1). The objects lie 2..250 ahead of the
// camera, off its axis by up to 1.6 times the half field of view, and are
// drawn until exactly 50,000 are inside the frustum and 50,000 outside, a
// box within 1e-3 of a plane (relative to its coordinates' and the plane's
// magnitudes, in double precision) drawn again, so that every library culls
// the same objects whatever its rounding or margin. Each object has 10..30
// vertices (points inside its local box, unit normals), the visible ones
// 1,000,000 in all.
struct Scene {
  std::vector<vexo::vec3> translation0, translation1, scale0, scale1;
  std::vector<vexo::quat> rotation0, rotation1;
  std::vector<int> parent;  // -1 for a root
  std::vector<vexo::mat4> inverseBind;
  vexo::mat4 viewProjection;
  std::vector<vexo::mat4> objectWorld;
  std::vector<vexo::aabb> objectBox;
  std::vector<unsigned char> visible;  // as drawn: 1 inside, 0 outside
  std::vector<std::uint32_t> firstVertex, vertexCount;
  std::vector<vexo::vec3> points, normals;

  Scene() {
    using vexo::mat4;
    using vexo::quat;
    using vexo::vec3;
    unsigned s = 4711;
    const auto unitVector = [&s] {
      for (;;) {
        const vec3 v(Pseudo(s), Pseudo(s), Pseudo(s));
        if (v.lengthSquared() > 0.01f && v.lengthSquared() <= 1.0f) return v.normalized();
      }
    };
    const auto unitQuat = [&s] {
      for (;;) {
        const quat q(Pseudo(s), Pseudo(s), Pseudo(s), Pseudo(s));
        if (q.dot(q) > 0.01f && q.dot(q) <= 1.0f) return q.normalized();
      }
    };
    for (std::size_t i = 0; i < kBones; ++i) {
      const std::size_t root = i / kSkeleton * kSkeleton;
      parent.push_back(i == root ? -1 : static_cast<int>(root + PseudoIndex(s, i - root)));
      translation0.emplace_back(0.5f * Pseudo(s), 0.5f * Pseudo(s), 0.5f * Pseudo(s));
      translation1.emplace_back(0.5f * Pseudo(s), 0.5f * Pseudo(s), 0.5f * Pseudo(s));
      scale0.emplace_back(1 + 0.1f * Pseudo(s), 1 + 0.1f * Pseudo(s), 1 + 0.1f * Pseudo(s));
      scale1.emplace_back(1 + 0.1f * Pseudo(s), 1 + 0.1f * Pseudo(s), 1 + 0.1f * Pseudo(s));
      const quat q = unitQuat();
      const quat turn = quat::fromAxisAngle(unitVector(), 0.55f + 0.45f * Pseudo(s));
      const quat r = (q * turn).normalized();
      rotation0.push_back(q);
      rotation1.push_back(i % 2 ? -r : r);
    }
    std::vector<mat4> bind(kBones);
    for (std::size_t i = 0; i < kBones; ++i) {
      const mat4 local = mat4::fromTrs(translation0[i], rotation0[i], scale0[i]);
      bind[i] = parent[i] < 0 ? local : bind[static_cast<std::size_t>(parent[i])] * local;
      inverseBind.push_back(bind[i].invertedAffine());
    }

    const float fovY = 1.0f, aspect = 1.5f;
    const mat4 view = mat4::lookAt(vec3(3, 2, 10), vec3(0, 0, -50), vec3(0, 1, 0));
    viewProjection = mat4::perspective(fovY, aspect, 0.5f, 300.0f) * view;
    const mat4 toWorld = view.inverted();
    // The planes in double precision, a*x + b*y + c*z + d >= 0 inside, from
    // the rows of the view-projection (depth -1..1), each divided by its
    // normal's length.
    double planes[6][4];
    for (int k = 0; k < 6; ++k) {
      const int row = k / 2;
      const double sign = k % 2 ? -1.0 : 1.0;
      double length = 0;
      for (int c = 0; c < 4; ++c) {
        planes[k][c] = double(viewProjection.at(c, 3)) + sign * double(viewProjection.at(c, row));
        if (c < 3) length += planes[k][c] * planes[k][c];
      }
      for (double& e : planes[k]) e /= std::sqrt(length);
    }
    // 1 inside, 0 outside, -1 within the band around a plane.
    const auto classify = [&planes](const mat4& m, const vexo::aabb& b) {
      double lo[3], hi[3];
      for (int r = 0; r < 3; ++r) {
        lo[r] = hi[r] = m.at(3, r);
        for (int c = 0; c < 3; ++c) {
          const double e = m.at(c, r);
          const double a = e * (c == 0 ? b.min.x : c == 1 ? b.min.y : b.min.z);
          const double z = e * (c == 0 ? b.max.x : c == 1 ? b.max.y : b.max.z);
          lo[r] += std::min(a, z);
          hi[r] += std::max(a, z);
        }
      }
      int inside = 1;
      for (const auto& p : planes) {
        double d = p[3], size = std::fabs(p[3]) + 1;
        for (int a = 0; a < 3; ++a) {
          d += std::max(p[a] * lo[a], p[a] * hi[a]);
          size += std::fabs(lo[a]) + std::fabs(hi[a]);
        }
        if (std::fabs(d) <= 1e-3 * size) return -1;
        if (d < 0) inside = 0;
      }
      return inside;
    };
    const float tanHalf = std::tan(fovY / 2);
    std::size_t inside = 0, outside = 0;
    while (inside + outside < kObjects) {
      const float ahead = 126 + 124 * Pseudo(s);
      const vec3 centre(1.6f * ahead * tanHalf * aspect * Pseudo(s),
                        1.6f * ahead * tanHalf * Pseudo(s), -ahead);
      const quat q = unitQuat();
      const float size = 1.25f + 0.75f * Pseudo(s);
      const mat4 world = mat4::fromTrs(toWorld.transformPoint(centre), q, vec3(size, size, size));
      const vec3 c(0.5f * Pseudo(s), 0.5f * Pseudo(s), 0.5f * Pseudo(s));
      const vec3 h(0.625f + 0.375f * Pseudo(s), 0.625f + 0.375f * Pseudo(s),
                   0.625f + 0.375f * Pseudo(s));
      const vexo::aabb box(c - h, c + h);
      const int in = classify(world, box);
      if (in < 0 || (in == 1 && inside == kVisible) || (in == 0 && outside == kObjects - kVisible))
        continue;
      (in ? inside : outside) += 1;
      visible.push_back(in == 1 ? 1 : 0);
      objectWorld.push_back(world);
      objectBox.push_back(box);
    }
    // 20 vertices for each visible object, then 0..10 moved from one to
    // another at random, keeping the sum; 10..30 for each culled one.
    std::vector<std::size_t> shown;
    for (std::size_t j = 0; j < kObjects; ++j) {
      if (visible[j]) shown.push_back(j);
      vertexCount.push_back(visible[j] ? 20u : static_cast<std::uint32_t>(20 + 10 * Pseudo(s)));
    }
    for (std::size_t k = 0; k + 1 < shown.size(); k += 2) {
      const auto move = static_cast<std::uint32_t>(PseudoIndex(s, 11));
      vertexCount[shown[k]] -= move;
      vertexCount[shown[k + 1]] += move;
    }
    for (std::size_t j = 0; j < kObjects; ++j) {
      firstVertex.push_back(static_cast<std::uint32_t>(points.size()));
      const vexo::aabb& b = objectBox[j];
      for (std::uint32_t v = 0; v < vertexCount[j]; ++v) {
        const vec3 u(0.5f + 0.5f * Pseudo(s), 0.5f + 0.5f * Pseudo(s), 0.5f + 0.5f * Pseudo(s));
        points.emplace_back(b.min.x + (b.max.x - b.min.x) * u.x,
                            b.min.y + (b.max.y - b.min.y) * u.y,
                            b.min.z + (b.max.z - b.min.z) * u.z);
        normals.push_back(unitVector());
      }
    }
  }
};
const Scene& TheScene() {
  static const Scene scene;
  return scene;
}

// ---- Each library's frame ----------------------------------------------------
// A library's frame is its stages in order; its results, read back as floats
// in vexo's layout (quaternions x, y, z, w; matrices column-major; boxes not
// at all, the flags as 0 or 1), are what FramesAgree compares.
enum Stage {
  kAnimationNlerp,
  kAnimationSlerp,
  kLocals,
  kHierarchy,
  kPalette,
  kCulling,
  kVertexStage,
  kStages
};
const char* const kStageNames[kStages] = {"animation (nlerp)", "animation (slerp)", "locals",
                                          "hierarchy",         "palette",           "culling",
                                          "vertices"};

struct Results {
  std::vector<float> translation, rotation, scale, local, world, palette, visible, points, normals;
};

struct Library {
  std::string name;
  std::function<void()> stage[kStages];
  std::function<Results()> read;
  // The frame with nlerp or with slerp: every stage but the other blend.
  void frame(bool slerp) const {
    stage[slerp ? kAnimationSlerp : kAnimationNlerp]();
    for (int k = kLocals; k < kStages; ++k) stage[k]();
  }
};
std::vector<Library> g_libraries;

template <typename Matrix>
void AppendMatrix(std::vector<float>& out, const Matrix& m) {
  const float* e = reinterpret_cast<const float*>(&m);
  out.insert(out.end(), e, e + 16);
}

// The vertices of the visible objects, in order, as x, y, z.
template <typename V3, typename Get>
void AppendVisible(std::vector<float>& out, const std::vector<V3>& v,
                   const std::vector<unsigned char>& visible, Get get) {
  const Scene& scene = TheScene();
  for (std::size_t j = 0; j < kObjects; ++j) {
    if (!visible[j]) continue;
    for (std::uint32_t k = 0; k < scene.vertexCount[j]; ++k) {
      const float* p = get(v[scene.firstVertex[j] + k]);
      out.insert(out.end(), p, p + 3);
    }
  }
}

// Sizes the arrays a library's frame writes, in its own types: the bones'
// blended poses and matrices, the objects' flags and the vertices out.
template <typename Data>
void SizeResults(Data& d) {
  const Scene& scene = TheScene();
  d.translation.resize(kBones);
  d.scale.resize(kBones);
  d.rotation.resize(kBones);
  d.local.resize(kBones);
  d.world.resize(kBones);
  d.palette.resize(kBones);
  d.visible.resize(kObjects);
  d.outPoints.resize(scene.points.size());
  d.outNormals.resize(scene.normals.size());
}

// ---- vexo ----------------------------------------------------------------------
// Each stage is one small function over arrays, by the header's batches:
// quat::nlerp, quat::slerp and lerp on arrays with one t, mat4::fromTrs on
// arrays, mat4::multiplyHierarchy and mat4::multiply, frustum::cull of
// boxes under their own matrices, transformPoints and transformVectors.
namespace vexoframe {
using vexo::aabb;
using vexo::mat4;
using vexo::quat;
using vexo::vec3;

void BlendRotationsNlerp(const quat* a, const quat* b, float t, quat* out, std::size_t n) {
  quat::nlerp(a, b, t, out, n);
}
void BlendRotationsSlerp(const quat* a, const quat* b, float t, quat* out, std::size_t n) {
  quat::slerp(a, b, t, out, n);
}
void BlendVectors(const vec3* a, const vec3* b, float t, vec3* out, std::size_t n) {
  vexo::lerp(a, b, t, out, n);
}
void Locals(const vec3* translation, const quat* rotation, const vec3* scale, mat4* out,
            std::size_t n) {
  mat4::fromTrs(translation, rotation, scale, out, n);
}
// A negative parent is a root, as the scene's parent array has it.
// The bones' matrices are affine: the product that takes them so.
void Hierarchy(const mat4* local, const int* parent, mat4* world, std::size_t n) {
  mat4::multiplyHierarchyAffine(local, parent, world, n);
}
void Palette(const mat4* world, const mat4* inverseBind, mat4* out, std::size_t n) {
  mat4::multiplyAffine(world, inverseBind, out, n);
}
std::size_t Cull(const vexo::frustum& f, const mat4* world, const aabb* box, aabb* /*worldBox*/,
                 unsigned char* visible, std::size_t n) {
  return f.cull(box, world, n, visible);
}
// transformPoints and transformVectors over each visible object's vertices.
void Vertices(const mat4* world, const unsigned char* visible, const std::uint32_t* first,
              const std::uint32_t* count, const vec3* points, const vec3* normals, vec3* outPoints,
              vec3* outNormals, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    if (!visible[j]) continue;
    world[j].transformPoints(points + first[j], outPoints + first[j], count[j]);
    world[j].transformVectors(normals + first[j], outNormals + first[j], count[j]);
  }
}
}  // namespace vexoframe

void AddVexo() {
  using vexo::mat4;
  using vexo::quat;
  using vexo::vec3;
  struct Data {
    Scene in;
    vexo::frustum frustum;
    std::vector<vec3> translation, scale;
    std::vector<quat> rotation;
    std::vector<mat4> local, world, palette;
    std::vector<vexo::aabb> worldBox;
    std::vector<unsigned char> visible;
    std::vector<vec3> outPoints, outNormals;
    std::size_t kept = 0;
  };
  static Data d;
  d.in = TheScene();
  d.frustum = vexo::frustum::fromMatrix(d.in.viewProjection, vexo::clipDepth::NEGATIVE_ONE_TO_ONE);
  SizeResults(d);
  d.worldBox.resize(kObjects);
  Library lib;
  lib.name = "vexo";
  const auto blendVectors = [] {
    vexoframe::BlendVectors(d.in.translation0.data(), d.in.translation1.data(), kBlend,
                            d.translation.data(), kBones);
    vexoframe::BlendVectors(d.in.scale0.data(), d.in.scale1.data(), kBlend, d.scale.data(), kBones);
  };
  lib.stage[kAnimationNlerp] = [blendVectors] {
    vexoframe::BlendRotationsNlerp(d.in.rotation0.data(), d.in.rotation1.data(), kBlend,
                                   d.rotation.data(), kBones);
    blendVectors();
  };
  lib.stage[kAnimationSlerp] = [blendVectors] {
    vexoframe::BlendRotationsSlerp(d.in.rotation0.data(), d.in.rotation1.data(), kBlend,
                                   d.rotation.data(), kBones);
    blendVectors();
  };
  lib.stage[kLocals] = [] {
    vexoframe::Locals(d.translation.data(), d.rotation.data(), d.scale.data(), d.local.data(),
                      kBones);
  };
  lib.stage[kHierarchy] = [] {
    vexoframe::Hierarchy(d.local.data(), d.in.parent.data(), d.world.data(), kBones);
  };
  lib.stage[kPalette] = [] {
    vexoframe::Palette(d.world.data(), d.in.inverseBind.data(), d.palette.data(), kBones);
  };
  lib.stage[kCulling] = [] {
    d.kept = vexoframe::Cull(d.frustum, d.in.objectWorld.data(), d.in.objectBox.data(),
                             d.worldBox.data(), d.visible.data(), kObjects);
  };
  lib.stage[kVertexStage] = [] {
    vexoframe::Vertices(d.in.objectWorld.data(), d.visible.data(), d.in.firstVertex.data(),
                        d.in.vertexCount.data(), d.in.points.data(), d.in.normals.data(),
                        d.outPoints.data(), d.outNormals.data(), kObjects);
  };
  lib.read = [] {
    Results r;
    for (std::size_t i = 0; i < kBones; ++i) {
      r.translation.insert(r.translation.end(),
                           {d.translation[i].x, d.translation[i].y, d.translation[i].z});
      r.scale.insert(r.scale.end(), {d.scale[i].x, d.scale[i].y, d.scale[i].z});
      r.rotation.insert(r.rotation.end(),
                        {d.rotation[i].x, d.rotation[i].y, d.rotation[i].z, d.rotation[i].w});
      AppendMatrix(r.local, d.local[i]);
      AppendMatrix(r.world, d.world[i]);
      AppendMatrix(r.palette, d.palette[i]);
    }
    r.visible.assign(d.visible.begin(), d.visible.end());
    const auto xyz = [](const vec3& v) { return &v.x; };
    AppendVisible(r.points, d.outPoints, d.visible, xyz);
    AppendVisible(r.normals, d.outNormals, d.visible, xyz);
    return r;
  };
  g_libraries.push_back(lib);
}

// ---- GLM -----------------------------------------------------------------------
// GLM has no boxes or frustum: the planes are the rows of the view-projection
// added and subtracted, each divided by its normal's length (vec4 (n, d),
// dot(n, p) + d >= 0 inside), and a box is culled by its centre and half
// extents through the matrix, the usual formulas with GLM's types.
void AddGlm() {
  struct Box {
    glm::vec3 min, max;
  };
  struct Data {
    std::vector<glm::vec3> translation0, translation1, scale0, scale1, translation, scale;
    std::vector<glm::quat> rotation0, rotation1, rotation;
    std::vector<glm::mat4> inverseBind, local, world, palette, objectWorld;
    std::vector<Box> objectBox;
    glm::vec4 planes[6];
    std::vector<unsigned char> visible;
    std::vector<glm::vec3> points, normals, outPoints, outNormals;
    std::size_t kept = 0;
  };
  static Data d;
  const Scene& in = TheScene();
  for (std::size_t i = 0; i < kBones; ++i) {
    d.translation0.push_back(ToGlm(in.translation0[i]));
    d.translation1.push_back(ToGlm(in.translation1[i]));
    d.scale0.push_back(ToGlm(in.scale0[i]));
    d.scale1.push_back(ToGlm(in.scale1[i]));
    d.rotation0.push_back(ToGlm(in.rotation0[i]));
    d.rotation1.push_back(ToGlm(in.rotation1[i]));
    d.inverseBind.push_back(ToGlm(in.inverseBind[i]));
  }
  for (std::size_t j = 0; j < kObjects; ++j) {
    d.objectWorld.push_back(ToGlm(in.objectWorld[j]));
    d.objectBox.push_back(Box{ToGlm(in.objectBox[j].min), ToGlm(in.objectBox[j].max)});
  }
  for (const vexo::vec3& p : in.points) d.points.push_back(ToGlm(p));
  for (const vexo::vec3& n : in.normals) d.normals.push_back(ToGlm(n));
  const glm::mat4 t = glm::transpose(ToGlm(in.viewProjection));
  const glm::vec4 rows[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                             t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (int k = 0; k < 6; ++k) d.planes[k] = rows[k] / glm::length(glm::vec3(rows[k]));
  SizeResults(d);
  Library lib;
  lib.name = "glm";
  const auto blendVectors = [] {
    for (std::size_t i = 0; i < kBones; ++i) {
      d.translation[i] = glm::mix(d.translation0[i], d.translation1[i], kBlend);
      d.scale[i] = glm::mix(d.scale0[i], d.scale1[i], kBlend);
    }
  };
  // GLM has no nlerp: its lerp along the shorter arc, normalized.
  lib.stage[kAnimationNlerp] = [blendVectors] {
    for (std::size_t i = 0; i < kBones; ++i) {
      const glm::quat& a = d.rotation0[i];
      const glm::quat e = glm::dot(a, d.rotation1[i]) < 0.0f ? -d.rotation1[i] : d.rotation1[i];
      d.rotation[i] = glm::normalize(glm::lerp(a, e, kBlend));
    }
    blendVectors();
  };
  lib.stage[kAnimationSlerp] = [blendVectors] {
    for (std::size_t i = 0; i < kBones; ++i)
      d.rotation[i] = glm::slerp(d.rotation0[i], d.rotation1[i], kBlend);
    blendVectors();
  };
  // The rotation's columns scaled (glm::scale of a matrix scales its
  // columns), the translation as column 3.
  lib.stage[kLocals] = [] {
    for (std::size_t i = 0; i < kBones; ++i) {
      glm::mat4 m = glm::scale(glm::mat4_cast(d.rotation[i]), d.scale[i]);
      m[3] = glm::vec4(d.translation[i], 1.0f);
      d.local[i] = m;
    }
  };
  lib.stage[kHierarchy] = [] {
    const std::vector<int>& parent = TheScene().parent;
    for (std::size_t i = 0; i < kBones; ++i)
      d.world[i] =
          parent[i] < 0 ? d.local[i] : d.world[static_cast<std::size_t>(parent[i])] * d.local[i];
  };
  lib.stage[kPalette] = [] {
    for (std::size_t i = 0; i < kBones; ++i) d.palette[i] = d.world[i] * d.inverseBind[i];
  };
  lib.stage[kCulling] = [] {
    std::size_t kept = 0;
    for (std::size_t j = 0; j < kObjects; ++j) {
      const glm::mat4& m = d.objectWorld[j];
      const Box& b = d.objectBox[j];
      const glm::vec3 centre = glm::vec3(m * glm::vec4((b.min + b.max) * 0.5f, 1.0f));
      const glm::vec3 half = (b.max - b.min) * 0.5f;
      const glm::vec3 reach = glm::abs(glm::vec3(m[0])) * half.x +
                              glm::abs(glm::vec3(m[1])) * half.y +
                              glm::abs(glm::vec3(m[2])) * half.z;
      bool inside = true;
      for (const glm::vec4& p : d.planes) {
        const glm::vec3 n(p);
        if (glm::dot(n, centre) + p.w + glm::dot(glm::abs(n), reach) < 0.0f) {
          inside = false;
          break;
        }
      }
      kept += d.visible[j] = inside ? 1 : 0;
    }
    d.kept = kept;
  };
  lib.stage[kVertexStage] = [] {
    const Scene& scene = TheScene();
    for (std::size_t j = 0; j < kObjects; ++j) {
      if (!d.visible[j]) continue;
      const glm::mat4& m = d.objectWorld[j];
      const std::size_t begin = scene.firstVertex[j], end = begin + scene.vertexCount[j];
      for (std::size_t k = begin; k < end; ++k) {
        d.outPoints[k] = glm::vec3(m * glm::vec4(d.points[k], 1.0f));
        d.outNormals[k] = glm::vec3(m * glm::vec4(d.normals[k], 0.0f));
      }
    }
  };
  lib.read = [] {
    Results r;
    for (std::size_t i = 0; i < kBones; ++i) {
      r.translation.insert(r.translation.end(),
                           {d.translation[i].x, d.translation[i].y, d.translation[i].z});
      r.scale.insert(r.scale.end(), {d.scale[i].x, d.scale[i].y, d.scale[i].z});
      r.rotation.insert(r.rotation.end(),
                        {d.rotation[i].x, d.rotation[i].y, d.rotation[i].z, d.rotation[i].w});
      AppendMatrix(r.local, d.local[i]);
      AppendMatrix(r.world, d.world[i]);
      AppendMatrix(r.palette, d.palette[i]);
    }
    r.visible.assign(d.visible.begin(), d.visible.end());
    const auto xyz = [](const glm::vec3& v) { return &v.x; };
    AppendVisible(r.points, d.outPoints, d.visible, xyz);
    AppendVisible(r.normals, d.outNormals, d.visible, xyz);
    return r;
  };
  g_libraries.push_back(lib);
}

// ---- Eigen ---------------------------------------------------------------------
// Transforms are Affine3f (a 4x4 matrix that Eigen knows to be affine, so
// its products and its box transform take the 3x4 part), boxes AlignedBox3f
// with transformed(); the planes Hyperplane, from the rows of the
// view-projection and normalized. Eigen has no frustum and no nlerp: those
// are written with its types.
void AddEigen() {
  using Eigen::Affine3f;
  using Eigen::AlignedBox3f;
  using Eigen::Quaternionf;
  using Eigen::Vector3f;
  using Plane = Eigen::Hyperplane<float, 3>;
  struct Data {
    std::vector<Vector3f> translation0, translation1, scale0, scale1, translation, scale;
    std::vector<Quaternionf, Eigen::aligned_allocator<Quaternionf>> rotation0, rotation1, rotation;
    std::vector<Affine3f, Eigen::aligned_allocator<Affine3f>> inverseBind, local, world, palette,
        objectWorld;
    std::vector<AlignedBox3f> objectBox;
    std::vector<Plane, Eigen::aligned_allocator<Plane>> planes;
    std::vector<unsigned char> visible;
    std::vector<Vector3f> points, normals, outPoints, outNormals;
    std::size_t kept = 0;
  };
  static Data d;
  const Scene& in = TheScene();
  const auto affine = [](const vexo::mat4& m) {
    return Affine3f(Eigen::Map<const Eigen::Matrix4f>(m.data()));
  };
  for (std::size_t i = 0; i < kBones; ++i) {
    d.translation0.push_back(ToEigen(in.translation0[i]));
    d.translation1.push_back(ToEigen(in.translation1[i]));
    d.scale0.push_back(ToEigen(in.scale0[i]));
    d.scale1.push_back(ToEigen(in.scale1[i]));
    d.rotation0.push_back(ToEigen(in.rotation0[i]));
    d.rotation1.push_back(ToEigen(in.rotation1[i]));
    d.inverseBind.push_back(affine(in.inverseBind[i]));
  }
  for (std::size_t j = 0; j < kObjects; ++j) {
    d.objectWorld.push_back(affine(in.objectWorld[j]));
    d.objectBox.emplace_back(ToEigen(in.objectBox[j].min), ToEigen(in.objectBox[j].max));
  }
  for (const vexo::vec3& p : in.points) d.points.push_back(ToEigen(p));
  for (const vexo::vec3& n : in.normals) d.normals.push_back(ToEigen(n));
  const Eigen::Matrix4f vp = Eigen::Map<const Eigen::Matrix4f>(in.viewProjection.data());
  const Eigen::Vector4f r0 = vp.row(0), r1 = vp.row(1), r2 = vp.row(2), r3 = vp.row(3);
  const Eigen::Vector4f rows[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (const Eigen::Vector4f& row : rows) {
    Plane p;
    p.coeffs() = row;
    p.normalize();
    d.planes.push_back(p);
  }
  SizeResults(d);
  Library lib;
  lib.name = "eigen";
  const auto blendVectors = [] {
    for (std::size_t i = 0; i < kBones; ++i) {
      d.translation[i] = d.translation0[i] + kBlend * (d.translation1[i] - d.translation0[i]);
      d.scale[i] = d.scale0[i] + kBlend * (d.scale1[i] - d.scale0[i]);
    }
  };
  lib.stage[kAnimationNlerp] = [blendVectors] {
    for (std::size_t i = 0; i < kBones; ++i) {
      const Eigen::Vector4f a = d.rotation0[i].coeffs(), b = d.rotation1[i].coeffs();
      const Eigen::Vector4f e = a.dot(b) < 0.0f ? Eigen::Vector4f(-b) : b;
      d.rotation[i].coeffs() = (a + kBlend * (e - a)).normalized();
    }
    blendVectors();
  };
  lib.stage[kAnimationSlerp] = [blendVectors] {
    for (std::size_t i = 0; i < kBones; ++i)
      d.rotation[i] = d.rotation0[i].slerp(kBlend, d.rotation1[i]);
    blendVectors();
  };
  lib.stage[kLocals] = [] {
    for (std::size_t i = 0; i < kBones; ++i)
      d.local[i].fromPositionOrientationScale(d.translation[i], d.rotation[i], d.scale[i]);
  };
  lib.stage[kHierarchy] = [] {
    const std::vector<int>& parent = TheScene().parent;
    for (std::size_t i = 0; i < kBones; ++i)
      d.world[i] =
          parent[i] < 0 ? d.local[i] : d.world[static_cast<std::size_t>(parent[i])] * d.local[i];
  };
  lib.stage[kPalette] = [] {
    for (std::size_t i = 0; i < kBones; ++i) d.palette[i] = d.world[i] * d.inverseBind[i];
  };
  lib.stage[kCulling] = [] {
    std::size_t kept = 0;
    for (std::size_t j = 0; j < kObjects; ++j) {
      const AlignedBox3f b = d.objectBox[j].transformed(d.objectWorld[j]);
      const Vector3f c = b.center(), e = b.sizes() * 0.5f;
      bool inside = true;
      for (const Plane& p : d.planes) {
        if (p.signedDistance(c) + p.normal().cwiseAbs().dot(e) < 0.0f) {
          inside = false;
          break;
        }
      }
      kept += d.visible[j] = inside ? 1 : 0;
    }
    d.kept = kept;
  };
  lib.stage[kVertexStage] = [] {
    const Scene& scene = TheScene();
    for (std::size_t j = 0; j < kObjects; ++j) {
      if (!d.visible[j]) continue;
      const Affine3f& m = d.objectWorld[j];
      const std::size_t begin = scene.firstVertex[j], end = begin + scene.vertexCount[j];
      for (std::size_t k = begin; k < end; ++k) {
        d.outPoints[k] = m * d.points[k];
        d.outNormals[k] = m.linear() * d.normals[k];
      }
    }
  };
  lib.read = [] {
    Results r;
    for (std::size_t i = 0; i < kBones; ++i) {
      r.translation.insert(r.translation.end(), d.translation[i].data(),
                           d.translation[i].data() + 3);
      r.scale.insert(r.scale.end(), d.scale[i].data(), d.scale[i].data() + 3);
      r.rotation.insert(r.rotation.end(), d.rotation[i].coeffs().data(),
                        d.rotation[i].coeffs().data() + 4);
      AppendMatrix(r.local, d.local[i].matrix());
      AppendMatrix(r.world, d.world[i].matrix());
      AppendMatrix(r.palette, d.palette[i].matrix());
    }
    r.visible.assign(d.visible.begin(), d.visible.end());
    const auto xyz = [](const Vector3f& v) { return v.data(); };
    AppendVisible(r.points, d.outPoints, d.visible, xyz);
    AppendVisible(r.normals, d.outNormals, d.visible, xyz);
    return r;
  };
  g_libraries.push_back(lib);
}

// ---- cglm ----------------------------------------------------------------------
// cglm's transforms are mat4, multiplied by glm_mul, its product for affine
// matrices (the 3x4 part); its boxes vec3[2] through glm_aabb_transform and
// glm_aabb_frustum against glm_frustum_planes (vec4 (n, d), dot(n, p) + d
// >= 0 inside).
void AddCglm() {
  struct Box {
    vec3 b[2];
  };
  struct Data {
    std::vector<V3> translation0, translation1, scale0, scale1, translation, scale;
    std::vector<Q> rotation0, rotation1, rotation;
    std::vector<M4> inverseBind, local, world, palette, objectWorld;
    std::vector<Box> objectBox;
    vec4 planes[6];
    std::vector<unsigned char> visible;
    std::vector<V3> points, normals, outPoints, outNormals;
    std::size_t kept = 0;
  };
  static Data d;
  const Scene& in = TheScene();
  for (std::size_t i = 0; i < kBones; ++i) {
    d.translation0.push_back(ToCglm(in.translation0[i]));
    d.translation1.push_back(ToCglm(in.translation1[i]));
    d.scale0.push_back(ToCglm(in.scale0[i]));
    d.scale1.push_back(ToCglm(in.scale1[i]));
    d.rotation0.push_back(ToCglm(in.rotation0[i]));
    d.rotation1.push_back(ToCglm(in.rotation1[i]));
    d.inverseBind.push_back(ToCglm(in.inverseBind[i]));
  }
  for (std::size_t j = 0; j < kObjects; ++j) {
    d.objectWorld.push_back(ToCglm(in.objectWorld[j]));
    const vexo::aabb& b = in.objectBox[j];
    d.objectBox.push_back(Box{{{b.min.x, b.min.y, b.min.z}, {b.max.x, b.max.y, b.max.z}}});
  }
  for (const vexo::vec3& p : in.points) d.points.push_back(ToCglm(p));
  for (const vexo::vec3& n : in.normals) d.normals.push_back(ToCglm(n));
  M4 vp = ToCglm(in.viewProjection);
  glm_frustum_planes(vp.m, d.planes);
  SizeResults(d);
  Library lib;
  lib.name = "cglm";
  const auto blendVectors = [] {
    for (std::size_t i = 0; i < kBones; ++i) {
      glm_vec3_lerp(d.translation0[i].v, d.translation1[i].v, kBlend, d.translation[i].v);
      glm_vec3_lerp(d.scale0[i].v, d.scale1[i].v, kBlend, d.scale[i].v);
    }
  };
  lib.stage[kAnimationNlerp] = [blendVectors] {
    for (std::size_t i = 0; i < kBones; ++i)
      glm_quat_nlerp(d.rotation0[i].q, d.rotation1[i].q, kBlend, d.rotation[i].q);
    blendVectors();
  };
  lib.stage[kAnimationSlerp] = [blendVectors] {
    for (std::size_t i = 0; i < kBones; ++i)
      glm_quat_slerp(d.rotation0[i].q, d.rotation1[i].q, kBlend, d.rotation[i].q);
    blendVectors();
  };
  lib.stage[kLocals] = [] {
    for (std::size_t i = 0; i < kBones; ++i) {
      mat4& m = d.local[i].m;
      glm_quat_mat4(d.rotation[i].q, m);
      glm_scale(m, d.scale[i].v);
      glm_vec4(d.translation[i].v, 1.0f, m[3]);
    }
  };
  lib.stage[kHierarchy] = [] {
    const std::vector<int>& parent = TheScene().parent;
    for (std::size_t i = 0; i < kBones; ++i) {
      if (parent[i] < 0) {
        d.world[i] = d.local[i];
      } else {
        glm_mul(d.world[static_cast<std::size_t>(parent[i])].m, d.local[i].m, d.world[i].m);
      }
    }
  };
  lib.stage[kPalette] = [] {
    for (std::size_t i = 0; i < kBones; ++i)
      glm_mul(d.world[i].m, d.inverseBind[i].m, d.palette[i].m);
  };
  lib.stage[kCulling] = [] {
    std::size_t kept = 0;
    for (std::size_t j = 0; j < kObjects; ++j) {
      vec3 box[2];
      glm_aabb_transform(d.objectBox[j].b, d.objectWorld[j].m, box);
      kept += d.visible[j] = glm_aabb_frustum(box, d.planes) ? 1 : 0;
    }
    d.kept = kept;
  };
  lib.stage[kVertexStage] = [] {
    const Scene& scene = TheScene();
    for (std::size_t j = 0; j < kObjects; ++j) {
      if (!d.visible[j]) continue;
      const std::size_t begin = scene.firstVertex[j], end = begin + scene.vertexCount[j];
      for (std::size_t k = begin; k < end; ++k) {
        glm_mat4_mulv3(d.objectWorld[j].m, d.points[k].v, 1.0f, d.outPoints[k].v);
        glm_mat4_mulv3(d.objectWorld[j].m, d.normals[k].v, 0.0f, d.outNormals[k].v);
      }
    }
  };
  lib.read = [] {
    Results r;
    for (std::size_t i = 0; i < kBones; ++i) {
      r.translation.insert(r.translation.end(), d.translation[i].v, d.translation[i].v + 3);
      r.scale.insert(r.scale.end(), d.scale[i].v, d.scale[i].v + 3);
      r.rotation.insert(r.rotation.end(), d.rotation[i].q, d.rotation[i].q + 4);
      AppendMatrix(r.local, d.local[i].m);
      AppendMatrix(r.world, d.world[i].m);
      AppendMatrix(r.palette, d.palette[i].m);
    }
    r.visible.assign(d.visible.begin(), d.visible.end());
    const auto xyz = [](const V3& v) { return v.v; };
    AppendVisible(r.points, d.outPoints, d.visible, xyz);
    AppendVisible(r.normals, d.outNormals, d.visible, xyz);
    return r;
  };
  g_libraries.push_back(lib);
}

// ---- The checks ----------------------------------------------------------------
// Every peer's frame, with nlerp and with slerp, against vexo's: the flags
// exactly (the scene keeps every box away from the planes), everything else
// to within 1e-4 relative to the larger of 1 and vexo's value, the rotations
// up to sign (cglm's slerp negates the start rather than the end of a long
// arc: -q for q, the same rotation, and fromQuat(-q) = fromQuat(q)). The
// hierarchy multiplies up to 12 matrices, each rounded differently in
// each library; the largest differences, printed, were at most 2.5e-5 in
// every build (the slerp frame's palette with clang++).
// The largest difference of each quantity over the peers and both frames,
// relative as the tolerance is, printed after the checks.
std::map<std::string, double> g_largest;

bool Close(const std::string& what, const std::string& lib, const std::vector<float>& ours,
           const std::vector<float>& theirs, float tolerance, int groupOfSigns = 0) {
  if (ours.size() != theirs.size()) {
    std::fprintf(stderr, "%s: %s has %zu values, vexo %zu\n", what.c_str(), lib.c_str(),
                 theirs.size(), ours.size());
    return false;
  }
  const std::size_t group = groupOfSigns > 0 ? static_cast<std::size_t>(groupOfSigns) : 1;
  double& largest = g_largest[what];
  for (std::size_t k = 0; k < ours.size(); k += group) {
    double same = 0, negated = groupOfSigns > 0 ? 0 : std::numeric_limits<double>::infinity();
    for (std::size_t c = k; c < k + group; ++c) {
      const double scale = std::max(1.0f, std::fabs(ours[c]));
      same = std::max(same, std::fabs(double(theirs[c]) - ours[c]) / scale);
      if (groupOfSigns > 0)
        negated = std::max(negated, std::fabs(double(theirs[c]) + ours[c]) / scale);
    }
    const double error = std::min(same, negated);
    largest = std::max(largest, error);
    if (!(error <= tolerance)) {
      std::fprintf(stderr, "%s: %s gives %g at %zu, vexo %g\n", what.c_str(), lib.c_str(),
                   theirs[k], k, ours[k]);
      return false;
    }
  }
  return true;
}

bool FramesAgree() {
  bool agree = true;
  for (int slerp = 0; slerp < 2; ++slerp) {
    const std::string variant = slerp ? " (slerp)" : " (nlerp)";
    g_libraries[0].frame(slerp != 0);
    const Results ours = g_libraries[0].read();
    std::size_t shown = 0, vertices = 0;
    for (float v : ours.visible) shown += v > 0.0f;
    vertices = ours.points.size() / 3;
    if (ours.visible != std::vector<float>(TheScene().visible.begin(), TheScene().visible.end())) {
      std::fprintf(stderr, "vexo culls other objects than the scene's double-precision test\n");
      agree = false;
    }
    if (shown != kVisible || vertices != kVertices) {
      std::fprintf(stderr, "vexo keeps %zu objects with %zu vertices, not %zu with %zu\n", shown,
                   vertices, kVisible, kVertices);
      agree = false;
    }
    for (std::size_t l = 1; l < g_libraries.size(); ++l) {
      const Library& lib = g_libraries[l];
      lib.frame(slerp != 0);
      const Results theirs = lib.read();
      agree =
          Close("translation" + variant, lib.name, ours.translation, theirs.translation, 1e-4f) &&
          agree;
      agree =
          Close("rotation" + variant, lib.name, ours.rotation, theirs.rotation, 1e-4f, 4) && agree;
      agree = Close("scale" + variant, lib.name, ours.scale, theirs.scale, 1e-4f) && agree;
      agree = Close("local" + variant, lib.name, ours.local, theirs.local, 1e-4f) && agree;
      agree = Close("world" + variant, lib.name, ours.world, theirs.world, 1e-4f) && agree;
      agree = Close("palette" + variant, lib.name, ours.palette, theirs.palette, 1e-4f) && agree;
      agree = Close("visible" + variant, lib.name, ours.visible, theirs.visible, 0.0f) && agree;
      agree = Close("points" + variant, lib.name, ours.points, theirs.points, 1e-4f) && agree;
      agree = Close("normals" + variant, lib.name, ours.normals, theirs.normals, 1e-4f) && agree;
    }
  }
  // Leave every library's arrays as its nlerp frame made them.
  for (const Library& lib : g_libraries) lib.frame(false);
  return agree;
}

// ---- The floors ----------------------------------------------------------------
// Each stage's bytes read and written: the arrays it reads (the blend's key
// poses and weights, the parents' indices, the objects' matrices, boxes and
// vertex ranges...) and the arrays it writes, counted once each (a parent's
// world matrix, read again by its children, was just written). The vertices
// stage reads the matrices of the visible objects only, and the flags and
// vertex ranges of all.
struct Bytes {
  std::size_t read, written;
};
Bytes StageBytes(int stage) {
  const std::size_t v3 = 12, q = 16, m = 64;
  switch (stage) {
    case kAnimationNlerp:
    case kAnimationSlerp:
      return {kBones * 2 * (v3 + q + v3), kBones * (v3 + q + v3)};
    case kLocals:
      return {kBones * (v3 + q + v3), kBones * m};
    case kHierarchy:
      return {kBones * (m + sizeof(int)), kBones * m};
    case kPalette:
      return {kBones * 2 * m, kBones * m};
    case kCulling:
      return {kObjects * (m + 2 * v3), kObjects};
    default:
      return {kVertices * 2 * v3 + kVisible * m + kObjects * (1 + 2 * sizeof(std::uint32_t)),
              kVertices * 2 * v3};
  }
}

// The stages before the vertices read and write whole arrays in order: their
// floor is a memcpy of min(read, written) bytes, then memchr over the rest
// of the source (for a byte it does not hold: every byte is read) or memset
// over the rest of the destination, on buffers of those sizes.
struct Floor {
  std::vector<unsigned char> source, destination;
  explicit Floor(Bytes b) : source(b.read), destination(b.written) {}
  void run() {
    const std::size_t both = std::min(source.size(), destination.size());
    std::memcpy(destination.data(), source.data(), both);
    if (source.size() > both) {
      benchmark::DoNotOptimize(std::memchr(source.data() + both, 1, source.size() - both));
    } else {
      std::memset(destination.data() + both, 0, destination.size() - both);
    }
  }
};
// The vertices stage moves the visible objects' vertices, runs of 10 to 30
// scattered through arrays that hold every object's: a copy of the same
// bytes in one run takes a third of the time of the same bytes in those
// runs, which the hardware's prefetchers follow less well. So its floor
// copies the same runs: for each visible object a memcpy of its points, of
// its normals and of its matrix, between arrays of the scene's sizes, and
// memchr over the flags and the vertex ranges.
struct VertexFloor {
  std::vector<vexo::vec3> points, normals, outPoints, outNormals;
  std::vector<vexo::mat4> matrices;
  vexo::mat4 matrix;
  VertexFloor()
      : points(TheScene().points),
        normals(TheScene().normals),
        outPoints(points.size()),
        outNormals(normals.size()),
        matrices(TheScene().objectWorld) {}
  void run() {
    const Scene& scene = TheScene();
    benchmark::DoNotOptimize(std::memchr(scene.visible.data(), 2, kObjects));
    benchmark::DoNotOptimize(
        std::memchr(scene.firstVertex.data(), 1, kObjects * sizeof(std::uint32_t)));
    benchmark::DoNotOptimize(
        std::memchr(scene.vertexCount.data(), 255, kObjects * sizeof(std::uint32_t)));
    for (std::size_t j = 0; j < kObjects; ++j) {
      if (!scene.visible[j]) continue;
      const std::size_t first = scene.firstVertex[j],
                        bytes = scene.vertexCount[j] * sizeof(vexo::vec3);
      std::memcpy(static_cast<void*>(&matrix), &matrices[j], sizeof matrix);
      std::memcpy(static_cast<void*>(&outPoints[first]), &points[first], bytes);
      std::memcpy(static_cast<void*>(&outNormals[first]), &normals[first], bytes);
      benchmark::ClobberMemory();
    }
  }
};

// ---- Timing --------------------------------------------------------------------
// Rows: the stages, then the whole frame with each blend. Each is one
// benchmark per library plus its floor ("floor"); the table keeps the
// median of the repetitions.
const char* const kFrameNlerp = "frame (nlerp)";
const char* const kFrameSlerp = "frame (slerp)";
std::map<std::string, std::map<std::string, std::vector<double>>> g_times;  // row -> lib -> us

struct Workload {
  std::string row, lib;
  std::function<void()> body;
};
std::vector<Workload> g_workloads;

void Register(const std::string& row, const std::string& lib, std::function<void()> body) {
  g_workloads.push_back({row, lib, body});
  benchmark::RegisterBenchmark((row + "/" + lib).c_str(), [body](benchmark::State& state) {
    for (auto _ : state) {
      body();
      benchmark::ClobberMemory();
    }
  })->Unit(benchmark::kMicrosecond);
}

void RegisterAll() {
  static std::vector<Floor> floors;
  static VertexFloor vertexFloor;
  floors.reserve(kVertexStage);
  for (int k = 0; k < kVertexStage; ++k) floors.emplace_back(StageBytes(k));
  static std::vector<std::function<void()>> floor;
  for (int k = 0; k < kVertexStage; ++k)
    floor.push_back([k] { floors[static_cast<std::size_t>(k)].run(); });
  floor.push_back([] { vertexFloor.run(); });
  for (int k = 0; k < kStages; ++k) {
    for (const Library& lib : g_libraries) Register(kStageNames[k], lib.name, lib.stage[k]);
    Register(kStageNames[k], "floor", floor[static_cast<std::size_t>(k)]);
  }
  for (const Library& lib : g_libraries) {
    const Library* l = &lib;
    Register(kFrameNlerp, lib.name, [l] { l->frame(false); });
    Register(kFrameSlerp, lib.name, [l] { l->frame(true); });
  }
  // The frame's floor: its stages' floors one after another.
  const auto frameFloor = [](bool slerp) {
    for (int k = 0; k < kStages; ++k)
      if (k != (slerp ? kAnimationNlerp : kAnimationSlerp)) floor[static_cast<std::size_t>(k)]();
  };
  Register(kFrameNlerp, "floor", [frameFloor] { frameFloor(false); });
  Register(kFrameSlerp, "floor", [frameFloor] { frameFloor(true); });
}

class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      const std::size_t slash = name.rfind('/');
      g_times[name.substr(0, slash)][name.substr(slash + 1)].push_back(run.GetAdjustedRealTime());
    }
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// us per frame for each row and library, vexo's ratio to the fastest peer,
// the floor and vexo's time over it; then the bytes of each floor.
void PrintTable() {
  const char* const libs[] = {"vexo", "glm", "eigen", "cglm"};
  std::printf("\n%-20s %9s %9s %9s %9s %7s %9s %7s\n", "us/frame", "vexo", "glm", "eigen", "cglm",
              "ratio", "floor", "/floor");
  std::vector<std::string> rows(kStageNames, kStageNames + kStages);
  rows.push_back(kFrameNlerp);
  rows.push_back(kFrameSlerp);
  for (const std::string& row : rows) {
    const auto& times = g_times[row];
    if (times.count("vexo") == 0) continue;  // left out by --benchmark_filter
    std::printf("%-20s", row.c_str());
    double best = 0;
    for (const char* lib : libs) {
      const auto it = times.find(lib);
      if (it == times.end()) {
        std::printf(" %9s", "-");
        continue;
      }
      const double t = Median(it->second);
      std::printf(" %9.1f", t);
      if (std::strcmp(lib, "vexo") != 0 && (best == 0 || t < best)) best = t;
    }
    const double ours = Median(times.at("vexo"));
    std::printf(" %7.2f", best > 0 ? ours / best : 0.0);
    const auto floor = times.find("floor");
    if (floor != times.end()) {
      const double f = Median(floor->second);
      std::printf(" %9.1f %7.2f", f, ours / f);
    }
    std::printf("\n");
  }
  std::printf("\nfloor bytes          read   written\n");
  for (int k = 0; k < kStages; ++k) {
    const Bytes b = StageBytes(k);
    std::printf("%-20s %7.2f MB %5.2f MB\n", kStageNames[k], b.read / 1e6, b.written / 1e6);
  }
}

// --count, under callgrind started with --collect-atstart=no (bench/count.sh):
// each workload runs once to warm up, then once with collection on, dumped
// as "row/lib/1000" for count.sh to divide: thousands of instructions per
// frame.
int CountInstructions() {
  if (!RUNNING_ON_VALGRIND) {
    std::fprintf(stderr, "--count needs callgrind: run bench/count.sh\n");
    return 2;
  }
  for (const Workload& w : g_workloads) {
    if (w.lib == "floor") continue;
    w.body();
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    w.body();
    benchmark::ClobberMemory();
    CALLGRIND_TOGGLE_COLLECT;
    // A name that outlives the request, which reads it after the statement
    // that passes it.
    std::string name = w.row + "/" + w.lib + "/1000";
    std::replace(name.begin(), name.end(), ' ', '_');
    CALLGRIND_DUMP_STATS_AT(name.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  AddVexo();
  AddGlm();
  AddEigen();
  AddCglm();
  if (!FramesAgree()) return 1;
  // clang-format off
  std::printf("frames agree: %zu objects of %zu visible, %zu vertices; largest differences from vexo's:\n",
              kVisible, kObjects, kVertices);
  for (const auto& q : g_largest) std::printf("  %-20s %.2g\n", q.first.c_str(), q.second);
  // clang-format on
  RegisterAll();
  if (argc == 2 && std::strcmp(argv[1], "--count") == 0) return CountInstructions();
  // Nine repetitions, the table keeping each one's median.
  vexobench::Initialize(argc, argv, 9);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable();
  return 0;
}
