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
// frame batches
void blends(const vexo::vec3* a, const vexo::vec3* b, vexo::vec3* v, const vexo::quat* p,
            const vexo::quat* q, vexo::quat* out) {
  vexo::lerp(a, b, 0.5f, v, 100);
  vexo::quat::slerp(p, q, 0.5f, out, 101);
  vexo::quat::nlerp(p, q, 0.5f, out, 7);
}
void matrices(const vexo::vec3* t, const vexo::quat* r, const vexo::vec3* s, vexo::mat4* local,
              const int* parent, vexo::mat4* world) {
  vexo::mat4::fromTrs(t, r, s, local, 103);
  vexo::mat4::multiply(local, world, world, 100);
  vexo::mat4::multiplyHierarchy(local, parent, world, 100);
}
std::size_t cullTransformed(const vexo::frustum& f, const vexo::aabb* b, const vexo::mat4* m,
                            unsigned char* v) {
  return f.cull(b, m, 103, v);
}
