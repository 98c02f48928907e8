// vexo stream output: operator<< for vec3, vec4, mat4 and quat.
//
// Kept apart from math3d.hpp so the core does not pull in <ostream>. Like
// every vexo function, each operator carries the target's ABI tag.
// Numbers are written by the stream as it stands (by default: general
// notation, six significant digits, no trailing zeros), so 0.5f prints 0.5
// and a NaN prints as the C library writes it.
//
//   vec3  (1, 2, 3)
//   vec4  (1, 2, 3, 1)
//   quat  (0, 0.707107, 0, 0.707107)      x, y, z, then the scalar w
//   mat4  [1, 0, 0, 10; 0, 1, 0, 20; 0, 0, 1, 30; 0, 0, 0, 1]
//         row by row, as written on paper, although storage is column-major
#ifndef VEXO_MATH3D_IO_HPP
#define VEXO_MATH3D_IO_HPP

#include <ostream>

#include "math3d.hpp"

namespace vexo {

VEXO_DETAIL_ABI inline std::ostream& operator<<(std::ostream& out, const vec3& v) {
  return out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

VEXO_DETAIL_ABI inline std::ostream& operator<<(std::ostream& out, const vec4& v) {
  return out << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}

VEXO_DETAIL_ABI inline std::ostream& operator<<(std::ostream& out, const quat& q) {
  return out << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

VEXO_DETAIL_ABI inline std::ostream& operator<<(std::ostream& out, const mat4& m) {
  out << '[';
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      out << m.at(c, r) << (c < 3 ? ", " : r < 3 ? "; " : "]");
    }
  }
  return out;
}

}  // namespace vexo

#endif  // VEXO_MATH3D_IO_HPP
