// math3d_test: runs twelve fixed checks of the vexo library, writes one
// "[PASS]" or "[FAIL]" line per check and a summary to standard output, and
// exits with 0 when every check passed, 1 otherwise. Arguments are ignored.
#include <cmath>
#include <initializer_list>
#include <iostream>

#include "math3d.hpp"

// True exactly when eps > |a - b|, the difference taken in single precision.
// Strict, and false whenever a or b is NaN.
bool approx(float a, float b, float eps) { return eps > std::fabs(a - b); }

namespace {

const float kTolerance = 0.0001f;
const float kSlerpTolerance = 0.01f;

struct Counters {
  int passed = 0;
  int failed = 0;

  // Writes "[PASS] name" or "[FAIL] name" and counts the check.
  void record(bool ok, const char* name) {
    std::cout << (ok ? "[PASS] " : "[FAIL] ") << name << "\n";
    ++(ok ? passed : failed);
  }

  // As record(), but a failure line also shows the computed values:
  // "[FAIL] name: v1,v2,...".
  void recordShowing(bool ok, const char* name, std::initializer_list<float> values) {
    if (ok) {
      record(true, name);
      return;
    }
    std::cout << "[FAIL] " << name << ": ";
    const char* separator = "";
    for (const float v : values) {
      std::cout << separator << v;
      separator = ",";
    }
    std::cout << "\n";
    ++failed;
  }
};

void vectorChecks(Counters& c) {
  using vexo::vec3;
  const vec3 s = vec3(1, 2, 3) + vec3(4, 5, 6);
  c.record(approx(s.x, 5, kTolerance) && approx(s.y, 7, kTolerance) && approx(s.z, 9, kTolerance),
           "vec3 addition");

  const float d = vec3(1, 2, 3).dot(vec3(4, 5, 6));
  c.recordShowing(approx(d, 32, kTolerance), "vec3 dot product", {d});

  const vec3 x = vec3(1, 0, 0).cross(vec3(0, 1, 0));
  c.record(approx(x.x, 0, kTolerance) && approx(x.y, 0, kTolerance) && approx(x.z, 1, kTolerance),
           "vec3 cross product");

  const vec3 n = vec3(3, 4, 0).normalized();
  c.record(approx(n.length(), 1, kTolerance), "vec3 normalize");
}

void matrixChecks(Counters& c) {
  using vexo::mat4;
  using vexo::vec3;
  using vexo::vec4;
  const vec3 p(1, 2, 3);

  vec3 t = mat4::identity().transformPoint(p);
  c.record(approx(t.x, 1, kTolerance) && approx(t.y, 2, kTolerance) && approx(t.z, 3, kTolerance),
           "mat4 identity transform");

  t = mat4::translate(10, 20, 30).transformPoint(p);
  c.record(
      approx(t.x, 11, kTolerance) && approx(t.y, 22, kTolerance) && approx(t.z, 33, kTolerance),
      "mat4 translation");

  t = mat4::scale(2, 3, 4).transformPoint(p);
  c.record(approx(t.x, 2, kTolerance) && approx(t.y, 6, kTolerance) && approx(t.z, 12, kTolerance),
           "mat4 scale");

  t = mat4::rotateY(vexo::HALF_PI).transformPoint(vec3(1, 0, 0));
  c.recordShowing(approx(t.x, 0, kTolerance) && approx(t.z, -1, kTolerance), "mat4 rotateY",
                  {t.x, t.y, t.z});

  const mat4 projection = mat4::perspective(vexo::radians(90), 1, 0.1f, 100);
  const vec3 n = (projection * vec4(0, 0, -1, 1)).perspectiveDivide();
  c.record(n.z > -1 && n.z < 1, "mat4 perspective");

  t = mat4::lookAt(vec3(0, 0, 5), vec3(0, 0, 0), vec3(0, 1, 0)).transformPoint(vec3(0, 0, 0));
  c.recordShowing(
      approx(t.x, 0, kTolerance) && approx(t.y, 0, kTolerance) && approx(t.z, -5, kTolerance),
      "mat4 lookAt", {t.x, t.y, t.z});
}

void quaternionChecks(Counters& c) {
  using vexo::quat;
  using vexo::vec3;
  const vec3 yAxis(0, 1, 0);

  const quat q = quat::fromAxisAngle(yAxis, vexo::HALF_PI);
  vec3 v = q.rotate(vec3(1, 0, 0));
  c.recordShowing(approx(v.x, 0, kTolerance) && approx(v.z, -1, kTolerance), "quat rotation",
                  {v.x, v.y, v.z});

  const quat a = quat::fromAxisAngle(yAxis, 0);
  const quat b = quat::fromAxisAngle(yAxis, vexo::PI);
  v = quat::slerp(a, b, 0.5f).rotate(vec3(1, 0, 0));
  // Either quarter turn about Y passes: |v.z| is compared with 1.
  c.recordShowing(approx(v.x, 0, kSlerpTolerance) && approx(std::fabs(v.z), 1, kSlerpTolerance),
                  "quat slerp", {v.x, v.y, v.z});
}

}  // namespace

int main() {
  Counters c;
  vectorChecks(c);
  matrixChecks(c);
  quaternionChecks(c);
  std::cout << "\n=== Results: " << c.passed << " passed, " << c.failed << " failed ===\n";
  return c.failed > 0 ? 1 : 0;
}
