// A value of every vexo type, for the debugger views' test: run.sh stops
// in shown() and prints each.
#include "math3d.hpp"

#include <cmath>

namespace {
// Not inlined, so that a breakpoint on it is one stop with every value live.
__attribute__((noinline)) void shown() { __asm__ __volatile__("" ::: "memory"); }
}  // namespace

int main() {
  using namespace vexo;
  const vec2 v2(0.5f, -2.0f);
  const vec3 v3(1.0f, 0.1f, -0.0f);
  const vec4 v4(1.0f, 2.0f, 3.0f, 1.0f);
  const quat q = quat::fromAxisAngle(vec3(0.0f, 0.0f, 1.0f), HALF_PI);
  const quat identity;
  const mat3 m3 = mat3::translate(5.0f, 6.0f);
  const mat4 m4 = mat4::translate(5.0f, 6.0f, 7.0f);
  const paddedVec3 pv(vec3(1.0f, 2.0f, 3.0f));
  const paddedMat3 pm(mat3::scale(2.0f, 3.0f));
  const ray r(vec3(0.0f, 0.0f, 5.0f), vec3(0.0f, 0.0f, -1.0f));
  const plane p = plane::fromPointNormal(vec3(0.0f, 2.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
  const sphere s{vec3(1.0f, 2.0f, 3.0f), 4.0f};
  const aabb box{vec3(-1.0f, -2.0f, -3.0f), vec3(1.0f, 2.0f, 3.0f)};
  const aabb none = aabb::empty();
  const frustum f =
      frustum::fromMatrix(mat4::ortho(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 3.0f, clipDepth::ZERO_TO_ONE),
                          clipDepth::ZERO_TO_ONE);
  const triangleHit hit(2.5f, vec3(0.25f, 0.25f, 0.5f));
  const triangleHit miss;
  const axisAngle turn = q.toAxisAngle();
  const trs parts = mat4::fromTrs(vec3(1.0f, 2.0f, 3.0f), q, vec3(2.0f, 2.0f, -1.0f)).decompose();
  const floatEnvironment environment = floatEnvironment::current();
  shown();
  return static_cast<int>(v2.x + v3.x + v4.x + q.w + identity.w + m3.m[0] + m4.m[0] + pv.x +
                          pm.m[0] + r.origin.x + p.offset + s.radius + box.min.x + none.min.x +
                          f.planes[0].offset + hit.t + miss.t + turn.angle + parts.scale.x +
                          (environment.roundsToNearest ? 1.0f : 0.0f)) *
         0;
}
