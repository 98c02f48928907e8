// The batches with counts the compiler knows, built at -O3: there g++ works
// out how often each loop runs, and warns by default of any loop it cannot
// see end (-Waggressive-loop-optimizations), which -Werror makes an error
// in the including program.
#include "math3d.hpp"

std::size_t cullSpheres(const vexo::frustum& f, const vexo::sphere* s, unsigned char* v) {
  return f.cull(s, 100, v);
}
std::size_t cullBoxes(const vexo::frustum& f, const vexo::aabb* b, unsigned char* v) {
  return f.cull(b, 103, v);
}
void points(const vexo::mat4& m, const vexo::vec3* in, vexo::vec3* out) {
  m.transformPoints(in, out, 100);
  m.transformVectors(in, out, 7);
}
void rotate(const vexo::quat& q, const vexo::vec3* in, vexo::vec3* out) { q.rotate(in, out, 100); }
void points2D(const vexo::mat3& m, const vexo::vec2* in, vexo::vec2* out) {
  m.transformPoints(in, out, 100);
  m.transformVectors(in, out, 7);
}
