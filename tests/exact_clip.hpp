// The exact clip volume of a matrix and its inverse in double precision,
// shared by the culling tests and the culling-margin count.
#ifndef VEXO_TESTS_EXACT_CLIP_HPP
#define VEXO_TESTS_EXACT_CLIP_HPP

#include <cmath>
#include <utility>

#include "math3d.hpp"

namespace vexo_exact {

using vexo::clipDepth;
using vexo::mat4;

inline double D(float f) { return static_cast<double>(f); }

// The clip volume of m as the six half-spaces a.(p, 1) >= 0 of
// fromMatrix, in its order, each element the exact sum or difference of
// two of m's elements: exact in double for two floats within 2^29 of each
// other in magnitude, which `exact` confirms by the two-sum error.
struct ClipVolume {
  double a[6][4];
  double length[6];  // |(a0, a1, a2)|
  bool exact;
};

inline ClipVolume ExactClipVolume(const mat4& m, clipDepth depth) {
  ClipVolume v{};
  v.exact = true;
  // Plane k is row `first` plus `sign` times row `second`; row -1 is zero.
  struct Rows {
    int first, second;
    double sign;
  };
  const Rows nearRows = depth == clipDepth::ZERO_TO_ONE   ? Rows{2, -1, 0}
                        : depth == clipDepth::ONE_TO_ZERO ? Rows{3, 2, -1}
                                                          : Rows{3, 2, 1};
  const Rows farRows = depth == clipDepth::ONE_TO_ZERO ? Rows{2, -1, 0} : Rows{3, 2, -1};
  const Rows rows[6] = {{3, 0, 1}, {3, 0, -1}, {3, 1, 1}, {3, 1, -1}, nearRows, farRows};
  for (int k = 0; k < 6; ++k) {
    for (int e = 0; e < 4; ++e) {
      const double x = D(m.at(e, rows[k].first));
      const double y = rows[k].second < 0 ? 0.0 : rows[k].sign * D(m.at(e, rows[k].second));
      const double s = x + y;
      const double back = s - x;
      if ((x - (s - back)) + (y - back) != 0) v.exact = false;
      v.a[k][e] = s;
    }
    v.length[k] = std::sqrt(v.a[k][0] * v.a[k][0] + v.a[k][1] * v.a[k][1] + v.a[k][2] * v.a[k][2]);
  }
  return v;
}

// The inverse of m in double precision (Gauss-Jordan with partial
// pivoting), to place test volumes on the clip volume's planes, edges and
// corners; its own error only moves them by far less than float's rounding.
struct D4x4 {
  double e[4][4];  // e[row][column]
};
inline D4x4 Inverse(const mat4& m) {
  double a[4][8];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = D(m.at(c, r));
      a[r][c + 4] = r == c ? 1 : 0;
    }
  }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
    const double d = a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] /= d;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  D4x4 inv{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) inv.e[r][c] = a[r][c + 4];
  }
  return inv;
}

}  // namespace vexo_exact

#endif  // VEXO_TESTS_EXACT_CLIP_HPP
