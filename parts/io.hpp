// vexo stream output: operator<< for vec2, vec3, vec4, mat3, mat4 and quat.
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
