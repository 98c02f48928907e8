// What the benchmark programs share of the peers: vexo's values in each
// peer's own types.
#pragma once

#include <cstring>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cglm/cglm.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "math3d.hpp"

namespace vexobench {

// vexo's values in GLM's types: a quaternion's w first, matrices
// column-major in both.
inline glm::vec3 ToGlm(const vexo::vec3& v) { return glm::vec3(v.x, v.y, v.z); }
inline glm::quat ToGlm(const vexo::quat& q) { return glm::quat(q.w, q.x, q.y, q.z); }
inline glm::mat3 ToGlm(const vexo::mat3& m) {
  glm::mat3 g;
  std::memcpy(static_cast<void*>(&g), m.data(), sizeof g);
  return g;
}
inline glm::mat4 ToGlm(const vexo::mat4& m) {
  glm::mat4 g;
  std::memcpy(static_cast<void*>(&g), m.data(), sizeof g);
  return g;
}

// vexo's vectors and quaternions in Eigen's types (a quaternion built w
// first, kept x, y, z, w as vexo keeps it); matrices are mapped.
inline Eigen::Vector3f ToEigen(const vexo::vec3& v) { return Eigen::Vector3f(v.x, v.y, v.z); }
inline Eigen::Quaternionf ToEigen(const vexo::quat& q) {
  return Eigen::Quaternionf(q.w, q.x, q.y, q.z);
}

// cglm's arrays as values that a std::vector can hold, and vexo's values
// in them (a versor x, y, z, w: w last; matrices column-major in both).
struct V2 {
  vec2 v;
};
struct V3 {
  vec3 v;
};
struct V4 {
  vec4 v;
};
struct Q {
  versor q;
};
struct M3 {
  mat3 m;
};
struct M4 {
  mat4 m;
};
inline V3 ToCglm(const vexo::vec3& v) { return V3{{v.x, v.y, v.z}}; }
inline Q ToCglm(const vexo::quat& q) { return Q{{q.x, q.y, q.z, q.w}}; }
inline M3 ToCglm(const vexo::mat3& m) {
  M3 c;
  std::memcpy(c.m, m.data(), sizeof c.m);
  return c;
}
inline M4 ToCglm(const vexo::mat4& m) {
  M4 c;
  std::memcpy(c.m, m.data(), sizeof c.m);
  return c;
}

}  // namespace vexobench
