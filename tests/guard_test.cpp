// Guard pages: every public operation called with each of its argument
// objects against a page that can be neither read nor written, first with
// the object ending where that page begins, then with it starting where one
// ends. A load or store that reaches a single byte outside an object faults
// at once, inside the operation that made it; the handler below names the
// operation and the object before the process dies. Results are built in
// guarded memory too, where the compiler builds them in place (a mat4 or a
// ray, returned through memory). The batches (mat4::transformPoints,
// transformVectors, the batch quat::rotate, mat3's on 2D points, and a
// frame's batches) run on arrays of 0 to 20 elements (0 to 40 for those
// with 16-lane groups: the 3D points and directions, rotate and the
// culling of spheres and boxes) laid out the same way, in place and into
// a second array.
//
// Each call("type.member", ...) below is one overload of one operation, run
// with the argument values of each of its .with(...). guard_covered.py
// fails when an operation of the header has more overloads than call()s
// here (or fewer), so none can be added without one.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

#include "support.hpp"

#if defined(__has_include)
#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>) && __has_include(<signal.h>)
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#define VEXO_TEST_GUARD_PAGES 1
#endif
#endif

namespace {

#if defined(VEXO_TEST_GUARD_PAGES)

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

// Which side of an object its guard page lies on.
enum class Edge { kEnd, kStart };

// What the fault handler knows: the operation running, and every guarded
// object alive with the mapping around it.
struct Region {
  const char* what;  // "argument", "the result", ...
  int number;        // of an argument, else 0
  const char* begin;
  std::size_t size;
  const char* map;
  std::size_t mapSize;
};
const char* gOperation = nullptr;
const int kRegions = 16;  // more than the arguments and result of any call
Region gRegions[kRegions];
bool gUsed[kRegions];
struct sigaction gPrevious[2];

// The handler's report, built without allocating.
struct Message {
  char text[512];
  std::size_t length;
  void add(const char* s) {
    while (*s != '\0' && length < sizeof text) text[length++] = *s++;
  }
  void add(std::size_t n) {
    char digits[24];
    int k = 0;
    do {
      digits[k++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    while (k > 0 && length < sizeof text) text[length++] = digits[--k];
  }
};

// Reports which object's guard page the faulting address lies in, then
// hands the fault back to whoever had it before (the sanitizer's handler,
// or the default action): returning retries the access, which faults again.
void OnFault(int number, siginfo_t* info, void*) {
  Message m;
  m.length = 0;
  const char* address = static_cast<const char*>(info->si_addr);
  m.add("\nguard page reached in ");
  m.add(gOperation != nullptr ? gOperation : "(no operation)");
  for (int i = 0; i < kRegions; ++i) {
    const Region& r = gRegions[i];
    if (!gUsed[i] || address < r.map || address >= r.map + r.mapSize) continue;
    m.add(": ");
    m.add(r.what);
    if (r.number > 0) {
      m.add(" ");
      m.add(static_cast<std::size_t>(r.number));
    }
    m.add(" (");
    m.add(r.size);
    if (address >= r.begin + r.size) {
      m.add(" bytes), at its end + ");
      m.add(static_cast<std::size_t>(address - (r.begin + r.size)));
    } else {
      m.add(" bytes), at its start - ");
      m.add(static_cast<std::size_t>(r.begin - address));
    }
  }
  m.add("\n");
  if (write(2, m.text, m.length) < 0) {
    // Nothing more can be done about it here.
  }
  sigaction(number, &gPrevious[number == SIGSEGV ? 0 : 1], nullptr);
}

bool InstallHandler() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGSEGV, &action, &gPrevious[0]) == 0 &&
         sigaction(SIGBUS, &action, &gPrevious[1]) == 0;
}

// `size` bytes with pages of their own, between two pages that can be
// neither read nor written, against the one after them (kEnd) or the one
// before (kStart). Zero bytes lie right at the guard.
class GuardedBytes {
 public:
  GuardedBytes(std::size_t size, Edge edge, const char* what, int number) {
    static const bool installed = InstallHandler();
    if (!installed) std::abort();
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = size == 0 ? 1 : (size + page - 1) / page;
    mapSize_ = (pages + 2) * page;
    void* map = mmap(nullptr, mapSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) std::abort();
    map_ = static_cast<char*>(map);
    if (mprotect(map_, page, PROT_NONE) != 0 ||
        mprotect(map_ + mapSize_ - page, page, PROT_NONE) != 0) {
      std::abort();
    }
    data_ = edge == Edge::kEnd ? map_ + mapSize_ - page - size : map_ + page;
    for (slot_ = 0; slot_ < kRegions && gUsed[slot_]; ++slot_) {
    }
    if (slot_ == kRegions) std::abort();
    gRegions[slot_] = Region{what, number, data_, size, map_, mapSize_};
    gUsed[slot_] = true;
  }
  ~GuardedBytes() {
    gUsed[slot_] = false;
    munmap(map_, mapSize_);
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  void* data() const { return data_; }

 private:
  char* map_;
  std::size_t mapSize_;
  char* data_;
  int slot_;
};

// n copies of `value` in guarded memory.
template <class T>
class Guarded {
 public:
  Guarded(std::size_t n, const T& value, Edge edge, const char* what, int number = 0)
      : bytes_(n * sizeof(T), edge, what, number) {
    for (std::size_t i = 0; i < n; ++i) ::new (static_cast<void*>(data() + i)) T(value);
  }
  T* data() const { return static_cast<T*>(bytes_.data()); }

 private:
  GuardedBytes bytes_;
};

// Keeps the compiler from carrying values it stored into guarded memory
// over to the operation's loads: they must read the pages.
void Barrier() { __asm__ __volatile__("" : : : "memory"); }

struct Operation {
  explicit Operation(const char* name) { gOperation = name; }
  ~Operation() { gOperation = nullptr; }
};

// Whether two results hold the same bits: every byte, but for a trs only
// its members', since its bool leaves padding that no copy need keep.
template <class R>
bool SameResult(const R& a, const R& b) {
  return std::memcmp(&a, &b, sizeof(R)) == 0;
}
bool SameResult(const vexo::trs& a, const vexo::trs& b) {
  return SameResult(a.translation, b.translation) && SameResult(a.rotation, b.rotation) &&
         SameResult(a.scale, b.scale) && a.isTrs == b.isTrs;
}

// One overload of one operation, `f` a lambda that calls it on its
// parameters, run by with() on guarded copies of the arguments at both
// edges. The result must have the bits of the same call on the caller's
// copies.
template <class F>
class Call {
 public:
  Call(const char* operation, F f) : operation_(operation), f_(f) {}

  template <class... Args>
  Call& with(const Args&... args) {
    for (const Edge edge : {Edge::kEnd, Edge::kStart}) {
      run(edge, std::index_sequence_for<Args...>(), args...);
    }
    return *this;
  }

 private:
  template <std::size_t... I, class... Args>
  void run(Edge edge, std::index_sequence<I...>, const Args&... args) {
    using R = decltype(f_(args...));
    const Operation running(operation_);
    const auto placed = std::make_tuple(std::unique_ptr<Guarded<Args>>(
        new Guarded<Args>(1, args, edge, "argument", static_cast<int>(I) + 1))...);
    static_cast<void>(placed);  // unused by a call without arguments
    const Guarded<unsigned char> result(sizeof(R), 0, edge, "the result");
    Barrier();
    ::new (static_cast<void*>(result.data())) R(f_(*std::get<I>(placed)->data()...));
    const R want = f_(args...);
    EXPECT_TRUE(SameResult(*static_cast<const R*>(static_cast<const void*>(result.data())), want))
        << operation_
        << (edge == Edge::kEnd ? ", objects ending at a guard page"
                               : ", objects starting at a guard page");
  }

  const char* operation_;
  F f_;
};
template <class F>
Call<F> call(const char* operation, F f) {
  return Call<F>(operation, f);
}

// Arguments: general values that take each operation's main path (and for
// some a second one), with no NaN in any result, so that the bits compare.
const vec3 kA(1.5f, -2.25f, 3.0f);
const vec3 kB(-0.75f, 4.0f, 0.5f);
const vec3 kTiny(1e-5f, 0.0f, -1e-5f);  // degenerate: shorter than the threshold
const vec4 kP(1.5f, -2.0f, 0.25f, 2.0f);
const vec4 kQ(0.5f, 3.0f, -1.25f, -0.5f);
const vec4 kViewport(0.0f, 0.0f, 640.0f, 480.0f);
const quat kR(0.18257418f, 0.36514837f, 0.5477226f, 0.73029674f);
const quat kS(-0.5f, 0.5f, 0.5f, 0.5f);
const quat kNearR(0.1826f, 0.3651f, 0.5477f, 0.7303f);  // slerp blends linearly
const mat4 kView = mat4::lookAt(vec3(1, 2, 5), vec3(0, 0.5f, 0), vec3(0, 1, 0));
const mat4 kProjection = mat4::perspective(1.0f, 1.5f, 0.5f, 50.0f);
const mat4 kViewProjection = kProjection * kView;  // every row in use, w varies
const mat4 kAffine =
    mat4::translate(1, -2, 3) * mat4::rotate(vec3(1, 2, 3), 0.7f) * mat4::scale(2, 0.5f, 1.5f);
const ray kRay(vec3(0.5f, 0.25f, 4.0f), vec3(0.0f, 0.0f, -1.0f));
const float kT = 0.25f;
const plane kPlane(vec3(0.6f, 0.0f, -0.8f), 1.25f);
const sphere kSphere(vec3(0.5f, -0.25f, 1.0f), 0.75f);
const aabb kBox(vec3(-1.0f, -0.5f, -2.0f), vec3(0.75f, 1.5f, 1.0f));
const frustum kFrustum = frustum::fromMatrix(kViewProjection, clipDepth::NEGATIVE_ONE_TO_ONE);

// vec2's arguments: two general vectors, and one shorter than the
// threshold.
const vec2 kA2(1.5f, -2.25f);
const vec2 kB2(-0.75f, 4.0f);
const vec2 kTiny2(1e-5f, -1e-5f);

TEST(Guard, Vec2) {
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
  call("vec2.length", [](const vec2& v) { return v.length(); }).with(kA2);
  call("vec2.normalized", [](const vec2& v) { return v.normalized(); }).with(kA2).with(kTiny2);
  call("vec2.operator==", [](const vec2& a, const vec2& b) { return a == b; })
      .with(kA2, kB2)
      .with(kA2, kA2);
  call("vec2.operator!=", [](const vec2& a, const vec2& b) { return a != b; }).with(kA2, kB2);
  call("vec2.operator[]", [](const vec2& v, int i) { return v[i]; }).with(kA2, 0).with(kA2, 1);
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
  call("distance", [](const vec2& a, const vec2& b) {
    return vexo::distance(a, b);
  }).with(kA2, kB2);
  call("clamp", [](float v, float lo, float hi) { return vexo::clamp(v, lo, hi); })
      .with(kT, -1.0f, 2.0f)
      .with(3.0f, -1.0f, 2.0f);
}

TEST(Guard, Vec3) {
  call("vec3.operator+", [](const vec3& a, const vec3& b) { return a + b; }).with(kA, kB);
  call("vec3.operator-", [](const vec3& a, const vec3& b) { return a - b; }).with(kA, kB);
  call("vec3.operator-", [](const vec3& v) { return -v; }).with(kA);
  call("vec3.operator/", [](const vec3& v, float s) { return v / s; }).with(kA, 3.0f);
  call("vec3.dot", [](const vec3& a, const vec3& b) { return a.dot(b); }).with(kA, kB);
  call("vec3.cross", [](const vec3& a, const vec3& b) { return a.cross(b); }).with(kA, kB);
  call("vec3.lengthSquared", [](const vec3& v) { return v.lengthSquared(); }).with(kA);
  call("vec3.length", [](const vec3& v) { return v.length(); }).with(kA);
  call("vec3.normalized", [](const vec3& v) { return v.normalized(); }).with(kA).with(kTiny);
  call("vec3.operator*", [](const vec3& v, float s) { return v * s; }).with(kA, kT);
  call("vec3.operator*", [](float s, const vec3& v) { return s * v; }).with(kT, kA);
  call("vec3.operator*", [](const vec3& a, const vec3& b) { return a * b; }).with(kA, kB);
  call("vec3.operator/", [](const vec3& a, const vec3& b) { return a / b; }).with(kA, kB);
  // A constructor, so no operation to the coverage check, but the splat
  // builds its vector from one float: called as the operations are.
  const auto splat = [](float s) { return vec3(s); };
  Call<decltype(splat)>("vec3.vec3/splat", splat).with(kT);
  // A constructor too, reading a vec2 object.
  const auto fromVec2 = [](const vec2& v, float z) { return vec3(v, z); };
  Call<decltype(fromVec2)>("vec3.vec3/vec2", fromVec2).with(kA2, kT);
  call("vec3.operator==", [](const vec3& a, const vec3& b) { return a == b; })
      .with(kA, kB)
      .with(kA, kA);
  call("vec3.operator!=", [](const vec3& a, const vec3& b) { return a != b; }).with(kA, kB);
  call("vec3.operator[]", [](const vec3& v, int i) { return v[i]; })
      .with(kA, 0)
      .with(kA, 1)
      .with(kA, 2);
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
  call("distance", [](const vec3& a, const vec3& b) { return vexo::distance(a, b); }).with(kA, kB);
}

TEST(Guard, Vec4) {
  call("vec4.perspectiveDivide", [](const vec4& v) { return v.perspectiveDivide(); })
      .with(kP)
      .with(vec4(1, 2, 3, 0));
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
  // clang-format off
  call("vec4.operator==", [](const vec4& a, const vec4& b) { return a == b; }).with(kP, kP);
  call("vec4.operator!=", [](const vec4& a, const vec4& b) { return a != b; }).with(kP, kQ);
  call("vec4.operator[]", [](const vec4& v, int i) { return v[i]; })
      .with(kP, 0)
      .with(kP, 3);
  // clang-format on
  call("vec4.xyz", [](const vec4& v) { return v.xyz(); }).with(kP);
  call("vec4.xy", [](const vec4& v) { return v.xy(); }).with(kP);
  const auto splat = [](float s) { return vec4(s); };
  Call<decltype(splat)>("vec4.vec4/splat", splat).with(kT);
}

TEST(Guard, Mat4Builders) {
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
  call("mat4.rotate", [](const vec3& axis, float a) {
    return mat4::rotate(axis, a);
  }).with(kA, 0.7f);
  call("mat4.perspective", [](float fovY, float aspect, float zNear, float zFar) {
    return mat4::perspective(fovY, aspect, zNear, zFar);
  }).with(1.0f, 1.5f, 0.5f, 50.0f);
  call("mat4.perspective", [](float fovY, float aspect, float zNear, float zFar, clipDepth depth) {
    return mat4::perspective(fovY, aspect, zNear, zFar, depth);
  }).with(1.0f, 1.5f, 0.5f, 50.0f, clipDepth::ZERO_TO_ONE);
  call("mat4.perspectiveInfinite", [](float fovY, float aspect, float zNear, clipDepth depth) {
    return mat4::perspectiveInfinite(fovY, aspect, zNear, depth);
  }).with(1.0f, 1.5f, 0.5f, clipDepth::ONE_TO_ZERO);
  call("mat4.frustum", [](float l, float r, float b, float t, float n, float f, clipDepth depth) {
    return mat4::frustum(l, r, b, t, n, f, depth);
  }).with(-1.0f, 2.0f, -0.5f, 1.5f, 0.5f, 50.0f, clipDepth::NEGATIVE_ONE_TO_ONE);
  call("mat4.ortho", [](float l, float r, float b, float t, float n, float f, clipDepth depth) {
    return mat4::ortho(l, r, b, t, n, f, depth);
  }).with(-1.0f, 2.0f, -0.5f, 1.5f, 0.5f, 50.0f, clipDepth::ZERO_TO_ONE);
  call("mat4.lookAt", [](const vec3& eye, const vec3& target,
                         const vec3& up) { return mat4::lookAt(eye, target, up); })
      .with(kA, kB, vec3(0, 1, 0))
      .with(kA, kA, vec3(0, 1, 0));
  call("mat4.fromColumns", [](const vec4& c0, const vec4& c1, const vec4& c2, const vec4& c3) {
    return mat4::fromColumns(c0, c1, c2, c3);
  }).with(kP, kQ, kViewport, vec4(0, 0, 0, 1));
  call("mat4.fromQuat", [](const quat& q) { return mat4::fromQuat(q); }).with(kR);
}

TEST(Guard, Mat4Operations) {
  call("mat4.operator*", [](const mat4& m, const vec4& v) {
    return m * v;
  }).with(kViewProjection, kP);
  call("mat4.operator*", [](const mat4& a, const mat4& b) {
    return a * b;
  }).with(kProjection, kView);
  call("mat4.multiplyAffine", [](const mat4& a, const mat4& b) {
    return mat4::multiplyAffine(a, b);
  }).with(kAffine, kView);
  call("mat4.transformPoint", [](const mat4& m, const vec3& p) {
    return m.transformPoint(p);
  }).with(kViewProjection, kA);
  call("mat4.transformVector", [](const mat4& m, const vec3& v) {
    return m.transformVector(v);
  }).with(kAffine, kA);
  call("mat4.column", [](const mat4& m, int c) { return m.column(c); })
      .with(kAffine, 0)
      .with(kAffine, 3);
  call("mat4.row", [](const mat4& m, int r) { return m.row(r); }).with(kAffine, 0).with(kAffine, 3);
  call("mat4.transposed", [](const mat4& m) { return m.transposed(); }).with(kAffine);
  call("mat4.determinant", [](const mat4& m) { return m.determinant(); }).with(kViewProjection);
  call("mat4.inverted", [](const mat4& m) { return m.inverted(); })
      .with(kViewProjection)
      .with(mat4());
  call("mat4.invertedAffine", [](const mat4& m) { return m.invertedAffine(); }).with(kAffine);
  call("mat4.normalMatrix", [](const mat4& m) { return m.normalMatrix(); }).with(kAffine);
}

// A batch on arrays of n points of type V, n from 0 to kMost, both edges,
// in place and from one array into another; every point gets the single
// call's bits, and nothing around the arrays is touched (before or after
// them is a guard page). point(f) is the point of index f.
template <class V, std::size_t kMost, class Point, class Batch, class Single>
bool BatchesArraysOf(Point point, Batch batch, Single single) {
  bool same = true;
  for (const Edge edge : {Edge::kEnd, Edge::kStart}) {
    for (std::size_t n = 0; n <= kMost; ++n) {
      V points[kMost], want[kMost];
      for (std::size_t i = 0; i < n; ++i) {
        points[i] = point(static_cast<float>(i));
        want[i] = single(points[i]);
      }
      const Guarded<V> in(n, V(), edge, "the input array");
      const Guarded<V> out(n, V(-1.0f), edge, "the output array");
      const Guarded<V> inPlace(n, V(), edge, "the array transformed in place");
      std::copy(points, points + n, in.data());
      std::copy(points, points + n, inPlace.data());
      Barrier();
      batch(static_cast<const V*>(in.data()), out.data(), n);
      batch(static_cast<const V*>(inPlace.data()), inPlace.data(), n);
      for (std::size_t i = 0; i < n; ++i) {
        const bool ok = std::memcmp(&out.data()[i], &want[i], sizeof(V)) == 0 &&
                        std::memcmp(&inPlace.data()[i], &want[i], sizeof(V)) == 0;
        EXPECT_TRUE(ok) << "point " << i << " of " << n;
        same = same && ok;
      }
    }
  }
  return same;
}

// The 3D batches work in groups of 16, 8 or 4 (as far as the path has
// them) and finish with one more group for the last points, so arrays of
// 0 to 40 take every mix of groups and the rest.
template <class Batch, class Single>
bool BatchesArrays(Batch batch, Single single) {
  return BatchesArraysOf<vec3, 40>(
      [](float f) { return vec3(0.37f * f - 3.0f, 2.0f - 0.11f * f, -1.0f - 0.5f * f); }, batch,
      single);
}

// The projection, whose points divide by w, and the affine matrix, whose
// batch multiplies by 1 instead.
TEST(Guard, Mat4TransformPoints) {
  call("mat4.transformPoints",
       [](const mat4& m) {
         return BatchesArrays(
             [&](const vec3* in, vec3* out, std::size_t n) { m.transformPoints(in, out, n); },
             [&](const vec3& p) { return m.transformPoint(p); });
       })
      .with(kViewProjection)
      .with(kAffine);
}

TEST(Guard, Batches) {
  call("mat4.transformVectors", [](const mat4& m) {
    return BatchesArrays(
        [&](const vec3* in, vec3* out, std::size_t n) { m.transformVectors(in, out, n); },
        [&](const vec3& v) { return m.transformVector(v); });
  }).with(kAffine);
  call("quat.rotate", [](const quat& q) {
    return BatchesArrays([&](const vec3* in, vec3* out, std::size_t n) { q.rotate(in, out, n); },
                         [&](const vec3& v) { return q.rotate(v); });
  }).with(kR);
}

// mat3 batches
// The 2D batches as BatchesArrays runs the 3D ones, on arrays of 0 to 20
// points: groups of 16, 8 or 4 points, and one more group for the last one to
// three.
template <class Batch, class Single>
bool BatchesArrays2D(Batch batch, Single single) {
  return BatchesArraysOf<vec2, 20>([](float f) { return vec2(0.37f * f - 3.0f, 2.0f - 0.11f * f); },
                                   batch, single);
}

// A matrix whose points divide by w = (0.125x + 0.25y) + 1.5, and an affine
// one, which never divides.
const vexo::mat3 kProjective2D = vexo::mat3::fromColumns(
    vec3(1.5f, 0.25f, 0.125f), vec3(-0.5f, 2.0f, 0.25f), vec3(3.0f, -1.0f, 1.5f));
const vexo::mat3 kAffine2D =
    vexo::mat3::translate(1.5f, -2.0f) * vexo::mat3::rotate(0.7f) * vexo::mat3::scale(2.0f, 0.5f);

TEST(Guard, Mat3Batches) {
  using vexo::mat3;
  call("mat3.transformPoints",
       [](const mat3& m) {
         return BatchesArrays2D(
             [&](const vec2* in, vec2* out, std::size_t n) { m.transformPoints(in, out, n); },
             [&](const vec2& p) { return m.transformPoint(p); });
       })
      .with(kProjective2D)
      .with(kAffine2D);
  call("mat3.transformVectors", [](const mat3& m) {
    return BatchesArrays2D(
        [&](const vec2* in, vec2* out, std::size_t n) { m.transformVectors(in, out, n); },
        [&](const vec2& v) { return m.transformVector(v); });
  }).with(kAffine2D);
}

// mat3, its conversions to and from mat4, and the GPU layout types: a 3x3
// with every element in use, a 2D transform (bottom row (0, 0, 1)) and a
// rotation.
using vexo::mat3;
using vexo::paddedMat3;
using vexo::paddedVec3;
using vexo::vec2;
const mat3 kGeneral =
    mat3::fromColumns(vec3(1.5f, -0.5f, 0.25f), vec3(0.75f, 2.0f, -0.5f), vec3(-1.0f, 0.5f, 2.0f));
const mat3 kPlanar = mat3::translate(1, -2) * mat3::rotate(0.7f) * mat3::scale(2, 0.5f);
const vec2 kUv(1.5f, -2.25f);

TEST(Guard, Mat3) {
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
  call("mat3.fromQuat", [](const quat& q) { return mat3::fromQuat(q); }).with(kR);
  call("mat3.column", [](const mat3& m, int c) { return m.column(c); })
      .with(kGeneral, 0)
      .with(kGeneral, 2);
  call("mat3.row", [](const mat3& m, int r) { return m.row(r); })
      .with(kGeneral, 0)
      .with(kGeneral, 2);
  call("mat3.transposed", [](const mat3& m) { return m.transposed(); }).with(kGeneral);
  call("mat3.operator==", [](const mat3& a, const mat3& b) { return a == b; })
      .with(kGeneral, kGeneral)
      .with(kGeneral, kPlanar);
  call("mat3.operator!=", [](const mat3& a, const mat3& b) {
    return a != b;
  }).with(kGeneral, kPlanar);
  call("mat3.operator*", [](const mat3& m, const vec3& v) { return m * v; }).with(kGeneral, kA);
  call("mat3.operator*", [](const mat3& a, const mat3& b) {
    return a * b;
  }).with(kGeneral, kPlanar);
  call("mat3.determinant", [](const mat3& m) { return m.determinant(); }).with(kGeneral);
  call("mat3.inverted", [](const mat3& m) { return m.inverted(); }).with(kGeneral).with(mat3());
  call("mat3.transformPoint", [](const mat3& m, const vec2& p) { return m.transformPoint(p); })
      .with(kPlanar, kUv)
      .with(kGeneral, kUv);
  call("mat3.transformVector", [](const mat3& m, const vec2& v) {
    return m.transformVector(v);
  }).with(kPlanar, kUv);
  call("mat4.fromMat3", [](const mat3& m) { return mat4::fromMat3(m); }).with(kGeneral);
  call("mat4.normalMatrix3", [](const mat4& m) { return m.normalMatrix3(); })
      .with(kAffine)
      .with(mat4());
  call("approxEqual", [](const mat3& a, const mat3& b, float tol) {
    return vexo::approxEqual(a, b, tol);
  }).with(kGeneral, kPlanar, 1e-6f);
  call("paddedVec3.xyz", [](const paddedVec3& p) { return p.xyz(); }).with(paddedVec3(kA));
  call("paddedMat3.unpadded", [](const paddedMat3& p) {
    return p.unpadded();
  }).with(paddedMat3(kGeneral));
  // Constructors, so no operations to the coverage check, but each moves
  // its argument's floats into a larger object: called as the operations
  // are.
  const auto padVector = [](const vec3& v) { return paddedVec3(v); };
  Call<decltype(padVector)>("paddedVec3.paddedVec3", padVector).with(kA);
  const auto padMatrix = [](const mat3& m) { return paddedMat3(m); };
  Call<decltype(padMatrix)>("paddedMat3.paddedMat3", padMatrix).with(kGeneral);
}

// aabb::fromPoints on arrays of 0 to 20 points at either edge: the box of
// the points merged one at a time. 0 points lie right at the guard page and
// must not be read.
bool BoxesOfArrays() {
  bool same = true;
  for (const Edge edge : {Edge::kEnd, Edge::kStart}) {
    for (std::size_t n = 0; n <= 20; ++n) {
      const Guarded<vec3> points(n, vec3(), edge, "the points");
      aabb want = aabb::empty();
      for (std::size_t i = 0; i < n; ++i) {
        const float f = static_cast<float>(i);
        points.data()[i] = vec3(0.37f * f - 3.0f, 2.0f - 0.11f * f, i % 3 == 0 ? f : -f);
        want = want.merged(points.data()[i]);
      }
      Barrier();
      const aabb box = aabb::fromPoints(points.data(), n);
      const bool ok = std::memcmp(&box, &want, sizeof box) == 0;
      EXPECT_TRUE(ok) << n << " points";
      same = same && ok;
    }
  }
  return same;
}

// A frustum's batch on arrays of n volumes, n from 0 to 40, at either edge:
// each visibility byte that of intersects() on the volume, the count
// returned the number of 1s. Each run of 20 volumes goes from one side of
// the frustum across to the other, so that visible and culled ones
// alternate within a group of 16, of 8 and of 4 and in the rest.
template <class Volume, class Make>
bool CullsArrays(const frustum& f, Make make) {
  bool same = true;
  for (const Edge edge : {Edge::kEnd, Edge::kStart}) {
    for (std::size_t n = 0; n <= 40; ++n) {
      const Guarded<Volume> volumes(n, Volume(), edge, "the volumes");
      const Guarded<unsigned char> visible(n, 7, edge, "the visibility array");
      std::size_t want = 0;
      for (std::size_t i = 0; i < n; ++i) {
        volumes.data()[i] = make(static_cast<float>(i % 20));
        want += f.intersects(volumes.data()[i]) ? 1 : 0;
      }
      Barrier();
      const std::size_t kept =
          f.cull(static_cast<const Volume*>(volumes.data()), n, visible.data());
      bool ok = kept == want;
      for (std::size_t i = 0; i < n; ++i) {
        ok = ok && visible.data()[i] == (f.intersects(volumes.data()[i]) ? 1 : 0);
      }
      EXPECT_TRUE(ok) << n << " volumes";
      same = same && ok;
    }
  }
  return same;
}

TEST(Guard, Bounds) {
  call("plane.fromPointNormal", [](const vec3& p, const vec3& n) {
    return plane::fromPointNormal(p, n);
  }).with(kA, kB);
  call("plane.fromPoints",
       [](const vec3& a, const vec3& b, const vec3& c) { return plane::fromPoints(a, b, c); })
      .with(kA, kB, kTiny)
      .with(kA, kA, kB);
  call("plane.signedDistance", [](const plane& p, const vec3& v) {
    return p.signedDistance(v);
  }).with(kPlane, kA);
  call("plane.normalized", [](const plane& p) { return p.normalized(); })
      .with(plane(kB, 2.0f))
      .with(plane(kTiny, 2.0f));
  call("sphere.transformed", [](const sphere& s, const mat4& m) { return s.transformed(m); })
      .with(kSphere, kAffine)
      .with(sphere(kA, -1.0f), kAffine);
  call("aabb.empty", [] { return aabb::empty(); }).with();
  call("aabb.isEmpty", [](const aabb& b) { return b.isEmpty(); }).with(kBox).with(aabb::empty());
  call("aabb.merged", [](const aabb& a, const aabb& b) {
    return a.merged(b);
  }).with(kBox, aabb(kA, kA));
  call("aabb.merged", [](const aabb& b, const vec3& p) { return b.merged(p); }).with(kBox, kB);
  call("aabb.fromPoints", [] { return BoxesOfArrays(); }).with();
  call("aabb.centre", [](const aabb& b) { return b.centre(); }).with(kBox);
  call("aabb.halfExtents", [](const aabb& b) { return b.halfExtents(); }).with(kBox);
  call("aabb.contains", [](const aabb& b, const vec3& p) { return b.contains(p); })
      .with(kBox, kTiny)
      .with(kBox, kA);
  call("aabb.intersects", [](const aabb& a, const aabb& b) { return a.intersects(b); })
      .with(kBox, aabb(kTiny, kA))
      .with(kBox, aabb(kA, kA));
  call("aabb.transformed", [](const aabb& b, const mat4& m) { return b.transformed(m); })
      .with(kBox, kAffine)
      .with(aabb::empty(), kAffine);
}

TEST(Guard, Culling) {
  call("frustum.fromMatrix",
       [](const mat4& m, clipDepth depth) { return frustum::fromMatrix(m, depth); })
      .with(kViewProjection, clipDepth::NEGATIVE_ONE_TO_ONE)
      .with(mat4::perspectiveInfinite(1.0f, 1.5f, 0.5f, clipDepth::ZERO_TO_ONE) * kView,
            clipDepth::ZERO_TO_ONE);
  call("frustum.contains", [](const frustum& f, const vec3& p) { return f.contains(p); })
      .with(kFrustum, kTiny)
      .with(kFrustum, vec3(0, 0, 9));
  call("frustum.intersects", [](const frustum& f, const sphere& s) { return f.intersects(s); })
      .with(kFrustum, kSphere)
      .with(kFrustum, sphere(vec3(30, 0, 0), 1.0f));
  call("frustum.intersects", [](const frustum& f, const aabb& b) { return f.intersects(b); })
      .with(kFrustum, kBox)
      .with(kFrustum, aabb(vec3(30, 0, 0), vec3(31, 1, 1)));
  call("frustum.cull", [](const frustum& f) {
    return CullsArrays<sphere>(
        f, [](float i) { return sphere(vec3(1.5f * i - 14.0f, 0.5f, 0.0f), i * 0.125f); });
  }).with(kFrustum);
  call("frustum.cull", [](const frustum& f) {
    return CullsArrays<aabb>(f, [](float i) {
      return aabb(vec3(1.5f * i - 14.0f, 0.0f, -0.5f), vec3(1.5f * i - 13.5f, 1.0f, 0.5f));
    });
  }).with(kFrustum);
}

TEST(Guard, Quat) {
  call("quat.operator[]", [](const quat& q, int i) { return q[i]; }).with(kR, 0).with(kR, 3);
  call("quat.fromAxisAngle", [](const vec3& axis, float a) {
    return quat::fromAxisAngle(axis, a);
  }).with(kA, 0.7f);
  call("quat.lengthSquared", [](const quat& q) { return q.lengthSquared(); }).with(kR);
  call("quat.length", [](const quat& q) { return q.length(); }).with(kR);
  call("quat.normalized", [](const quat& q) { return q.normalized(); }).with(kS);
  call("quat.conjugate", [](const quat& q) { return q.conjugate(); }).with(kR);
  call("quat.operator*", [](const quat& a, const quat& b) { return a * b; }).with(kR, kS);
  call("quat.operator*", [](const quat& q, float s) { return q * s; }).with(kR, kT);
  call("quat.operator*", [](float s, const quat& q) { return s * q; }).with(kT, kR);
  call("quat.operator+", [](const quat& a, const quat& b) { return a + b; }).with(kR, kS);
  call("quat.rotate", [](const quat& q, const vec3& v) { return q.rotate(v); }).with(kR, kA);
  call("quat.slerp", [](const quat& a, const quat& b, float t) { return quat::slerp(a, b, t); })
      .with(kR, kS, kT)
      .with(kR, kNearR, kT);
  call("quat.dot", [](const quat& a, const quat& b) { return a.dot(b); }).with(kR, kS);
  call("quat.inverted", [](const quat& q) { return q.inverted(); }).with(kS);
  call("quat.operator-", [](const quat& q) { return -q; }).with(kR);
  call("quat.operator-", [](const quat& a, const quat& b) { return a - b; }).with(kR, kS);
  call("quat.operator==", [](const quat& a, const quat& b) { return a == b; }).with(kR, kR);
  call("quat.operator!=", [](const quat& a, const quat& b) { return a != b; }).with(kR, kS);
  call("quat.nlerp", [](const quat& a, const quat& b, float t) {
    return quat::nlerp(a, b, t);
  }).with(kR, kS, kT);
  call("quat.fromTo", [](const vec3& a, const vec3& b) { return quat::fromTo(a, b); })
      .with(kA, kB)
      .with(kA, -kA);
  call("quat.fromMat4", [](const mat4& m) {
    return quat::fromMat4(m);
  }).with(mat4::rotate(kA, 0.7f));
}

// Euler angles, axis and angle, lookRotation and lookTo, fromTrs and
// decompose, each on its main path and its fallbacks.
TEST(Guard, Orientation) {
  using vexo::eulerOrder;
  call("quat.fromEuler",
       [](const vec3& angles, eulerOrder o) { return quat::fromEuler(angles, o); })
      .with(kA, eulerOrder::YXZ)
      .with(kA, eulerOrder::ZYX);
  call("quat.toEuler", [](const quat& q, eulerOrder o) { return q.toEuler(o); })
      .with(kR, eulerOrder::XZY)
      .with(quat(0.5f, 0.5f, 0.5f, 0.5f), eulerOrder::XYZ);  // gimbal lock
  call("mat4.fromEuler", [](const vec3& angles, eulerOrder o) {
    return mat4::fromEuler(angles, o);
  }).with(kA, eulerOrder::ZXY);
  call("quat.angle", [](const quat& q) { return q.angle(); }).with(kR);
  call("quat.axis", [](const quat& q) { return q.axis(); }).with(kR).with(-kR).with(quat());
  call("quat.toAxisAngle", [](const quat& q) { return q.toAxisAngle(); }).with(kS);
  call("quat.lookRotation",
       [](const vec3& forward, const vec3& up) { return quat::lookRotation(forward, up); })
      .with(kA, vec3(0, 1, 0))
      .with(kA, kA)      // up along forward: fromTo
      .with(kTiny, kB);  // degenerate forward: the identity
  call("mat4.lookTo", [](const vec3& eye, const vec3& direction,
                         const vec3& up) { return mat4::lookTo(eye, direction, up); })
      .with(kA, kB, vec3(0, 1, 0))
      .with(kA, vec3(), vec3(0, 1, 0));
  call("mat4.fromTrs", [](const vec3& t, const quat& r, const vec3& s) {
    return mat4::fromTrs(t, r, s);
  }).with(kA, kR, kB);
  vexo::trs parts;
  parts.translation = kA;
  parts.rotation = kR;
  parts.scale = kB;
  call("mat4.fromTrs", [](const vexo::trs& p) { return mat4::fromTrs(p); }).with(parts);
  call("mat4.decompose", [](const mat4& m) { return m.decompose(); })
      .with(kAffine)
      .with(mat4::fromTrs(kA, kR, vec3(2, -0.5f, 0)))  // a reflection, a zero column
      .with(kViewProjection);                          // projective
}

TEST(Guard, Ray) {
  call("ray.pointAt", [](const ray& r, float t) { return r.pointAt(t); }).with(kRay, kT);
  call("ray.intersectPlane", [](const ray& r, const vec3& n, float offset) {
    return r.intersectPlane(n, offset);
  }).with(kRay, vec3(0, 0, 1), -1.0f);
  call("ray.intersectSphere", [](const ray& r, const vec3& c, float radius) {
    return r.intersectSphere(c, radius);
  }).with(kRay, vec3(0.5f, 0, 0), 1.0f);
  call("ray.intersectAabb", [](const ray& r, const aabb& b) { return r.intersectAabb(b); })
      .with(kRay, kBox)
      .with(ray(kA, vec3(0, 0, -1)), kBox);
  call("ray.intersectTriangle", [](const ray& r, const vec3& a, const vec3& b,
                                   const vec3& c) { return r.intersectTriangle(a, b, c); })
      .with(kRay, vec3(-1, -1, 0), vec3(2, -1, 0), vec3(0, 2, 0))
      .with(kRay, vec3(-1, -1, 0), vec3(2, -1, 0), vec3(-1, -1, 0));
  call("ray.hitTriangle", [](const ray& r, const vec3& a, const vec3& b, const vec3& c) {
    return r.hitTriangle(a, b, c);
  }).with(kRay, vec3(-1, -1, 0), vec3(2, -1, 0), vec3(0, 2, 0));
}

TEST(Guard, Functions) {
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
  call("project", [](const vec3& p, const mat4& view, const mat4& projection, const vec4& viewport,
                     clipDepth depth) {
    return vexo::project(p, view, projection, viewport, depth);
  }).with(kB, kView, kProjection, kViewport, clipDepth::NEGATIVE_ONE_TO_ONE);
  call("unProject", [](const vec3& w, const mat4& view, const mat4& projection,
                       const vec4& viewport, clipDepth depth) {
    return vexo::unProject(w, view, projection, viewport, depth);
  }).with(vec3(320, 200, 0.5f), kView, kProjection, kViewport, clipDepth::ZERO_TO_ONE);
  call("pickRay", [](float x, float y, const mat4& view, const mat4& projection,
                     const vec4& viewport, clipDepth depth) {
    return vexo::pickRay(x, y, view, projection, viewport, depth);
  }).with(320.0f, 200.0f, kView, kProjection, kViewport, clipDepth::ONE_TO_ZERO);
  call("approxEqual", [](float a, float b, float tol) {
    return vexo::approxEqual(a, b, tol);
  }).with(1.0f, 1.0000001f, 1e-6f);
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
  }).with(kAffine, kAffine, 1e-6f);
  call("ulpDistance", [](float a, float b) { return vexo::ulpDistance(a, b); }).with(1.0f, -1.0f);
  call("approxEqual",
       [](const vec2& a, const vec2& b, float tol) { return vexo::approxEqual(a, b, tol); })
      .with(kA2, kB2, 1e-6f)
      .with(kA2, kA2, 1e-6f);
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

// Quaternion log, exp, pow, squadControl and squad; the cubic curves.
TEST(Guard, CalculusAndCurves) {
  const quat logR = vexo::log(kR);
  call("log", [](const quat& q) { return vexo::log(q); }).with(kR).with(quat(0, 0, 0, -1));
  call("exp", [](const quat& q) { return vexo::exp(q); })
      .with(logR)
      .with(quat(0, 0, 0, 0.5f));  // no vector part: no division
  call("pow", [](const quat& q, float t) { return vexo::pow(q, t); }).with(kS, kT);
  call("quat.squadControl", [](const quat& q0, const quat& q1,
                               const quat& q2) { return quat::squadControl(q0, q1, q2); })
      .with(kS, kR, -kS)  // one neighbour in the other hemisphere
      .with(kR, kR, kS);  // a first key, its own neighbour
  const quat controlR = quat::squadControl(kR, kR, kS), controlS = quat::squadControl(kR, kS, kS);
  call("quat.squad", [](const quat& q1, const quat& a, const quat& b, const quat& q2, float t) {
    return quat::squad(q1, a, b, q2, t);
  }).with(kR, controlR, controlS, kS, kT);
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

// frame batches
// The frame's batches on arrays of 0 to 20 at either edge, each array in
// guarded memory of its own, into another array and, where the output may
// be an input, in place: every element gets the single call's bits, and
// nothing beside the arrays is touched. The elements vary with i, so that
// the groups of 16, 8 and 4 and the rest each see elements of their own.
vec3 ArrayVec3(std::size_t i) {
  const float f = static_cast<float>(i);
  return vec3(0.37f * f - 3.0f, 2.0f - 0.11f * f, 0.5f + 0.25f * f);
}
vec3 ArrayScale(std::size_t i) {
  const float f = static_cast<float>(i);
  return vec3(1.0f + 0.0625f * f, 2.0f - 0.03125f * f, 0.75f);
}
quat ArrayQuat(std::size_t i) {
  const float f = static_cast<float>(i);
  return quat(0.1f * f - 1.0f, 0.5f, 0.25f - 0.05f * f, 1.0f).normalized();
}
// A partner for slerp: near ArrayQuat(i) for every third i (the linear
// blend), negated for every other (the other arc).
quat ArrayOther(std::size_t i) {
  const quat q = i % 3 == 0
                     ? quat(ArrayQuat(i).x + 0.001f, ArrayQuat(i).y, ArrayQuat(i).z, ArrayQuat(i).w)
                     : ArrayQuat(i + 7);
  return i % 2 == 0 ? q : -q;
}
mat4 ArrayMat4(std::size_t i) { return mat4::fromTrs(ArrayVec3(i), ArrayQuat(i), ArrayScale(i)); }
template <class T>
bool SameElements(const T* got, const T* want, std::size_t n, const char* how) {
  bool same = true;
  for (std::size_t i = 0; i < n; ++i) {
    const bool ok = std::memcmp(&got[i], &want[i], sizeof(T)) == 0;
    EXPECT_TRUE(ok) << how << ", element " << i << " of " << n;
    same = same && ok;
  }
  return same;
}
// batch(a, b, out, n) against single(a[i], b[i]), into a third array and
// in place (out == a).
template <class T, class U, class Batch, class Single>
bool PairsArrays(T (*first)(std::size_t), U (*second)(std::size_t), Batch batch, Single single) {
  bool same = true;
  for (const Edge edge : {Edge::kEnd, Edge::kStart}) {
    for (std::size_t n = 0; n <= 20; ++n) {
      T want[20];
      const Guarded<T> a(n, T(), edge, "the first array");
      const Guarded<U> b(n, U(), edge, "the second array");
      const Guarded<T> out(n, T(), edge, "the output array");
      const Guarded<T> inPlace(n, T(), edge, "the array blended in place");
      // The single calls on the arrays' own elements, which a build for
      // FMA may have formed from first() and second() otherwise.
      for (std::size_t i = 0; i < n; ++i) {
        a.data()[i] = inPlace.data()[i] = first(i);
        b.data()[i] = second(i);
        want[i] = single(a.data()[i], b.data()[i]);
      }
      Barrier();
      batch(static_cast<const T*>(a.data()), static_cast<const U*>(b.data()), out.data(), n);
      batch(static_cast<const T*>(inPlace.data()), static_cast<const U*>(b.data()), inPlace.data(),
            n);
      same = SameElements(out.data(), want, n, "into another array") &&
             SameElements(inPlace.data(), want, n, "in place") && same;
    }
  }
  return same;
}
bool FromTrsArrays() {
  bool same = true;
  for (const Edge edge : {Edge::kEnd, Edge::kStart}) {
    for (std::size_t n = 0; n <= 20; ++n) {
      mat4 want[20];
      const Guarded<vec3> t(n, vec3(), edge, "the translations");
      const Guarded<quat> q(n, quat(), edge, "the rotations");
      const Guarded<vec3> s(n, vec3(), edge, "the scales");
      const Guarded<mat4> out(n, mat4(), edge, "the matrices");
      for (std::size_t i = 0; i < n; ++i) {
        t.data()[i] = ArrayVec3(i);
        q.data()[i] = ArrayQuat(i);
        s.data()[i] = ArrayScale(i);
        want[i] = mat4::fromTrs(t.data()[i], q.data()[i], s.data()[i]);
      }
      Barrier();
      mat4::fromTrs(t.data(), q.data(), s.data(), out.data(), n);
      same = SameElements(out.data(), want, n, "fromTrs") && same;
    }
  }
  return same;
}
// Bones of chains of three hanging off bone 0, and every fifth a root.
int ArrayParent(std::size_t i) {
  return i % 5 == 4 ? -1 : i % 3 == 0 ? 0 : static_cast<int>(i) - 1;
}
// multiplyHierarchy, or with `affine` multiplyHierarchyAffine: the locals'
// bottom rows are then any values, which the batch never reads.
bool HierarchyArrays(bool affine = false) {
  bool same = true;
  for (const Edge edge : {Edge::kEnd, Edge::kStart}) {
    for (std::size_t n = 0; n <= 20; ++n) {
      mat4 want[20];
      const Guarded<mat4> local(n, mat4(), edge, "the local matrices");
      const Guarded<int> parent(n, 0, edge, "the parents");
      const Guarded<mat4> world(n, mat4(), edge, "the world matrices");
      const Guarded<mat4> inPlace(n, mat4(), edge, "the matrices made world in place");
      for (std::size_t i = 0; i < n; ++i) {
        mat4 m = ArrayMat4(i);
        if (affine) m.at(static_cast<int>(i % 4), 3) = 2.5f + static_cast<float>(i);
        local.data()[i] = inPlace.data()[i] = m;
        parent.data()[i] = ArrayParent(i);
        const int p = ArrayParent(i);
        mat4 root = local.data()[i];
        if (affine) root.at(static_cast<int>(i % 4), 3) = i % 4 == 3 ? 1.0f : 0.0f;
        want[i] = p < 0 || static_cast<std::size_t>(p) >= i ? root
                  : affine ? mat4::multiplyAffine(want[p], local.data()[i])
                           : want[p] * local.data()[i];
      }
      Barrier();
      if (affine) {
        mat4::multiplyHierarchyAffine(local.data(), parent.data(), world.data(), n);
        mat4::multiplyHierarchyAffine(inPlace.data(), parent.data(), inPlace.data(), n);
      } else {
        mat4::multiplyHierarchy(local.data(), parent.data(), world.data(), n);
        mat4::multiplyHierarchy(inPlace.data(), parent.data(), inPlace.data(), n);
      }
      same = SameElements(world.data(), want, n, "into another array") &&
             SameElements(inPlace.data(), want, n, "in place") && same;
    }
  }
  return same;
}
// Boxes along the x axis under their own matrices, visible and culled
// ones alternating within each group.
bool CullsTransformedArrays(const frustum& f) {
  bool same = true;
  for (const Edge edge : {Edge::kEnd, Edge::kStart}) {
    for (std::size_t n = 0; n <= 20; ++n) {
      const Guarded<aabb> boxes(n, aabb(), edge, "the boxes");
      const Guarded<mat4> world(n, mat4(), edge, "the matrices");
      const Guarded<unsigned char> visible(n, 7, edge, "the visibility array");
      std::size_t want = 0;
      bool ok = true;
      for (std::size_t i = 0; i < n; ++i) {
        const float x = 1.5f * static_cast<float>(i) - 14.0f;
        boxes.data()[i] = aabb(vec3(-0.5f, -0.5f, -0.5f), vec3(0.5f, 0.5f, 0.5f));
        world.data()[i] = mat4::fromTrs(vec3(x, 0.5f, 0.0f), ArrayQuat(i), ArrayScale(i));
        want += f.intersects(boxes.data()[i].transformed(world.data()[i])) ? 1 : 0;
      }
      Barrier();
      const std::size_t kept = f.cull(static_cast<const aabb*>(boxes.data()),
                                      static_cast<const mat4*>(world.data()), n, visible.data());
      ok = kept == want;
      for (std::size_t i = 0; i < n; ++i) {
        ok = ok && visible.data()[i] ==
                       (f.intersects(boxes.data()[i].transformed(world.data()[i])) ? 1 : 0);
      }
      EXPECT_TRUE(ok) << n << " boxes";
      same = same && ok;
    }
  }
  return same;
}

TEST(Guard, FrameBatches) {
  call("lerp", [] {
    return PairsArrays(
        ArrayVec3, ArrayScale,
        [](const vec3* a, const vec3* b, vec3* out, std::size_t n) {
          vexo::lerp(a, b, kT, out, n);
        },
        [](const vec3& a, const vec3& b) { return vexo::lerp(a, b, kT); });
  }).with();
  call("quat.slerp", [] {
    return PairsArrays(
        ArrayQuat, ArrayOther,
        [](const quat* a, const quat* b, quat* out, std::size_t n) {
          quat::slerp(a, b, kT, out, n);
        },
        [](const quat& a, const quat& b) { return quat::slerp(a, b, kT); });
  }).with();
  call("quat.nlerp", [] {
    return PairsArrays(
        ArrayQuat, ArrayOther,
        [](const quat* a, const quat* b, quat* out, std::size_t n) {
          quat::nlerp(a, b, kT, out, n);
        },
        [](const quat& a, const quat& b) { return quat::nlerp(a, b, kT); });
  }).with();
  call("mat4.fromTrs", [] { return FromTrsArrays(); }).with();
  call("mat4.multiply", [] {
    return PairsArrays(
        ArrayMat4, +[](std::size_t i) { return ArrayMat4(i + 3) * kView; },
        [](const mat4* a, const mat4* b, mat4* out, std::size_t n) {
          mat4::multiply(a, b, out, n);
        },
        [](const mat4& a, const mat4& b) { return a * b; });
  }).with();
  call("mat4.multiplyHierarchy", [] { return HierarchyArrays(); }).with();
  call("mat4.multiplyAffine", [] {
    return PairsArrays(
        ArrayMat4, +[](std::size_t i) { return ArrayMat4(i + 3) * kView; },
        [](const mat4* a, const mat4* b, mat4* out, std::size_t n) {
          mat4::multiplyAffine(a, b, out, n);
        },
        [](const mat4& a, const mat4& b) { return mat4::multiplyAffine(a, b); });
  }).with();
  call("mat4.multiplyHierarchyAffine", [] { return HierarchyArrays(true); }).with();
  call("frustum.cull", [](const frustum& f) { return CullsTransformedArrays(f); }).with(kFrustum);
}

#else

TEST(Guard, NeedsMmap) { GTEST_SKIP() << "no mmap here: the guard-page test does not run"; }

#endif  // VEXO_TEST_GUARD_PAGES

}  // namespace
