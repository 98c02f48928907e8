// Floating-point traps: every public operation, each overload, run with the
// invalid, divide-by-zero and overflow exceptions unmasked (feenableexcept),
// on inputs whose documented results raise none of them: finite ordinary
// values, and the fallbacks documented to divide nothing (a degenerate
// length or w, opposite directions in fromTo, a singular matrix in the
// inverses, unProject and pickRay). An exception raised anywhere in the
// operation stops it with SIGFPE, in a lane that is kept or in one that is
// discarded (a vector kernel's padding lane, or one the compiler's own
// vectorizer pads); the handler jumps back here and the test fails, naming
// the operation, the exception and the arguments.
//
// Left out, since their documented results raise one by design:
//   * zero divisors: vec3 / 0, perspective with far == near or a tangent of
//     0, frustum and ortho of zero size, a viewport of zero width or height,
//     intersectPlane on a parallel ray, intersectSphere with a zero
//     direction (divide-by-zero, or invalid for 0/0);
//   * overflow: lengths of 2^64 and more, products and sums beyond FLT_MAX,
//     the inverses whose quotients overflow before the zero-matrix fallback
//     is chosen, and what the vector kernels form from such magnitudes in
//     lanes they discard: the sum that checks an inverse's quotients
//     (elements of one row summing beyond FLT_MAX), a batch's last group
//     padded with zero points (whose w is at(3,3): a translation beyond
//     FLT_MAX times it), a row an operation drops (a bottom row beyond
//     about 1.8e19 in invertedAffine, row 3 times v in transformVector,
//     a's bottom row times b in multiplyAffine);
//   * infinite or NaN inputs: inf - inf and inf * 0 are invalid, and so is
//     an ordered comparison (<, >) of a NaN, which is how the NaN
//     fallbacks are chosen;
//   * log of the zero quaternion, whose logf(0) is -inf (divide-by-zero),
//     and exp of a w above about 88.7, whose expf overflows.
// The underflow and inexact exceptions stay masked: ordinary arithmetic
// raises them. clang++ builds this file with -ffp-exception-behavior=maytrap
// (tests/CMakeLists.txt), as a program that unmasks exceptions must be
// built: by default clang assumes them masked and vectorizes scalar code
// into registers whose padding lanes may divide 0 by 0, in any program.
//
// Each call("type.member", ...) is one overload of one operation, run with
// the argument values of each of its .with(...), as in guard_test.cpp;
// trap.operations_covered (guard_covered.py on this file) fails when an
// overload of the header has no call() here.
#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include <gtest/gtest-spi.h>

#include "math3d_io.hpp"
#include "support.hpp"

#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__has_include)
#if __has_include(<fenv.h>) && __has_include(<setjmp.h>) && __has_include(<signal.h>)
#include <fenv.h>
#include <setjmp.h>
#include <signal.h>
#define VEXO_TEST_TRAPS 1
#endif
#endif

namespace {

#if defined(VEXO_TEST_TRAPS)

using vexo::aabb;
using vexo::clipDepth;
using vexo::frustum;
using vexo::mat4;
using vexo::plane;
using vexo::quat;
using vexo::ray;
using vexo::sphere;
using vexo::vec2;
using vexo::vec3;
using vexo::vec4;

const int kTraps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

sigjmp_buf gJump;
volatile sig_atomic_t gCode = 0;

// The trap's si_code (FPE_FLTINV, ...), then back to the sigsetjmp in
// Trapped. The handler runs with the exceptions masked again, and the jump
// leaves them so.
void OnTrap(int, siginfo_t* info, void*) {
  gCode = info->si_code != 0 ? info->si_code : -1;
  siglongjmp(gJump, 1);
}

const char* Exception(int code) {
  switch (code) {
    case FPE_FLTINV:
      return "invalid operation";
    case FPE_FLTDIV:
      return "division by zero";
    case FPE_FLTOVF:
      return "overflow";
    default:
      return "another floating-point exception";
  }
}

// f() with the traps enabled: 0, or the si_code of the trap that stopped
// it.
template <class F>
int Trapped(const F& f) {
  struct sigaction action, previous;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnTrap;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGFPE, &action, &previous) != 0) return -2;
  gCode = 0;
  if (sigsetjmp(gJump, 1) == 0) {
    feclearexcept(FE_ALL_EXCEPT);
    if (feenableexcept(kTraps) == -1) gCode = -2;
    if (gCode == 0) f();
  }
  fedisableexcept(kTraps);
  feclearexcept(FE_ALL_EXCEPT);
  sigaction(SIGFPE, &previous, nullptr);
  return gCode;
}

void Describe(std::ostream& out, float f) { out << f; }
void Describe(std::ostream& out, int i) { out << i; }
void Describe(std::ostream& out, clipDepth d) {
  out << (d == clipDepth::ZERO_TO_ONE   ? "ZERO_TO_ONE"
          : d == clipDepth::ONE_TO_ZERO ? "ONE_TO_ZERO"
                                        : "NEGATIVE_ONE_TO_ONE");
}
void Describe(std::ostream& out, const ray& r) {
  out << "ray(" << r.origin << ", " << r.direction << ")";
}
void Describe(std::ostream& out, const plane& p) {
  out << "plane(" << p.normal << ", " << p.offset << ")";
}
void Describe(std::ostream& out, const sphere& v) {
  out << "sphere(" << v.centre << ", " << v.radius << ")";
}
void Describe(std::ostream& out, const aabb& b) { out << "aabb(" << b.min << ", " << b.max << ")"; }
void Describe(std::ostream& out, const frustum& f) {
  out << "frustum(";
  for (int k = 0; k < 6; ++k) {
    out << (k == 0 ? "" : ", ");
    Describe(out, f.planes[k]);
  }
  out << ")";
}
void Describe(std::ostream& out, const vexo::floatEnvironment& e) {
  out << "floatEnvironment{" << e.roundsToNearest << ", " << e.flushesToZero << ", "
      << e.denormalsAreZero << "}";
}
void Describe(std::ostream& out, vexo::eulerOrder o) {
  static const char* const kNames[] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};
  const int i = static_cast<int>(o);
  out << "eulerOrder::" << (i >= 0 && i < 6 ? kNames[i] : "(outside the six)");
}
void Describe(std::ostream& out, const vexo::trs& p) {
  out << "trs{" << p.translation << ", " << p.rotation << ", " << p.scale << ", " << p.isTrs << "}";
}
template <class T>
void Describe(std::ostream& out, const T& v) {
  out << v;
}

// One overload of one operation, `f` a lambda that calls it on its
// parameters. with() copies the arguments where the compiler cannot see
// their values (so nothing is folded at compile time, and every kernel runs
// as it does on a program's data), runs f on them with the traps enabled
// and keeps the result in memory before the traps are disabled again.
template <class F>
class Call {
 public:
  Call(const char* operation, F f) : operation_(operation), f_(f) {}

  template <class... Args>
  Call& with(const Args&... args) {
    run(std::index_sequence_for<Args...>(), args...);
    return *this;
  }

 private:
  template <std::size_t... I, class... Args>
  void run(std::index_sequence<I...>, const Args&... args) {
    using R = decltype(f_(args...));
    std::tuple<Args...> in(args...);
    alignas(R) unsigned char out[sizeof(R)];
    __asm__ __volatile__("" : : "r"(&in) : "memory");
    const int code = Trapped([&] {
      ::new (static_cast<void*>(out)) R(f_(std::get<I>(in)...));
      __asm__ __volatile__("" : : "r"(out) : "memory");
    });
    if (code == -2) {
      ADD_FAILURE() << "the traps could not be enabled";
      return;
    }
    if (code != 0) {
      std::ostringstream arguments;
      const char* separator = "";
      const int expand[] = {
          0, (arguments << separator, Describe(arguments, args), separator = ", ", 0)...};
      static_cast<void>(expand);
      static_cast<void>(separator);  // set but not read after the last argument
      ADD_FAILURE() << operation_ << " trapped (SIGFPE, " << Exception(code) << ") with arguments ("
                    << arguments.str() << ")";
    }
  }

  const char* operation_;
  F f_;
};
template <class F>
Call<F> call(const char* operation, F f) {
  return Call<F>(operation, f);
}

const vec3 kA(1.5f, -2.25f, 3.0f);
const vec3 kB(-0.75f, 4.0f, 0.5f);
const vec3 kTiny(1e-5f, 0.0f, -1e-5f);  // shorter than the threshold
const vec3 kZero(0, 0, 0);
const vec4 kP(1.5f, -2.0f, 0.25f, 2.0f);
const vec4 kQ(0.5f, 3.0f, -1.25f, -0.5f);
const vec4 kViewport(0.0f, 0.0f, 640.0f, 480.0f);
const quat kR(0.18257418f, 0.36514837f, 0.5477226f, 0.73029674f);
const quat kS(-0.5f, 0.5f, 0.5f, 0.5f);
const quat kNearR(0.1826f, 0.3651f, 0.5477f, 0.7303f);  // slerp blends linearly
const quat kZeroQuat(0, 0, 0, 0);
const mat4 kView = mat4::lookAt(vec3(1, 2, 5), vec3(0, 0.5f, 0), vec3(0, 1, 0));
const mat4 kProjection = mat4::perspective(1.0f, 1.5f, 0.5f, 50.0f);
const mat4 kViewProjection = kProjection * kView;
const mat4 kAffine =
    mat4::translate(1, -2, 3) * mat4::rotate(vec3(1, 2, 3), 0.7f) * mat4::scale(2, 0.5f, 1.5f);
const mat4 kFlat = mat4::scale(1, 0, 1);  // singular
// kAffine with a bottom row of 3e38s, whose products with kAffine's
// elements overflow: multiplyAffine's second matrix and the locals of
// multiplyHierarchyAffine take no part in the arithmetic.
const mat4 kHugeBottomRow =
    mat4::fromColumns(vec4(kAffine.column(0).x, kAffine.column(0).y, kAffine.column(0).z, 3e38f),
                      vec4(kAffine.column(1).x, kAffine.column(1).y, kAffine.column(1).z, 3e38f),
                      vec4(kAffine.column(2).x, kAffine.column(2).y, kAffine.column(2).z, 3e38f),
                      vec4(kAffine.column(3).x, kAffine.column(3).y, kAffine.column(3).z, 3e38f));
const ray kRay(vec3(0.5f, 0.25f, 4.0f), vec3(0.0f, 0.0f, -1.0f));
const float kT = 0.25f;
const clipDepth kDepths[] = {clipDepth::NEGATIVE_ONE_TO_ONE, clipDepth::ZERO_TO_ONE,
                             clipDepth::ONE_TO_ZERO};

// vec2's arguments: two ordinary vectors, one shorter than the threshold
// and the zero vector (normalized's fallbacks, which divide nothing).
const vec2 kA2(1.5f, -2.25f);
const vec2 kB2(-0.75f, 4.0f);
const vec2 kTiny2(1e-5f, -1e-5f);
const vec2 kZero2(0, 0);

TEST(Traps, Vec2) {
  // A constructor, so no operation to the coverage check, but the splat
  // builds its vector from one float: called as the operations are.
  const auto splat = [](float s) { return vec2(s); };
  Call<decltype(splat)>("vec2.vec2/splat", splat).with(kT);
  call("vec2.operator+", [](const vec2& a, const vec2& b) { return a + b; }).with(kA2, kB2);
  call("vec2.operator-", [](const vec2& a, const vec2& b) { return a - b; }).with(kA2, kB2);
  call("vec2.operator-", [](const vec2& v) { return -v; }).with(kA2);
  call("vec2.operator*", [](const vec2& v, float s) { return v * s; }).with(kA2, kT);
  call("vec2.operator*", [](float s, const vec2& v) { return s * v; }).with(kT, kA2);
  call("vec2.operator*", [](const vec2& a, const vec2& b) { return a * b; }).with(kA2, kB2);
  call("vec2.operator/", [](const vec2& v, float s) { return v / s; }).with(kA2, 3.0f);
  call("vec2.operator/", [](const vec2& a, const vec2& b) { return a / b; }).with(kA2, kB2);
  call("vec2.dot", [](const vec2& a, const vec2& b) { return a.dot(b); }).with(kA2, kB2);
  call("vec2.cross", [](const vec2& a, const vec2& b) { return a.cross(b); }).with(kA2, kB2);
  call("vec2.perpendicular", [](const vec2& v) { return v.perpendicular(); }).with(kA2);
  call("vec2.lengthSquared", [](const vec2& v) { return v.lengthSquared(); }).with(kA2);
  call("vec2.length", [](const vec2& v) { return v.length(); }).with(kA2).with(kZero2);
  call("vec2.normalized", [](const vec2& v) { return v.normalized(); })
      .with(kA2)
      .with(kTiny2)
      .with(kZero2);
  call("vec2.operator==", [](const vec2& a, const vec2& b) { return a == b; }).with(kA2, kB2);
  call("vec2.operator!=", [](const vec2& a, const vec2& b) { return a != b; }).with(kA2, kA2);
  call("vec2.operator[]", [](const vec2& v, int i) { return v[i]; }).with(kA2, 1);
  call("min", [](const vec2& a, const vec2& b) { return vexo::min(a, b); }).with(kA2, kB2);
  call("max", [](const vec2& a, const vec2& b) { return vexo::max(a, b); }).with(kA2, kB2);
  call("abs", [](const vec2& v) { return vexo::abs(v); }).with(kA2);
  call("clamp",
       [](const vec2& v, const vec2& lo, const vec2& hi) { return vexo::clamp(v, lo, hi); })
      .with(kA2, vec2(-1.0f, -1.0f), vec2(2.0f, 2.0f))
      .with(kA2, kB2, vec2(0.0f, 0.0f));
  call("lerp", [](const vec2& a, const vec2& b, float t) {
    return vexo::lerp(a, b, t);
  }).with(kA2, kB2, kT);
  call("distance", [](const vec2& a, const vec2& b) { return vexo::distance(a, b); })
      .with(kA2, kB2)
      .with(kA2, kA2);
  call("clamp", [](float v, float lo, float hi) { return vexo::clamp(v, lo, hi); })
      .with(kT, -1.0f, 2.0f)
      .with(3.0f, 2.0f, -1.0f);
}

TEST(Traps, Vec3) {
  call("vec3.operator+", [](const vec3& a, const vec3& b) { return a + b; }).with(kA, kB);
  call("vec3.operator-", [](const vec3& a, const vec3& b) { return a - b; }).with(kA, kB);
  call("vec3.operator-", [](const vec3& v) { return -v; }).with(kA);
  call("vec3.operator/", [](const vec3& v, float s) { return v / s; }).with(kA, 3.0f);
  call("vec3.dot", [](const vec3& a, const vec3& b) { return a.dot(b); }).with(kA, kB);
  call("vec3.cross", [](const vec3& a, const vec3& b) { return a.cross(b); }).with(kA, kB);
  call("vec3.lengthSquared", [](const vec3& v) { return v.lengthSquared(); }).with(kA);
  call("vec3.length", [](const vec3& v) { return v.length(); }).with(kA).with(kZero);
  call("vec3.normalized", [](const vec3& v) { return v.normalized(); })
      .with(kA)
      .with(kTiny)
      .with(kZero);
  call("vec3.operator*", [](const vec3& v, float s) { return v * s; }).with(kA, kT);
  call("vec3.operator*", [](float s, const vec3& v) { return s * v; }).with(kT, kA);
  call("vec3.operator*", [](const vec3& a, const vec3& b) { return a * b; }).with(kA, kB);
  call("vec3.operator/", [](const vec3& a, const vec3& b) { return a / b; }).with(kA, kB);
  // A constructor, so no operation to the coverage check, but the splat
  // builds its vector from one float: called as the operations are.
  const auto splat = [](float s) { return vec3(s); };
  Call<decltype(splat)>("vec3.vec3/splat", splat).with(kT);
  const auto fromVec2 = [](const vec2& v, float z) { return vec3(v, z); };
  Call<decltype(fromVec2)>("vec3.vec3/vec2", fromVec2).with(kA2, kT);
  call("vec3.operator==", [](const vec3& a, const vec3& b) { return a == b; }).with(kA, kB);
  call("vec3.operator!=", [](const vec3& a, const vec3& b) { return a != b; }).with(kA, kA);
  call("vec3.operator[]", [](const vec3& v, int i) { return v[i]; }).with(kA, 1);
  call("vec3.xy", [](const vec3& v) { return v.xy(); }).with(kA);
  call("min", [](const vec3& a, const vec3& b) { return vexo::min(a, b); }).with(kA, kB);
  call("max", [](const vec3& a, const vec3& b) { return vexo::max(a, b); }).with(kA, kB);
  call("abs", [](const vec3& v) { return vexo::abs(v); }).with(kA);
  call("clamp",
       [](const vec3& v, const vec3& lo, const vec3& hi) { return vexo::clamp(v, lo, hi); })
      .with(kA, vec3(-1.0f, -1.0f, -1.0f), vec3(2.0f, 2.0f, 2.0f))
      .with(kA, kB, vec3(0.0f, 0.0f, 0.0f));
  call("lerp", [](const vec3& a, const vec3& b, float t) {
    return vexo::lerp(a, b, t);
  }).with(kA, kB, kT);
  call("distance", [](const vec3& a, const vec3& b) { return vexo::distance(a, b); })
      .with(kA, kB)
      .with(kA, kA);
}

TEST(Traps, Vec4) {
  call("vec4.perspectiveDivide", [](const vec4& v) { return v.perspectiveDivide(); })
      .with(kP)
      .with(vec4(1, 2, 3, 0))
      .with(vec4(1, 2, 3, -5e-5f));
  call("vec4.operator+", [](const vec4& a, const vec4& b) { return a + b; }).with(kP, kQ);
  call("vec4.operator-", [](const vec4& a, const vec4& b) { return a - b; }).with(kP, kQ);
  call("vec4.operator-", [](const vec4& v) { return -v; }).with(kP);
  call("vec4.operator*", [](const vec4& v, float s) { return v * s; }).with(kP, kT);
  call("vec4.operator*", [](float s, const vec4& v) { return s * v; }).with(kT, kP);
  call("vec4.dot", [](const vec4& a, const vec4& b) { return a.dot(b); }).with(kP, kQ);
  call("vec4.operator/", [](const vec4& v, float s) { return v / s; }).with(kP, 3.0f);
  call("vec4.lengthSquared", [](const vec4& v) { return v.lengthSquared(); }).with(kP);
  call("vec4.length", [](const vec4& v) { return v.length(); }).with(kP);
  call("vec4.normalized", [](const vec4& v) { return v.normalized(); })
      .with(kP)
      .with(vec4(1e-5f, 0.0f, -1e-5f, 0.0f))
      .with(vec4());
  call("vec4.operator==", [](const vec4& a, const vec4& b) { return a == b; }).with(kP, kP);
  call("vec4.operator!=", [](const vec4& a, const vec4& b) { return a != b; }).with(kP, kQ);
  call("vec4.operator[]", [](const vec4& v, int i) { return v[i]; }).with(kP, 3);
  call("vec4.xyz", [](const vec4& v) { return v.xyz(); }).with(kP);
  call("vec4.xy", [](const vec4& v) { return v.xy(); }).with(kP);
  const auto splat = [](float s) { return vec4(s); };
  Call<decltype(splat)>("vec4.vec4/splat", splat).with(kT);
}

TEST(Traps, Mat4Builders) {
  call("mat4.identity", [] { return mat4::identity(); }).with();
  call("mat4.translate", [](const vec3& t) { return mat4::translate(t); }).with(kA);
  call("mat4.translate", [](float x, float y, float z) {
    return mat4::translate(x, y, z);
  }).with(1.0f, 2.0f, 3.0f);
  call("mat4.scale", [](const vec3& s) { return mat4::scale(s); }).with(kA);
  call("mat4.scale", [](float x, float y, float z) {
    return mat4::scale(x, y, z);
  }).with(1.0f, 2.0f, 3.0f);
  call("mat4.rotateX", [](float a) { return mat4::rotateX(a); }).with(0.7f);
  call("mat4.rotateY", [](float a) { return mat4::rotateY(a); }).with(0.7f);
  call("mat4.rotateZ", [](float a) { return mat4::rotateZ(a); }).with(0.7f);
  call("mat4.rotate", [](const vec3& axis, float a) { return mat4::rotate(axis, a); })
      .with(kA, 0.7f)
      .with(vec3(0, 2, 0), 0.7f)
      .with(kTiny, 0.7f);
  call("mat4.perspective", [](float fovY, float aspect, float zNear, float zFar) {
    return mat4::perspective(fovY, aspect, zNear, zFar);
  }).with(1.0f, 1.5f, 0.5f, 50.0f);
  auto perspective = call("mat4.perspective",
                          [](float fovY, float aspect, float zNear, float zFar, clipDepth depth) {
                            return mat4::perspective(fovY, aspect, zNear, zFar, depth);
                          });
  auto infinite =
      call("mat4.perspectiveInfinite", [](float fovY, float aspect, float zNear, clipDepth depth) {
        return mat4::perspectiveInfinite(fovY, aspect, zNear, depth);
      });
  auto frustum =
      call("mat4.frustum", [](float l, float r, float b, float t, float n, float f,
                              clipDepth depth) { return mat4::frustum(l, r, b, t, n, f, depth); });
  auto ortho =
      call("mat4.ortho", [](float l, float r, float b, float t, float n, float f, clipDepth depth) {
        return mat4::ortho(l, r, b, t, n, f, depth);
      });
  for (const clipDepth depth : kDepths) {
    perspective.with(1.0f, 1.5f, 0.5f, 50.0f, depth);
    infinite.with(1.0f, 1.5f, 0.5f, depth);
    frustum.with(-1.0f, 2.0f, -0.5f, 1.5f, 0.5f, 50.0f, depth);
    ortho.with(-1.0f, 2.0f, -0.5f, 1.5f, 0.5f, 50.0f, depth);
  }
  call("mat4.lookAt", [](const vec3& eye, const vec3& target,
                         const vec3& up) { return mat4::lookAt(eye, target, up); })
      .with(kA, kB, vec3(0, 1, 0))
      .with(kA, kA, vec3(0, 1, 0))                 // eye at the target: zero rows
      .with(vec3(0, 5, 0), kZero, vec3(0, 1, 0));  // up along the view: zero rows
  call("mat4.fromColumns", [](const vec4& c0, const vec4& c1, const vec4& c2, const vec4& c3) {
    return mat4::fromColumns(c0, c1, c2, c3);
  }).with(kP, kQ, kViewport, vec4(0, 0, 0, 1));
  call("mat4.fromQuat", [](const quat& q) { return mat4::fromQuat(q); }).with(kR).with(kZeroQuat);
}

TEST(Traps, Mat4Operations) {
  call("mat4.operator*", [](const mat4& m, const vec4& v) {
    return m * v;
  }).with(kViewProjection, kP);
  call("mat4.operator*", [](const mat4& a, const mat4& b) {
    return a * b;
  }).with(kProjection, kView);
  call("mat4.multiplyAffine",
       [](const mat4& a, const mat4& b) { return mat4::multiplyAffine(a, b); })
      .with(kAffine, kAffine)
      .with(kProjection, kHugeBottomRow);
  call("mat4.transformPoint", [](const mat4& m, const vec3& p) { return m.transformPoint(p); })
      .with(kViewProjection, kA)
      .with(kAffine, kA)
      .with(kProjection, vec3(1, 2, 0));  // w = 0: undivided
  call("mat4.transformVector", [](const mat4& m, const vec3& v) { return m.transformVector(v); })
      .with(kAffine, kA)
      .with(kProjection, kA);
  call("mat4.column", [](const mat4& m, int c) { return m.column(c); }).with(kAffine, 3);
  call("mat4.row", [](const mat4& m, int r) { return m.row(r); }).with(kAffine, 3);
  call("mat4.transposed", [](const mat4& m) { return m.transposed(); }).with(kAffine);
  call("mat4.determinant", [](const mat4& m) { return m.determinant(); })
      .with(kViewProjection)
      .with(kFlat);
  call("mat4.inverted", [](const mat4& m) { return m.inverted(); })
      .with(kViewProjection)
      .with(kProjection)
      .with(kFlat)
      .with(mat4());
  call("mat4.invertedAffine", [](const mat4& m) { return m.invertedAffine(); })
      .with(kAffine)
      .with(kProjection)
      .with(kFlat)
      .with(mat4());
  call("mat4.normalMatrix", [](const mat4& m) { return m.normalMatrix(); })
      .with(kAffine)
      .with(kViewProjection)
      .with(kFlat)
      .with(mat4());
}

// A batch on every length from 0 to 40, so that each mix of 16-, 8- and
// 4-point groups and a last group padded with zero points runs; the points
// of the projection's batch include some with w = 0 (z = 0), which divide
// by 1.
// A batch of kMost points of type V at most, point(i) the one of index i,
// into another array and in place.
template <class V, std::size_t kMost, class Point, class Batch>
bool BatchesOf(Point point, Batch batch) {
  V points[kMost], out[kMost];
  for (std::size_t n = 0; n <= kMost; ++n) {
    for (std::size_t i = 0; i < n; ++i) points[i] = point(i);
    batch(static_cast<const V*>(points), out, n);
    batch(static_cast<const V*>(points), points, n);
  }
  return out[0] == points[0];
}
template <class Batch>
bool Batches(Batch batch) {
  return BatchesOf<vec3, 40>(
      [](std::size_t i) {
        const float f = static_cast<float>(i);
        return vec3(0.37f * f - 3.0f, 2.0f - 0.11f * f, i % 5 == 0 ? 0.0f : -1.0f - 0.5f * f);
      },
      batch);
}

TEST(Traps, Batches) {
  call("mat4.transformPoints",
       [](const mat4& m) {
         return Batches(
             [&](const vec3* in, vec3* out, std::size_t n) { m.transformPoints(in, out, n); });
       })
      .with(kViewProjection)
      .with(kProjection)
      .with(kAffine);
  call("mat4.transformVectors",
       [](const mat4& m) {
         return Batches(
             [&](const vec3* in, vec3* out, std::size_t n) { m.transformVectors(in, out, n); });
       })
      .with(kAffine)
      .with(kProjection);
  call("quat.rotate", [](const quat& q) {
    return Batches([&](const vec3* in, vec3* out, std::size_t n) { q.rotate(in, out, n); });
  }).with(kR);
}

// mat3 batches
// The 2D batches on every length from 0 to 20, as Batches: groups of 8 and
// 4 points and a last group padded with zero points. Through the
// projective matrix, w = (0.125x + 0.25y) + 1.5 is 0 for every fifth point and
// exactly 1 for every fifth from the fourth, neither of which is divided.
template <class Batch>
bool Batches2D(Batch batch) {
  return BatchesOf<vec2, 20>(
      [](std::size_t i) {
        const float f = static_cast<float>(i);
        return i % 5 == 0   ? vec2(-4.0f - 2 * f, f - 4.0f)
               : i % 5 == 3 ? vec2(4.0f + 2 * f, -4.0f - f)
                            : vec2(0.37f * f - 3.0f, 2.0f - 0.11f * f);
      },
      batch);
}

TEST(Traps, Mat3Batches) {
  using vexo::mat3;
  const mat3 projective = mat3::fromColumns(vec3(1.5f, 0.25f, 0.125f), vec3(-0.5f, 2.0f, 0.25f),
                                            vec3(3.0f, -1.0f, 1.5f));
  const mat3 affine = mat3::translate(1.5f, -2.0f) * mat3::rotate(0.7f) * mat3::scale(2.0f, 0.5f);
  call("mat3.transformPoints",
       [](const mat3& m) {
         return Batches2D(
             [&](const vec2* in, vec2* out, std::size_t n) { m.transformPoints(in, out, n); });
       })
      .with(projective)
      .with(affine);
  call("mat3.transformVectors",
       [](const mat3& m) {
         return Batches2D(
             [&](const vec2* in, vec2* out, std::size_t n) { m.transformVectors(in, out, n); });
       })
      .with(affine)
      .with(projective);
}

// mat3 and its conversions: a 3x3 with every element in use, a 2D
// transform (bottom row (0, 0, 1), so w = 1, never divided), a singular
// one, and the fallbacks: the zero matrix's inverse, a w of 0 and one at
// the threshold (undivided), and a zero quaternion.
using vexo::mat3;
using vexo::vec2;
const mat3 kGeneral =
    mat3::fromColumns(vec3(1.5f, -0.5f, 0.25f), vec3(0.75f, 2.0f, -0.5f), vec3(-1.0f, 0.5f, 2.0f));
const mat3 kPlanar = mat3::translate(1, -2) * mat3::rotate(0.7f) * mat3::scale(2, 0.5f);
const mat3 kFlat3 = mat3::scale(1, 0);
const vec2 kUv(1.5f, -2.25f);

TEST(Traps, Mat3) {
  call("mat3.identity", [] { return mat3::identity(); }).with();
  call("mat3.fromColumns", [](const vec3& c0, const vec3& c1, const vec3& c2) {
    return mat3::fromColumns(c0, c1, c2);
  }).with(kA, kB, kTiny);
  call("mat3.fromMat4", [](const mat4& m) { return mat3::fromMat4(m); }).with(kAffine);
  call("mat3.translate", [](const vec2& t) { return mat3::translate(t); }).with(kUv);
  call("mat3.translate", [](float x, float y) { return mat3::translate(x, y); }).with(1.0f, 2.0f);
  call("mat3.scale", [](const vec2& s) { return mat3::scale(s); }).with(kUv);
  call("mat3.scale", [](float x, float y) { return mat3::scale(x, y); }).with(1.0f, 2.0f);
  call("mat3.rotate", [](float a) { return mat3::rotate(a); }).with(0.7f);
  call("mat3.fromQuat", [](const quat& q) { return mat3::fromQuat(q); }).with(kR).with(kZeroQuat);
  call("mat3.column", [](const mat3& m, int c) { return m.column(c); }).with(kGeneral, 2);
  call("mat3.row", [](const mat3& m, int r) { return m.row(r); }).with(kGeneral, 2);
  call("mat3.transposed", [](const mat3& m) { return m.transposed(); }).with(kGeneral);
  call("mat3.operator==", [](const mat3& a, const mat3& b) {
    return a == b;
  }).with(kGeneral, kPlanar);
  call("mat3.operator!=", [](const mat3& a, const mat3& b) {
    return a != b;
  }).with(kGeneral, kGeneral);
  call("mat3.operator*", [](const mat3& m, const vec3& v) { return m * v; }).with(kGeneral, kA);
  call("mat3.operator*", [](const mat3& a, const mat3& b) {
    return a * b;
  }).with(kGeneral, kPlanar);
  call("mat3.determinant", [](const mat3& m) { return m.determinant(); })
      .with(kGeneral)
      .with(kFlat3);
  call("mat3.inverted", [](const mat3& m) { return m.inverted(); })
      .with(kGeneral)
      .with(kPlanar)
      .with(kFlat3)
      .with(mat3());
  call("mat3.transformPoint", [](const mat3& m, const vec2& p) { return m.transformPoint(p); })
      .with(kGeneral, kUv)
      .with(kPlanar, kUv)
      .with(mat3::fromColumns(vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 0)), kUv)  // w = 0
      .with(mat3::fromColumns(vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, vexo::DEGENERACY_THRESHOLD)),
            kUv);
  call("mat3.transformVector", [](const mat3& m, const vec2& v) { return m.transformVector(v); })
      .with(kPlanar, kUv)
      .with(kGeneral, kUv);
  call("mat4.fromMat3", [](const mat3& m) { return mat4::fromMat3(m); }).with(kGeneral);
  call("mat4.normalMatrix3", [](const mat4& m) { return m.normalMatrix3(); })
      .with(kAffine)
      .with(kViewProjection)
      .with(kFlat)
      .with(mat4());
  call("approxEqual",
       [](const mat3& a, const mat3& b, float tol) { return vexo::approxEqual(a, b, tol); })
      .with(kGeneral, kPlanar, 1e-6f)
      .with(kGeneral, kGeneral, -1.0f);
  // The padded types have no operator<< for a report: built here from
  // the vec3 and the mat3, their constructors trapped with them.
  call("paddedVec3.xyz", [](const vec3& v) { return vexo::paddedVec3(v).xyz(); }).with(kA);
  call("paddedMat3.unpadded", [](const mat3& m) {
    return vexo::paddedMat3(m).unpadded();
  }).with(kGeneral);
}

TEST(Traps, Quat) {
  call("quat.operator[]", [](const quat& q, int i) { return q[i]; }).with(kR, 3);
  call("quat.fromAxisAngle", [](const vec3& axis, float a) { return quat::fromAxisAngle(axis, a); })
      .with(kA, 0.7f)
      .with(kZero, 0.7f);
  call("quat.lengthSquared", [](const quat& q) { return q.lengthSquared(); }).with(kR);
  call("quat.length", [](const quat& q) { return q.length(); }).with(kR).with(kZeroQuat);
  call("quat.normalized", [](const quat& q) { return q.normalized(); })
      .with(kS)
      .with(quat(0, 0, 0, 2))
      .with(kZeroQuat);
  call("quat.conjugate", [](const quat& q) { return q.conjugate(); }).with(kR);
  call("quat.operator*", [](const quat& a, const quat& b) { return a * b; }).with(kR, kS);
  call("quat.operator*", [](const quat& q, float s) { return q * s; }).with(kR, kT);
  call("quat.operator*", [](float s, const quat& q) { return s * q; }).with(kT, kR);
  call("quat.operator+", [](const quat& a, const quat& b) { return a + b; }).with(kR, kS);
  call("quat.rotate", [](const quat& q, const vec3& v) { return q.rotate(v); })
      .with(kR, kA)
      .with(kZeroQuat, kA);
  call("quat.slerp", [](const quat& a, const quat& b, float t) { return quat::slerp(a, b, t); })
      .with(kR, kS, kT)
      .with(kR, -kS, kT)
      .with(kR, kNearR, kT)
      .with(kR, kR, kT);
  call("quat.dot", [](const quat& a, const quat& b) { return a.dot(b); }).with(kR, kS);
  call("quat.inverted", [](const quat& q) { return q.inverted(); })
      .with(kS)
      .with(quat(0, 0, 0, 2))
      .with(kZeroQuat);
  call("quat.operator-", [](const quat& q) { return -q; }).with(kR);
  call("quat.operator-", [](const quat& a, const quat& b) { return a - b; }).with(kR, kS);
  call("quat.operator==", [](const quat& a, const quat& b) { return a == b; }).with(kR, kR);
  call("quat.operator!=", [](const quat& a, const quat& b) { return a != b; }).with(kR, kS);
  call("quat.nlerp", [](const quat& a, const quat& b, float t) { return quat::nlerp(a, b, t); })
      .with(kR, kS, kT)
      .with(kR, -kS, kT)
      .with(kZeroQuat, kZeroQuat, kT);  // a zero blend: the identity
  call("quat.fromTo", [](const vec3& a, const vec3& b) { return quat::fromTo(a, b); })
      .with(kA, kB)
      .with(kA, kA)
      .with(kA, -kA)  // opposite: the half turn
      .with(vec3(0, 0, 2), vec3(0, 0, -3))
      .with(kZero, kB)
      .with(kA, kTiny);
  const quat turns[] = {kR, quat(0.9f, 0.1f, 0.3f, 0.3f), quat(0.1f, 0.9f, 0.3f, 0.3f),
                        quat(0.1f, 0.3f, 0.9f, 0.3f)};  // each branch
  auto fromMat4 = call("quat.fromMat4", [](const mat4& m) { return quat::fromMat4(m); });
  for (const quat& q : turns) fromMat4.with(mat4::fromQuat(q.normalized()));
  fromMat4.with(mat4());
}

// Euler angles, axis and angle, lookRotation and lookTo, fromTrs and
// decompose: every order, the gimbal lock, and the fallbacks, none of
// which divides (a zero quaternion, vector part or direction, up along
// forward, zero and parallel columns).
TEST(Traps, Orientation) {
  using vexo::eulerOrder;
  const eulerOrder orders[] = {eulerOrder::XYZ, eulerOrder::XZY, eulerOrder::YXZ,
                               eulerOrder::YZX, eulerOrder::ZXY, eulerOrder::ZYX};
  auto fromEuler = call("quat.fromEuler", [](const vec3& angles, eulerOrder o) {
    return quat::fromEuler(angles, o);
  });
  auto toEuler = call("quat.toEuler", [](const quat& q, eulerOrder o) { return q.toEuler(o); });
  auto matrix = call("mat4.fromEuler",
                     [](const vec3& angles, eulerOrder o) { return mat4::fromEuler(angles, o); });
  for (const eulerOrder o : orders) {
    fromEuler.with(kA, o);
    toEuler.with(kR, o).with(quat(0.5f, 0.5f, 0.5f, 0.5f), o).with(kZeroQuat, o);
    matrix.with(kA, o);
  }
  // At the lock: fromEuler's turn with the middle angle HALF_PI.
  toEuler.with(quat::fromEuler(vec3(0.3f, vexo::HALF_PI, -0.2f), eulerOrder::XYZ), eulerOrder::XYZ);
  call("quat.angle", [](const quat& q) { return q.angle(); }).with(kR).with(-kR).with(kZeroQuat);
  call("quat.axis", [](const quat& q) { return q.axis(); })
      .with(kR)
      .with(-kR)
      .with(quat())
      .with(kZeroQuat)
      .with(quat(1e-30f, 0, 0, 1));  // a squared length that underflows
  call("quat.toAxisAngle", [](const quat& q) { return q.toAxisAngle(); }).with(kS).with(quat());
  call("quat.lookRotation",
       [](const vec3& forward, const vec3& up) { return quat::lookRotation(forward, up); })
      .with(kA, vec3(0, 1, 0))
      .with(kA, kA)
      .with(vec3(0, 0, -2), vec3(0, 0, 3))     // fromTo's same direction
      .with(vec3(0, 0, 2), vec3(0, 1e-5f, 1))  // fromTo's half turn
      .with(kZero, kB)
      .with(kTiny, kB);
  call("mat4.lookTo", [](const vec3& eye, const vec3& direction,
                         const vec3& up) { return mat4::lookTo(eye, direction, up); })
      .with(kA, kB, vec3(0, 1, 0))
      .with(kA, kZero, vec3(0, 1, 0))           // no direction: zero rows
      .with(kA, vec3(0, 5, 0), vec3(0, 1, 0));  // up along the view: zero rows
  call("mat4.fromTrs",
       [](const vec3& t, const quat& r, const vec3& s) { return mat4::fromTrs(t, r, s); })
      .with(kA, kR, kB)
      .with(kA, kZeroQuat, kZero);
  vexo::trs parts;
  parts.translation = kA;
  parts.rotation = kR;
  parts.scale = kB;
  call("mat4.fromTrs", [](const vexo::trs& p) { return mat4::fromTrs(p); }).with(parts);
  const mat4 sheared = mat4::fromColumns(vexo::vec4(1, 0, 0, 0), vexo::vec4(1, 1, 0, 0),
                                         vexo::vec4(0, 0, 1, 0), vexo::vec4(0, 0, 0, 1));
  call("mat4.decompose", [](const mat4& m) { return m.decompose(); })
      .with(kAffine)
      .with(mat4::fromTrs(kA, kR, vec3(2, -0.5f, 1)))  // a reflection
      .with(mat4::fromTrs(kA, kR, vec3(2, 0, 1)))      // one zero column
      .with(mat4::fromTrs(kA, kR, vec3(0, 0, 1)))      // one good column: fromTo
      .with(kFlat)                                     // axis-aligned, a zero column
      .with(mat4::fromColumns(vexo::vec4(1, 2, 3, 0), vexo::vec4(2, 4, 6, 0),
                              vexo::vec4(0, 0, 1, 0), vexo::vec4(0, 0, 0, 1)))  // parallel
      .with(sheared)
      .with(kViewProjection)
      .with(mat4());
}

const plane kPlane(vec3(0.6f, 0.0f, -0.8f), 1.25f);
const sphere kSphere(vec3(0.5f, -0.25f, 1.0f), 0.75f);
const aabb kBox(vec3(-1.0f, -0.5f, -2.0f), vec3(0.75f, 1.5f, 1.0f));

TEST(Traps, Bounds) {
  call("plane.fromPointNormal", [](const vec3& p, const vec3& n) {
    return plane::fromPointNormal(p, n);
  }).with(kA, kB);
  call("plane.fromPoints",
       [](const vec3& a, const vec3& b, const vec3& c) { return plane::fromPoints(a, b, c); })
      .with(kA, kB, kTiny)
      .with(kA, kA, kB);  // coincident: the zero normal
  call("plane.signedDistance", [](const plane& p, const vec3& v) {
    return p.signedDistance(v);
  }).with(kPlane, kA);
  call("plane.normalized", [](const plane& p) { return p.normalized(); })
      .with(plane(kB, 2.0f))
      .with(plane(kTiny, 2.0f))  // shorter than the threshold: the zero plane
      .with(plane());
  call("sphere.transformed", [](const sphere& s, const mat4& m) { return s.transformed(m); })
      .with(kSphere, kAffine)
      .with(kSphere, kFlat)
      .with(kSphere, mat4())
      .with(sphere(kA, -1.0f), kAffine);  // empty: kept as it is
  call("aabb.empty", [] { return aabb::empty(); }).with();
  call("aabb.isEmpty", [](const aabb& b) { return b.isEmpty(); }).with(kBox).with(aabb::empty());
  call("aabb.merged", [](const aabb& a, const aabb& b) { return a.merged(b); })
      .with(kBox, aabb(kA, kA))
      .with(aabb::empty(), kBox);
  call("aabb.merged", [](const aabb& b, const vec3& p) { return b.merged(p); })
      .with(kBox, kB)
      .with(aabb::empty(), kB);
  call("aabb.fromPoints", [](const vec3& a, const vec3& b) {
    const vec3 points[] = {a, b, kTiny};
    return aabb::fromPoints(points, 3).merged(aabb::fromPoints(nullptr, 0));
  }).with(kA, kB);
  call("aabb.centre", [](const aabb& b) { return b.centre(); }).with(kBox);
  call("aabb.halfExtents", [](const aabb& b) { return b.halfExtents(); }).with(kBox);
  call("aabb.contains", [](const aabb& b, const vec3& p) { return b.contains(p); })
      .with(kBox, kTiny)
      .with(aabb::empty(), kTiny);
  call("aabb.intersects", [](const aabb& a, const aabb& b) { return a.intersects(b); })
      .with(kBox, aabb(kTiny, kA))
      .with(kBox, aabb::empty());
  call("aabb.transformed", [](const aabb& b, const mat4& m) { return b.transformed(m); })
      .with(kBox, kAffine)
      .with(kBox, kViewProjection)    // the bottom row is not read
      .with(aabb::empty(), kAffine);  // empty: empty(), no arithmetic on its infinities
}

// The batches on every length from 0 to 40 (16-, 8- and 4-lane groups and
// the rest), each run of 20 volumes from one side of the frustum across to
// the other, its last two empty: a negative radius, at an infinite centre
// for the last, and min above max, aabb::empty() for the last. The single calls do no
// arithmetic on them, and the vector lanes clear them, so that infinities
// times a zero plane's normal raise nothing there either.
template <class Volume, class Make>
std::size_t Culls(const frustum& f, Make make) {
  Volume volumes[40];
  unsigned char visible[40];
  std::size_t kept = 0;
  for (std::size_t n = 0; n <= 40; ++n) {
    for (std::size_t i = 0; i < n; ++i) volumes[i] = make(static_cast<float>(i % 20));
    kept += f.cull(static_cast<const Volume*>(volumes), n, visible);
  }
  return kept;
}

TEST(Traps, Culling) {
  auto fromMatrix = call("frustum.fromMatrix", [](const mat4& m, clipDepth depth) {
    return frustum::fromMatrix(m, depth);
  });
  for (const clipDepth depth : kDepths) {
    fromMatrix.with(mat4::perspective(1.0f, 1.5f, 0.5f, 50.0f, depth) * kView, depth)
        .with(mat4::ortho(-1.0f, 2.0f, -0.5f, 1.5f, 0.5f, 50.0f, depth) * kView, depth)
        .with(mat4::perspectiveInfinite(1.0f, 1.5f, 0.5f, depth) * kView, depth);  // a zero plane
  }
  fromMatrix.with(mat4(), clipDepth::NEGATIVE_ONE_TO_ONE);  // six zero planes
  const frustum f = frustum::fromMatrix(kViewProjection, clipDepth::NEGATIVE_ONE_TO_ONE);
  const frustum infinite = frustum::fromMatrix(
      mat4::perspectiveInfinite(1.0f, 1.5f, 0.5f, clipDepth::ZERO_TO_ONE) * kView,
      clipDepth::ZERO_TO_ONE);
  call("frustum.contains", [](const frustum& g, const vec3& p) { return g.contains(p); })
      .with(f, kTiny)
      .with(f, vec3(0, 0, 9))
      .with(infinite, vec3(0, 0, -1e6f))
      .with(frustum(), kA);
  call("frustum.intersects", [](const frustum& g, const sphere& s) { return g.intersects(s); })
      .with(f, kSphere)
      .with(f, sphere(vec3(30, 0, 0), 1.0f))
      .with(f, sphere(kA, -1.0f))
      .with(infinite, kSphere);
  call("frustum.intersects", [](const frustum& g, const aabb& b) { return g.intersects(b); })
      .with(f, kBox)
      .with(f, aabb(vec3(30, 0, 0), vec3(31, 1, 1)))
      .with(f, aabb(kA, kB))  // min above max: empty
      .with(infinite, kBox);
  const auto spheres = [](const frustum& g) {
    return Culls<sphere>(g, [](float i) {
      if (i >= 19.0f) return sphere(vec3(__builtin_inff(), 0.5f, 0.0f), -1.0f);
      return sphere(vec3(1.5f * i - 14.0f, 0.5f, 0.0f), i < 18.0f ? i * 0.125f : -1.0f);
    });
  };
  const auto boxes = [](const frustum& g) {
    return Culls<aabb>(g, [](float i) {
      if (i >= 19.0f) return aabb::empty();
      return aabb(vec3(1.5f * i - 14.0f, 0.0f, -0.5f),
                  vec3(1.5f * i - 13.5f, i < 18.0f ? 1.0f : -1.0f, 0.5f));
    });
  };
  call("frustum.cull", spheres).with(f).with(infinite).with(frustum());
  call("frustum.cull", boxes).with(f).with(infinite).with(frustum());
}

TEST(Traps, Ray) {
  call("ray.pointAt", [](const ray& r, float t) { return r.pointAt(t); }).with(kRay, kT);
  call("ray.intersectPlane",
       [](const ray& r, const vec3& n, float offset) { return r.intersectPlane(n, offset); })
      .with(kRay, vec3(0, 0, 1), -1.0f)
      .with(kRay, vec3(0, 0, 1), 5.0f);  // behind
  call("ray.intersectSphere",
       [](const ray& r, const vec3& c, float radius) { return r.intersectSphere(c, radius); })
      .with(kRay, vec3(0.5f, 0, 0), 1.0f)
      .with(kRay, vec3(0.5f, 0.25f, 3.5f), 1.0f)  // from inside
      .with(kRay, vec3(5, 0, 0), 1.0f)            // a miss
      .with(kRay, vec3(0.5f, 0.25f, 9), 1.0f);    // behind
  const vec3 t0(-1, -1, 0), t1(2, -1, 0), t2(0, 2, 0);
  call("ray.intersectAabb", [](const ray& r, const aabb& b) { return r.intersectAabb(b); })
      .with(kRay, kBox)
      .with(ray(kA, vec3(0, 0, -1)), kBox)     // a zero component, outside its slab
      .with(ray(kTiny, vec3(0, 0, -1)), kBox)  // from inside
      .with(ray(kTiny, kZero), kBox)           // a zero direction inside
      .with(kRay, aabb(kA, kB))                // min above max
      .with(kRay, aabb::empty());
  auto intersectTriangle =
      call("ray.intersectTriangle", [](const ray& r, const vec3& a, const vec3& b, const vec3& c) {
        return r.intersectTriangle(a, b, c);
      });
  auto hitTriangle = call("ray.hitTriangle", [](const ray& r, const vec3& a, const vec3& b,
                                                const vec3& c) { return r.hitTriangle(a, b, c); });
  const ray edgeOn(vec3(-3, 0, 0), vec3(1, 0.5f, 0));  // in the triangle's plane
  const ray zero(kA, kZero);
  for (const ray& r : {kRay, ray(vec3(5, 5, 4), vec3(0, 0, -1)), edgeOn, zero}) {
    intersectTriangle.with(r, t0, t1, t2).with(r, t0, t1, t0).with(r, t0, t0, t0);
    hitTriangle.with(r, t0, t1, t2).with(r, t0, t1, t0).with(r, t0, t0, t0);
  }
}

TEST(Traps, Functions) {
  call("radians", [](float d) { return vexo::radians(d); }).with(90.0f);
  call("degrees", [](float r) { return vexo::degrees(r); }).with(1.5f);
  call("product", [](float a, float b) { return vexo::product(a, b); }).with(0.1f, 0.3f);
  call("sumOfProducts", [](float a0, float b0, float a1, float b1) {
    return vexo::sumOfProducts(a0, b0, a1, b1);
  }).with(0.1f, 0.3f, -0.3f, 0.1f);
  call("sumOfProducts", [](float a0, float b0, float a1, float b1, float a2, float b2) {
    return vexo::sumOfProducts(a0, b0, a1, b1, a2, b2);
  }).with(0.1f, 0.3f, -0.3f, 0.1f, 0.7f, 0.9f);
  call("sumOfProducts", [](float a0, float b0, float a1, float b1, float a2, float b2, float a3,
                           float b3) {
    return vexo::sumOfProducts(a0, b0, a1, b1, a2, b2, a3, b3);
  }).with(0.1f, 0.3f, -0.3f, 0.1f, 0.7f, 0.9f, 1.1f, -1.3f);
  auto project = call("project", [](const vec3& p, const mat4& view, const mat4& projection,
                                    const vec4& viewport, clipDepth depth) {
    return vexo::project(p, view, projection, viewport, depth);
  });
  auto unProject = call("unProject", [](const vec3& w, const mat4& view, const mat4& projection,
                                        const vec4& viewport, clipDepth depth) {
    return vexo::unProject(w, view, projection, viewport, depth);
  });
  auto pickRay = call("pickRay", [](float x, float y, const mat4& view, const mat4& projection,
                                    const vec4& viewport, clipDepth depth) {
    return vexo::pickRay(x, y, view, projection, viewport, depth);
  });
  for (const clipDepth depth : kDepths) {
    const mat4 projection = mat4::perspective(1.0f, 1.5f, 0.5f, 50.0f, depth);
    const mat4 infinite = mat4::perspectiveInfinite(1.0f, 1.5f, 0.5f, depth);
    const float farDepth = depth == clipDepth::ONE_TO_ZERO ? 0.0f : 1.0f;
    project.with(kB, kView, projection, kViewport, depth)
        .with(vec3(1, 2, 5), kView, projection, kViewport, depth)    // in the camera's plane
        .with(vec3(2, 4, 10), kView, projection, kViewport, depth);  // behind the camera
    unProject.with(vec3(320, 200, 0.5f), kView, projection, kViewport, depth)
        .with(vec3(320, 200, farDepth), kView, infinite, kViewport, depth)  // view w = 0
        .with(vec3(320, 200, 0.5f), kView, mat4(), kViewport, depth)        // singular projection
        .with(vec3(320, 200, 0.5f), kFlat, projection, kViewport, depth);   // singular view
    pickRay.with(320.0f, 200.0f, kView, projection, kViewport, depth)
        .with(320.0f, 200.0f, kView, mat4(), kViewport, depth)
        .with(320.0f, 200.0f, kFlat, projection, kViewport, depth);
  }
  call("approxEqual", [](float a, float b, float tol) { return vexo::approxEqual(a, b, tol); })
      .with(1.0f, 1.0000001f, 1e-6f)
      .with(1.0f, 2.0f, -1.0f);
  call("approxEqual", [](const vec3& a, const vec3& b, float tol) {
    return vexo::approxEqual(a, b, tol);
  }).with(kA, kB, 1e-6f);
  call("approxEqual", [](const vec4& a, const vec4& b, float tol) {
    return vexo::approxEqual(a, b, tol);
  }).with(kP, kP, 1e-6f);
  call("approxEqual", [](const quat& a, const quat& b, float tol) {
    return vexo::approxEqual(a, b, tol);
  }).with(kR, kNearR, 1e-3f);
  call("approxEqual", [](const mat4& a, const mat4& b, float tol) {
    return vexo::approxEqual(a, b, tol);
  }).with(kAffine, kView, 1e-6f);
  call("ulpDistance", [](float a, float b) { return vexo::ulpDistance(a, b); }).with(1.0f, -1.0f);
  call("approxEqual",
       [](const vec2& a, const vec2& b, float tol) { return vexo::approxEqual(a, b, tol); })
      .with(kA2, kB2, 1e-6f)
      .with(kA2, kA2, -1.0f);
  call("ulpDistance", [](const vec2& a, const vec2& b) {
    return vexo::ulpDistance(a, b);
  }).with(kA2, kB2);
  call("floatEnvironment.current", [] { return vexo::floatEnvironment::current(); }).with();
  const vexo::floatEnvironment flushing{true, true, false};
  call("floatEnvironment.isDefault", [](const vexo::floatEnvironment& e) {
    return e.isDefault();
  }).with(flushing);
  call("floatEnvironment.isReproducible", [](const vexo::floatEnvironment& e) {
    return e.isReproducible();
  }).with(flushing);
}

// Quaternion log, exp, pow, squadControl and squad, on rotations and on the
// fallbacks without a division (no vector part, or one whose squared
// length underflows: k = 0); the cubic curves.
TEST(Traps, CalculusAndCurves) {
  const quat rotations[] = {
      kR, -kS, quat(), quat(0, 0, 0, -1), quat(1e-23f, 0, 0, 1), quat(0, 0, 0, 2)};
  auto logs = call("log", [](const quat& q) { return vexo::log(q); });
  auto exps = call("exp", [](const quat& q) { return vexo::exp(q); });
  auto pows = call("pow", [](const quat& q, float t) { return vexo::pow(q, t); });
  for (const quat& q : rotations) {
    logs.with(q);
    exps.with(vexo::log(q)).with(q);
    pows.with(q, kT).with(q, 0.0f).with(q, -2.0f);
  }
  auto squadControl = call("quat.squadControl", [](const quat& q0, const quat& q1, const quat& q2) {
    return quat::squadControl(q0, q1, q2);
  });
  squadControl.with(kS, kR, -kS).with(kR, kR, kR).with(kR, kR, kS).with(-kR, kR, kR);
  const quat controlR = quat::squadControl(kR, kR, kS), controlS = quat::squadControl(kR, kS, kS);
  auto squad = call("quat.squad", [](const quat& q1, const quat& a, const quat& b, const quat& q2,
                                     float t) { return quat::squad(q1, a, b, q2, t); });
  for (const float t : {0.0f, kT, 1.0f}) {
    squad.with(kR, controlR, controlS, kS, t).with(kR, controlR, controlS, -kS, t);
    squad.with(kR, kR, kR, kR, t);  // every slerp between equal rotations
  }
  const vec3 c0(0.25f, -1.0f, 2.0f), c3(-2.0f, 0.5f, 1.5f);
  const vec2 d0(0.25f, -1.0f), d1(1.5f, -2.25f), d2(-0.75f, 4.0f), d3(-2.0f, 0.5f);
  call("catmullRom", [](const vec2& p0, const vec2& p1, const vec2& p2, const vec2& p3, float t) {
    return vexo::catmullRom(p0, p1, p2, p3, t);
  }).with(d0, d1, d2, d3, kT);
  call("catmullRom", [](const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3, float t) {
    return vexo::catmullRom(p0, p1, p2, p3, t);
  }).with(c0, kA, kB, c3, kT);
  call("hermite", [](const vec2& p0, const vec2& m0, const vec2& p1, const vec2& m1, float t) {
    return vexo::hermite(p0, m0, p1, m1, t);
  }).with(d0, d1, d2, d3, kT);
  call("hermite", [](const vec3& p0, const vec3& m0, const vec3& p1, const vec3& m1, float t) {
    return vexo::hermite(p0, m0, p1, m1, t);
  }).with(c0, kA, kB, c3, kT);
  call("bezier", [](const vec2& p0, const vec2& p1, const vec2& p2, const vec2& p3, float t) {
    return vexo::bezier(p0, p1, p2, p3, t);
  }).with(d0, d1, d2, d3, kT);
  call("bezier", [](const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3, float t) {
    return vexo::bezier(p0, p1, p2, p3, t);
  }).with(c0, kA, kB, c3, kT);
}

// A trap fails the test with the operation's name, the exception and the
// arguments, and the calls after it still run.
float Quotient(float a, float b) { return a / b; }
TEST(Traps, ATrapNamesItsOperation) {
  EXPECT_NONFATAL_FAILURE(Call<float (*)(float, float)>("zero by zero", Quotient).with(0.0f, 0.0f),
                          "zero by zero trapped (SIGFPE, invalid operation) with arguments (0, 0)");
  EXPECT_NONFATAL_FAILURE(Call<float (*)(float, float)>("one by zero", Quotient).with(1.0f, 0.0f),
                          "one by zero trapped (SIGFPE, division by zero) with arguments (1, 0)");
}

// frame batches
// The frame's batches on every length from 0 to 20, into another array and
// in place where allowed. The quaternion pairs mix slerp's two branches
// within a group (kR with kNearR is linear, with kS on the arc, with -kS
// on the arc after the flip) and a zero pair every seventh, whose blend is
// degenerate (the identity, nothing divided); the boxes include empty ones
// under matrices of their own, which no single call reads.
template <class T, class Batch>
bool FrameArrays(T (*make)(std::size_t), Batch batch) {
  T first[20], second[20], out[20];
  for (std::size_t n = 0; n <= 20; ++n) {
    for (std::size_t i = 0; i < n; ++i) {
      first[i] = make(i);
      second[i] = make(i + 5);
    }
    batch(static_cast<const T*>(first), static_cast<const T*>(second), out, n);
    batch(static_cast<const T*>(first), static_cast<const T*>(second), first, n);
  }
  return std::memcmp(&out[0], &first[0], sizeof out) == 0;
}
vec3 FramePoint(std::size_t i) {
  const float f = static_cast<float>(i);
  return vec3(0.37f * f - 3.0f, 2.0f - 0.11f * f, 0.5f + 0.25f * f);
}
quat FrameQuat(std::size_t i) {
  switch (i % 7) {
    case 0:
      return kZeroQuat;
    case 1:
      return kNearR;
    case 2:
      return kS;
    case 3:
      return -kS;
    default:
      return kR;
  }
}
mat4 FrameMatrix(std::size_t i) {
  return mat4::translate(FramePoint(i)) * mat4::rotate(kA, 0.25f * static_cast<float>(i)) *
         mat4::scale(1.5f, 0.5f, 1.0f);
}

// FrameMatrix(i) with a bottom row of 3e38s, as kHugeBottomRow.
mat4 FrameHugeBottomRow(std::size_t i) {
  mat4 m = FrameMatrix(i);
  for (int c = 0; c < 4; ++c) m.at(c, 3) = 3e38f;
  return m;
}

TEST(Traps, FrameBatches) {
  call("lerp", [] {
    return FrameArrays(FramePoint, [](const vec3* a, const vec3* b, vec3* out, std::size_t n) {
      vexo::lerp(a, b, kT, out, n);
    });
  }).with();
  call("quat.slerp", [] {
    return FrameArrays(FrameQuat, [](const quat* a, const quat* b, quat* out, std::size_t n) {
      quat::slerp(a, b, kT, out, n);
    });
  }).with();
  call("quat.nlerp", [] {
    return FrameArrays(FrameQuat, [](const quat* a, const quat* b, quat* out, std::size_t n) {
      quat::nlerp(a, b, kT, out, n);
    });
  }).with();
  call("mat4.fromTrs", [] {
    vec3 t[20], s[20];
    quat q[20];
    mat4 out[20];
    for (std::size_t n = 0; n <= 20; ++n) {
      for (std::size_t i = 0; i < n; ++i) {
        t[i] = FramePoint(i);
        q[i] = FrameQuat(i);
        s[i] = FramePoint(i + 3);
      }
      mat4::fromTrs(t, q, s, out, n);
    }
    return out[0].m[0];
  }).with();
  call("mat4.multiply", [] {
    return FrameArrays(FrameMatrix, [](const mat4* a, const mat4* b, mat4* out, std::size_t n) {
      mat4::multiply(a, b, out, n);
    });
  }).with();
  call("mat4.multiplyAffine", [] {
    mat4 a[20], b[20], out[20];
    for (std::size_t n = 0; n <= 20; ++n) {
      for (std::size_t i = 0; i < n; ++i) {
        a[i] = FrameMatrix(i);
        b[i] = FrameHugeBottomRow(i + 5);
      }
      mat4::multiplyAffine(a, b, out, n);
      mat4::multiplyAffine(a, b, a, n);
    }
    return out[0].m[0];
  }).with();
  call("mat4.multiplyHierarchyAffine", [] {
    mat4 local[20], world[20];
    int parent[20];
    for (std::size_t n = 0; n <= 20; ++n) {
      for (std::size_t i = 0; i < n; ++i) {
        local[i] = FrameHugeBottomRow(i);
        parent[i] = i % 5 == 4 ? -1 : i % 3 == 0 ? 0 : static_cast<int>(i) - 1;
      }
      mat4::multiplyHierarchyAffine(local, parent, world, n);
      mat4::multiplyHierarchyAffine(local, parent, local, n);
    }
    return world[0].m[0];
  }).with();
  call("mat4.multiplyHierarchy", [] {
    mat4 local[20], world[20];
    int parent[20];
    for (std::size_t n = 0; n <= 20; ++n) {
      for (std::size_t i = 0; i < n; ++i) {
        local[i] = FrameMatrix(i);
        parent[i] = i % 5 == 4 ? -1 : i % 3 == 0 ? 0 : static_cast<int>(i) - 1;
      }
      mat4::multiplyHierarchy(local, parent, world, n);
      mat4::multiplyHierarchy(local, parent, local, n);
    }
    return world[0].m[0];
  }).with();
  const auto cullTransformed = [](const frustum& g) {
    aabb boxes[20];
    mat4 world[20];
    unsigned char visible[20];
    std::size_t kept = 0;
    for (std::size_t n = 0; n <= 20; ++n) {
      for (std::size_t i = 0; i < n; ++i) {
        const float x = 1.5f * static_cast<float>(i) - 14.0f;
        boxes[i] =
            i % 6 == 5 ? aabb::empty() : aabb(vec3(-0.5f, 0.0f, -0.5f), vec3(0.5f, 1.0f, 0.5f));
        world[i] = mat4::translate(x, 0.0f, 0.0f) * FrameMatrix(i);
      }
      kept += g.cull(static_cast<const aabb*>(boxes), static_cast<const mat4*>(world), n, visible);
    }
    return kept;
  };
  const frustum f = frustum::fromMatrix(kViewProjection, clipDepth::NEGATIVE_ONE_TO_ONE);
  const frustum infinite = frustum::fromMatrix(
      mat4::perspectiveInfinite(1.0f, 1.5f, 0.5f, clipDepth::ZERO_TO_ONE) * kView,
      clipDepth::ZERO_TO_ONE);
  call("frustum.cull", cullTransformed).with(f).with(infinite).with(frustum());
}

#else

TEST(Traps, NeedsGlibcOnX86) {
  GTEST_SKIP() << "feenableexcept and SSE traps are glibc's on x86: the trap test does not run";
}

#endif  // VEXO_TEST_TRAPS

}  // namespace
