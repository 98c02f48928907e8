// vexo — single-precision 3D math for graphics, in one header.
//
//   #include "math3d.hpp"     (with include/ on the include path; C++14 or later)
//
// vec3 and vec4 vectors, a column-major 4x4 matrix with its builders, and
// quaternions. Everything is inline in namespace vexo; nothing to link but the
// system math library.
//
// Conventions, stated here once for the whole library:
//   * View space is right-handed and the camera looks down -Z. After
//     perspective() and the perspective divide, depth -near lands at -1 and
//     depth -far at +1.
//   * mat4 stores 16 floats column by column: the element in column c, row r is
//     m[c*4 + r], read and written as at(c, r). Matrices multiply column
//     vectors standing on their right (M * v); column 3 holds the translation.
//   * quat is (x, y, z, w) with w the scalar part, last in memory and in the
//     constructor. quat() is the identity.
//   * Angles are radians; only radians() takes degrees.
//   * Single precision, exact: every product, sum, quotient and difference is
//     rounded to float on its own, sums in the order each function documents,
//     never fused into a multiply-add, whatever flags the including program is
//     built with. Results are the same bits on every compiler, flag set and
//     target, except where sinf, cosf, tanf or acosf of the system math
//     library decide them (rotateY, perspective, fromAxisAngle, slerp). NaN
//     results are NaN; their sign and payload are the hardware's.
//   * Degeneracy: a length, or |w| in the perspective divide, counts as zero
//     unless it is strictly greater than DEGENERACY_THRESHOLD (0.0001f). The
//     operation then returns a fixed fallback (zero vector, identity
//     quaternion, undivided coordinates) instead of dividing; NaN fails the
//     comparison and takes the fallback too. Everything else follows ordinary
//     IEEE rules: a zero divisor gives an infinity or NaN.
//   * No exceptions, no error codes, no global state: plain values in, new
//     values out.
#ifndef VEXO_MATH3D_HPP
#define VEXO_MATH3D_HPP

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <type_traits>

// Builds in which exact results are impossible are refused. Define
// VEXO_ALLOW_INEXACT before including this header to build anyway and accept
// results that may differ in the last bits.
#ifndef VEXO_ALLOW_INEXACT
#if defined(__FAST_MATH__)
#error "vexo: -ffast-math / -Ofast reorders sums, turns divisions into reciprocal multiplications and folds NaN tests, so vexo cannot give exact results. Build without it (for example -O3 instead of -Ofast), or define VEXO_ALLOW_INEXACT to accept inexact results."
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "vexo: -ffinite-math-only folds the NaN tests that choose vexo's degenerate fallbacks. Build without it, or define VEXO_ALLOW_INEXACT to accept inexact results."
#endif
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error "vexo: float expressions are evaluated in excess precision (FLT_EVAL_METHOD is not 0, as with x87 -mfpmath=387), so products and sums are not rounded to float one by one. Build with SSE arithmetic (-msse2 -mfpmath=sse), or define VEXO_ALLOW_INEXACT to accept inexact results."
#endif
#endif

// SSE2 code paths (AVX as well for the batch transform) where the target
// has them: the same bits as the scalar code, which VEXO_NO_SIMD selects.
#if defined(__SSE2__) && !defined(VEXO_NO_SIMD)
#define VEXO_SSE2 1
#include <emmintrin.h>
#if defined(__AVX__) || defined(__FMA__)
#include <immintrin.h>
#endif
#if defined(__AVX__)
#define VEXO_AVX 1
#endif
#endif

namespace vexo {

// ---------------------------------------------------------------------------
// Exact products.
//
// Compilers fuse a product and the sum it feeds into one multiply-add
// whenever the target has FMA (g++ does so even across statements, clang++
// within an expression even at -O0), and no pragma or flag inside a header can
// stop them portably. So no product in vexo is ever a plain multiplication
// the compiler could fuse. There are two forms:
//   * mul(a, b): the rounded product passes through an empty asm statement
//     that claims to change it, so it must be materialised as it is. Used for
//     every product that leaves vexo as it stands or is negated, and on
//     targets without FMA for all products. It holds even for a caller built
//     with an FMA target attribute that inlines vexo.
//   * term(a, b): a product that vexo itself adds to or subtracts from
//     another value. Where the target has FMA (x86 with -mfma or an -march
//     that implies it, and AArch64) it is fma(a, b, -0): a*b rounded once,
//     bit for bit, zero signs included (+0 + -0 is +0), which no compiler
//     fuses with the sum it feeds. Unlike an asm on the product it still
//     vectorizes across a caller's loop. clang++ would fold fma(a, b, -0)
//     back into a multiplication, so there the -0 comes out of an empty asm
//     (hoisted out of loops); g++ keeps the literal and would not hoist the
//     asm. A term is never negated: g++ rewrites -fma(a, b, c) as
//     -(a*b) - c, which flips the sign of a zero result.
// Neither asm emits an instruction. Constant evaluation takes the plain
// product, which a compiler's constant evaluator never fuses, so constexpr
// results carry the same bits.
namespace detail {

#if defined(__GNUC__) || defined(__clang__)
#if defined(__SSE__) || defined(__x86_64__)
#define VEXO_OPAQUE(value) __asm__("" : "+x"(value))
#if defined(__FMA__)
#define VEXO_FMA_TERMS 1
#endif
#elif defined(__aarch64__) || (defined(__arm__) && defined(__ARM_FP))
#define VEXO_OPAQUE(value) __asm__("" : "+w"(value))
#if defined(__aarch64__)
#define VEXO_FMA_TERMS 1
#endif
#else
#define VEXO_OPAQUE(value) __asm__("" : "+m"(value))
#endif
inline float mulRuntime(float a, float b) noexcept {
  float p = a * b;
  VEXO_OPAQUE(p);
  return p;
}
#if defined(VEXO_FMA_TERMS)
inline float termRuntime(float a, float b) noexcept {
  float negativeZero = -0.0f;
#if defined(__clang__)
  VEXO_OPAQUE(negativeZero);
#endif
  return __builtin_fmaf(a, b, negativeZero);
}
#else
inline float termRuntime(float a, float b) noexcept { return mulRuntime(a, b); }
#endif
#define VEXO_CONSTANT_EVALUATED() __builtin_is_constant_evaluated()
#else
inline float mulRuntime(float a, float b) noexcept { return a * b; }
inline float termRuntime(float a, float b) noexcept { return a * b; }
#define VEXO_CONSTANT_EVALUATED() false
#endif

// sqrtf, correctly rounded by IEEE 754 either way. The SSE instruction
// skips the library's errno path for a negative argument, which a sum of
// squares never is.
inline float squareRoot(float x) noexcept {
#if defined(VEXO_SSE2)
  return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set1_ps(x)));
#else
  return std::sqrt(x);
#endif
}

constexpr float mul(float a, float b) noexcept {
  return VEXO_CONSTANT_EVALUATED() ? a * b : mulRuntime(a, b);
}
constexpr float term(float a, float b) noexcept {
  return VEXO_CONSTANT_EVALUATED() ? a * b : termRuntime(a, b);
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Constants. Each is the single-precision value of its formula, evaluated in
// single precision; the bit pattern is given for reference.

constexpr float PI = 3.14159265358979323846f;  // 0x40490FDB
constexpr float TWO_PI = 2.0f * PI;            // 0x40C90FDB
constexpr float HALF_PI = PI / 2.0f;           // 0x3FC90FDB
constexpr float DEG_TO_RAD = PI / 180.0f;      // 0x3C8EFA35
// 180 divided by the float PI: 0x42652EE0, one ulp below the float nearest
// to 180/pi.
constexpr float RAD_TO_DEG = 180.0f / PI;

// Lengths (and |w| in the perspective divide) not strictly above this are
// degenerate. 0x38D1B717: small enough for any real direction, large enough
// that dividing by it cannot overflow a component below about 3.4e34.
constexpr float DEGENERACY_THRESHOLD = 0.0001f;

// Degrees to radians: one multiplication by DEG_TO_RAD, so radians(90) is
// HALF_PI and radians(180) is PI, bit for bit.
constexpr float radians(float degrees) noexcept {
  return detail::mul(degrees, DEG_TO_RAD);
}

#if defined(VEXO_SSE2)
namespace detail {
// The packed form of detail::term, lane by lane.
#if defined(VEXO_FMA_TERMS)
inline __m128 term(__m128 a, __m128 b) noexcept {
  __m128 negativeZero = _mm_set1_ps(-0.0f);
#if defined(__clang__)
  VEXO_OPAQUE(negativeZero);
#endif
  return _mm_fmadd_ps(a, b, negativeZero);
}
#else
inline __m128 term(__m128 a, __m128 b) noexcept {
  __m128 p = _mm_mul_ps(a, b);
  VEXO_OPAQUE(p);
  return p;
}
#endif
inline __m128 splat(float f) noexcept { return _mm_set1_ps(f); }
// Lanes of one register rearranged; pshufd leaves its source intact, where
// shufps would need a copy first.
template <int Lanes>
inline __m128 permute(__m128 v) noexcept {
  return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), Lanes));
}
// vec3 operations on lanes 0..2 of a register, lane 3 zero, each lane with
// the same bits as the scalar form.
// (x*x + y*y) + z*z in lane 0.
inline __m128 lengthSquared3(__m128 v) noexcept {
  const __m128 sq = term(v, v);
  return _mm_add_ps(_mm_add_ps(sq, permute<_MM_SHUFFLE(3, 2, 1, 1)>(sq)),
                    permute<_MM_SHUFFLE(3, 2, 1, 2)>(sq));
}
// vec3::normalized, lane 3 staying zero.
inline __m128 normalized3(__m128 v) noexcept {
  const __m128 len = _mm_sqrt_ss(lengthSquared3(v));
  if (!(_mm_cvtss_f32(len) > DEGENERACY_THRESHOLD)) return _mm_setzero_ps();
  return _mm_div_ps(v, permute<_MM_SHUFFLE(0, 0, 0, 0)>(len));
}
// vec3::cross; lane 3 is 0*0 - 0*0.
inline __m128 cross3(__m128 a, __m128 b) noexcept {
  const __m128 ayzx = permute<_MM_SHUFFLE(3, 0, 2, 1)>(a);
  const __m128 azxy = permute<_MM_SHUFFLE(3, 1, 0, 2)>(a);
  const __m128 byzx = permute<_MM_SHUFFLE(3, 0, 2, 1)>(b);
  const __m128 bzxy = permute<_MM_SHUFFLE(3, 1, 0, 2)>(b);
  return _mm_sub_ps(term(ayzx, bzxy), term(azxy, byzx));
}

}  // namespace detail
#endif

// ---------------------------------------------------------------------------
// vec3: a point or direction.

struct vec3 {
  float x, y, z;

  constexpr vec3() noexcept : x(0.0f), y(0.0f), z(0.0f) {}
  constexpr vec3(float x_, float y_, float z_) noexcept : x(x_), y(y_), z(z_) {}

  constexpr vec3 operator+(const vec3& o) const noexcept {
    return vec3(x + o.x, y + o.y, z + o.z);
  }
  constexpr vec3 operator-(const vec3& o) const noexcept {
    return vec3(x - o.x, y - o.y, z - o.z);
  }
  // Three true divisions; multiplying by 1/s would round differently in the
  // last bit.
  constexpr vec3 operator/(float s) const noexcept {
    return vec3(x / s, y / s, z / s);
  }

  // (x*o.x + y*o.y) + z*o.z
  constexpr float dot(const vec3& o) const noexcept {
    return (detail::term(x, o.x) + detail::term(y, o.y)) + detail::term(z, o.z);
  }
  // (y*o.z - z*o.y, z*o.x - x*o.z, x*o.y - y*o.x); right-handed: X x Y = Z.
  constexpr vec3 cross(const vec3& o) const noexcept {
    return vec3(detail::term(y, o.z) - detail::term(z, o.y),
                detail::term(z, o.x) - detail::term(x, o.z),
                detail::term(x, o.y) - detail::term(y, o.x));
  }
  // (x*x + y*y) + z*z
  constexpr float lengthSquared() const noexcept { return dot(*this); }
  float length() const noexcept { return detail::squareRoot(lengthSquared()); }

  // Unit-length copy: each component divided by length() through operator/.
  // A length not above DEGENERACY_THRESHOLD, or NaN, gives (0, 0, 0) and
  // divides nothing.
  vec3 normalized() const noexcept {
#if defined(VEXO_SSE2)
    // In one register: the same sums, and one packed division giving the
    // same three IEEE quotients as operator/.
    float q[4];
    _mm_storeu_ps(q, detail::normalized3(_mm_setr_ps(x, y, z, 0.0f)));
    return vec3(q[0], q[1], q[2]);
#else
    const float len = length();
    if (!(len > DEGENERACY_THRESHOLD)) return vec3(0.0f, 0.0f, 0.0f);
    return *this / len;
#endif
  }
};

// ---------------------------------------------------------------------------
// vec4: a homogeneous point.

struct vec4 {
  float x, y, z, w;

  constexpr vec4() noexcept : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
  constexpr vec4(float x_, float y_, float z_, float w_) noexcept
      : x(x_), y(y_), z(z_), w(w_) {}
  constexpr vec4(const vec3& v, float w_) noexcept
      : x(v.x), y(v.y), z(v.z), w(w_) {}

  // (x/w, y/w, z/w) when |w| > DEGENERACY_THRESHOLD, negative w included.
  // Otherwise (also for NaN w) the undivided (x, y, z): the divisor becomes
  // 1, and x/1 is x exactly, so the divide runs without a branch and raises
  // no floating-point exception for a zero w.
  constexpr vec3 perspectiveDivide() const noexcept {
    const float d =
        (w > DEGENERACY_THRESHOLD || w < -DEGENERACY_THRESHOLD) ? w : 1.0f;
    return vec3(x / d, y / d, z / d);
  }
};

// ---------------------------------------------------------------------------
// mat4: a 4x4 transform, column-major (see the conventions above).

#if defined(VEXO_SSE2)
namespace detail {
// ((c0*v.x + c1*v.y) + c2*v.z) + c3*v.w, one lane per row, which is exactly
// the scalar order of every row sum.
inline __m128 columnSums(const float* m, __m128 vx, __m128 vy, __m128 vz,
                         __m128 vw) noexcept {
  const __m128 s01 = _mm_add_ps(term(_mm_loadu_ps(m), vx),
                                term(_mm_loadu_ps(m + 4), vy));
  const __m128 s012 = _mm_add_ps(s01, term(_mm_loadu_ps(m + 8), vz));
  return _mm_add_ps(s012, term(_mm_loadu_ps(m + 12), vw));
}
// Lane-wise operations, overloaded so that the batch below is written once
// for 4 lanes and for 8, where a __m256 works as two __m128 halves.
inline __m128 add(__m128 a, __m128 b) noexcept { return _mm_add_ps(a, b); }
inline __m128 unpackLow(__m128 a, __m128 b) noexcept { return _mm_unpacklo_ps(a, b); }
inline __m128 unpackHigh(__m128 a, __m128 b) noexcept { return _mm_unpackhi_ps(a, b); }
template <int Lanes>
inline __m128 shuffle(__m128 a, __m128 b) noexcept { return _mm_shuffle_ps(a, b, Lanes); }
#if defined(VEXO_AVX)
// Eight-lane products, fenced: the batch is vectorized by hand, so the fence
// costs it nothing.
inline __m256 term(__m256 a, __m256 b) noexcept {
  __m256 p = _mm256_mul_ps(a, b);
  VEXO_OPAQUE(p);
  return p;
}
inline __m256 add(__m256 a, __m256 b) noexcept { return _mm256_add_ps(a, b); }
inline __m256 unpackLow(__m256 a, __m256 b) noexcept { return _mm256_unpacklo_ps(a, b); }
inline __m256 unpackHigh(__m256 a, __m256 b) noexcept { return _mm256_unpackhi_ps(a, b); }
template <int Lanes>
inline __m256 shuffle(__m256 a, __m256 b) noexcept { return _mm256_shuffle_ps(a, b, Lanes); }
#endif

// The same sums for a point (w = 1): c3*1 is c3 exactly, so it is added as
// it stands.
template <class V>
inline V rowSums(V c0, V c1, V c2, V c3, V px, V py, V pz) noexcept {
  return add(add(add(term(c0, px), term(c1, py)), term(c2, pz)), c3);
}
// Four packed points x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3 to one
// coordinate per register, and back (in each 128-bit half of a __m256).
template <class V>
inline void pointsToLanes(V a, V b, V c, V& x, V& y, V& z) noexcept {
  const V x2y2x3y3 = shuffle<_MM_SHUFFLE(2, 1, 3, 2)>(b, c);
  const V y0z0y1z1 = shuffle<_MM_SHUFFLE(1, 0, 2, 1)>(a, b);
  x = shuffle<_MM_SHUFFLE(2, 0, 3, 0)>(a, x2y2x3y3);
  y = shuffle<_MM_SHUFFLE(3, 1, 2, 0)>(y0z0y1z1, x2y2x3y3);
  z = shuffle<_MM_SHUFFLE(3, 0, 3, 1)>(y0z0y1z1, c);
}
template <class V>
inline void lanesToPoints(V x, V y, V z, V& a, V& b, V& c) noexcept {
  const V x0y0x1y1 = unpackLow(x, y);
  const V x2y2x3y3 = unpackHigh(x, y);
  const V z0z0x1x1 = shuffle<_MM_SHUFFLE(1, 1, 0, 0)>(z, x);
  const V y1y1z1z1 = shuffle<_MM_SHUFFLE(1, 1, 1, 1)>(y, z);
  const V z2z2x3x3 = shuffle<_MM_SHUFFLE(2, 2, 2, 2)>(z, x2y2x3y3);
  const V y3y3z3z3 = shuffle<_MM_SHUFFLE(3, 3, 3, 3)>(x2y2x3y3, z);
  a = shuffle<_MM_SHUFFLE(2, 0, 1, 0)>(x0y0x1y1, z0z0x1x1);
  b = shuffle<_MM_SHUFFLE(1, 0, 2, 0)>(y1y1z1z1, x2y2x3y3);
  c = shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(z2z2x3x3, y3y3z3z3);
}

// What the batch needs beyond the lane-wise operations, per width: 4 points
// in __m128 registers, or 8 with points 0..3 in the low 128-bit halves and
// 4..7 in the high ones.
struct FourPoints {
  using V = __m128;
  static constexpr std::size_t kPoints = 4;
  static V splat(float f) noexcept { return _mm_set1_ps(f); }
  static void load(const float* p, V& a, V& b, V& c) noexcept {
    a = _mm_loadu_ps(p);
    b = _mm_loadu_ps(p + 4);
    c = _mm_loadu_ps(p + 8);
  }
  static void store(float* p, V a, V b, V c) noexcept {
    _mm_storeu_ps(p, a);
    _mm_storeu_ps(p + 4, b);
    _mm_storeu_ps(p + 8, c);
  }
  // w where |w| > DEGENERACY_THRESHOLD, 1 elsewhere.
  static V divisor(V w) noexcept {
    const V divides = _mm_cmpgt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), w),
                                   _mm_set1_ps(DEGENERACY_THRESHOLD));
    return _mm_or_ps(_mm_and_ps(divides, w), _mm_andnot_ps(divides, _mm_set1_ps(1.0f)));
  }
  static V divide(V a, V b) noexcept { return _mm_div_ps(a, b); }
};
#if defined(VEXO_AVX)
struct EightPoints {
  using V = __m256;
  static constexpr std::size_t kPoints = 8;
  static V splat(float f) noexcept { return _mm256_set1_ps(f); }
  static V halves(const float* low, const float* high) noexcept {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)),
                                _mm_loadu_ps(high), 1);
  }
  static void load(const float* p, V& a, V& b, V& c) noexcept {
    a = halves(p, p + 12);
    b = halves(p + 4, p + 16);
    c = halves(p + 8, p + 20);
  }
  static void store(float* p, V a, V b, V c) noexcept {
    FourPoints::store(p, _mm256_castps256_ps128(a), _mm256_castps256_ps128(b),
                      _mm256_castps256_ps128(c));
    FourPoints::store(p + 12, _mm256_extractf128_ps(a, 1), _mm256_extractf128_ps(b, 1),
                      _mm256_extractf128_ps(c, 1));
  }
  static V divisor(V w) noexcept {
    const V divides = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), w),
                                    _mm256_set1_ps(DEGENERACY_THRESHOLD), _CMP_GT_OQ);
    return _mm256_blendv_ps(_mm256_set1_ps(1.0f), w, divides);
  }
  static V divide(V a, V b) noexcept { return _mm256_div_ps(a, b); }
};
#endif

// The batch from `begin` on, a group of points at a time, one point per
// lane: a group's floats are all loaded before any is stored, so in == out
// works. Each matrix element is splat once, into locals no store to out can
// change. Returns where the groups stopped; the caller finishes the rest.
template <class Group>
inline std::size_t transformGroups(const float* m, const vec3* in, vec3* out,
                                   std::size_t begin, std::size_t n) noexcept {
  using V = typename Group::V;
  V e[16];
  for (int k = 0; k < 16; ++k) e[k] = Group::splat(m[k]);
  const std::size_t end = begin + (n - begin) / Group::kPoints * Group::kPoints;
  for (std::size_t i = begin; i < end; i += Group::kPoints) {
    V a, b, c, px, py, pz;
    Group::load(&in[i].x, a, b, c);
    pointsToLanes(a, b, c, px, py, pz);
    const auto row = [&](int r) {
      return rowSums(e[r], e[4 + r], e[8 + r], e[12 + r], px, py, pz);
    };
    const V d = Group::divisor(row(3));
    lanesToPoints(Group::divide(row(0), d), Group::divide(row(1), d),
                  Group::divide(row(2), d), a, b, c);
    Group::store(&out[i].x, a, b, c);
  }
  return end;
}

// vec3 in lanes 0..2 of a register, lane 3 zero.
inline __m128 load3(const vec3& v) noexcept { return _mm_setr_ps(v.x, v.y, v.z, 0.0f); }
// All four lanes divided by lane 3 when |w| > DEGENERACY_THRESHOLD, by 1
// otherwise, chosen without a branch (as vec4::perspectiveDivide).
inline __m128 dividedByW(__m128 r) noexcept {
  return _mm_div_ps(r, FourPoints::divisor(permute<_MM_SHUFFLE(3, 3, 3, 3)>(r)));
}
// With FMA terms the scalar quaternion product vectorizes across a caller's
// loop, several quaternions at a time, and beats one product in four lanes.
#if !defined(VEXO_FMA_TERMS)
#define VEXO_QUAT_SIMD 1
// The Hamilton product a * b on (x, y, z, w) lanes, each lane summed in the
// order of quat::operator*: w*b[i] first, then the x, y and z terms. a - p
// equals a + (-p) exactly, and -(s*t) is s*(-t) exactly, so each subtraction
// becomes the addition of a product whose factor from b has its sign bit
// flipped.
inline __m128 hamilton(__m128 a, __m128 b) noexcept {
  const __m128 bwzyx = _mm_xor_ps(permute<_MM_SHUFFLE(0, 1, 2, 3)>(b),
                                  _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f));
  const __m128 bzwxy = _mm_xor_ps(permute<_MM_SHUFFLE(1, 0, 3, 2)>(b),
                                  _mm_setr_ps(0.0f, 0.0f, -0.0f, -0.0f));
  const __m128 byxwz = _mm_xor_ps(permute<_MM_SHUFFLE(2, 3, 0, 1)>(b),
                                  _mm_setr_ps(-0.0f, 0.0f, 0.0f, -0.0f));
  const __m128 ax = permute<_MM_SHUFFLE(0, 0, 0, 0)>(a);
  const __m128 ay = permute<_MM_SHUFFLE(1, 1, 1, 1)>(a);
  const __m128 az = permute<_MM_SHUFFLE(2, 2, 2, 2)>(a);
  const __m128 aw = permute<_MM_SHUFFLE(3, 3, 3, 3)>(a);
  const __m128 s = _mm_add_ps(term(aw, b), term(ax, bwzyx));
  return _mm_add_ps(_mm_add_ps(s, term(ay, bzwxy)), term(az, byxwz));
}
#endif
}  // namespace detail
#endif

struct mat4 {
  float m[16];

  // The zero matrix, not the identity: all 16 elements are 0.
  constexpr mat4() noexcept : m{} {}

  // Element in column c, row r (both 0..3, unchecked): m[c*4 + r].
  constexpr float& at(int c, int r) noexcept { return m[c * 4 + r]; }
  constexpr const float& at(int c, int r) const noexcept { return m[c * 4 + r]; }

  // The 16 elements, column-major, ready for glUniformMatrix4fv(loc, 1,
  // GL_FALSE, m.data()) and for GPU buffers.
  constexpr const float* data() const noexcept { return m; }

  // The builders below are written column by column: each line is one
  // column, so the code reads as the transpose of the matrix on paper.

  static constexpr mat4 identity() noexcept {
    return mat4(1.0f, 0.0f, 0.0f, 0.0f,
                0.0f, 1.0f, 0.0f, 0.0f,
                0.0f, 0.0f, 1.0f, 0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
  }

  // Identity with t in column 3 (m[12], m[13], m[14]).
  static constexpr mat4 translate(const vec3& t) noexcept {
    return mat4(1.0f, 0.0f, 0.0f, 0.0f,
                0.0f, 1.0f, 0.0f, 0.0f,
                0.0f, 0.0f, 1.0f, 0.0f,
                t.x,  t.y,  t.z,  1.0f);
  }
  static constexpr mat4 translate(float x, float y, float z) noexcept {
    return translate(vec3(x, y, z));
  }

  // Diagonal (s.x, s.y, s.z, 1).
  static constexpr mat4 scale(const vec3& s) noexcept {
    return mat4(s.x,  0.0f, 0.0f, 0.0f,
                0.0f, s.y,  0.0f, 0.0f,
                0.0f, 0.0f, s.z,  0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
  }
  static constexpr mat4 scale(float x, float y, float z) noexcept {
    return scale(vec3(x, y, z));
  }

  // Rotation by `angle` radians about +Y. A positive angle turns +X toward
  // -Z: (1, 0, 0) goes to (cos a, 0, -sin a).
  static mat4 rotateY(float angle) noexcept {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return mat4(c,    0.0f, -s,   0.0f,
                0.0f, 1.0f, 0.0f, 0.0f,
                s,    0.0f, c,    0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
  }

  // Right-handed perspective projection onto clip space, the camera looking
  // down -Z. fovY: vertical field of view in radians; aspect: width over
  // height; zNear, zFar: distances to the near and far planes, positive ahead
  // of the camera. A point at depth -zNear divides to z = -1, one at -zFar
  // to z = +1. With t = tanf(fovY / 2):
  //   at(0,0) = 1 / (aspect * t)                    product first, one division
  //   at(1,1) = 1 / t
  //   at(2,2) = -(zFar + zNear) / (zFar - zNear)
  //   at(3,2) = -((zFar + zFar) * zNear) / (zFar - zNear)   doubling first
  //   at(2,3) = -1, every other element (at(3,3) included) 0.
  // zFar == zNear, or a tangent of 0, divides by zero by the IEEE rules.
  static mat4 perspective(float fovY, float aspect, float zNear,
                          float zFar) noexcept {
    const float t = std::tan(fovY / 2.0f);
    const float depth = zFar - zNear;
    const float sx = 1.0f / detail::mul(aspect, t);
    const float sy = 1.0f / t;
    const float sz = -(zFar + zNear) / depth;
    const float tz = -detail::mul(zFar + zFar, zNear) / depth;
    return mat4(sx,   0.0f, 0.0f, 0.0f,
                0.0f, sy,   0.0f, 0.0f,
                0.0f, 0.0f, sz,   -1.0f,
                0.0f, 0.0f, tz,   0.0f);
  }

  // View matrix of a camera at `eye` looking at `target`, `up` roughly up.
  // Rows 0, 1, 2 are the view axes r = up x f (normalized), u = f x r (not
  // normalized again), f = (eye - target) normalized, the view +Z pointing
  // back toward the eye; column 3 is (-r.eye, -u.eye, -f.eye, 1). The eye maps
  // to the origin and the target onto -Z. An eye equal to the target, or an
  // up parallel to the view direction, gives zero axes and so zero rows
  // (never NaN): see vec3::normalized.
  static mat4 lookAt(const vec3& eye, const vec3& target,
                     const vec3& up) noexcept {
#if defined(VEXO_SSE2)
    return lookAtSimd(eye, target, up);
#else
    const vec3 f = (eye - target).normalized();
    const vec3 r = up.cross(f).normalized();
    const vec3 u = f.cross(r);
    return mat4(r.x,         u.x,         f.x,         0.0f,
                r.y,         u.y,         f.y,         0.0f,
                r.z,         u.z,         f.z,         0.0f,
                -r.dot(eye), -u.dot(eye), -f.dot(eye), 1.0f);
#endif
  }

  // Transforms n points, out[i] = transformPoint(in[i]) bit for bit. `in`
  // and `out` may be the same array; otherwise they must not overlap.
  void transformPoints(const vec3* in, vec3* out, std::size_t n) const noexcept {
#if defined(VEXO_SSE2)
    std::size_t done = 0;
#if defined(VEXO_AVX)
    done = detail::transformGroups<detail::EightPoints>(m, in, out, done, n);
#endif
    done = detail::transformGroups<detail::FourPoints>(m, in, out, done, n);
    for (std::size_t i = done; i < n; ++i) out[i] = transformPointSimd(in[i]);
#else
    for (std::size_t i = 0; i < n; ++i) out[i] = transformPoint(in[i]);
#endif
  }

  // M * v: row r of the result is
  // ((at(0,r)*v.x + at(1,r)*v.y) + at(2,r)*v.z) + at(3,r)*v.w. No divide.
  constexpr vec4 operator*(const vec4& v) const noexcept {
#if defined(VEXO_SSE2)
    if (!VEXO_CONSTANT_EVALUATED()) return multiplySimd(v);
#endif
    return vec4(row(0, v), row(1, v), row(2, v), row(3, v));
  }

  // The point p with w = 1 through the same four row sums as operator*,
  // then vec4::perspectiveDivide(): the plain image for an affine matrix,
  // normalized device coordinates for a projection, and the undivided x, y, z
  // when |w| is not above DEGENERACY_THRESHOLD.
  constexpr vec3 transformPoint(const vec3& p) const noexcept {
#if defined(VEXO_SSE2)
    if (!VEXO_CONSTANT_EVALUATED()) return transformPointSimd(p);
#endif
    return (*this * vec4(p, 1.0f)).perspectiveDivide();
  }

 private:
  constexpr mat4(float c0r0, float c0r1, float c0r2, float c0r3,
                 float c1r0, float c1r1, float c1r2, float c1r3,
                 float c2r0, float c2r1, float c2r2, float c2r3,
                 float c3r0, float c3r1, float c3r2, float c3r3) noexcept
      : m{c0r0, c0r1, c0r2, c0r3, c1r0, c1r1, c1r2, c1r3,
          c2r0, c2r1, c2r2, c2r3, c3r0, c3r1, c3r2, c3r3} {}

  constexpr float row(int r, const vec4& v) const noexcept {
    return ((detail::term(m[r], v.x) + detail::term(m[4 + r], v.y)) +
            detail::term(m[8 + r], v.z)) +
           detail::term(m[12 + r], v.w);
  }

#if defined(VEXO_SSE2)
  vec4 multiplySimd(const vec4& v) const noexcept {
    using detail::permute;
    const __m128 vv = _mm_loadu_ps(&v.x);
    float out[4];
    _mm_storeu_ps(out, detail::columnSums(m, permute<_MM_SHUFFLE(0, 0, 0, 0)>(vv),
                                          permute<_MM_SHUFFLE(1, 1, 1, 1)>(vv),
                                          permute<_MM_SHUFFLE(2, 2, 2, 2)>(vv),
                                          permute<_MM_SHUFFLE(3, 3, 3, 3)>(vv)));
    return vec4(out[0], out[1], out[2], out[3]);
  }
  // The axes in registers; transposed, rows r, u, f become columns 0..2,
  // and the three dots with the eye are one column sum,
  // (c0*eye.x + c1*eye.y) + c2*eye.z, lane by lane the order of vec3::dot.
  static mat4 lookAtSimd(const vec3& eye, const vec3& target,
                         const vec3& up) noexcept {
    using detail::permute;
    const __m128 e = detail::load3(eye);
    const __m128 f = detail::normalized3(_mm_sub_ps(e, detail::load3(target)));
    const __m128 r = detail::normalized3(detail::cross3(detail::load3(up), f));
    const __m128 u = detail::cross3(f, r);
    const __m128 ru01 = _mm_unpacklo_ps(r, u), ru23 = _mm_unpackhi_ps(r, u);
    const __m128 f0f1 = _mm_unpacklo_ps(f, _mm_setzero_ps());
    const __m128 f2f3 = _mm_unpackhi_ps(f, _mm_setzero_ps());
    const __m128 c0 = _mm_movelh_ps(ru01, f0f1), c1 = _mm_movehl_ps(f0f1, ru01);
    const __m128 c2 = _mm_movelh_ps(ru23, f2f3);
    const __m128 s01 = _mm_add_ps(detail::term(c0, permute<_MM_SHUFFLE(0, 0, 0, 0)>(e)),
                                  detail::term(c1, permute<_MM_SHUFFLE(1, 1, 1, 1)>(e)));
    const __m128 dots = _mm_add_ps(s01, detail::term(c2, permute<_MM_SHUFFLE(2, 2, 2, 2)>(e)));
    // -dots in lanes 0..2 and 1 in lane 3: the sign flips, then lane 3 is
    // replaced (lane 3 of dots is a sum of zero products).
    const __m128 negated = _mm_xor_ps(dots, _mm_set1_ps(-0.0f));
    const __m128 c3 = _mm_shuffle_ps(
        negated, _mm_unpackhi_ps(negated, _mm_set1_ps(1.0f)), _MM_SHUFFLE(3, 0, 1, 0));
    mat4 out;
    _mm_storeu_ps(out.m, c0);
    _mm_storeu_ps(out.m + 4, c1);
    _mm_storeu_ps(out.m + 8, c2);
    _mm_storeu_ps(out.m + 12, c3);
    return out;
  }
  vec3 transformPointSimd(const vec3& p) const noexcept {
    using detail::splat;
    const __m128 r = detail::rowSums(_mm_loadu_ps(m), _mm_loadu_ps(m + 4),
                                     _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12),
                                     splat(p.x), splat(p.y), splat(p.z));
    float out[4];
    _mm_storeu_ps(out, detail::dividedByW(r));
    return vec3(out[0], out[1], out[2]);
  }
#endif
};

// ---------------------------------------------------------------------------
// quat: a rotation, (x, y, z) the vector part and w the scalar part.

struct quat {
  float x, y, z, w;

  // The identity rotation (0, 0, 0, 1).
  constexpr quat() noexcept : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  constexpr quat(float x_, float y_, float z_, float w_) noexcept
      : x(x_), y(y_), z(z_), w(w_) {}

  // Rotation by `angle` radians about `axis`, of any length:
  // (n.x*s, n.y*s, n.z*s, c) with n = axis.normalized(), h = 0.5*angle,
  // s = sinf(h), c = cosf(h). An axis not longer than DEGENERACY_THRESHOLD
  // gives (0, 0, 0, cos h), a unit quaternion only for angle 0.
  static quat fromAxisAngle(const vec3& axis, float angle) noexcept {
    const float h = detail::mul(0.5f, angle);
    const float s = std::sin(h);
    const vec3 n = axis.normalized();
    const float c = std::cos(h);
    return quat(detail::mul(n.x, s), detail::mul(n.y, s), detail::mul(n.z, s),
                c);
  }

  // ((x*x + y*y) + z*z) + w*w
  constexpr float lengthSquared() const noexcept {
    return ((detail::term(x, x) + detail::term(y, y)) + detail::term(z, z)) +
           detail::term(w, w);
  }
  float length() const noexcept { return detail::squareRoot(lengthSquared()); }

  // Unit-length copy: one division k = 1/length(), then four multiplications
  // by k (so it can differ in the last bit from vec3::normalized, which
  // divides). A length not above DEGENERACY_THRESHOLD, or NaN, gives the
  // identity.
  quat normalized() const noexcept {
    const float len = length();
    if (!(len > DEGENERACY_THRESHOLD)) return quat();
    const float k = 1.0f / len;
    return quat(detail::mul(x, k), detail::mul(y, k), detail::mul(z, k),
                detail::mul(w, k));
  }

  // (-x, -y, -z, w): the inverse of a unit quaternion.
  constexpr quat conjugate() const noexcept { return quat(-x, -y, -z, w); }

  // Hamilton product, this on the left (applying the result rotates by q
  // first, then by this). Each component is summed left to right:
  //   x = ((w*q.x + x*q.w) + y*q.z) - z*q.y
  //   y = ((w*q.y - x*q.z) + y*q.w) + z*q.x
  //   z = ((w*q.z + x*q.y) - y*q.x) + z*q.w
  //   w = ((w*q.w - x*q.x) - y*q.y) - z*q.z
  constexpr quat operator*(const quat& q) const noexcept {
#if defined(VEXO_QUAT_SIMD)
    if (!VEXO_CONSTANT_EVALUATED()) return productSimd(q);
#endif
    using detail::term;
    return quat(((term(w, q.x) + term(x, q.w)) + term(y, q.z)) - term(z, q.y),
                ((term(w, q.y) - term(x, q.z)) + term(y, q.w)) + term(z, q.x),
                ((term(w, q.z) + term(x, q.y)) - term(y, q.x)) + term(z, q.w),
                ((term(w, q.w) - term(x, q.x)) - term(y, q.y)) - term(z, q.z));
  }

  // v rotated: the vector part of (this * (v, 0)) * conjugate(). The
  // conjugate stands in for the inverse, so a quaternion of length L also
  // scales v by L*L.
  constexpr vec3 rotate(const vec3& v) const noexcept {
#if defined(VEXO_QUAT_SIMD)
    if (!VEXO_CONSTANT_EVALUATED()) return rotateSimd(v);
#endif
    const quat r = (*this * quat(v.x, v.y, v.z, 0.0f)) * conjugate();
    return vec3(r.x, r.y, r.z);
  }

  // Spherical interpolation from a (t = 0) toward b (t = 1) along the
  // shorter arc; t is not clamped, so values outside 0..1 extrapolate.
  //   d = ((a.x*b.x + a.y*b.y) + a.z*b.z) + a.w*b.w; if d < 0, b and d are
  //   negated. If d > 0.9995 the two are nearly parallel, where sin(theta0)
  //   would lose all precision: the result is the linear blend
  //   a + (b - a)*t per component, normalized. Otherwise, with
  //   theta0 = acosf(d), theta = theta0*t:
  //   s0 = cosf(theta) - (d*sinf(theta)) / sinf(theta0),
  //   s1 = sinf(theta) / sinf(theta0), result a*s0 + b*s1 per component, not
  //   normalized again. A NaN d takes this branch and gives NaN.
  static quat slerp(const quat& a, const quat& b, float t) noexcept {
    using detail::mul;
    using detail::term;
    quat e;
    float d;
    shorterArc(a, b, e, d);
    if (d > 0.9995f) {  // 0x3F7FDF3B
      return quat(a.x + term(e.x - a.x, t), a.y + term(e.y - a.y, t),
                  a.z + term(e.z - a.z, t), a.w + term(e.w - a.w, t))
          .normalized();
    }
    const float theta0 = std::acos(d);
    const float theta = mul(theta0, t);
    const float sinTheta = std::sin(theta);
    const float sinTheta0 = std::sin(theta0);
    const float s0 = std::cos(theta) - mul(d, sinTheta) / sinTheta0;
    const float s1 = sinTheta / sinTheta0;
    return blend(a, s0, e, s1);
  }

 private:
  // slerp's d = a.b and e = b, both negated when d < 0.
  static void shorterArc(const quat& a, const quat& b, quat& e, float& d) noexcept {
#if defined(VEXO_SSE2)
    // Without a branch: the sign of d is as good as random, and a
    // mispredicted branch costs more than the four sign flips.
    using detail::permute;
    const __m128 vb = _mm_loadu_ps(&b.x);
    const __m128 p = detail::term(_mm_loadu_ps(&a.x), vb);
    const __m128 sum = _mm_add_ss(
        _mm_add_ss(_mm_add_ss(p, permute<_MM_SHUFFLE(3, 2, 1, 1)>(p)),
                   permute<_MM_SHUFFLE(3, 2, 1, 2)>(p)),
        permute<_MM_SHUFFLE(3, 2, 1, 3)>(p));
    const __m128 flip = _mm_and_ps(
        _mm_cmplt_ps(permute<_MM_SHUFFLE(0, 0, 0, 0)>(sum), _mm_setzero_ps()),
        _mm_set1_ps(-0.0f));
    _mm_storeu_ps(&e.x, _mm_xor_ps(vb, flip));
    d = _mm_cvtss_f32(_mm_xor_ps(sum, flip));
#else
    using detail::term;
    d = ((term(a.x, b.x) + term(a.y, b.y)) + term(a.z, b.z)) + term(a.w, b.w);
    e = b;
    if (d < 0.0f) {
      e = quat(-b.x, -b.y, -b.z, -b.w);
      d = -d;
    }
#endif
  }
  // a*s0 + e*s1, per component.
  static quat blend(const quat& a, float s0, const quat& e, float s1) noexcept {
#if defined(VEXO_SSE2)
    quat r;
    _mm_storeu_ps(&r.x, _mm_add_ps(detail::term(_mm_loadu_ps(&a.x), detail::splat(s0)),
                                   detail::term(_mm_loadu_ps(&e.x), detail::splat(s1))));
    return r;
#else
    using detail::term;
    return quat(term(a.x, s0) + term(e.x, s1), term(a.y, s0) + term(e.y, s1),
                term(a.z, s0) + term(e.z, s1), term(a.w, s0) + term(e.w, s1));
#endif
  }

#if defined(VEXO_QUAT_SIMD)
  quat productSimd(const quat& q) const noexcept {
    float out[4];
    _mm_storeu_ps(out, detail::hamilton(_mm_loadu_ps(&x), _mm_loadu_ps(&q.x)));
    return quat(out[0], out[1], out[2], out[3]);
  }
  // Both products stay in registers.
  vec3 rotateSimd(const vec3& v) const noexcept {
    const __m128 self = _mm_loadu_ps(&x);
    const __m128 conj = _mm_xor_ps(self, _mm_setr_ps(-0.0f, -0.0f, -0.0f, 0.0f));
    const __m128 r = detail::hamilton(
        detail::hamilton(self, _mm_setr_ps(v.x, v.y, v.z, 0.0f)), conj);
    float out[4];
    _mm_storeu_ps(out, r);
    return vec3(out[0], out[1], out[2]);
  }
#endif
};

// Plain values: the fields are the whole object, in declaration order.
static_assert(std::is_standard_layout<vec3>::value &&
                  std::is_trivially_copyable<vec3>::value && sizeof(vec3) == 12,
              "vec3 is three packed floats");
static_assert(std::is_standard_layout<vec4>::value &&
                  std::is_trivially_copyable<vec4>::value && sizeof(vec4) == 16,
              "vec4 is four packed floats");
static_assert(std::is_standard_layout<mat4>::value &&
                  std::is_trivially_copyable<mat4>::value && sizeof(mat4) == 64,
              "mat4 is sixteen packed floats");
static_assert(std::is_standard_layout<quat>::value &&
                  std::is_trivially_copyable<quat>::value && sizeof(quat) == 16,
              "quat is four packed floats");

}  // namespace vexo

#endif  // VEXO_MATH3D_HPP
