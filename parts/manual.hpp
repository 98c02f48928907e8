// vexo — single-precision 3D math for graphics, in one header.
//
//   #include "math3d.hpp"     (C++14 or later; with include/ of a source tree on
//                              the include path, or an installed vexo/ folder)
//
// vec3 and vec4 vectors, a column-major 4x4 matrix with its builders,
// quaternions, rays with picking, and planes, spheres, boxes and frustums
// for culling. Everything is inline in namespace vexo; nothing to link but
// the system math library.
//
// Conventions, stated here once for the whole library:
//   * View space is right-handed and the camera looks down -Z. After
//     perspective(fovY, aspect, near, far) and the perspective divide, depth
//     -near lands at -1 and depth -far at +1; every projection also takes
//     its depth range as an argument (clipDepth: -1..1, 0..1 or reversed
//     1..0), and project() and unProject() take the same one.
//   * mat4 stores 16 floats column by column: the element in column c, row r is
//     m[c*4 + r], read and written as at(c, r). Matrices multiply column
//     vectors standing on their right (M * v); column 3 holds the translation.
//   * quat is (x, y, z, w) with w the scalar part, last in memory and in the
//     constructor. quat() is the identity.
//   * Angles are radians; only radians() takes degrees. Euler angles are
//     intrinsic turns in the order eulerOrder names, which is the order of
//     the matrix product (YXZ: Ry * Rx * Rz, yaw, pitch, roll).
//   * Single precision, exact: every product, sum, quotient and difference is
//     rounded to float on its own, sums in the order each function documents,
//     never fused into a multiply-add, whatever flags the including program is
//     built with. Results are the same bits on every compiler, flag set and
//     target, except where sinf, cosf, tanf, acosf, atan2f, logf or expf of
//     the system math library decide them (rotateX, rotateY, rotateZ,
//     rotate, perspective, perspectiveInfinite, fromAxisAngle, slerp, both
//     fromEuler, toEuler, angle, toAxisAngle's angle; the quaternion log,
//     exp, pow, squadControl, squad). NaN results are NaN; their sign and payload
//     are the hardware's. With flush-to-zero or denormals-are-zero set, every
//     build still agrees with every other of its architecture (not with the
//     default environment, wherever a denormal is read or produced): each
//     path performs the same operations, none skipped because it looks
//     like it changes nothing.
//   * Degeneracy: a length, or |w| in the perspective divide, counts as zero
//     unless it is strictly greater than DEGENERACY_THRESHOLD (0.0001f). The
//     operation then returns a fixed fallback (zero vector, identity
//     quaternion, undivided coordinates) instead of dividing; NaN fails the
//     comparison and takes the fallback too. Everything else follows ordinary
//     IEEE rules: a zero divisor gives an infinity or NaN.
//   * Culling and picking are never wrong because of rounding: a volume is
//     culled only when it is outside in exact arithmetic on the given
//     floats, a transformed box or sphere holds the exact image, a ray that
//     meets a box in exact arithmetic hits it, and a ray never slips
//     between two triangles that share an edge or a vertex. Each test's
//     margin is derived from its own operations and stated with it.
//   * No exceptions, no error codes, no global state: plain values in, new
//     values out.
//
// Switches, defined before including this header; there are no others:
//   VEXO_NO_SIMD        the scalar code everywhere, no vector kernels (the
//                       same bits: each kernel gives its operation's bits).
//   VEXO_ALLOW_INEXACT  build where exact results are impossible (see the
//                       refusals below) and accept results that may differ
//                       in the last bits.
//
// Files of one program may include vexo with different target flags (one hot
// file built with -mavx2 -mfma, the rest for the baseline). Every function
// that is compiled into the program carries the target's name in its symbol,
// so the linker never hands a file code built for another target.
//
// The header reads top to bottom: refused builds, target selection (the only
// place that reads the compiler's and target's macros), exact products,
// constants, the types with their small operations and the declarations of
// the rest, the vector kernels, then the formulas of the operations that
// have kernels, each family in its own part (every operation's scalar
// formula is its contract; a kernel gives the same bits). The lines
// "// @part <name>" mark where each part of parts/ begins.
//
// @kernels
#ifndef VEXO_MATH3D_HPP
#define VEXO_MATH3D_HPP

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <type_traits>
