// Reproducibility probe: runs every public vexo operation over a fixed-seed
// set of inputs, special values included, and prints one 64-bit FNV-1a digest
// of the result bits per operation. Every build of this file, under any
// compiler, flags or target, must print the same lines; digest.py computes
// them from model.py, the operations' formulas, with inputs.py, the same
// generator, so the two must draw their inputs in the same order.
//
// Run with arguments, it is the fuzz mode instead (see Usage below): every
// operation on as many inputs as asked, from a seed, with more denormals
// among them, in a floating-point environment named on the command line
// (flush-to-zero, denormals-are-zero, a rounding direction). No model
// checks those digests; they must be the same in every build of the matrix
// (matrix.py fuzz), and the first cases of one operation can be dumped,
// inputs and results, to find the case where two builds part.
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

// The SSE control register, where float arithmetic is SSE's (not x87's).
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE_MATH__)
#include <xmmintrin.h>
#define VEXO_PROBE_MXCSR 1
#endif

#include "math3d.hpp"

#ifndef VEXO_PROBE_SYSTEM_LIBM
// The system's single-precision sinf, cosf, tanf, acosf, atan2f, logf and
// expf differ between C libraries and architectures in the last bit
// (glibc's tanf and acosf on aarch64 and x86-64 do), and they are not
// vexo's arithmetic. The probe replaces them, sincosf included (compilers
// merge sinf and cosf of one argument into it), with the double-precision
// function rounded to float, which is the same on every target tried. Built
// with VEXO_PROBE_SYSTEM_LIBM, the probe uses the system's functions
// instead. They are not declared noexcept: glibc's math.h declares them
// nothrow and emscripten's does not, and both compilers accept a definition
// without noexcept against either.
extern "C" {
float sinf(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float cosf(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float tanf(float x) { return static_cast<float>(std::tan(static_cast<double>(x))); }
float acosf(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
float atan2f(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
float logf(float x) { return static_cast<float>(std::log(static_cast<double>(x))); }
float expf(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }
void sincosf(float x, float* s, float* c) {
  *s = sinf(x);
  *c = cosf(x);
}
}
#endif

namespace {

using vexo::aabb;
using vexo::clipDepth;
using vexo::frustum;
using vexo::mat3;
using vexo::mat4;
using vexo::plane;
using vexo::quat;
using vexo::ray;
using vexo::sphere;
using vexo::vec2;
using vexo::vec3;
using vexo::vec4;

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {  // splitmix64
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }

 private:
  std::uint64_t state_;
};

float FromBits(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// Special values: zeros, denormals, the smallest normal, both thresholds and
// their neighbours, ones, halves, the largest float, infinities, NaN.
// clang-format off
const std::uint32_t kSpecial[] = {
    0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x007FFFFF, 0x807FFFFF,
    0x00800000, 0x80800000, 0x38D1B717, 0xB8D1B717, 0x38D1B718, 0xB8D1B718,
    0x38D1B716, 0xB8D1B716, 0x3F7FDF3B, 0xBF7FDF3B, 0x3F7FDF3C, 0x3F7FDF3A,
    0x3F800000, 0xBF800000, 0x3F000000, 0xBF000000, 0x40000000, 0x7F7FFFFF,
    0xFF7FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000, 0x3FC90FDB, 0x40490FDB,
};
// clang-format on
const std::uint32_t kSpecialCount = sizeof kSpecial / sizeof kSpecial[0];

// The fuzz mode's settings (see main); the normal run leaves them as they
// are here.
struct Fuzz {
  bool on = false;
  std::uint64_t seed = 0;
  int cases = 0;               // per operation
  const char* dump = nullptr;  // the operation whose first cases are dumped
  int dumpCases = 0;
  bool dumped = false;  // whether that operation was found
};
Fuzz gFuzz;

// One in eight a special value, one in eight any bit pattern, else a
// magnitude between 2^-8 and 2^5 with either sign. In the fuzz mode three
// of those six eighths are small instead, where flushing to zero and
// reading denormals as zero change results: a denormal, a normal within
// 2^16 of the smallest (2^-126 to 2^-111), or a magnitude from 2^-71 to
// 2^-56, whose products with each other and with small values are
// denormal.
float Float(Rng& rng) {
  const std::uint32_t kind = rng.below(8);
  if (kind == 0) return FromBits(kSpecial[rng.below(kSpecialCount)]);
  const std::uint32_t r = static_cast<std::uint32_t>(rng.next() >> 32);
  if (kind == 1) return FromBits(r);
  if (gFuzz.on && kind >= 5) {
    const std::uint32_t exponent = kind == 5   ? 0
                                   : kind == 6 ? 1 + rng.below(16)
                                               : 56 + rng.below(16);
    return FromBits((r & 0x807FFFFFu) | (exponent << 23));
  }
  const std::uint32_t exponent = 119 + rng.below(13);
  return FromBits((r & 0x807FFFFFu) | (exponent << 23));
}

vec2 Vec2(Rng& rng) {
  const float x = Float(rng);
  const float y = Float(rng);
  return vec2(x, y);
}
vec3 Vec3(Rng& rng) {
  const float x = Float(rng);
  const float y = Float(rng);
  const float z = Float(rng);
  return vec3(x, y, z);
}
vec4 Vec4(Rng& rng) {
  const vec3 v = Vec3(rng);
  return vec4(v, Float(rng));
}
quat Quat(Rng& rng) {
  const vec4 v = Vec4(rng);
  return quat(v.x, v.y, v.z, v.w);
}
mat4 Mat4(Rng& rng) {
  mat4 m;
  for (float& e : m.m) e = Float(rng);
  return m;
}
mat3 Mat3(Rng& rng) {
  mat3 m;
  for (float& e : m.m) e = Float(rng);
  return m;
}

// One of the three depth ranges, or a value outside them (which counts as
// NEGATIVE_ONE_TO_ONE).
clipDepth Depth(Rng& rng) { return static_cast<clipDepth>(rng.below(4)); }

// Half the time the bottom row is set to (0, 0, 0, 1).
mat4 AffineOrAny(Rng& rng) {
  mat4 m = Mat4(rng);
  if (rng.below(2) == 0) {
    m.at(0, 3) = 0;
    m.at(1, 3) = 0;
    m.at(2, 3) = 0;
    m.at(3, 3) = 1;
  }
  return m;
}

// A vector, one time in four of signed zeros, so that many row sums and
// products are sums of zeros, where a term more or less changes a sign.
vec3 Direction(Rng& rng) {
  const vec3 v = Vec3(rng);
  if (rng.below(4) != 0) return v;
  const std::uint32_t signs = rng.below(8);
  return vec3((signs & 1) != 0 ? -0.0f : 0.0f, (signs & 2) != 0 ? -0.0f : 0.0f,
              (signs & 4) != 0 ? -0.0f : 0.0f);
}

// Unit quaternions whose components are exact, a few ulps off in each
// component, so that pairs of them reach both branches of slerp.
const float kUnitParts[][4] = {
    {1, 0, 0, 0},
    {0, 0, 0, 1},
    {0.6f, 0.8f, 0, 0},
    {0, 0.6f, 0, 0.8f},
    {0.5f, 0.5f, 0.5f, 0.5f},
    {-0.5f, 0.5f, -0.5f, 0.5f},
    {0, 0, 0.28f, 0.96f},
    {0.36f, 0.48f, 0.8f, 0},
};
quat NearUnit(Rng& rng) {
  const float* p = kUnitParts[rng.below(sizeof kUnitParts / sizeof kUnitParts[0])];
  float c[4];
  for (int i = 0; i < 4; ++i) {
    std::uint32_t u;
    std::memcpy(&u, &p[i], sizeof u);
    if (u != 0) u += rng.below(9) - 4u;  // at most 4 ulps either way
    c[i] = FromBits(u);
  }
  return quat(c[0], c[1], c[2], c[3]);
}

// v with its bit pattern moved by -4..+4: a neighbour of v (or v), for the
// comparisons, which otherwise would almost never see two close values.
float Nudged(Rng& rng, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return FromBits(u + (rng.below(9) - 4u));
}
// Mostly a neighbour of v, one time in sixteen a float of its own, so that
// all 16 components of a matrix are often close.
float Partner(Rng& rng, float v) { return rng.below(16) != 0 ? Nudged(rng, v) : Float(rng); }
// Tolerances: zero, ulp-sized, ordinary, huge, negative and NaN ones, or any
// float.
const float kTolerances[] = {0.0f, 1e-7f, 1.1920929e-7f, 1e-6f, 1e-5f, 1e-3f,
                             0.5f, 1.0f,  2.0f,          1e30f, -1.0f, FromBits(0x7FC00000)};
float Tolerance(Rng& rng) { return rng.below(2) == 0 ? kTolerances[rng.below(12)] : Float(rng); }

// A component to pair with a: a's own twice in four, a's negated once, else
// a fresh float, so that comparisons and min/max meet equal components, +0
// against -0 and NaN against NaN.
float Alike(Rng& rng, float a) {
  const std::uint32_t kind = rng.below(4);
  if (kind < 2) return a;
  if (kind == 2) return -a;
  return Float(rng);
}
vec2 Partner2(Rng& rng, const vec2& a) {
  const float x = Alike(rng, a.x);
  const float y = Alike(rng, a.y);
  return vec2(x, y);
}
vec3 Partner3(Rng& rng, const vec3& a) {
  const float x = Alike(rng, a.x);
  const float y = Alike(rng, a.y);
  const float z = Alike(rng, a.z);
  return vec3(x, y, z);
}
vec4 Partner4(Rng& rng, const vec4& a) {
  const vec3 v = Partner3(rng, a.xyz());
  return vec4(v, Alike(rng, a.w));
}

// Indices for operator[]: each component, and some outside the range.
const int kIndices[] = {0, 1, 2, 3, 4, -1, INT_MIN, INT_MAX};

float Bool(bool b) { return b ? 1.0f : 0.0f; }

// slerp's and nlerp's inputs: equal, near-unit or any quaternions, and a t
// from a table or any float.
void Interpolation(Rng& r, quat& a, quat& b, float& t) {
  const std::uint32_t kind = r.below(4);
  a = kind == 3 ? Quat(r) : NearUnit(r);
  b = kind == 0 ? a : kind == 3 ? Quat(r) : NearUnit(r);
  static const float kT[] = {-0.5f, -0.25f, 0, 0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f};
  t = r.below(2) == 0 ? kT[r.below(9)] : Float(r);
}

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The digest of an operation's results. When a case is traced (the fuzz
// mode's dump), it also keeps the case's inputs, as in() is given them,
// and its result words as they enter the digest.
class Digest {
 public:
  void add(float f) {
    std::uint32_t u = Bits(f);
    // A NaN's sign and payload are the hardware's: all NaNs hash alike.
    if ((u & 0x7F800000u) == 0x7F800000u && (u & 0x007FFFFFu) != 0) u = 0x7FC00000u;
    add(u);
  }
  // An integer result, or a truth value as 1 or 0, as four bytes.
  void add(std::uint32_t u) {
    if (tracing_) out_.push_back(u);
    for (int i = 0; i < 4; ++i) {
      hash_ ^= (u >> (8 * i)) & 0xFFu;
      hash_ *= 0x100000001B3ull;
    }
  }
  void add(bool b) { add(b ? 1u : 0u); }
  void add(const vec2& v) {
    add(v.x);
    add(v.y);
  }
  void add(const vec3& v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  void add(const vec4& v) {
    add(v.x);
    add(v.y);
    add(v.z);
    add(v.w);
  }
  void add(const quat& q) {
    add(q.x);
    add(q.y);
    add(q.z);
    add(q.w);
  }
  void add(const mat4& m) {
    for (const float e : m.m) add(e);
  }
  void add(const mat3& m) {
    for (const float e : m.m) add(e);
  }
  void add(const plane& p) {
    add(p.normal);
    add(p.offset);
  }
  void add(const sphere& s) {
    add(s.centre);
    add(s.radius);
  }
  void add(const aabb& b) {
    add(b.min);
    add(b.max);
  }
  void add(const frustum& f) {
    for (const plane& p : f.planes) add(p);
  }
  void add(const vexo::triangleHit& h) {
    add(h.t);
    add(h.barycentric);
  }
  std::uint64_t value() const { return hash_; }

  // An input of the case, returned as it is; recorded only when tracing.
  float in(float f) {
    if (tracing_) in_.push_back(Bits(f));
    return f;
  }
  int in(int i) {
    if (tracing_) in_.push_back(static_cast<std::uint32_t>(i));
    return i;
  }
  clipDepth in(clipDepth c) {
    in(static_cast<int>(c));
    return c;
  }
  vec2 in(const vec2& v) {
    in(v.x);
    in(v.y);
    return v;
  }
  vec3 in(const vec3& v) {
    in(v.x);
    in(v.y);
    in(v.z);
    return v;
  }
  vec4 in(const vec4& v) {
    in(v.x);
    in(v.y);
    in(v.z);
    in(v.w);
    return v;
  }
  quat in(const quat& q) {
    in(q.x);
    in(q.y);
    in(q.z);
    in(q.w);
    return q;
  }
  const mat4& in(const mat4& m) {
    for (const float e : m.m) in(e);
    return m;
  }
  const mat3& in(const mat3& m) {
    for (const float e : m.m) in(e);
    return m;
  }
  sphere in(const sphere& s) {
    in(s.centre);
    in(s.radius);
    return s;
  }
  aabb in(const aabb& b) {
    in(b.min);
    in(b.max);
    return b;
  }
  ray in(const ray& r) {
    in(r.origin);
    in(r.direction);
    return r;
  }

  void trace() {
    tracing_ = true;
    in_.clear();
    out_.clear();
  }
  // The traced case as one line: its number, then the input words and the
  // result words in hexadecimal.
  void printTrace(const char* name, int number) {
    std::printf("%s %d in", name, number);
    for (const std::uint32_t u : in_) std::printf(" %08X", u);
    std::printf(" out");
    for (const std::uint32_t u : out_) std::printf(" %08X", u);
    std::printf("\n");
    tracing_ = false;
  }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
  bool tracing_ = false;
  std::vector<std::uint32_t> in_, out_;
};

// 21 vectors into another array (the 8-lane and the 4-lane loop, and the
// last group after each), then 5 in place, through one batch.
template <typename Batch>
void Batch21And5(Rng& r, Digest& d, vec3 (*vector)(Rng&), Batch batch) {
  vec3 in[21], out[21];
  for (vec3& v : in) v = vector(r);
  batch(in, out, 21);
  for (const vec3& v : out) d.add(v);
  for (int i = 0; i < 5; ++i) in[i] = vector(r);
  batch(in, in, 5);
  for (int i = 0; i < 5; ++i) d.add(in[i]);
}

// ------------------------------ bounding volumes, culling, picking
// Random floats almost never put a volume on a frustum's plane or a ray
// through a triangle's edge, so these draw structured cases beside them:
// cameras as a program builds them, volumes placed on and next to their
// planes, rays aimed at a box's faces and a triangle's vertices and edges.

// A magnitude between 2^-8 and 2^5 with either sign, never special, in
// the fuzz mode too: the coordinates of the structured cases.
float Plain(Rng& rng) {
  const std::uint32_t r = static_cast<std::uint32_t>(rng.next() >> 32);
  const std::uint32_t exponent = 119 + rng.below(13);
  return FromBits((r & 0x807FFFFFu) | (exponent << 23));
}
vec3 PlainVec3(Rng& rng) {
  const float x = Plain(rng);
  const float y = Plain(rng);
  const float z = Plain(rng);
  return vec3(x, y, z);
}
// Coordinates from a few exact values, so that points coincide and lie on
// one line exactly.
const float kSmall[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 3.0f};
vec3 SmallVec3(Rng& rng) {
  const float x = kSmall[rng.below(7)];
  const float y = kSmall[rng.below(7)];
  const float z = kSmall[rng.below(7)];
  return vec3(x, y, z);
}

// One in eight empty(), one in eight a single point, two in eight a vector
// and its partner (equal components, signed zeros, NaN, min above max in
// some component), else vexo::min and vexo::max of two vectors.
aabb Box(Rng& r) {
  const std::uint32_t kind = r.below(8);
  if (kind == 0) return aabb::empty();
  const vec3 a = Vec3(r);
  if (kind == 1) return aabb(a, a);
  if (kind < 4) return aabb(a, Partner3(r, a));
  const vec3 b = Vec3(r);
  return aabb(vexo::min(a, b), vexo::max(a, b));
}

// A matrix read as affine: any matrix, one whose upper 3x3 is of a few
// exact values (shears, zero columns) under a plain translation, or
// translate * rotate * scale of plain values (orthogonal columns).
mat4 AffineMatrix(Rng& r) {
  const std::uint32_t kind = r.below(3);
  if (kind == 0) return Mat4(r);
  if (kind == 1) {
    mat4 m = mat4::translate(PlainVec3(r));
    for (int c = 0; c < 3; ++c) {
      for (int row = 0; row < 3; ++row) m.at(c, row) = kSmall[r.below(7)];
    }
    return m;
  }
  const vec3 t = PlainVec3(r);
  const vec3 axis = PlainVec3(r);
  const float angle = Plain(r);
  const vec3 s = PlainVec3(r);
  return mat4::translate(t) * mat4::rotate(axis, angle) * mat4::scale(s);
}

// Radii: zeros of both signs, small, ordinary, negative (the empty sphere)
// and NaN.
const float kRadii[] = {0.0f, -0.0f, 1e-6f, 0.01f, 0.5f, 2.0f, -1.0f, FromBits(0x7FC00000)};
float Radius(Rng& r) { return r.below(2) == 0 ? kRadii[r.below(8)] : Float(r); }

// A view-projection matrix and the depth range it is read with: one in
// four any matrix and any depth value; else perspective, ortho or
// perspectiveInfinite for one of the three ranges, from tables, times a
// lookAt from a plain eye to a plain target.
struct Camera {
  mat4 m;
  clipDepth depth;
  mat4 inverse;  // of m, to place points by their clip coordinates
};
const float kFov[] = {0.25f, 1.0f, 1.5f, 2.5f};
const float kAspect[] = {0.5f, 1.0f, 1.5f, 2.0f};
const float kNear[] = {0.01f, 0.1f, 1.0f, 3.0f};
const float kFar[] = {5.0f, 100.0f, 1000.0f, 1e6f};
Camera ViewProjection(Rng& r) {
  Camera c;
  const std::uint32_t kind = r.below(4);
  if (kind == 0) {
    c.m = Mat4(r);
    c.depth = Depth(r);
  } else {
    c.depth = static_cast<clipDepth>(r.below(3));
    const vec3 eye = PlainVec3(r);
    const vec3 target = PlainVec3(r);
    const vec3 up = r.below(2) == 0 ? vec3(0, 1, 0) : PlainVec3(r);
    const float fov = kFov[r.below(4)];
    const float aspect = kAspect[r.below(4)];
    const float zNear = kNear[r.below(4)];
    const float zFar = kFar[r.below(4)];
    const mat4 projection = kind == 1 ? mat4::perspective(fov, aspect, zNear, zFar, c.depth)
                            : kind == 2
                                ? mat4::ortho(-aspect, aspect, -fov, fov, zNear, zFar, c.depth)
                                : mat4::perspectiveInfinite(fov, aspect, zNear, c.depth);
    c.m = projection * mat4::lookAt(eye, target, up);
  }
  c.inverse = c.m.inverted();
  return c;
}

// The point of the given clip volume at normalized device coordinates from
// a table (-1 and 1 on the side planes, -1, 0 and 1 on the depth planes
// of one range or the other), each coordinate moved by a few ulps: on a
// plane, an edge or a corner, or just inside or outside it.
const float kNdc[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
vec3 NearPoint(Rng& r, const Camera& c) {
  const float x = kNdc[r.below(5)];
  const float y = kNdc[r.below(5)];
  const float z = kNdc[r.below(5)];
  const vec3 p = c.inverse.transformPoint(vec3(x, y, z));
  const float px = Nudged(r, p.x);
  const float py = Nudged(r, p.y);
  const float pz = Nudged(r, p.z);
  return vec3(px, py, pz);
}

// One in four any sphere; else one touching a plane of the frustum from
// outside: its centre the radius away from a point near the clip volume,
// along that plane's outward normal.
sphere NearSphere(Rng& r, const Camera& c, const vexo::frustum& f) {
  if (r.below(4) == 0) {
    const vec3 centre = Vec3(r);
    return sphere(centre, Radius(r));
  }
  const vec3 p = NearPoint(r, c);
  const float radius = kRadii[r.below(8)];
  const vec3& n = f.planes[r.below(6)].normal;
  return sphere(p - n * radius, radius);
}

// One in four Box(); else a box on the outer side of a plane of the
// frustum, whose corner farthest inside that plane is a point near the
// clip volume.
const float kExtents[] = {0.0f, 1e-6f, 0.01f, 0.5f, 2.0f};
aabb NearBox(Rng& r, const Camera& c, const vexo::frustum& f) {
  if (r.below(4) == 0) return Box(r);
  const vec3 p = NearPoint(r, c);
  const float e = kExtents[r.below(5)];
  const vec3& n = f.planes[r.below(6)].normal;
  // p - below and p + above on every axis. Under flush-to-zero a
  // difference flushes a denormal p, and x - 0 is x to a compiler: where it
  // knew which of e and 0 an axis takes, one build would subtract on every
  // axis and another only where it subtracts e. The empty asm hides that.
  const float nc[3] = {n.x, n.y, n.z};
  float below[3], above[3];
  for (int i = 0; i < 3; ++i) {
    below[i] = nc[i] > 0.0f ? e : 0.0f;
    above[i] = nc[i] > 0.0f ? 0.0f : e;
  }
  __asm__("" : "+m"(below), "+m"(above));
  return aabb(p - vec3(below[0], below[1], below[2]), p + vec3(above[0], above[1], above[2]));
}

// One in four any box and ray; else the box of two plain vectors and a ray
// aimed at a point of its surface or beside it (each coordinate the box's
// min, max or centre, moved by a few ulps): from a plain origin, from the
// box's centre, or with direction components zeroed, the origin then in
// the target's plane on those axes (a ray along a face or an edge).
void BoxAndRay(Rng& r, aabb& box, ray& shot) {
  const std::uint32_t kind = r.below(4);
  if (kind == 0) {
    box = Box(r);
    const vec3 origin = Vec3(r);
    shot = ray(origin, Direction(r));
    return;
  }
  const vec3 a = PlainVec3(r);
  const vec3 b = PlainVec3(r);
  box = aabb(vexo::min(a, b), vexo::max(a, b));
  const vec3 centre = box.centre();
  const float lo[3] = {box.min.x, box.min.y, box.min.z};
  const float hi[3] = {box.max.x, box.max.y, box.max.z};
  const float mid[3] = {centre.x, centre.y, centre.z};
  float target[3];
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t where = r.below(3);
    target[i] = Nudged(r, where == 0 ? lo[i] : where == 1 ? hi[i] : mid[i]);
  }
  const vec3 start = kind == 3 ? centre : PlainVec3(r);
  float origin[3] = {start.x, start.y, start.z};
  const vec3 toward = vec3(target[0], target[1], target[2]) - start;
  float direction[3] = {toward.x, toward.y, toward.z};
  if (kind == 2) {
    const std::uint32_t zeros = r.below(8);
    for (int i = 0; i < 3; ++i) {
      if ((zeros & (1u << i)) == 0) continue;
      direction[i] = (zeros & 4u) != 0 ? -0.0f : 0.0f;
      origin[i] = target[i];
    }
  }
  shot = ray(vec3(origin[0], origin[1], origin[2]), vec3(direction[0], direction[1], direction[2]));
}

// One in four any triangle and ray; else plain vertices, one in four
// degenerate (two equal, or the third the midpoint of the other two), and
// a ray aimed at a vertex, or at the point a reach from a table along the
// way from a vertex to the midpoint of the opposite edge (1: on the edge,
// just past it, just short of it, beyond it, inside), moved by a few ulps;
// from a plain origin, one in eight from the line of an edge (the ray in
// the triangle's plane), and one in eight turned away.
const float kReach[] = {1.0f, 1.0000001f, 0.9999999f, 1.5f, 0.33333334f, 0.5f};
void TriangleAndRay(Rng& r, vec3 v[3], ray& shot) {
  const std::uint32_t kind = r.below(4);
  if (kind == 0) {
    for (int i = 0; i < 3; ++i) v[i] = Vec3(r);
    const vec3 origin = Vec3(r);
    shot = ray(origin, Direction(r));
    return;
  }
  v[0] = PlainVec3(r);
  v[1] = PlainVec3(r);
  const std::uint32_t shape = r.below(8);
  v[2] = shape == 0 ? v[0] : shape == 1 ? vexo::lerp(v[0], v[1], 0.5f) : PlainVec3(r);
  const int i = static_cast<int>(r.below(3));
  vec3 aim = v[i];
  if (r.below(4) != 0) {
    const vec3 edge = vexo::lerp(v[(i + 1) % 3], v[(i + 2) % 3], 0.5f);
    aim = vexo::lerp(v[i], edge, kReach[r.below(6)]);
  }
  const float tx = Nudged(r, aim.x);
  const float ty = Nudged(r, aim.y);
  const float tz = Nudged(r, aim.z);
  const vec3 target(tx, ty, tz);
  const std::uint32_t from = r.below(8);
  const vec3 origin = from == 0 ? vexo::lerp(v[0], v[1], -1.0f) : PlainVec3(r);
  const vec3 direction = target - origin;
  shot = ray(origin, from == 1 ? -direction : direction);
}

// The generator of each operation is seeded with FNV-1a of its name, so an
// operation added or removed changes no other line.
constexpr std::uint64_t Seed(const char* name) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (; *name != '\0'; ++name) {
    h ^= static_cast<unsigned char>(*name);
    h *= 0x100000001B3ull;
  }
  return h;
}

// The digest line: the operation's name, as type.member or a free
// function's name, and the digest of its results.
void Print(const char* name, const Digest& d) {
  std::printf("%-24s %016llx\n", name, static_cast<unsigned long long>(d.value()));
}

// Inputs per operation, unless an operation's line says otherwise: with one
// in eight a special value, every operation meets each special value in
// every argument many times over.
const int kCases = 5000;

// splitmix64's finaliser: the fuzz seed, spread over all 64 bits.
std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// False when the fuzz mode dumps another operation: a dump runs only the
// operation it dumps (each operation's inputs depend on its name alone).
bool Selected(const char* name) {
  if (gFuzz.dump == nullptr) return true;
  if (std::strcmp(gFuzz.dump, name) != 0) return false;
  gFuzz.dumped = true;
  return true;
}

// Runs `op` on `cases` inputs from the operation's generator and prints the
// digest of its results. In the fuzz mode the generator's seed also takes
// the fuzz seed, every operation with inputs runs the fuzz mode's number of
// cases, and the dumped operation prints its first cases before its digest.
template <typename Op>
void Run(const char* name, int cases, Op op) {
  if (!Selected(name)) return;
  Rng rng(gFuzz.on ? Seed(name) ^ Mix(gFuzz.seed + 1) : Seed(name));
  if (gFuzz.on && cases > 1) cases = gFuzz.cases;
  const int traced = gFuzz.dump != nullptr ? gFuzz.dumpCases : 0;
  Digest d;
  for (int i = 0; i < cases; ++i) {
    if (i < traced) d.trace();
    op(rng, d);
    if (i < traced) d.printTrace(name, i);
  }
  Print(name, d);
}

// Compile-time results carry the same bits as run-time ones, in every build
// of the probe: inputs whose products all round, results from model.py.
constexpr std::uint32_t CBits(float f) { return __builtin_bit_cast(std::uint32_t, f); }
constexpr mat4 RoundingMatrix() {
  mat4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i) * 0.37f - 1.3f;
  return m;
}
constexpr mat4 kM = RoundingMatrix();
constexpr vec4 kV(0.3f, -1.7f, 2.9f, 1.1f);
constexpr vec4 kMV = kM * kV;
constexpr vec3 kMP = kM.transformPoint(vec3(kV.x, kV.y, kV.z));
static_assert(CBits(kMV.x) == 0x40F24DD4u && CBits(kMV.y) == 0x41088B44u &&
                  CBits(kMV.z) == 0x4117EF9Fu && CBits(kMV.w) == 0x412753F9u,
              "constexpr mat4 * vec4");
static_assert(CBits(kMP.x) == 0x3F393193u && CBits(kMP.y) == 0x3F50CBB6u &&
                  CBits(kMP.z) == 0x3F6865DCu,
              "constexpr transformPoint");
constexpr mat4 kMM = kM * kM;
static_assert(CBits(kMM.m[0]) == 0xBB6BED00u && CBits(kMM.m[1]) == 0xBF8D97F4u &&
                  CBits(kMM.m[3]) == 0xC053EDFAu && CBits(kMM.m[4]) == 0x40AE2B6Cu &&
                  CBits(kMM.m[13]) == 0x41AE6F00u && CBits(kMM.m[14]) == 0x41DA2EB4u,
              "constexpr mat4 * mat4");
constexpr quat kQ(0.1f, -0.7f, 0.3f, 0.6f);
constexpr quat kQR = kQ * quat(-0.4f, 0.2f, 0.9f, 0.1f);
constexpr vec3 kRot = kQ.rotate(vec3(kV.x, kV.y, kV.z));
static_assert(CBits(kQR.x) == 0xBF6B851Fu && CBits(kQR.y) == 0xBE23D70Au &&
                  CBits(kQR.z) == 0x3E9EB852u && CBits(kQR.w) == 0xBCF5C290u,
              "constexpr quat product");
static_assert(CBits(kRot.x) == 0xBFBCCCCDu && CBits(kRot.y) == 0xC031999Au &&
                  CBits(kRot.z) == 0x3F228F62u,
              "constexpr rotate");
static_assert(CBits(kQ.lengthSquared()) == 0x3F733333u, "constexpr quat lengthSquared");
static_assert(CBits(vec3(-0.2f, 0.4f, -0.9f).dot(vec3(0.9f, 0.8f, -0.7f))) == 0x3F451EB9u,
              "constexpr dot");

}  // namespace

// fences.fmaCaller: on x86 a function built for FMA by a target attribute,
// run where the processor has FMA; elsewhere, or without FMA, the same code
// as it stands (its bits are the same by design, so the line is too).
#define VEXO_PROBE_FMA_CALLER_BODY                    \
  const vec3 a = Vec3(r);                             \
  const vec3 b = Vec3(r);                             \
  const quat p = Quat(r);                             \
  const quat q = Quat(r);                             \
  const mat4 m = Mat4(r);                             \
  const vec4 v = Vec4(r);                             \
  const float c = Float(r);                           \
  d.add(a.dot(b) + c);                                \
  d.add(a.cross(b));                                  \
  d.add((p * q).x + c);                               \
  d.add(p.rotate(a));                                 \
  d.add(m* v);                                        \
  d.add(m.transformPoint(a));                         \
  d.add(m.transformVector(b));                        \
  d.add(vexo::radians(c) + a.x);                      \
  d.add(vexo::sumOfProducts(a.x, b.x, a.y, b.y) + c); \
  d.add(mat4::lookAt(a, b, vec3(v.x, v.y, v.z)));

#if defined(__x86_64__) && !defined(__FMA__)
__attribute__((target("fma"))) void FmaCallerWithFma(Rng& r, Digest& d) {
  VEXO_PROBE_FMA_CALLER_BODY
}
void FmaCallerPlain(Rng& r, Digest& d) { VEXO_PROBE_FMA_CALLER_BODY }
void FmaCaller(Rng& r, Digest& d) {
  static const bool hasFma = __builtin_cpu_supports("fma");
  if (hasFma) {
    FmaCallerWithFma(r, d);
  } else {
    FmaCallerPlain(r, d);
  }
}
#else
void FmaCaller(Rng& r, Digest& d) { VEXO_PROBE_FMA_CALLER_BODY }
#endif

// Never called, but compiled in every build of the matrix with -Werror: a
// batch whose array and length (a multiple of every group size) the compiler
// knows must not draw loop-bound warnings from it.
vec3 probeBatch[4096];
void probeBatchOfKnownLength(const mat4& m, const quat& q);
void probeBatchOfKnownLength(const mat4& m, const quat& q) {
  m.transformPoints(probeBatch, probeBatch, 4096);
  m.transformVectors(probeBatch, probeBatch, 4096);
  q.rotate(probeBatch, probeBatch, 4096);
}
vec2 probeBatch2D[4096];
void probeBatch2DOfKnownLength(const mat3& m);
void probeBatch2DOfKnownLength(const mat3& m) {
  m.transformPoints(probeBatch2D, probeBatch2D, 4096);
  m.transformVectors(probeBatch2D, probeBatch2D, 4096);
}

// The fuzz mode's floating-point environments: "default", or one or more
// of ftz (flush-to-zero: denormal results become zero), daz
// (denormals-are-zero: denormal operands read as zero), upward, downward,
// towardzero (the rounding direction), joined by '+', as ftz+daz. On x86
// with SSE arithmetic ftz and daz are MXCSR bits 15 and 6; on aarch64
// FPCR's FZ bit does both at once, and so does FPSCR's on 32-bit ARM with
// VFP, so there only ftz+daz is accepted; other targets have no flush mode.
// The probe sets them itself, once, before any operation runs. False for a
// name it does not know or a mode this target lacks.
bool SetEnvironment(const char* name) {
  if (std::strcmp(name, "default") == 0) return true;
  bool ftz = false, daz = false;
  int rounding = FE_TONEAREST;
  const char* p = name;
  while (*p != '\0') {
    const char* end = std::strchr(p, '+');
    const std::size_t n = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
    const auto is = [&](const char* word) {
      return std::strlen(word) == n && std::strncmp(p, word, n) == 0;
    };
    if (is("ftz")) {
      ftz = true;
    } else if (is("daz")) {
      daz = true;
    } else if (is("upward")) {
      rounding = FE_UPWARD;
    } else if (is("downward")) {
      rounding = FE_DOWNWARD;
    } else if (is("towardzero")) {
      rounding = FE_TOWARDZERO;
    } else {
      return false;
    }
    p += n;
    if (*p == '+') ++p;
  }
  // Some C libraries accept a direction their arithmetic does not have
  // (emscripten's, for one), and fegetround() then tells.
  if (std::fesetround(rounding) != 0 || std::fegetround() != rounding) return false;
#if defined(VEXO_PROBE_MXCSR)
  _mm_setcsr(_mm_getcsr() | (ftz ? 0x8000u : 0u) | (daz ? 0x0040u : 0u));
  return true;
#elif defined(__aarch64__)
  if (ftz != daz) return false;
  if (ftz) {
    std::uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    fpcr |= std::uint64_t{1} << 24;
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
  }
  return true;
#elif defined(__arm__) && !defined(__ARM_FP)
  // The soft-float library rounds to nearest whatever the C library is told.
  return rounding == FE_TONEAREST && !ftz && !daz;
#elif defined(__arm__)
  if (ftz != daz) return false;
  if (ftz) {
    unsigned fpscr;
    __asm__ __volatile__("vmrs %0, fpscr" : "=r"(fpscr));
    fpscr |= 1u << 24;
    __asm__ __volatile__("vmsr fpscr, %0" : : "r"(fpscr));
  }
  return true;
#else
  return !ftz && !daz;
#endif
}

// The environments mode (probe environments): sets each environment in
// turn, where the target has it, and checks that floatEnvironment::current()
// reports what was set and that the arithmetic does what it reports: that
// 1 + 0.75 ulp and -1 - 0.75 ulp round away from 1 (round to nearest; each
// other direction keeps one of them at 1), that 2^-70 * 2^-70 (a
// subnormal result) is 0 exactly where results flush, and that 2^-138 *
// 2^30 (a subnormal operand, a normal result) is 0 exactly where operands
// do. One line per environment; the exit status is 1 if any disagrees.
// The operands are volatile, so that each operation runs, in the
// environment set, at run time.
int CheckEnvironments() {
  static const char* const kNames[] = {"default", "ftz",      "daz",       "ftz+daz",
                                       "upward",  "downward", "towardzero"};
  std::fenv_t saved;
  if (std::fegetenv(&saved) != 0) return 1;
  int failures = 0;
  for (const char* name : kNames) {
    if (!SetEnvironment(name)) {
      std::fesetenv(&saved);
      std::printf("%-10s not on this target\n", name);
      continue;
    }
    const vexo::floatEnvironment e = vexo::floatEnvironment::current();
    volatile float one = 1.0f, threeQuartersUlp = FromBits(0x33C00000);           // 0.75 * 2^-23
    volatile float tiny = FromBits(0x1C800000);                                   // 2^-70
    volatile float subnormal = FromBits(0x00000800), big = FromBits(0x4E800000);  // 2^-138, 2^30
    // Stored before the environment is restored (the compilers would move
    // plain arithmetic past fesetenv), and compared as bits (with
    // denormals-are-zero a float comparison reads a subnormal as 0).
    volatile float up = one + threeQuartersUlp, down = -one - threeQuartersUlp;
    volatile float product = tiny * tiny, scaled = subnormal * big;
    std::fesetenv(&saved);
    const bool nearest = Bits(up) == 0x3F800001 && Bits(down) == 0xBF800001;
    const bool flushes = Bits(product) == 0, zeroes = Bits(scaled) == 0;
    const bool ftz = std::strstr(name, "ftz") != nullptr, daz = std::strstr(name, "daz") != nullptr;
    const bool rounding = std::strstr(name, "ward") == nullptr;  // upward, downward, towardzero
    const auto bits = [](bool a, bool b, bool c) {
      return (a ? 1 : 0) | (b ? 2 : 0) | (c ? 4 : 0);
    };
    const int asked = bits(rounding, ftz, daz);
    const int reported = bits(e.roundsToNearest, e.flushesToZero, e.denormalsAreZero);
    const int done = bits(nearest, flushes, zeroes);
    const bool ok = asked == reported && reported == done;
    std::printf("%-10s nearest/ftz/daz set %d%d%d, current() %d%d%d, arithmetic %d%d%d%s\n", name,
                asked & 1, asked >> 1 & 1, asked >> 2, reported & 1, reported >> 1 & 1,
                reported >> 2, done & 1, done >> 1 & 1, done >> 2, ok ? "" : "  FAIL");
    if (!ok) ++failures;
  }
  if (!vexo::floatEnvironment::current().isDefault()) {
    std::printf("the default environment is not restored\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}

// The layout mode (probe layout): the bytes of a mat4's data() and of a
// vec3 and a quat, in memory order, as hex, a float's four bytes together.
// Every target must show the same floats in the same order, each float's
// bytes in the machine's order (matrix.py's layout_text), as a GPU upload
// from that machine expects them.
void PrintBytes(const char* name, const void* object, std::size_t size) {
  unsigned char bytes[64];
  std::memcpy(bytes, object, size);
  std::printf("%s", name);
  for (std::size_t i = 0; i < size; ++i) std::printf("%s%02x", i % 4 == 0 ? " " : "", bytes[i]);
  std::printf("\n");
}
int PrintLayout() {
  const mat4 m = mat4::fromColumns(vec4(1, 2, 3, 4), vec4(5, 6, 7, 8), vec4(9, 10, 11, 12),
                                   vec4(13, 14, 15, 16));
  PrintBytes("mat4.data", m.data(), 16 * sizeof(float));
  const vec3 v(1, 2, 3);
  PrintBytes("vec3", &v, sizeof v);
  const quat q(1, 2, 3, 4);
  PrintBytes("quat", &q, sizeof q);
  return 0;
}

const char kUsage[] =
    "usage: probe                 the digest of the fixed inputs (digest.txt)\n"
    "       probe environments    sets each environment the target has and\n"
    "                             checks floatEnvironment::current() against it\n"
    "       probe layout          the bytes of mat4::data(), a vec3 and a quat\n"
    "       probe fuzz SEED CASES ENVIRONMENT [OPERATION [COUNT]]\n"
    "  CASES inputs per operation from SEED (any unsigned 64-bit number), run\n"
    "  in ENVIRONMENT: default, or ftz, daz, upward, downward, towardzero\n"
    "  joined by '+' (ftz+daz). With OPERATION, only that operation runs and\n"
    "  its first COUNT cases (all by default) are printed, one line each:\n"
    "  OPERATION CASE in WORD... out WORD..., its inputs in the order drawn\n"
    "  and its result words (NaNs as 7FC00000), then its digest line.\n";

// The fuzz mode's arguments into gFuzz, and its environment set; false for
// arguments it cannot use.
bool StartFuzz(int argc, char** argv) {
  if (argc < 5 || argc > 7 || std::strcmp(argv[1], "fuzz") != 0) return false;
  char* end;
  gFuzz.seed = std::strtoull(argv[2], &end, 0);
  if (*end != '\0') return false;
  const long cases = std::strtol(argv[3], &end, 0);
  if (*end != '\0' || cases < 1 || cases > INT_MAX) return false;
  gFuzz.cases = static_cast<int>(cases);
  if (argc >= 6) {
    gFuzz.dump = argv[5];
    gFuzz.dumpCases = gFuzz.cases;
  }
  if (argc == 7) {
    const long count = std::strtol(argv[6], &end, 0);
    if (*end != '\0' || count < 0 || count > INT_MAX) return false;
    gFuzz.dumpCases = static_cast<int>(count);
  }
  gFuzz.on = true;
  return SetEnvironment(argv[4]);
}

// One line per operation, in the order of the header; the second argument is
// the number of cases, the same in digest.py. Each case passes its inputs
// through d.in() as it draws them, in the order drawn, for the fuzz mode's
// dump; in() returns them as they are.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "environments") == 0) return CheckEnvironments();
  if (argc == 2 && std::strcmp(argv[1], "layout") == 0) return PrintLayout();
  if (argc > 1 && !StartFuzz(argc, argv)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (Selected("constants")) {
    // The named constants, then the values of the default constructors.
    Digest d;
    for (const float c : {vexo::PI, vexo::TWO_PI, vexo::HALF_PI, vexo::DEG_TO_RAD, vexo::RAD_TO_DEG,
                          vexo::DEGENERACY_THRESHOLD, vexo::SLERP_LINEAR_THRESHOLD, vexo::NO_HIT}) {
      d.add(c);
    }
    d.add(mat4());
    d.add(quat());
    d.add(vec3());
    d.add(vec4());
    const ray none;
    d.add(none.origin);
    d.add(none.direction);
    Print("constants", d);
  }
  // The default environment, and both predicates for every combination.
  Run("floatEnvironment.current", 1, [](Rng&, Digest& d) {
    const vexo::floatEnvironment e = vexo::floatEnvironment::current();
    d.add(e.roundsToNearest);
    d.add(e.flushesToZero);
    d.add(e.denormalsAreZero);
  });
  Run("floatEnvironment.isDefault", 1, [](Rng&, Digest& d) {
    for (int bits = 0; bits < 8; ++bits) {
      d.add(vexo::floatEnvironment{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0}.isDefault());
    }
  });
  Run("floatEnvironment.isReproducible", 1, [](Rng&, Digest& d) {
    for (int bits = 0; bits < 8; ++bits) {
      d.add(vexo::floatEnvironment{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0}
                .isReproducible());
    }
  });
  // clang-format off
  Run("radians", kCases, [](Rng& r, Digest& d) { d.add(vexo::radians(d.in(Float(r)))); });
  Run("degrees", kCases, [](Rng& r, Digest& d) { d.add(vexo::degrees(d.in(Float(r)))); });
  Run("product", kCases, [](Rng& r, Digest& d) { const float a = d.in(Float(r)); d.add(vexo::product(a, d.in(Float(r)))); });
  // clang-format on
  Run("sumOfProducts", kCases, [](Rng& r, Digest& d) {
    float f[8];
    for (float& e : f) e = d.in(Float(r));
    d.add(vexo::sumOfProducts(f[0], f[1], f[2], f[3]));
    d.add(vexo::sumOfProducts(f[0], f[1], f[2], f[3], f[4], f[5]));
    d.add(vexo::sumOfProducts(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]));
  });

  // The splat constructor, the one that makes a vector of a float.
  Run("vec2.vec2/splat", 2000, [](Rng& r, Digest& d) { d.add(vec2(d.in(Float(r)))); });
  Run("vec2.operator+", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    d.add(a + d.in(Vec2(r)));
  });
  Run("vec2.operator-", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    d.add(a - d.in(Vec2(r)));
    d.add(-a);
  });
  Run("vec2.operator*", kCases, [](Rng& r, Digest& d) {
    const vec2 v = d.in(Vec2(r));
    const float s = d.in(Float(r));
    d.add(v * s);
    d.add(s * v);
  });
  Run("vec2.operator/", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    d.add(a / d.in(Float(r)));
  });
  Run("vec2.operator*/vec2", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    d.add(a * d.in(Vec2(r)));
  });
  Run("vec2.operator//vec2", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    d.add(a / d.in(Vec2(r)));
  });
  Run("vec2.dot", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    d.add(a.dot(d.in(Vec2(r))));
  });
  Run("vec2.cross", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    d.add(a.cross(d.in(Vec2(r))));
  });
  Run("vec2.perpendicular", kCases,
      [](Rng& r, Digest& d) { d.add(d.in(Vec2(r)).perpendicular()); });
  Run("vec2.lengthSquared", kCases,
      [](Rng& r, Digest& d) { d.add(d.in(Vec2(r)).lengthSquared()); });
  Run("vec2.length", kCases, [](Rng& r, Digest& d) { d.add(d.in(Vec2(r)).length()); });
  // One case in four a vector along one axis, its length within 4 ulps of
  // DEGENERACY_THRESHOLD either way, the other component a zero of either
  // sign: both sides of the threshold and the threshold itself.
  Run("vec2.normalized", kCases, [](Rng& r, Digest& d) {
    vec2 v = Vec2(r);
    if (r.below(4) == 0) {
      const std::uint32_t signs = r.below(8);
      float c[2];
      for (int i = 0; i < 2; ++i) c[i] = (signs & (1u << i)) != 0 ? -0.0f : 0.0f;
      const float t = Nudged(r, vexo::DEGENERACY_THRESHOLD);
      c[r.below(2)] = (signs & 4u) != 0 ? -t : t;
      v = vec2(c[0], c[1]);
    }
    d.add(d.in(v).normalized());
  });
  Run("vec2.operator==", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    d.add(Bool(a == d.in(Partner2(r, a))));
  });
  Run("vec2.operator!=", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    d.add(Bool(a != d.in(Partner2(r, a))));
  });
  Run("vec2.operator[]", 2000, [](Rng& r, Digest& d) {
    const vec2 v = d.in(Vec2(r));
    for (const int i : kIndices) d.add(v[i]);
  });
  // The free functions' vec2 overloads, each a line of its own beside the
  // vec3 one's.
  Run("min/vec2", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    d.add(vexo::min(a, d.in(Partner2(r, a))));
  });
  Run("max/vec2", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    d.add(vexo::max(a, d.in(Partner2(r, a))));
  });
  Run("abs/vec2", kCases, [](Rng& r, Digest& d) { d.add(vexo::abs(d.in(Vec2(r)))); });
  Run("clamp/vec2", kCases, [](Rng& r, Digest& d) {
    const vec2 v = d.in(Vec2(r));
    const vec2 lo = d.in(Partner2(r, v));
    d.add(vexo::clamp(v, lo, d.in(r.below(2) == 0 ? Partner2(r, v) : Vec2(r))));
  });
  Run("lerp/vec2", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    const vec2 b = d.in(Vec2(r));
    d.add(vexo::lerp(a, b, d.in(Float(r))));
  });
  Run("distance/vec2", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    d.add(vexo::distance(a, d.in(Vec2(r))));
  });
  // One float between bounds alike it (itself, negated, or any float), the
  // upper one half the time any float: inside, on and outside, lo above
  // hi, NaN on every side.
  Run("clamp/float", kCases, [](Rng& r, Digest& d) {
    const float v = d.in(Float(r));
    const float lo = d.in(Alike(r, v));
    d.add(vexo::clamp(v, lo, d.in(r.below(2) == 0 ? Alike(r, v) : Float(r))));
  });

  Run("vec3.operator+", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    d.add(a + d.in(Vec3(r)));
  });
  Run("vec3.operator-", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    d.add(a - d.in(Vec3(r)));
    d.add(-a);
  });
  Run("vec3.operator/", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    d.add(a / d.in(Float(r)));
  });
  Run("vec3.dot", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    d.add(a.dot(d.in(Vec3(r))));
  });
  Run("vec3.cross", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    d.add(a.cross(d.in(Vec3(r))));
  });
  Run("vec3.lengthSquared", kCases,
      [](Rng& r, Digest& d) { d.add(d.in(Vec3(r)).lengthSquared()); });
  Run("vec3.length", kCases, [](Rng& r, Digest& d) { d.add(d.in(Vec3(r)).length()); });
  Run("vec3.normalized", kCases, [](Rng& r, Digest& d) { d.add(d.in(Vec3(r)).normalized()); });
  Run("vec3.operator*", kCases, [](Rng& r, Digest& d) {
    const vec3 v = d.in(Vec3(r));
    const float s = d.in(Float(r));
    d.add(v * s);
    d.add(s * v);
  });
  // The splat constructor, the one that makes a vector of a float.
  Run("vec3.vec3/splat", 2000, [](Rng& r, Digest& d) { d.add(vec3(d.in(Float(r)))); });
  Run("vec3.operator*/vec3", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    d.add(a * d.in(Vec3(r)));
  });
  Run("vec3.operator//vec3", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    d.add(a / d.in(Vec3(r)));
  });
  Run("vec3.operator==", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    d.add(Bool(a == d.in(Partner3(r, a))));
  });
  Run("vec3.operator!=", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    d.add(Bool(a != d.in(Partner3(r, a))));
  });
  Run("vec3.operator[]", 2000, [](Rng& r, Digest& d) {
    const vec3 v = d.in(Vec3(r));
    for (const int i : kIndices) d.add(v[i]);
  });
  Run("vec3.xy", 2000, [](Rng& r, Digest& d) { d.add(d.in(Vec3(r)).xy()); });
  Run("min", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    d.add(vexo::min(a, d.in(Partner3(r, a))));
  });
  Run("max", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    d.add(vexo::max(a, d.in(Partner3(r, a))));
  });
  Run("abs", kCases, [](Rng& r, Digest& d) { d.add(vexo::abs(d.in(Vec3(r)))); });
  // Bounds near v's components, equal to them or negated, or any floats:
  // v inside, on and outside its bounds, lo above hi, NaN on either side.
  Run("clamp", kCases, [](Rng& r, Digest& d) {
    const vec3 v = d.in(Vec3(r));
    const vec3 lo = d.in(Partner3(r, v));
    d.add(vexo::clamp(v, lo, d.in(r.below(2) == 0 ? Partner3(r, v) : Vec3(r))));
  });
  Run("lerp", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    const vec3 b = d.in(Vec3(r));
    d.add(vexo::lerp(a, b, d.in(Float(r))));
  });
  Run("distance", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    d.add(vexo::distance(a, d.in(Vec3(r))));
  });

  Run("vec4.perspectiveDivide", kCases,
      [](Rng& r, Digest& d) { d.add(d.in(Vec4(r)).perspectiveDivide()); });
  Run("vec4.operator+", kCases, [](Rng& r, Digest& d) {
    const vec4 a = d.in(Vec4(r));
    d.add(a + d.in(Vec4(r)));
  });
  Run("vec4.operator-", kCases, [](Rng& r, Digest& d) {
    const vec4 a = d.in(Vec4(r));
    d.add(a - d.in(Vec4(r)));
    d.add(-a);
  });
  Run("vec4.operator*", kCases, [](Rng& r, Digest& d) {
    const vec4 v = d.in(Vec4(r));
    const float s = d.in(Float(r));
    d.add(v * s);
    d.add(s * v);
  });
  Run("vec4.dot", kCases, [](Rng& r, Digest& d) {
    const vec4 a = d.in(Vec4(r));
    d.add(a.dot(d.in(Vec4(r))));
  });
  Run("vec4.operator/", kCases, [](Rng& r, Digest& d) {
    const vec4 a = d.in(Vec4(r));
    d.add(a / d.in(Float(r)));
  });
  Run("vec4.lengthSquared", kCases,
      [](Rng& r, Digest& d) { d.add(d.in(Vec4(r)).lengthSquared()); });
  Run("vec4.length", kCases, [](Rng& r, Digest& d) { d.add(d.in(Vec4(r)).length()); });
  // One case in four a vector along one axis, its length within 4 ulps of
  // DEGENERACY_THRESHOLD either way, the other components zeros of either
  // sign: both sides of the threshold and the threshold itself.
  Run("vec4.normalized", kCases, [](Rng& r, Digest& d) {
    vec4 v = Vec4(r);
    if (r.below(4) == 0) {
      const std::uint32_t signs = r.below(32);
      float c[4];
      for (int i = 0; i < 4; ++i) c[i] = (signs & (1u << i)) != 0 ? -0.0f : 0.0f;
      const float t = Nudged(r, vexo::DEGENERACY_THRESHOLD);
      c[r.below(4)] = (signs & 16u) != 0 ? -t : t;
      v = vec4(c[0], c[1], c[2], c[3]);
    }
    d.add(d.in(v).normalized());
  });
  Run("vec4.operator==", kCases, [](Rng& r, Digest& d) {
    const vec4 a = d.in(Vec4(r));
    d.add(Bool(a == d.in(Partner4(r, a))));
  });
  Run("vec4.operator!=", kCases, [](Rng& r, Digest& d) {
    const vec4 a = d.in(Vec4(r));
    d.add(Bool(a != d.in(Partner4(r, a))));
  });
  Run("vec4.operator[]", 2000, [](Rng& r, Digest& d) {
    const vec4 v = d.in(Vec4(r));
    for (const int i : kIndices) d.add(v[i]);
  });
  Run("vec4.xyz", 2000, [](Rng& r, Digest& d) { d.add(d.in(Vec4(r)).xyz()); });
  Run("vec4.xy", 2000, [](Rng& r, Digest& d) { d.add(d.in(Vec4(r)).xy()); });
  // The splat constructor, as vec3's.
  Run("vec4.vec4/splat", 2000, [](Rng& r, Digest& d) { d.add(vec4(d.in(Float(r)))); });

  Run("mat4.identity", 1, [](Rng&, Digest& d) { d.add(mat4::identity()); });
  Run("mat4.translate", kCases, [](Rng& r, Digest& d) {
    const vec3 t = d.in(Vec3(r));
    d.add(mat4::translate(t));
    d.add(mat4::translate(t.x, t.y, t.z));
  });
  Run("mat4.scale", kCases, [](Rng& r, Digest& d) {
    const vec3 s = d.in(Vec3(r));
    d.add(mat4::scale(s));
    d.add(mat4::scale(s.x, s.y, s.z));
  });
  Run("mat4.rotateY", kCases, [](Rng& r, Digest& d) { d.add(mat4::rotateY(d.in(Float(r)))); });
  Run("mat4.perspective", kCases, [](Rng& r, Digest& d) {
    const vec4 p = d.in(Vec4(r));
    d.add(mat4::perspective(p.x, p.y, p.z, p.w));
    d.add(mat4::perspective(p.x, p.y, p.z, p.w, d.in(Depth(r))));
  });
  Run("mat4.lookAt", kCases, [](Rng& r, Digest& d) {
    const vec3 eye = d.in(Vec3(r));
    const vec3 target = d.in(r.below(4) == 0 ? eye : Vec3(r));
    d.add(mat4::lookAt(eye, target, d.in(Vec3(r))));
  });
  Run("mat4.fromColumns", kCases, [](Rng& r, Digest& d) {
    const vec4 c0 = d.in(Vec4(r)), c1 = d.in(Vec4(r)), c2 = d.in(Vec4(r));
    d.add(mat4::fromColumns(c0, c1, c2, d.in(Vec4(r))));
  });
  Run("mat4.rotateX", kCases, [](Rng& r, Digest& d) { d.add(mat4::rotateX(d.in(Float(r)))); });
  Run("mat4.rotateZ", kCases, [](Rng& r, Digest& d) { d.add(mat4::rotateZ(d.in(Float(r)))); });
  Run("mat4.rotate", kCases, [](Rng& r, Digest& d) {
    const vec3 axis = d.in(Vec3(r));
    d.add(mat4::rotate(axis, d.in(Float(r))));
  });
  Run("mat4.fromQuat", kCases, [](Rng& r, Digest& d) {
    d.add(mat4::fromQuat(d.in(r.below(2) == 0 ? NearUnit(r) : Quat(r))));
  });
  // 21 points into another array: the 8-lane and the 4-lane loop and the
  // one-by-one remainder after each; then 5 in place. Each point's formula
  // is mat4.transformPoint's, which has cases of its own: this one needs
  // only enough to reach every group with special values.
  Run("mat4.transformPoints", 2000, [](Rng& r, Digest& d) {
    const mat4 m = d.in(Mat4(r));
    vec3 points[21], out[21];
    for (vec3& p : points) p = d.in(Vec3(r));
    m.transformPoints(points, out, 21);
    for (const vec3& p : out) d.add(p);
    for (int i = 0; i < 5; ++i) points[i] = d.in(Vec3(r));
    m.transformPoints(points, points, 5);
    for (int i = 0; i < 5; ++i) d.add(points[i]);
  });
  // Affine matrices, whose batch multiplies by 1 where transformPoint
  // divides by w = 1: the bottom row's zeros of either sign, and one case
  // in four a near miss, one of its elements any float, which must divide.
  Run("mat4.transformPoints/affine", 2000, [](Rng& r, Digest& d) {
    mat4 m = Mat4(r);
    const std::uint32_t signs = r.below(8);
    for (int c = 0; c < 3; ++c) m.at(c, 3) = (signs & (1u << c)) != 0 ? -0.0f : 0.0f;
    m.at(3, 3) = 1;
    if (r.below(4) == 0) {
      const int c = static_cast<int>(r.below(4));
      m.at(c, 3) = Float(r);
    }
    Batch21And5(r, d, Vec3,
                [&](const vec3* in, vec3* out, std::size_t n) { m.transformPoints(in, out, n); });
  });
  Run("mat4.transformVectors", 2000, [](Rng& r, Digest& d) {
    const mat4 m = Mat4(r);
    Batch21And5(r, d, Direction,
                [&](const vec3* in, vec3* out, std::size_t n) { m.transformVectors(in, out, n); });
  });
  Run("mat4.column", kCases, [](Rng& r, Digest& d) {
    const mat4 m = d.in(Mat4(r));
    for (int c = 0; c < 4; ++c) d.add(m.column(c));
  });
  Run("mat4.row", kCases, [](Rng& r, Digest& d) {
    const mat4 m = d.in(Mat4(r));
    for (int i = 0; i < 4; ++i) d.add(m.row(i));
  });
  Run("mat4.operator*", kCases, [](Rng& r, Digest& d) {
    const mat4 m = d.in(Mat4(r));
    d.add(m * d.in(Vec4(r)));
    d.add(m * d.in(Mat4(r)));
  });
  Run("mat4.transposed", kCases, [](Rng& r, Digest& d) { d.add(d.in(Mat4(r)).transposed()); });
  // One case in four a vector of signed zeros, so that many row sums are
  // sums of zeros, where a fourth term at(3,r)*0 would change the sign.
  Run("mat4.transformVector", kCases, [](Rng& r, Digest& d) {
    const mat4 m = d.in(Mat4(r));
    vec3 v = Vec3(r);
    if (r.below(4) == 0) {
      const std::uint32_t signs = r.below(8);
      v = vec3((signs & 1) != 0 ? -0.0f : 0.0f, (signs & 2) != 0 ? -0.0f : 0.0f,
               (signs & 4) != 0 ? -0.0f : 0.0f);
    }
    d.add(m.transformVector(d.in(v)));
  });
  Run("mat4.transformPoint", kCases, [](Rng& r, Digest& d) {
    mat4 m = Mat4(r);
    if (r.below(2) == 0) m.at(3, 3) = 1;  // affine-like rows as well
    d.in(m);
    d.add(m.transformPoint(d.in(Vec3(r))));
  });
  // Inverses: any matrix, or one with the bottom row (0, 0, 0, 1).
  Run("mat4.determinant", kCases,
      [](Rng& r, Digest& d) { d.add(d.in(AffineOrAny(r)).determinant()); });
  Run("mat4.inverted", kCases, [](Rng& r, Digest& d) { d.add(d.in(AffineOrAny(r)).inverted()); });
  Run("mat4.invertedAffine", kCases,
      [](Rng& r, Digest& d) { d.add(d.in(AffineOrAny(r)).invertedAffine()); });
  Run("mat4.normalMatrix", kCases,
      [](Rng& r, Digest& d) { d.add(d.in(AffineOrAny(r)).normalMatrix()); });

  // mat3 batches
  // 2D points and directions, 21 into another array (the 8-lane and the
  // 4-lane groups and the last group after each), then 5 in place. Each
  // point's formula is mat3.transformPoint's or transformVector's, which
  // have cases of their own: these need only enough to reach every group
  // with special values. One direction in four is a pair of signed zeros,
  // whose row sums' signs a term more or less would change.
  const auto batch2D = [](Rng& r, Digest& d, bool directions, const auto& batch) {
    const auto draw = [&r, directions] {
      const float x = Float(r);
      const float y = Float(r);
      if (!directions || r.below(4) != 0) return vec2(x, y);
      const std::uint32_t signs = r.below(4);
      return vec2((signs & 1) != 0 ? -0.0f : 0.0f, (signs & 2) != 0 ? -0.0f : 0.0f);
    };
    vec2 in[21], out[21];
    for (vec2& p : in) p = draw();
    batch(static_cast<const vec2*>(in), out, 21);
    for (const vec2& p : out) d.add(p);
    for (int i = 0; i < 5; ++i) in[i] = draw();
    batch(static_cast<const vec2*>(in), in, 5);
    for (int i = 0; i < 5; ++i) d.add(in[i]);
  };
  // Any matrix; one case in four its bottom row (+-0, +-0, t) with t within
  // 4 ulps of +-DEGENERACY_THRESHOLD, which puts every finite point's w at
  // the threshold or beside it, and one in four (s, +-0, 1) with s within 4
  // ulps of 2^-40, which makes w exactly 1 for all but the largest x: not
  // divided, though the matrix is not affine.
  Run("mat3.transformPoints", 2000, [&](Rng& r, Digest& d) {
    mat3 m = Mat3(r);
    const std::uint32_t kind = r.below(4);
    if (kind < 2) {
      const std::uint32_t signs = r.below(8);
      m.m[2] = (signs & 1) != 0 ? -0.0f : 0.0f;
      m.m[5] = (signs & 2) != 0 ? -0.0f : 0.0f;
      if (kind == 0) {
        const float t = Nudged(r, vexo::DEGENERACY_THRESHOLD);
        m.m[8] = (signs & 4) != 0 ? -t : t;
      } else {
        const float s = Nudged(r, FromBits(0x2B800000));
        m.m[2] = (signs & 4) != 0 ? -s : s;
        m.m[8] = 1.0f;
      }
    }
    batch2D(r, d, false,
            [&m](const vec2* in, vec2* out, std::size_t n) { m.transformPoints(in, out, n); });
  });
  // The bottom row (+-0, +-0, 1), zeros of either sign, which the batch
  // never divides by; one case in four a near miss, one of its elements any
  // float.
  Run("mat3.transformPoints/affine", 2000, [&](Rng& r, Digest& d) {
    mat3 m = Mat3(r);
    const std::uint32_t signs = r.below(4);
    m.m[2] = (signs & 1) != 0 ? -0.0f : 0.0f;
    m.m[5] = (signs & 2) != 0 ? -0.0f : 0.0f;
    m.m[8] = 1.0f;
    if (r.below(4) == 0) {
      const std::uint32_t c = r.below(3);
      m.m[3 * c + 2] = Float(r);
    }
    batch2D(r, d, false,
            [&m](const vec2* in, vec2* out, std::size_t n) { m.transformPoints(in, out, n); });
  });
  Run("mat3.transformVectors", 2000, [&](Rng& r, Digest& d) {
    const mat3 m = Mat3(r);
    batch2D(r, d, true,
            [&m](const vec2* in, vec2* out, std::size_t n) { m.transformVectors(in, out, n); });
  });

  // mat3, and mat4's conversions to and from it. A vec2 result is digested
  // as x, then y.

  // The default values, as the constants line has them for the other
  // types: mat3(), then paddedVec3() and paddedMat3(), all +0.
  Run("mat3.mat3/zero", 1, [](Rng&, Digest& d) {
    d.add(mat3());
    const vexo::paddedVec3 v;
    for (const float e : {v.x, v.y, v.z, v.pad}) d.add(e);
    const vexo::paddedMat3 m;
    for (int i = 0; i < 12; ++i) d.add(m.data()[i]);
  });
  Run("mat3.identity", 1, [](Rng&, Digest& d) { d.add(mat3::identity()); });
  Run("mat3.fromColumns", kCases, [](Rng& r, Digest& d) {
    const vec3 c0 = d.in(Vec3(r)), c1 = d.in(Vec3(r));
    d.add(mat3::fromColumns(c0, c1, d.in(Vec3(r))));
  });
  Run("mat3.fromMat4", kCases, [](Rng& r, Digest& d) { d.add(mat3::fromMat4(d.in(Mat4(r)))); });
  // Both overloads, the vec2 one first.
  Run("mat3.translate", kCases, [](Rng& r, Digest& d) {
    const float x = d.in(Float(r));
    const float y = d.in(Float(r));
    d.add(mat3::translate(vexo::vec2(x, y)));
    d.add(mat3::translate(x, y));
  });
  Run("mat3.scale", kCases, [](Rng& r, Digest& d) {
    const float x = d.in(Float(r));
    const float y = d.in(Float(r));
    d.add(mat3::scale(vexo::vec2(x, y)));
    d.add(mat3::scale(x, y));
  });
  Run("mat3.rotate", kCases, [](Rng& r, Digest& d) { d.add(mat3::rotate(d.in(Float(r)))); });
  Run("mat3.fromQuat", kCases, [](Rng& r, Digest& d) {
    d.add(mat3::fromQuat(d.in(r.below(2) == 0 ? NearUnit(r) : Quat(r))));
  });
  Run("mat3.column", kCases, [](Rng& r, Digest& d) {
    const mat3 m = d.in(Mat3(r));
    for (int c = 0; c < 3; ++c) d.add(m.column(c));
  });
  Run("mat3.row", kCases, [](Rng& r, Digest& d) {
    const mat3 m = d.in(Mat3(r));
    for (int i = 0; i < 3; ++i) d.add(m.row(i));
  });
  Run("mat3.transposed", kCases, [](Rng& r, Digest& d) { d.add(d.in(Mat3(r)).transposed()); });
  // Equal pairs, pairs that differ in one element (negated, so a signed
  // zero, or a fresh float), and random pairs.
  const auto mat3Pair = [](Rng& r, mat3& a, mat3& b) {
    a = Mat3(r);
    const std::uint32_t kind = r.below(3);
    b = a;
    if (kind == 1) {
      const std::uint32_t i = r.below(9);
      b.m[i] = r.below(2) == 0 ? -a.m[i] : Float(r);
    } else if (kind == 2) {
      b = Mat3(r);
    }
  };
  Run("mat3.operator==", kCases, [&](Rng& r, Digest& d) {
    mat3 a, b;
    mat3Pair(r, a, b);
    d.in(a);
    d.add(Bool(a == d.in(b)));
  });
  Run("mat3.operator!=", kCases, [&](Rng& r, Digest& d) {
    mat3 a, b;
    mat3Pair(r, a, b);
    d.in(a);
    d.add(Bool(a != d.in(b)));
  });
  // Both products; the vector one in four of signed zeros, whose sums of
  // zeros show every term.
  Run("mat3.operator*", kCases, [](Rng& r, Digest& d) {
    const mat3 m = d.in(Mat3(r));
    d.add(m * d.in(Direction(r)));
    d.add(m * d.in(Mat3(r)));
  });
  // Any matrix, or one in four of a few exact elements (zeros of both
  // signs among them), whose determinants are often exactly zero.
  const auto mat3OrSmall = [](Rng& r) {
    mat3 m = Mat3(r);
    if (r.below(4) == 0) {
      for (float& e : m.m) e = kSmall[r.below(7)];
    }
    return m;
  };
  Run("mat3.determinant", kCases,
      [&](Rng& r, Digest& d) { d.add(d.in(mat3OrSmall(r)).determinant()); });
  Run("mat3.inverted", kCases, [&](Rng& r, Digest& d) { d.add(d.in(mat3OrSmall(r)).inverted()); });
  // Any matrix, or one whose bottom row is (+-0, +-0, e): e = 1 (affine, w
  // exactly 1 or NaN, never divided), e within 4 ulps of
  // +-DEGENERACY_THRESHOLD, or e within 4 ulps of 1.
  Run("mat3.transformPoint", kCases, [](Rng& r, Digest& d) {
    mat3 m = Mat3(r);
    const std::uint32_t kind = r.below(4);
    if (kind != 0) {
      const std::uint32_t signs = r.below(8);
      m.at(0, 2) = (signs & 1) != 0 ? -0.0f : 0.0f;
      m.at(1, 2) = (signs & 2) != 0 ? -0.0f : 0.0f;
      const float t = Nudged(r, vexo::DEGENERACY_THRESHOLD);
      m.at(2, 2) = kind == 1 ? 1.0f : kind == 2 ? ((signs & 4) != 0 ? -t : t) : Nudged(r, 1.0f);
    }
    d.in(m);
    const float x = d.in(Float(r));
    const vexo::vec2 p = m.transformPoint(vexo::vec2(x, d.in(Float(r))));
    d.add(p.x);
    d.add(p.y);
  });
  // One case in four a vector of signed zeros: a third term at(2,r)*0
  // would change the sign of many sums.
  Run("mat3.transformVector", kCases, [](Rng& r, Digest& d) {
    const mat3 m = d.in(Mat3(r));
    float x = Float(r), y = Float(r);
    if (r.below(4) == 0) {
      const std::uint32_t signs = r.below(4);
      x = (signs & 1) != 0 ? -0.0f : 0.0f;
      y = (signs & 2) != 0 ? -0.0f : 0.0f;
    }
    d.in(x);
    const vexo::vec2 v = m.transformVector(vexo::vec2(x, d.in(y)));
    d.add(v.x);
    d.add(v.y);
  });
  Run("mat4.fromMat3", kCases, [](Rng& r, Digest& d) { d.add(mat4::fromMat3(d.in(Mat3(r)))); });
  Run("mat4.normalMatrix3", kCases,
      [](Rng& r, Digest& d) { d.add(d.in(AffineOrAny(r)).normalMatrix3()); });
  // The constructor from vec3 (x, y, z, then the pad), then xyz().
  Run("paddedVec3.xyz", 2000, [](Rng& r, Digest& d) {
    const vexo::paddedVec3 p(d.in(Vec3(r)));
    for (const float e : {p.x, p.y, p.z, p.pad}) d.add(e);
    d.add(p.xyz());
  });
  // The constructor from mat3 (the 12 floats of data()), then unpadded() of
  // it with each column's pad set to any float.
  Run("paddedMat3.unpadded", 2000, [](Rng& r, Digest& d) {
    vexo::paddedMat3 p(d.in(Mat3(r)));
    for (int i = 0; i < 12; ++i) d.add(p.data()[i]);
    for (int c = 0; c < 3; ++c) p.m[c * 4 + 3] = d.in(Float(r));
    d.add(p.unpadded());
  });
  // approxEqual's mat3 overload, its inputs drawn as approxEqual's: every
  // element of b a partner of a's.
  Run("approxEqual/mat3", kCases, [](Rng& r, Digest& d) {
    const float tolerance = d.in(Tolerance(r));
    mat3 a, b;
    for (int i = 0; i < 9; ++i) {
      a.m[i] = d.in(Float(r));
      b.m[i] = d.in(Partner(r, a.m[i]));
    }
    d.add(vexo::approxEqual(a, b, tolerance));
  });

  Run("quat.operator[]", 2000, [](Rng& r, Digest& d) {
    const quat q = d.in(Quat(r));
    for (const int i : kIndices) d.add(q[i]);
  });
  Run("quat.fromAxisAngle", kCases, [](Rng& r, Digest& d) {
    const vec3 axis = d.in(Vec3(r));
    d.add(quat::fromAxisAngle(axis, d.in(Float(r))));
  });
  Run("quat.lengthSquared", kCases,
      [](Rng& r, Digest& d) { d.add(d.in(Quat(r)).lengthSquared()); });
  Run("quat.length", kCases, [](Rng& r, Digest& d) { d.add(d.in(Quat(r)).length()); });
  Run("quat.normalized", kCases, [](Rng& r, Digest& d) { d.add(d.in(Quat(r)).normalized()); });
  Run("quat.conjugate", kCases, [](Rng& r, Digest& d) { d.add(d.in(Quat(r)).conjugate()); });
  Run("quat.operator*", kCases, [](Rng& r, Digest& d) {
    const quat a = d.in(Quat(r));
    d.add(a * d.in(Quat(r)));
    d.add(a * d.in(Float(r)));
  });
  Run("quat.operator*/float", kCases, [](Rng& r, Digest& d) {
    const float s = d.in(Float(r));
    d.add(s * d.in(Quat(r)));
  });
  Run("quat.operator+", kCases, [](Rng& r, Digest& d) {
    const quat a = d.in(Quat(r));
    d.add(a + d.in(Quat(r)));
  });
  Run("quat.rotate", kCases, [](Rng& r, Digest& d) {
    const quat q = d.in(r.below(2) == 0 ? NearUnit(r) : Quat(r));
    d.add(q.rotate(d.in(Vec3(r))));
  });
  // The batch rotation, signed zeros among the vectors: the zero terms
  // decide their signs.
  Run("quat.rotate/batch", 2000, [](Rng& r, Digest& d) {
    const quat q = r.below(2) == 0 ? NearUnit(r) : Quat(r);
    Batch21And5(r, d, Direction,
                [&](const vec3* in, vec3* out, std::size_t n) { q.rotate(in, out, n); });
  });
  Run("quat.slerp", kCases, [](Rng& r, Digest& d) {
    quat a, b;
    float t;
    Interpolation(r, a, b, t);
    d.in(a);
    d.in(b);
    d.add(quat::slerp(a, b, d.in(t)));
  });
  // Each overload with one tolerance; every component of b is a partner of
  // a's.
  Run("approxEqual", kCases, [](Rng& r, Digest& d) {
    const float tolerance = d.in(Tolerance(r));
    float a[16], b[16];
    for (int i = 0; i < 16; ++i) {
      a[i] = d.in(Float(r));
      b[i] = d.in(Partner(r, a[i]));
    }
    mat4 ma, mb;
    for (int i = 0; i < 16; ++i) {
      ma.m[i] = a[i];
      mb.m[i] = b[i];
    }
    d.add(vexo::approxEqual(a[0], b[0], tolerance));
    d.add(vexo::approxEqual(vec3(a[0], a[1], a[2]), vec3(b[0], b[1], b[2]), tolerance));
    d.add(vexo::approxEqual(vec4(a[0], a[1], a[2], a[3]), vec4(b[0], b[1], b[2], b[3]), tolerance));
    d.add(vexo::approxEqual(quat(a[0], a[1], a[2], a[3]), quat(b[0], b[1], b[2], b[3]), tolerance));
    d.add(vexo::approxEqual(ma, mb, tolerance));
  });
  Run("ulpDistance", kCases, [](Rng& r, Digest& d) {
    const float a = d.in(Float(r));
    d.add(vexo::ulpDistance(a, d.in(r.below(2) == 0 ? Nudged(r, a) : Float(r))));
  });
  // The vec2 overloads: each component of b a partner of a's (approxEqual),
  // a neighbour of a's or any float (ulpDistance).
  Run("approxEqual/vec2", kCases, [](Rng& r, Digest& d) {
    const float tolerance = d.in(Tolerance(r));
    float a[2], b[2];
    for (int i = 0; i < 2; ++i) {
      a[i] = d.in(Float(r));
      b[i] = d.in(Partner(r, a[i]));
    }
    d.add(vexo::approxEqual(vec2(a[0], a[1]), vec2(b[0], b[1]), tolerance));
  });
  Run("ulpDistance/vec2", kCases, [](Rng& r, Digest& d) {
    const vec2 a = d.in(Vec2(r));
    const float x = d.in(r.below(2) == 0 ? Nudged(r, a.x) : Float(r));
    const float y = d.in(r.below(2) == 0 ? Nudged(r, a.y) : Float(r));
    d.add(vexo::ulpDistance(a, vec2(x, y)));
  });
  Run("quat.dot", kCases, [](Rng& r, Digest& d) {
    const quat a = d.in(Quat(r));
    d.add(a.dot(d.in(Quat(r))));
  });
  Run("quat.inverted", kCases,
      [](Rng& r, Digest& d) { d.add(d.in(r.below(2) == 0 ? NearUnit(r) : Quat(r)).inverted()); });
  Run("quat.operator-", kCases, [](Rng& r, Digest& d) { d.add(-d.in(Quat(r))); });
  Run("quat.operator-/quat", kCases, [](Rng& r, Digest& d) {
    const quat a = d.in(Quat(r));
    d.add(a - d.in(Quat(r)));
  });
  // Equal pairs, pairs that differ in one component (a signed zero or a NaN
  // among the special values), and random pairs.
  const auto pair = [](Rng& r, quat& a, quat& b) {
    a = Quat(r);
    const std::uint32_t kind = r.below(3);
    b = a;
    if (kind == 1) {
      float c[4] = {a.x, a.y, a.z, a.w};
      const std::uint32_t i = r.below(4);
      c[i] = r.below(2) == 0 ? -c[i] : Float(r);
      b = quat(c[0], c[1], c[2], c[3]);
    } else if (kind == 2) {
      b = Quat(r);
    }
  };
  Run("quat.operator==", kCases, [&](Rng& r, Digest& d) {
    quat a, b;
    pair(r, a, b);
    d.in(a);
    d.add(a == d.in(b) ? 1.0f : 0.0f);
  });
  Run("quat.operator!=", kCases, [&](Rng& r, Digest& d) {
    quat a, b;
    pair(r, a, b);
    d.in(a);
    d.add(a != d.in(b) ? 1.0f : 0.0f);
  });
  Run("quat.nlerp", kCases, [](Rng& r, Digest& d) {
    quat a, b;
    float t;
    Interpolation(r, a, b, t);
    d.in(a);
    d.in(b);
    d.add(quat::nlerp(a, b, d.in(t)));
  });
  // Random pairs, opposite pairs (exact, and a few ulps off in each
  // component), and opposite pairs of small exact components, whose ties
  // choose the half turn's axis.
  Run("quat.fromTo", kCases, [](Rng& r, Digest& d) {
    const std::uint32_t kind = r.below(4);
    vec3 a = Vec3(r);
    if (kind == 3) {
      static const float kParts[] = {0, -0.0f, 1, -1, 0.5f, 2};
      float c[3];
      for (float& e : c) e = kParts[r.below(6)];
      a = vec3(c[0], c[1], c[2]);
    }
    vec3 b = kind == 0 ? Vec3(r) : vec3(-a.x, -a.y, -a.z);
    if (kind == 2) {
      float c[3] = {b.x, b.y, b.z};
      for (float& e : c) {
        std::uint32_t u;
        std::memcpy(&u, &e, sizeof u);
        u += r.below(9) - 4u;
        e = FromBits(u);
      }
      b = vec3(c[0], c[1], c[2]);
    }
    d.in(a);
    d.add(quat::fromTo(a, d.in(b)));
  });
  // Random matrices reach every branch; one in four has its diagonal from
  // a few exact values, which tie.
  Run("quat.fromMat4", kCases, [](Rng& r, Digest& d) {
    mat4 m = Mat4(r);
    if (r.below(4) == 0) {
      static const float kDiagonal[] = {-1, 0, 1, 0.5f, -0.5f};
      for (int i = 0; i < 3; ++i) m.at(i, i) = kDiagonal[r.below(5)];
    }
    d.add(quat::fromMat4(d.in(m)));
  });

  // Euler angles, axis and angle, lookRotation and lookTo, fromTrs and
  // decompose. An order is one of the six, or one time in seven a value
  // outside them, which counts as XYZ.
  const auto order = [](Rng& r, Digest& d) {
    return static_cast<vexo::eulerOrder>(d.in(static_cast<int>(r.below(7))));
  };
  // toEuler's rotations for an order: any quaternion (toEuler normalizes
  // it), near-unit ones, and three in eight fromEuler's turns with the
  // middle angle (the order's second axis) near +-PI/2: PI/2 - 2^-k for
  // k = 0..29, which crosses the gimbal lock's threshold, or HALF_PI moved
  // by a few ulps, at the lock. One in eight from a table of degenerate
  // ones: zero, NaN, infinite, shorter than the threshold.
  const auto turn = [](Rng& r, vexo::eulerOrder o) {
    const std::uint32_t kind = r.below(8);
    if (kind < 3) return Quat(r);
    if (kind == 3) return NearUnit(r);
    if (kind == 7) {
      static const quat kDegenerate[] = {quat(0, 0, 0, 0),
                                         quat(-0.0f, 0, -0.0f, -0.0f),
                                         quat(FromBits(0x7FC00000), 0, 0, 1),
                                         quat(0, FromBits(0x7F800000), 0, 1),
                                         quat(5e-5f, 0, -5e-5f, 5e-5f),
                                         quat(0, 0, 0, -1)};
      return kDegenerate[r.below(6)];
    }
    static const int kMiddle[] = {1, 2, 0, 2, 0, 1, 1};  // the order's second axis
    float angles[3];
    for (float& a : angles) a = Plain(r);
    const float b = kind == 6 ? Nudged(r, vexo::HALF_PI)
                              : vexo::HALF_PI - std::ldexp(1.0f, -static_cast<int>(r.below(30)));
    angles[kMiddle[static_cast<int>(o)]] = r.below(2) == 0 ? b : -b;
    return quat::fromEuler(vec3(angles[0], angles[1], angles[2]), o);
  };
  Run("quat.fromEuler", kCases, [&](Rng& r, Digest& d) {
    const vec3 angles = d.in(Vec3(r));
    d.add(quat::fromEuler(angles, order(r, d)));
  });
  Run("quat.toEuler", kCases, [&](Rng& r, Digest& d) {
    const vexo::eulerOrder o = order(r, d);
    d.add(d.in(turn(r, o)).toEuler(o));
  });
  Run("mat4.fromEuler", kCases, [&](Rng& r, Digest& d) {
    const vec3 angles = d.in(Vec3(r));
    d.add(mat4::fromEuler(angles, order(r, d)));
  });
  // The axis and angle's quaternions: any, near-unit ones of either sign,
  // fromAxisAngle of angles near 0 and near PI (and past it, where w < 0),
  // and one in four a tiny vector part (whose squares are denormal or
  // underflow to zero) with w of either sign, 1 or tiny.
  const auto spin = [](Rng& r) {
    const std::uint32_t kind = r.below(4);
    if (kind == 0) return Quat(r);
    if (kind == 1) return r.below(2) == 0 ? NearUnit(r) : -NearUnit(r);
    if (kind == 2) {
      static const float kAngles[] = {1e-6f,    1e-3f,      0.5f, 3.1f,   3.1415925f,
                                      vexo::PI, 3.1415930f, 3.2f, -1e-6f, -3.1415925f};
      const vec3 axis = PlainVec3(r);
      return quat::fromAxisAngle(axis, Nudged(r, kAngles[r.below(10)]));
    }
    static const float kTiny[] = {1e-30f, 1e-20f, 1e-3f};
    float c[4];
    for (int i = 0; i < 3; ++i) {
      const std::uint32_t k = r.below(4);
      const float t = k == 3 ? 0.0f : Nudged(r, kTiny[k]);
      c[i] = r.below(2) == 0 ? t : -t;
    }
    const float w = r.below(2) == 0 ? 1.0f : 1e-30f;
    c[3] = r.below(2) == 0 ? w : -w;
    return quat(c[0], c[1], c[2], c[3]);
  };
  Run("quat.angle", kCases, [&](Rng& r, Digest& d) { d.add(d.in(spin(r)).angle()); });
  Run("quat.axis", kCases, [&](Rng& r, Digest& d) { d.add(d.in(spin(r)).axis()); });
  Run("quat.toAxisAngle", kCases, [&](Rng& r, Digest& d) {
    const vexo::axisAngle a = d.in(spin(r)).toAxisAngle();
    d.add(a.axis);
    d.add(a.angle);
  });
  // A forward of any length, signed zeros, or along one axis within a few
  // ulps of DEGENERACY_THRESHOLD; an up of any kind, +Y, or forward
  // scaled, nearly parallel to it (both sides of up x f's threshold).
  Run("quat.lookRotation", kCases, [](Rng& r, Digest& d) {
    const std::uint32_t kind = r.below(4);
    vec3 forward = kind == 0 ? Direction(r) : PlainVec3(r);
    if (kind == 1) {
      float c[3] = {0.0f, -0.0f, 0.0f};
      const std::uint32_t axis = r.below(3);
      c[axis] =
          Nudged(r, r.below(2) == 0 ? vexo::DEGENERACY_THRESHOLD : -vexo::DEGENERACY_THRESHOLD);
      forward = vec3(c[0], c[1], c[2]);
    }
    const std::uint32_t upKind = r.below(4);
    const vec3 up = upKind == 0   ? Vec3(r)
                    : upKind == 1 ? vec3(0, 1, 0)
                    : upKind == 2 ? forward * Plain(r)
                                  : PlainVec3(r);
    d.in(forward);
    d.add(quat::lookRotation(forward, d.in(up)));
  });
  // lookAt's inputs with a direction: one in four signed zeros, and one
  // in four an up along the direction.
  Run("mat4.lookTo", kCases, [](Rng& r, Digest& d) {
    const vec3 eye = d.in(Vec3(r));
    const vec3 direction = d.in(Direction(r));
    d.add(mat4::lookTo(eye, direction, d.in(r.below(4) == 0 ? direction : Vec3(r))));
  });
  // Both overloads on one case; the trs's isTrs, which is not read, any.
  Run("mat4.fromTrs", kCases, [](Rng& r, Digest& d) {
    vexo::trs parts;
    parts.translation = d.in(Vec3(r));
    parts.rotation = d.in(r.below(2) == 0 ? NearUnit(r) : Quat(r));
    parts.scale = d.in(Vec3(r));
    parts.isTrs = d.in(static_cast<int>(r.below(2))) != 0;
    d.add(mat4::fromTrs(parts.translation, parts.rotation, parts.scale));
    d.add(mat4::fromTrs(parts));
  });
  // Any matrix; fromTrs of plain translations, rotations and scales of
  // either sign (reflections), or scales from a table of zeros, values
  // below the threshold and exact ones (degenerate columns, axis-aligned
  // scales); and such a matrix sheared (an element of its 3x3 moved by a
  // plain value, or a column copied onto the next), or with a bottom row
  // element any float or its own moved by a few ulps (from 0, a denormal
  // or a NaN).
  Run("mat4.decompose", kCases, [](Rng& r, Digest& d) {
    const std::uint32_t kind = r.below(8);
    mat4 m;
    if (kind == 0) {
      m = Mat4(r);
    } else {
      const vec3 t = PlainVec3(r);
      quat q = NearUnit(r);
      if (r.below(2) == 0) {
        const vec3 axis = PlainVec3(r);
        q = quat::fromAxisAngle(axis, Plain(r));
      }
      static const float kScales[] = {0.0f, -0.0f, 5e-5f, -5e-5f, 1.0f, -1.0f, 0.5f, 2.0f};
      float s[3];
      for (float& e : s) e = kind == 2 ? kScales[r.below(8)] : Plain(r);
      m = mat4::fromTrs(t, kind == 3 ? quat() : q, vec3(s[0], s[1], s[2]));
      if (kind == 5) {
        const int c = static_cast<int>(r.below(3));
        const int row = static_cast<int>(r.below(3));
        m.at(c, row) = m.at(c, row) + Plain(r);
      } else if (kind == 6) {
        const int c = static_cast<int>(r.below(3));
        for (int row = 0; row < 3; ++row) m.at(c == 2 ? 0 : c + 1, row) = m.at(c, row);
      } else if (kind == 7) {
        const int c = static_cast<int>(r.below(4));
        const float e = r.below(2) == 0 ? Float(r) : Nudged(r, m.at(c, 3));
        m.at(c, 3) = e;
      }
    }
    const vexo::trs parts = d.in(m).decompose();
    d.add(parts.translation);
    d.add(parts.rotation);
    d.add(parts.scale);
    d.add(parts.isTrs);
  });

  Run("mat4.perspectiveInfinite", kCases, [](Rng& r, Digest& d) {
    const vec3 p = d.in(Vec3(r));
    d.add(mat4::perspectiveInfinite(p.x, p.y, p.z, d.in(Depth(r))));
  });
  Run("mat4.frustum", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    const vec3 b = d.in(Vec3(r));
    d.add(mat4::frustum(a.x, a.y, a.z, b.x, b.y, b.z, d.in(Depth(r))));
  });
  Run("mat4.ortho", kCases, [](Rng& r, Digest& d) {
    const vec3 a = d.in(Vec3(r));
    const vec3 b = d.in(Vec3(r));
    d.add(mat4::ortho(a.x, a.y, a.z, b.x, b.y, b.z, d.in(Depth(r))));
  });
  // The view affine half the time, the projection any matrix: the
  // fallbacks of the divide and of the inverses are reached as well.
  Run("project", kCases, [](Rng& r, Digest& d) {
    const vec3 p = d.in(Vec3(r));
    const mat4 view = d.in(AffineOrAny(r));
    const mat4 projection = d.in(Mat4(r));
    const vec4 viewport = d.in(Vec4(r));
    d.add(vexo::project(p, view, projection, viewport, d.in(Depth(r))));
  });
  Run("unProject", kCases, [](Rng& r, Digest& d) {
    const vec3 w = d.in(Vec3(r));
    const mat4 view = d.in(AffineOrAny(r));
    const mat4 projection = d.in(Mat4(r));
    const vec4 viewport = d.in(Vec4(r));
    d.add(vexo::unProject(w, view, projection, viewport, d.in(Depth(r))));
  });
  Run("pickRay", kCases, [](Rng& r, Digest& d) {
    const float x = d.in(Float(r));
    const float y = d.in(Float(r));
    const mat4 view = d.in(AffineOrAny(r));
    const mat4 projection = d.in(Mat4(r));
    const vec4 viewport = d.in(Vec4(r));
    const ray pick = vexo::pickRay(x, y, view, projection, viewport, d.in(Depth(r)));
    d.add(pick.origin);
    d.add(pick.direction);
  });
  Run("ray.pointAt", kCases, [](Rng& r, Digest& d) {
    const vec3 origin = d.in(Vec3(r));
    const vec3 direction = d.in(Vec3(r));
    d.add(ray(origin, direction).pointAt(d.in(Float(r))));
  });
  Run("ray.intersectPlane", kCases, [](Rng& r, Digest& d) {
    const vec3 origin = d.in(Vec3(r));
    const vec3 direction = d.in(Vec3(r));
    const vec3 normal = d.in(Vec3(r));
    d.add(ray(origin, direction).intersectPlane(normal, d.in(Float(r))));
  });
  // A caller's own sum with a product vexo returns: built for an FMA
  // target (-march=haswell, -mfma) with contraction on, the sum would be
  // fused with the product unless vexo fences it, and the bits would change.
  // Every operation that returns a product, in one line.
  Run("fences.callerSum", kCases, [](Rng& r, Digest& d) {
    const float a = Float(r);
    const float b = Float(r);
    const float c = Float(r);
    const vec3 v = Vec3(r);
    const vec4 w = Vec4(r);
    const quat q = Quat(r);
    const mat4 m = Mat4(r);
    d.add(vexo::radians(a) + c);
    d.add(vexo::product(a, b) + c);
    d.add((v * a).x + c);
    d.add((a * v).y + c);
    d.add((w * a).z + c);
    d.add((a * w).w + c);
    d.add((q * a).x + c);
    d.add(q.normalized().y + c);
    d.add(quat::fromAxisAngle(v, a).z + c);
    d.add(quat::fromMat4(m).w + c);
    d.add(mat4::perspective(a, b, v.x, v.y, clipDepth::ZERO_TO_ONE).at(3, 2) + c);
    d.add(mat4::ortho(w.x, w.y, w.z, w.w, a, b, clipDepth::ONE_TO_ZERO).at(3, 2) + c);
  });
  // The same inputs and more through a function built for FMA by a target
  // attribute, in a build whose own target has none: vexo's inlined
  // operations must keep every product unfused there too.
  Run("fences.fmaCaller", kCases, [](Rng& r, Digest& d) { FmaCaller(r, d); });
  Run("ray.intersectSphere", kCases, [](Rng& r, Digest& d) {
    const vec3 origin = d.in(Vec3(r));
    const vec3 direction = d.in(Vec3(r));
    const vec3 centre = d.in(Vec3(r));
    d.add(ray(origin, direction).intersectSphere(centre, d.in(Float(r))));
  });

  // Bounding volumes. A plane is digested as its normal then its offset, a
  // sphere as its centre then its radius, a box as its min then its max.
  Run("plane.fromPointNormal", kCases, [](Rng& r, Digest& d) {
    const vec3 point = d.in(Vec3(r));
    d.add(plane::fromPointNormal(point, d.in(Direction(r))));
  });
  // Any points; one in four with the third the first (coincident), one in
  // four of a few exact coordinates (coincident and collinear ones among
  // them), one in four the third on the line of the other two.
  Run("plane.fromPoints", kCases, [](Rng& r, Digest& d) {
    const std::uint32_t kind = r.below(4);
    vec3 a, b, c;
    if (kind == 2) {
      a = SmallVec3(r);
      b = SmallVec3(r);
      c = SmallVec3(r);
    } else {
      a = Vec3(r);
      b = Vec3(r);
      c = kind == 0 ? Vec3(r) : kind == 1 ? a : vexo::lerp(a, b, 2.0f);
    }
    d.in(a);
    d.in(b);
    d.add(plane::fromPoints(a, b, d.in(c)));
  });
  Run("plane.signedDistance", kCases, [](Rng& r, Digest& d) {
    const vec3 normal = d.in(Direction(r));
    const float offset = d.in(Float(r));
    d.add(plane(normal, offset).signedDistance(d.in(Vec3(r))));
  });
  // One in four a normal of one special value and two signed zeros, whose
  // length is about that value: the threshold's neighbours among them.
  Run("plane.normalized", kCases, [](Rng& r, Digest& d) {
    vec3 normal = Direction(r);
    if (r.below(4) == 0) {
      const std::uint32_t signs = r.below(4);
      normal = vec3(FromBits(kSpecial[r.below(kSpecialCount)]), (signs & 1) != 0 ? -0.0f : 0.0f,
                    (signs & 2) != 0 ? -0.0f : 0.0f);
    }
    d.in(normal);
    d.add(plane(normal, d.in(Float(r))).normalized());
  });
  Run("sphere.transformed", kCases, [](Rng& r, Digest& d) {
    const mat4 m = d.in(AffineMatrix(r));
    const vec3 centre = d.in(Vec3(r));
    d.add(sphere(centre, d.in(Radius(r))).transformed(m));
  });
  Run("aabb.empty", 1, [](Rng&, Digest& d) { d.add(aabb::empty()); });
  Run("aabb.isEmpty", kCases, [](Rng& r, Digest& d) { d.add(d.in(Box(r)).isEmpty()); });
  // Both overloads: with a box, then with a point.
  Run("aabb.merged", kCases, [](Rng& r, Digest& d) {
    const aabb box = d.in(Box(r));
    d.add(box.merged(d.in(Box(r))));
    d.add(box.merged(d.in(Vec3(r))));
  });
  Run("aabb.fromPoints", kCases, [](Rng& r, Digest& d) {
    const int count = d.in(static_cast<int>(r.below(6)));
    vec3 points[5];
    for (int i = 0; i < count; ++i) points[i] = d.in(Vec3(r));
    d.add(aabb::fromPoints(count == 0 ? nullptr : points, static_cast<std::size_t>(count)));
  });
  Run("aabb.centre", kCases, [](Rng& r, Digest& d) { d.add(d.in(Box(r)).centre()); });
  Run("aabb.halfExtents", kCases, [](Rng& r, Digest& d) { d.add(d.in(Box(r)).halfExtents()); });
  // Any point, or one whose every coordinate is the box's min, max or a
  // fresh float, moved by a few ulps.
  Run("aabb.contains", kCases, [](Rng& r, Digest& d) {
    const aabb box = d.in(Box(r));
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    float p[3];
    for (int i = 0; i < 3; ++i) {
      const std::uint32_t where = r.below(3);
      p[i] = where == 2 ? Float(r) : Nudged(r, where == 0 ? lo[i] : hi[i]);
    }
    d.add(box.contains(d.in(vec3(p[0], p[1], p[2]))));
  });
  // Half the time any two boxes; else in each axis the second box's
  // interval at the first's max, at its min (both ends moved by a few ulps:
  // touching, just apart or just overlapping), or the first's own.
  Run("aabb.intersects", kCases, [](Rng& r, Digest& d) {
    const aabb box = d.in(Box(r));
    aabb other;
    if (r.below(2) == 0) {
      other = Box(r);
    } else {
      const float lo[3] = {box.min.x, box.min.y, box.min.z};
      const float hi[3] = {box.max.x, box.max.y, box.max.z};
      float a[3], b[3];
      for (int i = 0; i < 3; ++i) {
        const std::uint32_t side = r.below(3);
        a[i] = side == 0 ? Nudged(r, hi[i]) : side == 1 ? Nudged(r, lo[i]) : lo[i];
        b[i] = side == 0 ? Nudged(r, hi[i]) : side == 1 ? Nudged(r, lo[i]) : hi[i];
      }
      other = aabb(vec3(a[0], a[1], a[2]), vec3(b[0], b[1], b[2]));
    }
    d.add(box.intersects(d.in(other)));
  });
  Run("aabb.transformed", kCases, [](Rng& r, Digest& d) {
    const aabb box = d.in(Box(r));
    d.add(box.transformed(d.in(AffineMatrix(r))));
  });

  // Culling: a frustum from ViewProjection, and volumes placed about it.
  Run("frustum.fromMatrix", kCases, [](Rng& r, Digest& d) {
    const Camera c = ViewProjection(r);
    d.in(c.m);
    d.add(frustum::fromMatrix(c.m, d.in(c.depth)));
  });
  Run("frustum.contains", kCases, [](Rng& r, Digest& d) {
    const Camera c = ViewProjection(r);
    d.in(c.m);
    const frustum f = frustum::fromMatrix(c.m, d.in(c.depth));
    d.add(f.contains(d.in(r.below(4) == 0 ? Vec3(r) : NearPoint(r, c))));
  });
  Run("frustum.intersects", kCases, [](Rng& r, Digest& d) {
    const Camera c = ViewProjection(r);
    d.in(c.m);
    const frustum f = frustum::fromMatrix(c.m, d.in(c.depth));
    d.add(f.intersects(d.in(NearSphere(r, c, f))));
  });
  Run("frustum.intersects/aabb", kCases, [](Rng& r, Digest& d) {
    const Camera c = ViewProjection(r);
    d.in(c.m);
    const frustum f = frustum::fromMatrix(c.m, d.in(c.depth));
    d.add(f.intersects(d.in(NearBox(r, c, f))));
  });
  // The batches on 0 to 19 volumes, so that the 8-lane and the 4-lane
  // groups and the one-by-one rest all run: every visibility byte, then the
  // count returned.
  Run("frustum.cull", 2000, [](Rng& r, Digest& d) {
    const Camera c = ViewProjection(r);
    d.in(c.m);
    const frustum f = frustum::fromMatrix(c.m, d.in(c.depth));
    const int count = d.in(static_cast<int>(r.below(20)));
    sphere spheres[19];
    unsigned char visible[19];
    for (int i = 0; i < count; ++i) spheres[i] = d.in(NearSphere(r, c, f));
    const std::size_t kept = f.cull(spheres, static_cast<std::size_t>(count), visible);
    for (int i = 0; i < count; ++i) d.add(static_cast<std::uint32_t>(visible[i]));
    d.add(static_cast<std::uint32_t>(kept));
  });
  Run("frustum.cull/boxes", 2000, [](Rng& r, Digest& d) {
    const Camera c = ViewProjection(r);
    d.in(c.m);
    const frustum f = frustum::fromMatrix(c.m, d.in(c.depth));
    const int count = d.in(static_cast<int>(r.below(20)));
    aabb boxes[19];
    unsigned char visible[19];
    for (int i = 0; i < count; ++i) boxes[i] = d.in(NearBox(r, c, f));
    const std::size_t kept = f.cull(boxes, static_cast<std::size_t>(count), visible);
    for (int i = 0; i < count; ++i) d.add(static_cast<std::uint32_t>(visible[i]));
    d.add(static_cast<std::uint32_t>(kept));
  });

  // Picking.
  Run("ray.intersectAabb", kCases, [](Rng& r, Digest& d) {
    aabb box;
    ray shot;
    BoxAndRay(r, box, shot);
    d.in(box);
    d.add(d.in(shot).intersectAabb(box));
  });
  Run("ray.intersectTriangle", kCases, [](Rng& r, Digest& d) {
    vec3 v[3];
    ray shot;
    TriangleAndRay(r, v, shot);
    for (const vec3& p : v) d.in(p);
    d.add(d.in(shot).intersectTriangle(v[0], v[1], v[2]));
  });
  Run("ray.hitTriangle", kCases, [](Rng& r, Digest& d) {
    vec3 v[3];
    ray shot;
    TriangleAndRay(r, v, shot);
    for (const vec3& p : v) d.in(p);
    d.add(d.in(shot).hitTriangle(v[0], v[1], v[2]));
  });

  // Quaternion log, exp, pow, squadControl and squad; the cubic curves.
  {
    // Rotations: near-unit ones (either sign, so that both hemispheres and
    // the longer arcs come up), fromAxisAngle of plain values, any
    // quaternion, or one in eight from a table: the identity and -1, zeros,
    // a vector part whose squared length underflows, NaN, infinities.
    const auto rotation = [](Rng& r) {
      const std::uint32_t kind = r.below(8);
      if (kind < 2) return NearUnit(r);
      if (kind == 2) return -NearUnit(r);
      if (kind == 3) {
        const vec3 axis = PlainVec3(r);
        return quat::fromAxisAngle(axis, Plain(r));
      }
      if (kind == 7) {
        static const quat kSpecialTurns[] = {quat(0, 0, 0, 1),
                                             quat(0, 0, 0, -1),
                                             quat(0, 0, 0, 0),
                                             quat(-0.0f, 0, -0.0f, -0.0f),
                                             quat(1e-23f, 0, -1e-23f, 1),
                                             quat(FromBits(0x7FC00000), 0, 0, 1),
                                             quat(0, FromBits(0x7F800000), 0, 1),
                                             quat(0, 0, 0, FromBits(0x7F800000))};
        return kSpecialTurns[r.below(8)];
      }
      return Quat(r);
    };
    // Exponents of the identity, of 0 and 1, of halves and their negatives
    // and beyond, or any float.
    const auto exponent = [](Rng& r) {
      static const float kT[] = {0, -0.0f, 1, 0.5f, -0.5f, 0.25f, 2, -1, 3};
      return r.below(2) == 0 ? kT[r.below(9)] : Float(r);
    };
    Run("log", kCases, [&](Rng& r, Digest& d) { d.add(vexo::log(d.in(rotation(r)))); });
    // Any quaternion; the log of a rotation; a pure one of plain parts (w
    // +0 or -0); a vector part of zeros, or one whose squared length
    // underflows, under any w.
    Run("exp", kCases, [&](Rng& r, Digest& d) {
      const std::uint32_t kind = r.below(4);
      quat q;
      if (kind == 0) {
        q = Quat(r);
      } else if (kind == 1) {
        q = vexo::log(rotation(r));
      } else if (kind == 2) {
        const vec3 v = PlainVec3(r);
        q = quat(v.x, v.y, v.z, r.below(2) == 0 ? 0.0f : -0.0f);
      } else {
        static const float kTiny[] = {0, -0.0f, 1e-23f, -1e-30f};
        const float x = kTiny[r.below(4)];
        const float z = kTiny[r.below(4)];
        q = quat(x, 0, z, Float(r));
      }
      d.add(vexo::exp(d.in(q)));
    });
    Run("pow", kCases, [&](Rng& r, Digest& d) {
      const quat q = d.in(rotation(r));
      d.add(vexo::pow(q, d.in(exponent(r))));
    });
    // Keys: one in four the middle key itself (as at the ends of a
    // sequence), each neighbour negated half the time.
    const auto neighbour = [&](Rng& r, const quat& q1) {
      const quat q = r.below(4) == 0 ? q1 : rotation(r);
      return r.below(2) == 0 ? q : -q;
    };
    Run("quat.squadControl", kCases, [&](Rng& r, Digest& d) {
      const quat q1 = rotation(r);
      const quat q0 = d.in(neighbour(r, q1));
      d.in(q1);
      d.add(quat::squadControl(q0, q1, d.in(neighbour(r, q1))));
    });
    // Control points as squadControl makes them, about either key, or any
    // rotations; t from a table (the keys, halves, outside 0..1) or any.
    Run("quat.squad", kCases, [&](Rng& r, Digest& d) {
      const quat q1 = d.in(rotation(r));
      const quat q2 = d.in(rotation(r));
      quat controls[2];
      for (quat& c : controls) {
        if (r.below(2) == 0) {
          c = rotation(r);
        } else {
          const quat key = r.below(2) == 0 ? q1 : q2;
          const quat q0 = rotation(r);
          c = quat::squadControl(q0, key, rotation(r));
        }
        d.in(c);
      }
      static const float kT[] = {0, 1, 0.5f, 0.25f, 0.75f, -0.25f, 1.25f};
      const float t = d.in(r.below(2) == 0 ? kT[r.below(7)] : Float(r));
      d.add(quat::squad(q1, controls[0], controls[1], q2, t));
    });
    // The curves, each overload a line: any points, or plain ones, and a t
    // from a table (the ends, inside, outside 0..1) or any float.
    const auto curveT = [](Rng& r) {
      static const float kT[] = {0, 1, 0.5f, 0.25f, 0.75f, -0.0f, -0.5f, 1.5f, 2};
      return r.below(2) == 0 ? kT[r.below(9)] : Float(r);
    };
    const auto point3 = [](Rng& r) { return r.below(2) == 0 ? Vec3(r) : PlainVec3(r); };
    const auto point2 = [](Rng& r) {
      if (r.below(2) == 0) return Vec2(r);
      const float x = Plain(r);
      return vec2(x, Plain(r));
    };
    const auto curve3 = [&](vec3 (*f)(const vec3&, const vec3&, const vec3&, const vec3&, float)) {
      return [&, f](Rng& r, Digest& d) {
        vec3 p[4];
        for (vec3& v : p) v = d.in(point3(r));
        d.add(f(p[0], p[1], p[2], p[3], d.in(curveT(r))));
      };
    };
    const auto curve2 = [&](vec2 (*f)(const vec2&, const vec2&, const vec2&, const vec2&, float)) {
      return [&, f](Rng& r, Digest& d) {
        vec2 p[4];
        for (vec2& v : p) v = d.in(point2(r));
        d.add(f(p[0], p[1], p[2], p[3], d.in(curveT(r))));
      };
    };
    Run("catmullRom", kCases, curve3(vexo::catmullRom));
    Run("catmullRom/vec2", kCases, curve2(vexo::catmullRom));
    Run("hermite", kCases, curve3(vexo::hermite));
    Run("hermite/vec2", kCases, curve2(vexo::hermite));
    Run("bezier", kCases, curve3(vexo::bezier));
    Run("bezier/vec2", kCases, curve2(vexo::bezier));
  }
  // frame batches
  // The arrays of a frame. Each element's formula is its single call's,
  // digested on that call's own line, so these need only enough cases to
  // bring the special values into every group of 8 and of 4 and into the
  // last elements after them: 21 into another array, then 5 in place.
  static const float kBlendT[] = {-0.5f, -0.25f, 0, 0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f};
  const auto blendT = [](Rng& r, Digest& d) {
    return d.in(r.below(2) == 0 ? kBlendT[r.below(9)] : Float(r));
  };
  Run("lerp/batch", 2000, [&](Rng& r, Digest& d) {
    const float t = blendT(r, d);
    vec3 a[21], b[21], out[21];
    for (int i = 0; i < 21; ++i) {
      a[i] = d.in(Vec3(r));
      b[i] = d.in(Vec3(r));
    }
    vexo::lerp(a, b, t, out, 21);
    for (const vec3& v : out) d.add(v);
    vexo::lerp(a, b, t, b, 5);
    for (int i = 0; i < 5; ++i) d.add(b[i]);
  });
  // Pairs as slerp's single line draws them, each element on its own, or a
  // whole case of equal pairs (every group linear) or of any quaternions
  // (every group on the arc, nearly).
  const auto pairs = [](Rng& r, Digest& d, quat* a, quat* b, int n) {
    const std::uint32_t mode = r.below(3);
    for (int i = 0; i < n; ++i) {
      const std::uint32_t kind = mode == 1 ? 0 : mode == 2 ? 3 : r.below(4);
      a[i] = d.in(kind == 3 ? Quat(r) : NearUnit(r));
      b[i] = d.in(kind == 0 ? a[i] : kind == 3 ? Quat(r) : NearUnit(r));
    }
  };
  const auto blends = [&](Rng& r, Digest& d,
                          void (*batch)(const quat*, const quat*, float, quat*, std::size_t)) {
    const float t = blendT(r, d);
    quat a[21], b[21], out[21];
    pairs(r, d, a, b, 21);
    batch(a, b, t, out, 21);
    for (const quat& q : out) d.add(q);
    pairs(r, d, a, b, 5);
    batch(a, b, t, a, 5);
    for (int i = 0; i < 5; ++i) d.add(a[i]);
  };
  Run("quat.slerp/batch", 2000, [&](Rng& r, Digest& d) { blends(r, d, quat::slerp); });
  Run("quat.nlerp/batch", 2000, [&](Rng& r, Digest& d) { blends(r, d, quat::nlerp); });
  Run("mat4.fromTrs/batch", 2000, [](Rng& r, Digest& d) {
    vec3 t[21], s[21];
    quat q[21];
    mat4 out[21];
    for (int i = 0; i < 21; ++i) {
      t[i] = d.in(Vec3(r));
      q[i] = d.in(r.below(2) == 0 ? NearUnit(r) : Quat(r));
      s[i] = d.in(Vec3(r));
    }
    mat4::fromTrs(t, q, s, out, 21);
    for (const mat4& m : out) d.add(m);
  });
  Run("mat4.multiply", 2000, [](Rng& r, Digest& d) {
    mat4 a[21], b[21], out[21];
    for (int i = 0; i < 21; ++i) {
      a[i] = d.in(AffineOrAny(r));
      b[i] = d.in(Mat4(r));
    }
    mat4::multiply(a, b, out, 21);
    for (const mat4& m : out) d.add(m);
    mat4::multiply(a, b, a, 5);
    for (int i = 0; i < 5; ++i) d.add(a[i]);
  });
  // 0 to 21 bones, each parent the bone before, an earlier one, or a root:
  // negative, or not below the bone's own index. Into another array, then
  // in place.
  Run("mat4.multiplyHierarchy", 2000, [](Rng& r, Digest& d) {
    const int n = d.in(static_cast<int>(r.below(22)));
    mat4 local[21], world[21];
    int parent[21] = {};
    for (int i = 0; i < n; ++i) {
      const std::uint32_t kind = r.below(8);
      const int p = kind == 0   ? -1
                    : kind == 1 ? INT_MIN
                    : kind == 2 ? i + static_cast<int>(r.below(3))
                    : kind < 5
                        ? i - 1
                        : (i == 0 ? 0 : static_cast<int>(r.below(static_cast<std::uint32_t>(i))));
      parent[i] = d.in(p);
      local[i] = d.in(AffineOrAny(r));
    }
    const std::size_t count = static_cast<std::size_t>(n);
    mat4::multiplyHierarchy(local, parent, world, count);
    for (int i = 0; i < n; ++i) d.add(world[i]);
    mat4::multiplyHierarchy(local, parent, local, count);
    for (int i = 0; i < n; ++i) d.add(local[i]);
  });
  // 0 to 19 boxes under their own matrices: one in four any box under an
  // affine matrix; else a box near a plane of the frustum moved back by a
  // translation of a few exact values, under that translation.
  Run("frustum.cull/transformed", 2000, [](Rng& r, Digest& d) {
    const Camera c = ViewProjection(r);
    d.in(c.m);
    const frustum f = frustum::fromMatrix(c.m, d.in(c.depth));
    const int count = d.in(static_cast<int>(r.below(20)));
    aabb boxes[19];
    mat4 world[19];
    unsigned char visible[19];
    for (int i = 0; i < count; ++i) {
      if (r.below(4) == 0) {
        boxes[i] = d.in(Box(r));
        world[i] = d.in(AffineMatrix(r));
      } else {
        const vec3 t = SmallVec3(r);
        const aabb near = NearBox(r, c, f);
        boxes[i] = d.in(aabb(near.min - t, near.max - t));
        world[i] = d.in(mat4::translate(t));
      }
    }
    const std::size_t kept = f.cull(boxes, world, static_cast<std::size_t>(count), visible);
    for (int i = 0; i < count; ++i) d.add(static_cast<std::uint32_t>(visible[i]));
    d.add(static_cast<std::uint32_t>(kept));
  });
  // Both matrices affine half the time, any bottom rows otherwise: the
  // product reads none.
  Run("mat4.multiplyAffine", kCases, [](Rng& r, Digest& d) {
    const mat4 a = d.in(AffineOrAny(r));
    d.add(mat4::multiplyAffine(a, d.in(AffineOrAny(r))));
  });
  Run("mat4.multiplyAffine/batch", 2000, [](Rng& r, Digest& d) {
    mat4 a[21], b[21], out[21];
    for (int i = 0; i < 21; ++i) {
      a[i] = d.in(AffineOrAny(r));
      b[i] = d.in(AffineOrAny(r));
    }
    mat4::multiplyAffine(a, b, out, 21);
    for (const mat4& m : out) d.add(m);
    mat4::multiplyAffine(a, b, a, 5);
    for (int i = 0; i < 5; ++i) d.add(a[i]);
  });
  // As mat4.multiplyHierarchy's bones.
  Run("mat4.multiplyHierarchyAffine", 2000, [](Rng& r, Digest& d) {
    const int n = d.in(static_cast<int>(r.below(22)));
    mat4 local[21], world[21];
    int parent[21] = {};
    for (int i = 0; i < n; ++i) {
      const std::uint32_t kind = r.below(8);
      const int p = kind == 0   ? -1
                    : kind == 1 ? INT_MIN
                    : kind == 2 ? i + static_cast<int>(r.below(3))
                    : kind < 5
                        ? i - 1
                        : (i == 0 ? 0 : static_cast<int>(r.below(static_cast<std::uint32_t>(i))));
      parent[i] = d.in(p);
      local[i] = d.in(AffineOrAny(r));
    }
    const std::size_t count = static_cast<std::size_t>(n);
    mat4::multiplyHierarchyAffine(local, parent, world, count);
    for (int i = 0; i < n; ++i) d.add(world[i]);
    mat4::multiplyHierarchyAffine(local, parent, local, count);
    for (int i = 0; i < n; ++i) d.add(local[i]);
  });
  if (gFuzz.dump != nullptr && !gFuzz.dumped) {
    std::fprintf(stderr, "no operation %s\n", gFuzz.dump);
    return 2;
  }
  return 0;
}
