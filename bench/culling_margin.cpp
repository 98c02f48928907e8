// What the culling margin costs and what it saves, counted on one scene:
// a 60-degree perspective camera (aspect 16:9, near 0.1, far 1000) looking
// from (3, 2, 10) toward (-20, -5, -300), in each depth range, with
// 1,000,000 spheres and 1,000,000 boxes placed near the planes of its
// frustum: a point drawn on one of the six faces (a face drawn uniformly;
// see below), the volume's centre at a signed distance from that plane
// drawn uniformly within +-1% of the point's distance from the eye, its
// radius or each half side drawn uniformly from 0 to 1% of it.
//
// For each volume three answers: the library's (frustum::intersects), a
// plain float test on the same normalized planes without a margin
// (outside when n.dot(c) - offset + r < 0, for a box at its corner
// farthest inside), and the exact one: outside some plane of the matrix's
// clip volume, evaluated in double precision from the exact sums of the
// matrix's rows (error about 1e-16 relative, far below the margin of
// 2^-20). It prints
//   (a) volumes outside no exact plane that the plain test culls, which a
//       renderer would wrongly drop,
//   (b) volumes outside an exact plane that the library keeps, the price
//       of its margin,
// and, which must be 0, volumes outside no exact plane that the library
// culls.
//
//   build/bench/vexo_culling_margin
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>

#include "math3d.hpp"
#include "../tests/exact_clip.hpp"

namespace {

using vexo::aabb;
using vexo::clipDepth;
using vexo::frustum;
using vexo::mat4;
using vexo::sphere;
using vexo::vec3;

using vexo_exact::ClipVolume;
using vexo_exact::D;

// The point whose clip coordinates divide to c, through m's inverse.
void FromClip(const vexo_exact::D4x4& inverse, const double (&c)[3], double (&p)[3]) {
  double h[4];
  for (int r = 0; r < 4; ++r) {
    h[r] =
        inverse.e[r][0] * c[0] + inverse.e[r][1] * c[1] + inverse.e[r][2] * c[2] + inverse.e[r][3];
  }
  for (int i = 0; i < 3; ++i) p[i] = h[i] / h[3];
}

bool SphereOutsideExactly(const ClipVolume& v, const sphere& s) {
  for (int k = 0; k < 6; ++k) {
    const double(&a)[4] = v.a[k];
    const double d = ((a[0] * D(s.centre.x) + a[1] * D(s.centre.y)) + a[2] * D(s.centre.z)) + a[3];
    if (d + D(s.radius) * v.length[k] < 0) return true;
  }
  return false;
}
bool BoxOutsideExactly(const ClipVolume& v, const aabb& b) {
  for (int k = 0; k < 6; ++k) {
    const double(&a)[4] = v.a[k];
    const double d =
        ((a[0] * D(a[0] >= 0 ? b.max.x : b.min.x) + a[1] * D(a[1] >= 0 ? b.max.y : b.min.y)) +
         a[2] * D(a[2] >= 0 ? b.max.z : b.min.z)) +
        a[3];
    if (d < 0) return true;
  }
  return false;
}

// The plain test: the frustum's own planes, float arithmetic, no margin.
bool SphereOutsidePlainly(const frustum& f, const sphere& s) {
  for (const vexo::plane& p : f.planes) {
    if (p.normal.dot(s.centre) - p.offset + s.radius < 0) return true;
  }
  return false;
}
bool BoxOutsidePlainly(const frustum& f, const aabb& b) {
  for (const vexo::plane& p : f.planes) {
    const vec3 corner(p.normal.x >= 0 ? b.max.x : b.min.x, p.normal.y >= 0 ? b.max.y : b.min.y,
                      p.normal.z >= 0 ? b.max.z : b.min.z);
    if (p.normal.dot(corner) - p.offset < 0) return true;
  }
  return false;
}

}  // namespace

int main() {
  const clipDepth depths[] = {clipDepth::NEGATIVE_ONE_TO_ONE, clipDepth::ZERO_TO_ONE,
                              clipDepth::ONE_TO_ZERO};
  const char* names[] = {"-1..1", "0..1", "1..0"};
  const vec3 eye(3, 2, 10);
  const mat4 view = mat4::lookAt(eye, vec3(-20, -5, -300), vec3(0, 1, 0));
  const long count = 1000000;
  std::printf("%-6s  %-7s  %12s  %12s  %10s  %10s  %12s\n", "depth", "volumes", "(a) plain",
              "(b) margin", "culled", "exact", "wrongly");
  std::printf("%-6s  %-7s  %12s  %12s  %10s  %10s  %12s\n", "", "", "drops", "keeps", "", "culls",
              "culled");
  for (int d = 0; d < 3; ++d) {
    const clipDepth depth = depths[d];
    const mat4 m = mat4::perspective(vexo::radians(60), 16.0f / 9, 0.1f, 1000, depth) * view;
    const frustum f = frustum::fromMatrix(m, depth);
    const ClipVolume exact = vexo_exact::ExactClipVolume(m, depth);
    const vexo_exact::D4x4 inverse = vexo_exact::Inverse(m);
    const double nearDepth = depth == clipDepth::NEGATIVE_ONE_TO_ONE ? -1
                             : depth == clipDepth::ZERO_TO_ONE       ? 0
                                                                     : 1;
    const double farDepth = depth == clipDepth::ONE_TO_ZERO ? 0 : 1;
    for (int kind = 0; kind < 2; ++kind) {
      std::mt19937_64 random(20260419);
      std::uniform_real_distribution<double> unit(0, 1);
      long plainDrops = 0, marginKeeps = 0, culled = 0, exactCulls = 0, wrong = 0;
      for (long n = 0; n < count; ++n) {
        // A face: on the near or far one, x and y uniform; on a side one, x
        // or y at its end and the other uniform, then a uniform fraction of
        // the way along that line of constant x, y from the near plane to
        // the far plane (uniform in distance from the eye).
        const int face = static_cast<int>(unit(random) * 6) % 6, axis = face / 2;
        double c[3] = {2 * unit(random) - 1, 2 * unit(random) - 1, nearDepth};
        c[axis] = axis == 2 ? (face % 2 ? farDepth : nearDepth) : (face % 2 ? 1 : -1);
        double p[3];
        FromClip(inverse, c, p);
        if (axis < 2) {
          double q[3];
          c[2] = farDepth;
          FromClip(inverse, c, q);
          const double t = unit(random);
          for (int i = 0; i < 3; ++i) p[i] += (q[i] - p[i]) * t;
        }
        const double distance = std::sqrt((p[0] - D(eye.x)) * (p[0] - D(eye.x)) +
                                          (p[1] - D(eye.y)) * (p[1] - D(eye.y)) +
                                          (p[2] - D(eye.z)) * (p[2] - D(eye.z)));
        const double(&a)[4] = exact.a[face];
        const double gap = (2 * unit(random) - 1) * 0.01 * distance;
        const vec3 centre(static_cast<float>(p[0] - a[0] / exact.length[face] * gap),
                          static_cast<float>(p[1] - a[1] / exact.length[face] * gap),
                          static_cast<float>(p[2] - a[2] / exact.length[face] * gap));
        bool kept, plainOut, exactOut;
        if (kind == 0) {
          const sphere s(centre, static_cast<float>(unit(random) * 0.01 * distance));
          kept = f.intersects(s);
          plainOut = SphereOutsidePlainly(f, s);
          exactOut = SphereOutsideExactly(exact, s);
        } else {
          // One draw a statement: the order of a call's arguments is the
          // compiler's.
          const double hx = unit(random), hy = unit(random), hz = unit(random);
          const vec3 half(static_cast<float>(hx * 0.01 * distance),
                          static_cast<float>(hy * 0.01 * distance),
                          static_cast<float>(hz * 0.01 * distance));
          const aabb b(centre - half, centre + half);
          kept = f.intersects(b);
          plainOut = BoxOutsidePlainly(f, b);
          exactOut = BoxOutsideExactly(exact, b);
        }
        plainDrops += !exactOut && plainOut;
        marginKeeps += exactOut && kept;
        culled += !kept;
        exactCulls += exactOut;
        wrong += !exactOut && !kept;
      }
      std::printf("%-6s  %-7s  %12ld  %12ld  %10ld  %10ld  %12ld\n", names[d],
                  kind == 0 ? "spheres" : "boxes", plainDrops, marginKeeps, culled, exactCulls,
                  wrong);
    }
  }
  return 0;
}
