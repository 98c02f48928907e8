// vexo — single-precision 3D math for graphics, in one header.
//
//   #include "math3d.hpp"     (C++14 or later; with include/ of a source tree on
//                              the include path, or an installed vexo/ folder)
//
// vec3 and vec4 vectors, a column-major 4x4 matrix with its builders, and
// quaternions. Everything is inline in namespace vexo; nothing to link but the
// system math library.
//
// Conventions, stated here once for the whole library:
//   * View space is right-handed and the camera looks down -Z. After
//     perspective(fovY, aspect, near, far) and the perspective divide, depth
//     -near lands at -1 and depth -far at +1; every projection also takes
//     its depth range as an argument (clipDepth: -1..1, 0..1 or reversed
//     1..0), and project() and unProject() take the same one.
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
//     library decide them (rotateX, rotateY, rotateZ, rotate, perspective,
//     perspectiveInfinite, fromAxisAngle, slerp). NaN results are NaN; their sign and payload
//     are the hardware's. With flush-to-zero or denormals-are-zero set, every
//     build still agrees with every other of its architecture (not with the
//     default environment, wherever a denormal is read or produced): each
//     path performs the same operations, none skipped because it looks
//     like it changes nothing.
//   * Degeneracy: a length, or |w| in the perspective divide, counts as zero
//     unless it is strictly greater than DEGENERACY_THRESHOLD (0.0001f). The
//     operation then returns a fixed fallback (zero vector, identity
//     quaternion, undivided coordinates) instead of dividing; NaN fails the
//     comparison and takes the fallback too. Everything else follows ordinary
//     IEEE rules: a zero divisor gives an infinity or NaN.
//   * No exceptions, no error codes, no global state: plain values in, new
//     values out.
//
// Switches, defined before including this header; there are no others:
//   VEXO_NO_SIMD        the scalar code everywhere, no vector kernels (the
//                       same bits: each kernel gives its operation's bits).
//   VEXO_ALLOW_INEXACT  build where exact results are impossible (see the
//                       refusals below) and accept results that may differ
//                       in the last bits.
//
// Files of one program may include vexo with different target flags (one hot
// file built with -mavx2 -mfma, the rest for the baseline). Every function
// that is compiled into the program carries the target's name in its symbol,
// so the linker never hands a file code built for another target.
//
// The header reads top to bottom: refused builds, target selection (the only
// place that reads the compiler's and target's macros), exact products and
// the list of vector kernels, constants, the types with their operations
// (each with its scalar formula, which is the contract), then the kernels.
#ifndef VEXO_MATH3D_HPP
#define VEXO_MATH3D_HPP

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// ===========================================================================
// Refused builds
//
// Builds in which exact results are impossible are refused.
#if !defined(__GNUC__) && !defined(__clang__)
#error "vexo: this compiler is not supported. vexo keeps each product rounded on its own with GNU extended asm and builtins, which g++ and clang++ (and compilers based on them) provide."
#elif (defined(__clang__) && __clang_major__ < 9) || (!defined(__clang__) && __GNUC__ < 9)
#error "vexo: needs g++ 9 or clang++ 9 or later (for __builtin_is_constant_evaluated, which keeps constexpr results exact)."
#endif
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

// ===========================================================================
// Target selection
//
// Nothing below this block reads a compiler or target macro; it defines the
// library's own switches, all named VEXO_DETAIL_*:
//   VEXO_DETAIL_SSE2         4-lane kernels (x86 with SSE2, unless VEXO_NO_SIMD)
//   VEXO_DETAIL_AVX          also the 8-lane kernels
//   VEXO_DETAIL_SSE2_QUAT    the quaternion product and rotate in 4 lanes; not
//                            where the products are FMA terms, since there the
//                            scalar formulas vectorize across a caller's loop
//   VEXO_DETAIL_SSE2_DETERMINANT  mat4::determinant in 4 lanes; not where the
//                            products are FMA terms, as VEXO_DETAIL_SSE2_QUAT
//   VEXO_DETAIL_THREE_LANES  quat::rotate's kernel reads and returns its
//                            vector as a three-lane vector (clang++'s
//                            ext_vector_type), so that a chain of rotations
//                            stays in one register; elsewhere field by field
//                            (loadPair3's two loads make g++ carry z through
//                            a general register and back, and clang++ split
//                            z off the chain in either form)
//   VEXO_DETAIL_PINNED_PERMUTES  the per-call kernels' lane permutes are each one
//                            pshufd in an asm: only SSE's two-operand forms
//                            (no AVX), where clang++ would rewrite a pshufd as
//                            a copy and a shufps
//   VEXO_DETAIL_FMA_TERMS    products that feed a sum are fma(a, b, -0)
//   VEXO_DETAIL_OPAQUE(v)    an empty asm that claims to change v
//   VEXO_DETAIL_KEEP_NEGATIVE_ZERO(v)  hides a -0 literal from clang++, which
//                            folds fma(a, b, -0) back into a*b
//   VEXO_DETAIL_TARGET       the target's name, "x86_sse42_avx2_fma_bmi2" or so,
//                            joined from the VEXO_DETAIL_NAME_* pieces
//   VEXO_DETAIL_ABI          tags a function's symbol with that name
//   VEXO_DETAIL_MXCSR, VEXO_DETAIL_FPCR  where floatEnvironment::current()
//                            reads the rounding mode and the flush bits (the
//                            SSE control register, AArch64's FPCR); neither:
//                            <cfenv>'s rounding mode alone

#if defined(__x86_64__) || defined(__i386__)
#define VEXO_DETAIL_OPAQUE(value) __asm__("" : "+x"(value))
#define VEXO_DETAIL_NAME_ISA "x86"
#if defined(__SSE__)
#define VEXO_DETAIL_MXCSR 1
#endif
#if defined(__FMA__)
#define VEXO_DETAIL_FMA_TERMS 1
#endif
#if defined(__SSE2__) && !defined(VEXO_NO_SIMD)
#define VEXO_DETAIL_SSE2 1
// The 8-lane kernels shuffle with __builtin_shufflevector (g++ 12, clang++).
#if defined(__AVX__) && defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define VEXO_DETAIL_AVX 1
#endif
#endif
#if !defined(VEXO_DETAIL_FMA_TERMS)
#define VEXO_DETAIL_SSE2_QUAT 1
#define VEXO_DETAIL_SSE2_DETERMINANT 1
#if defined(__clang__)
#define VEXO_DETAIL_THREE_LANES 1
#endif
#endif
#if !defined(__AVX__)
#define VEXO_DETAIL_PINNED_PERMUTES 1
#endif
#endif
// The feature levels that change the code a compiler may emit, each implying
// the ones before it.
#if defined(__SSE4_2__)
#define VEXO_DETAIL_NAME_SSE "_sse42"
#elif defined(__SSE4_1__)
#define VEXO_DETAIL_NAME_SSE "_sse41"
#elif defined(__SSSE3__)
#define VEXO_DETAIL_NAME_SSE "_ssse3"
#elif defined(__SSE3__)
#define VEXO_DETAIL_NAME_SSE "_sse3"
#elif defined(__SSE2__)
#define VEXO_DETAIL_NAME_SSE "_sse2"
#endif
#if defined(__AVX512F__) && defined(__AVX512VL__) && defined(__AVX512BW__) && \
    defined(__AVX512DQ__)
#define VEXO_DETAIL_NAME_AVX "_avx512"
#elif defined(__AVX512F__)
#define VEXO_DETAIL_NAME_AVX "_avx512f"
#elif defined(__AVX2__)
#define VEXO_DETAIL_NAME_AVX "_avx2"
#elif defined(__AVX__)
#define VEXO_DETAIL_NAME_AVX "_avx"
#endif
#if defined(__FMA__)
#define VEXO_DETAIL_NAME_FMA "_fma"
#endif
#if defined(__BMI2__)
#define VEXO_DETAIL_NAME_BITS "_bmi2"
#elif defined(__BMI__)
#define VEXO_DETAIL_NAME_BITS "_bmi"
#endif
#elif defined(__aarch64__)
#define VEXO_DETAIL_OPAQUE(value) __asm__("" : "+w"(value))
#define VEXO_DETAIL_NAME_ISA "a64"
#define VEXO_DETAIL_FPCR 1
#define VEXO_DETAIL_FMA_TERMS 1
#if defined(__ARM_FEATURE_SVE2)
#define VEXO_DETAIL_NAME_SSE "_sve2"
#elif defined(__ARM_FEATURE_SVE)
#define VEXO_DETAIL_NAME_SSE "_sve"
#endif
#elif defined(__arm__) && defined(__ARM_FP)
#define VEXO_DETAIL_OPAQUE(value) __asm__("" : "+w"(value))
#define VEXO_DETAIL_NAME_ISA "arm"
#if defined(__ARM_NEON)
#define VEXO_DETAIL_NAME_SSE "_neon"
#endif
#else
#define VEXO_DETAIL_OPAQUE(value) __asm__("" : "+m"(value))
#define VEXO_DETAIL_NAME_ISA "generic"
#endif

#if defined(__clang__)
#define VEXO_DETAIL_KEEP_NEGATIVE_ZERO(value) VEXO_DETAIL_OPAQUE(value)
#else
#define VEXO_DETAIL_KEEP_NEGATIVE_ZERO(value) static_cast<void>(0)
#endif

#if defined(VEXO_NO_SIMD)
#define VEXO_DETAIL_NAME_PATH "_scalar"
#endif
#if defined(__FAST_MATH__)
#define VEXO_DETAIL_NAME_MATH "_fastmath"
#elif defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#define VEXO_DETAIL_NAME_MATH "_finitemath"
#elif defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#define VEXO_DETAIL_NAME_MATH "_excess"
#endif
#ifndef VEXO_DETAIL_NAME_SSE
#define VEXO_DETAIL_NAME_SSE ""
#endif
#ifndef VEXO_DETAIL_NAME_AVX
#define VEXO_DETAIL_NAME_AVX ""
#endif
#ifndef VEXO_DETAIL_NAME_FMA
#define VEXO_DETAIL_NAME_FMA ""
#endif
#ifndef VEXO_DETAIL_NAME_BITS
#define VEXO_DETAIL_NAME_BITS ""
#endif
#ifndef VEXO_DETAIL_NAME_PATH
#define VEXO_DETAIL_NAME_PATH ""
#endif
#ifndef VEXO_DETAIL_NAME_MATH
#define VEXO_DETAIL_NAME_MATH ""
#endif
#define VEXO_DETAIL_TARGET                                              \
  VEXO_DETAIL_NAME_ISA VEXO_DETAIL_NAME_SSE VEXO_DETAIL_NAME_AVX         \
      VEXO_DETAIL_NAME_FMA VEXO_DETAIL_NAME_BITS VEXO_DETAIL_NAME_PATH   \
          VEXO_DETAIL_NAME_MATH

// Inline functions that the compiler does not inline are emitted once per
// file and the linker keeps one copy for the whole program. So every
// function vexo defines, public or internal, carries the target's name as an
// ABI tag: its C++ name stays as it is and only its symbol changes (for
// example vexo::vec3::normalized[abi:x86_sse2]() against
// vexo::vec3::normalized[abi:x86_sse42_avx2_fma_bmi2]()). The types are not
// tagged, so a program's own functions that take or return vexo types keep
// one symbol for every target. (g++ ignores the tag on a namespace, so a
// target-named namespace would need its name pasted by a macro at every use.)
#define VEXO_DETAIL_ABI __attribute__((abi_tag(VEXO_DETAIL_TARGET)))

#if defined(VEXO_DETAIL_SSE2)
// SSE2 intrinsics only: <immintrin.h> adds about a third of a second to
// every file that includes vexo, so the AVX and FMA kernels use the
// compilers' vector extensions and builtins instead.
#include <emmintrin.h>
#endif
#if !defined(VEXO_DETAIL_MXCSR) && !defined(VEXO_DETAIL_FPCR)
#include <cfenv>
#endif

// Floats are compared exactly on purpose: == and != against 0, 1 and each
// other choose the degenerate cases and the affine bottom row, and are the
// exact operator== of every type, as documented. -Wfloat-equal, which
// strict projects turn on, is off for vexo's own code from here to the end
// of the namespace (templates instantiated by the including file
// included), and the including file's setting is restored after it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"

namespace vexo {

struct vec3;
struct vec4;
struct mat4;
struct quat;

namespace detail {

// ===========================================================================
// Exact products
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

// True at run time, false during constant evaluation: the guard in front of
// every kernel call, since kernels cannot run at compile time.
VEXO_DETAIL_ABI constexpr bool runtime() noexcept {
  return !__builtin_is_constant_evaluated();
}

VEXO_DETAIL_ABI inline float mulRuntime(float a, float b) noexcept {
  float p = a * b;
  VEXO_DETAIL_OPAQUE(p);
  return p;
}
#if defined(VEXO_DETAIL_FMA_TERMS)
VEXO_DETAIL_ABI inline float termRuntime(float a, float b) noexcept {
  float negativeZero = -0.0f;
  VEXO_DETAIL_KEEP_NEGATIVE_ZERO(negativeZero);
  return __builtin_fmaf(a, b, negativeZero);
}
#else
VEXO_DETAIL_ABI inline float termRuntime(float a, float b) noexcept { return mulRuntime(a, b); }
#endif

VEXO_DETAIL_ABI constexpr float mul(float a, float b) noexcept {
  return runtime() ? mulRuntime(a, b) : a * b;
}
VEXO_DETAIL_ABI constexpr float term(float a, float b) noexcept {
  return runtime() ? termRuntime(a, b) : a * b;
}

// v through the empty asm: at run time no compiler knows what it holds, so
// none can drop an operation on it that looks like it changes nothing
// (x / 1, x * 1), nor merge a comparison of it and the choice it makes into
// one min or max instruction. Such shortcuts give the same bits in the
// default floating-point environment, but not with flush-to-zero or
// denormals-are-zero set, where x / 1 of a denormal x is 0 and a min
// instruction returns a denormal operand as 0.
VEXO_DETAIL_ABI inline float opaqueRuntime(float v) noexcept {
  VEXO_DETAIL_OPAQUE(v);
  return v;
}
VEXO_DETAIL_ABI constexpr float opaque(float v) noexcept {
  return runtime() ? opaqueRuntime(v) : v;
}

// slerp's library calls for d = cos(theta0) and t, with theta0 = acosf(d),
// theta = theta0*t: sinf(theta), sinf(theta0) and cosf(theta), of which
// the weights are s0 = cosf(theta) - (d*sinf(theta)) / sinf(theta0) and
// s1 = sinf(theta) / sinf(theta0). Shared by the scalar formula and the
// kernel, which differ in how they form d, divide (twice, or once in two
// lanes) and blend.
struct SlerpSines {
  float sinTheta, sinTheta0, cosTheta;
};
// sinf(theta0) is called first: theta0 is then not needed after it, and
// g++ merges the other two into one sincosf.
VEXO_DETAIL_ABI inline SlerpSines slerpSines(float d, float t) noexcept {
  const float theta0 = std::acos(d);
  const float theta = mul(theta0, t);
  const float sinTheta0 = std::sin(theta0);
  const float sinTheta = std::sin(theta);
  return SlerpSines{sinTheta, sinTheta0, std::cos(theta)};
}

// quat::fromMat4's branch: 0 (the trace t), or 1, 2, 3 for R00, R11, R22,
// the first of the four that is largest (ties go to the earlier; a NaN
// never compares larger).
VEXO_DETAIL_ABI inline int fromMat4Branch(float t, float r00, float r11, float r22) noexcept {
  int branch = 0;
  float largest = t;
  if (r00 > largest) {
    branch = 1;
    largest = r00;
  }
  if (r11 > largest) {
    branch = 2;
    largest = r11;
  }
  if (r22 > largest) branch = 3;
  return branch;
}

// Whether the bottom row of the 16 column-major elements m is (+-0, +-0,
// +-0, 1), in any mix of zero signs (== takes -0 for 0). A point's w is then
// ((m[3]*x + m[7]*y) + m[11]*z) + m[15]: for a finite point a sum of signed
// zeros, +0 or -0, plus 1, which is exactly 1 in every rounding mode; for a
// point with an infinite or NaN coordinate, NaN. perspectiveDivide's
// divisor is 1 for both, so mat4::transformPoints leaves w and its test
// out and divides by 1 as a multiplication by 1: the same bits, subnormals
// flushed alike under flush-to-zero and denormals-are-zero. (Under
// denormals-are-zero a subnormal element also compares equal to 0, and the
// products of w see it as 0 too.)
VEXO_DETAIL_ABI constexpr bool affineBottomRow(const float* m) noexcept {
  return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

// ===========================================================================
// Vector kernels: the operations that have a vector form. Each gives its
// operation's bits exactly; the definitions are at the end of the header.
#if defined(VEXO_DETAIL_SSE2)
namespace sse2 {
// vec3::length and quat::length
VEXO_DETAIL_ABI inline float squareRoot(float x) noexcept;
VEXO_DETAIL_ABI inline vec3 normalized(const vec3& v) noexcept;
// v / s, vec3::operator/ in lanes
VEXO_DETAIL_ABI inline vec3 divided(const vec3& v, float s) noexcept;
VEXO_DETAIL_ABI inline mat4 lookAt(const vec3& eye, const vec3& target,
                                   const vec3& up) noexcept;
VEXO_DETAIL_ABI inline quat fromAxisAngle(const vec3& axis, float angle) noexcept;
// mat4 * vec4
VEXO_DETAIL_ABI inline vec4 multiply(const mat4& m, const vec4& v) noexcept;
// mat4 * mat4
VEXO_DETAIL_ABI inline mat4 multiply(const mat4& a, const mat4& b) noexcept;
VEXO_DETAIL_ABI inline vec3 transformVector(const mat4& m, const vec3& v) noexcept;
VEXO_DETAIL_ABI inline vec3 transformPoint(const mat4& m, const vec3& p) noexcept;
VEXO_DETAIL_ABI inline void transformPoints(const mat4& m, const vec3* in,
                                            vec3* out, std::size_t n) noexcept;
VEXO_DETAIL_ABI inline mat4 inverted(const mat4& m) noexcept;
#if defined(VEXO_DETAIL_SSE2_DETERMINANT)
VEXO_DETAIL_ABI inline float determinant(const mat4& m) noexcept;
#endif
VEXO_DETAIL_ABI inline mat4 invertedAffine(const mat4& m) noexcept;
VEXO_DETAIL_ABI inline mat4 normalMatrix(const mat4& m) noexcept;
VEXO_DETAIL_ABI inline void transformVectors(const mat4& m, const vec3* in,
                                             vec3* out, std::size_t n) noexcept;
// The batch of quat::rotate, also where the single rotate is scalar.
VEXO_DETAIL_ABI inline void rotate(const quat& q, const vec3* in, vec3* out,
                                   std::size_t n) noexcept;
#if defined(VEXO_DETAIL_SSE2_QUAT)
// quat * quat
VEXO_DETAIL_ABI inline quat product(const quat& a, const quat& b) noexcept;
VEXO_DETAIL_ABI inline vec3 rotate(const quat& q, const vec3& v) noexcept;
#endif
VEXO_DETAIL_ABI inline quat slerp(const quat& a, const quat& b, float t) noexcept;
// mat4::ortho and mat4::frustum given their depth elements.
VEXO_DETAIL_ABI inline mat4 ortho(float left, float right, float bottom, float top,
                                  float scale, float offset) noexcept;
VEXO_DETAIL_ABI inline mat4 frustum(float left, float right, float bottom, float top,
                                    float zNear, float scale, float offset) noexcept;
// detail::viewFromWindow given the window's ndc z, and pickRay given the
// ndc z of its two points and both inverses.
VEXO_DETAIL_ABI inline vec3 viewFromWindow(const vec3& w, float z, const mat4& inverseProjection,
                                           const vec4& viewport) noexcept;
VEXO_DETAIL_ABI inline void pickRay(float x, float y, float nearZ, float midZ,
                                    const mat4& inverseProjection, const mat4& inverseView,
                                    const vec4& viewport, vec3& origin, vec3& direction) noexcept;
// project(); halfDepth: the window depth is (ndc.z + 1) * 0.5, not ndc.z.
VEXO_DETAIL_ABI inline vec3 project(const vec3& p, const mat4& view, const mat4& projection,
                                    const vec4& viewport, bool halfDepth) noexcept;
VEXO_DETAIL_ABI inline quat nlerp(const quat& a, const quat& b, float t) noexcept;
VEXO_DETAIL_ABI inline quat fromMat4(const mat4& m) noexcept;
// quat::fromTo where neither length nor the half-way vector is degenerate;
// false (and `out` untouched) where one is.
VEXO_DETAIL_ABI inline bool fromTo(const vec3& a, const vec3& b, quat& out) noexcept;
}  // namespace sse2
#endif
#if defined(VEXO_DETAIL_AVX)
namespace avx {
// mat4 * mat4
VEXO_DETAIL_ABI inline mat4 multiply(const mat4& a, const mat4& b) noexcept;
VEXO_DETAIL_ABI inline mat4 fromQuat(const quat& q) noexcept;
// The batches from 0 on, 8 at a time; each returns where it stopped.
VEXO_DETAIL_ABI inline std::size_t transformPoints(const mat4& m, const vec3* in,
                                                   vec3* out, std::size_t n) noexcept;
// transformPoints for a matrix with affineBottomRow.
VEXO_DETAIL_ABI inline std::size_t transformAffinePoints(const mat4& m, const vec3* in,
                                                         vec3* out, std::size_t n) noexcept;
VEXO_DETAIL_ABI inline std::size_t transformVectors(const mat4& m, const vec3* in,
                                                    vec3* out, std::size_t n) noexcept;
VEXO_DETAIL_ABI inline std::size_t rotate(const quat& q, const vec3* in, vec3* out,
                                          std::size_t n) noexcept;
VEXO_DETAIL_ABI inline mat4 normalMatrix(const mat4& m) noexcept;
// a.inverted() and b.inverted() at once, for unProject and pickRay.
VEXO_DETAIL_ABI inline void invertedPair(const mat4& a, const mat4& b, mat4& inverseA,
                                         mat4& inverseB) noexcept;
}  // namespace avx
#endif

}  // namespace detail

// ===========================================================================
// Constants
//
// Each is the single-precision value of its formula, evaluated in single
// precision; the bit pattern is given for reference.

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

// slerp blends linearly when the cosine of the angle between its inputs is
// strictly above this (0x3F7FDF3B, an angle below about 1.8 degrees): there
// sin(theta0) keeps too few bits to divide by.
constexpr float SLERP_LINEAR_THRESHOLD = 0.9995f;

// The depth range a projection maps the view volume into, chosen per call:
// the value, after the perspective divide, of a point on the near plane and
// of one on the far plane, and the window depth (what a depth buffer holds)
// that project() and unProject() pair with it.
//   NEGATIVE_ONE_TO_ONE  near -1, far +1; window depth (z + 1) * 0.5
//                        (OpenGL's default clip convention)
//   ZERO_TO_ONE          near 0, far 1; window depth z
//                        (Vulkan, Direct3D, Metal, WebGPU)
//   ONE_TO_ZERO          near 1, far 0; window depth z (reversed-Z, with the
//                        depth test GREATER: float's dense values near 0 go
//                        to the far distances, where 1/distance needs them)
// A value outside the three counts as NEGATIVE_ONE_TO_ONE.
enum class clipDepth { NEGATIVE_ONE_TO_ONE, ZERO_TO_ONE, ONE_TO_ZERO };

// Degrees to radians: one multiplication by DEG_TO_RAD, so radians(90) is
// HALF_PI and radians(180) is PI, bit for bit.
VEXO_DETAIL_ABI constexpr float radians(float degrees) noexcept {
  return detail::mul(degrees, DEG_TO_RAD);
}

// ===========================================================================
// Exact products for formulas of your own
//
// A plain a*b + c*d in the including program is fused into a multiply-add
// wherever the target has FMA (see Exact products above), so its bits
// change with the build flags. These give a dot-like formula vexo's own
// exactness: every product rounded on its own, the sum in the stated order.
// A difference of products is a sum with one factor negated: a*b - c*d is
// sumOfProducts(a, b, -c, d) bit for bit, zero signs included, since
// negating a factor negates its rounded product and x - y is x + (-y).

// a*b rounded to float on its own: a sum the caller builds from it is never
// fused with it.
VEXO_DETAIL_ABI constexpr float product(float a, float b) noexcept {
  return detail::mul(a, b);
}

// Sums of products, left to right, each product rounded on its own:
//   a0*b0 + a1*b1
//   (a0*b0 + a1*b1) + a2*b2
//   ((a0*b0 + a1*b1) + a2*b2) + a3*b3
// the same sums as vec3::dot (three pairs) and the rows of mat4 * vec4
// (four pairs). Products of zero with the same signs keep that sign: the
// sum of -0 products is -0.
VEXO_DETAIL_ABI constexpr float sumOfProducts(float a0, float b0, float a1,
                                              float b1) noexcept {
  return detail::term(a0, b0) + detail::term(a1, b1);
}
VEXO_DETAIL_ABI constexpr float sumOfProducts(float a0, float b0, float a1, float b1,
                                              float a2, float b2) noexcept {
  return (detail::term(a0, b0) + detail::term(a1, b1)) + detail::term(a2, b2);
}
VEXO_DETAIL_ABI constexpr float sumOfProducts(float a0, float b0, float a1, float b1,
                                              float a2, float b2, float a3,
                                              float b3) noexcept {
  return ((detail::term(a0, b0) + detail::term(a1, b1)) + detail::term(a2, b2)) +
         detail::term(a3, b3);
}

// ===========================================================================
// vec3: a point or direction.

struct vec3 {
  float x, y, z;

  VEXO_DETAIL_ABI constexpr vec3() noexcept : x(0.0f), y(0.0f), z(0.0f) {}
  VEXO_DETAIL_ABI constexpr vec3(float x_, float y_, float z_) noexcept
      : x(x_), y(y_), z(z_) {}

  VEXO_DETAIL_ABI constexpr vec3 operator+(const vec3& o) const noexcept {
    return vec3(x + o.x, y + o.y, z + o.z);
  }
  VEXO_DETAIL_ABI constexpr vec3 operator-(const vec3& o) const noexcept {
    return vec3(x - o.x, y - o.y, z - o.z);
  }
  // Three true divisions; multiplying by 1/s would round differently in the
  // last bit.
  VEXO_DETAIL_ABI constexpr vec3 operator/(float s) const noexcept {
    return vec3(x / s, y / s, z / s);
  }

  // (x*o.x + y*o.y) + z*o.z
  VEXO_DETAIL_ABI constexpr float dot(const vec3& o) const noexcept {
    return (detail::term(x, o.x) + detail::term(y, o.y)) + detail::term(z, o.z);
  }
  // (y*o.z - z*o.y, z*o.x - x*o.z, x*o.y - y*o.x); right-handed: X x Y = Z.
  VEXO_DETAIL_ABI constexpr vec3 cross(const vec3& o) const noexcept {
    return vec3(detail::term(y, o.z) - detail::term(z, o.y),
                detail::term(z, o.x) - detail::term(x, o.z),
                detail::term(x, o.y) - detail::term(y, o.x));
  }
  // (x*x + y*y) + z*z
  VEXO_DETAIL_ABI constexpr float lengthSquared() const noexcept { return dot(*this); }
  // sqrtf(lengthSquared()), correctly rounded by IEEE 754.
  VEXO_DETAIL_ABI float length() const noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::squareRoot(lengthSquared());
#endif
    return std::sqrt(lengthSquared());
  }

  // Unit-length copy: each component divided by length() through operator/.
  // A length not above DEGENERACY_THRESHOLD, or NaN, gives (0, 0, 0) and
  // divides nothing.
  VEXO_DETAIL_ABI vec3 normalized() const noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::normalized(*this);
#endif
    const float len = length();
    if (!(len > DEGENERACY_THRESHOLD)) return vec3(0.0f, 0.0f, 0.0f);
    return *this / len;
  }

  // (-x, -y, -z): three sign flips, exact; a +0 component becomes -0.
  VEXO_DETAIL_ABI constexpr vec3 operator-() const noexcept { return vec3(-x, -y, -z); }
  // (x*s, y*s, z*s), each product rounded on its own. s * v is the same.
  VEXO_DETAIL_ABI constexpr vec3 operator*(float s) const noexcept {
    return vec3(detail::mul(x, s), detail::mul(y, s), detail::mul(z, s));
  }
  // Exact, component by component, by the IEEE comparison: +0 equals -0,
  // and a NaN component is unequal to everything, so a vector holding one
  // is unequal even to itself. != is the negation of ==.
  VEXO_DETAIL_ABI constexpr bool operator==(const vec3& o) const noexcept {
    return x == o.x && y == o.y && z == o.z;
  }
  VEXO_DETAIL_ABI constexpr bool operator!=(const vec3& o) const noexcept {
    return !(*this == o);
  }
  // x, y, z for i = 0, 1, 2, by value. Indices outside 0..2 read z: the
  // components are chosen by comparison, never by address, so no index
  // reads outside the vector.
  VEXO_DETAIL_ABI constexpr float operator[](int i) const noexcept {
    return i == 0 ? x : i == 1 ? y : z;
  }
};

// s * v: the same products as v * s, (x*s, y*s, z*s).
VEXO_DETAIL_ABI constexpr vec3 operator*(float s, const vec3& v) noexcept { return v * s; }

// Per component by the rule of std::min: b's component where it is less
// than a's, otherwise a's (b < a ? b : a). So a NaN in b gives a's
// component, a NaN in a gives that NaN, and of +0 and -0 the first
// argument's zero is returned. The component returned is the argument's,
// bit for bit, also with denormals-are-zero set: the comparison reads a
// denormal as zero there, but it compares an opaque copy of b's component,
// so no compiler makes it a min instruction, which would return the zero.
VEXO_DETAIL_ABI constexpr vec3 min(const vec3& a, const vec3& b) noexcept {
  using detail::opaque;
  return vec3(opaque(b.x) < a.x ? b.x : a.x, opaque(b.y) < a.y ? b.y : a.y,
              opaque(b.z) < a.z ? b.z : a.z);
}
// Per component by the rule of std::max: b's component where a's is less
// than it, otherwise a's (a < b ? b : a). So a NaN in b gives a's
// component, a NaN in a gives that NaN, and of +0 and -0 the first
// argument's zero is returned. As min, the argument's component as it
// stands, b's compared through an opaque copy.
VEXO_DETAIL_ABI constexpr vec3 max(const vec3& a, const vec3& b) noexcept {
  using detail::opaque;
  return vec3(a.x < opaque(b.x) ? b.x : a.x, a.y < opaque(b.y) ? b.y : a.y,
              a.z < opaque(b.z) ? b.z : a.z);
}

// a + (b - a)*t per component, a.x + (b.x - a.x)*t: the difference, its
// product with t rounded on its own, then the sum (the blend slerp uses for
// nearly parallel quaternions). t is not clamped. t = 0 gives a, except
// that a -0 component gives +0 unless b's is below zero; t = 1 gives
// a + (b - a), which can differ from b. Otherwise IEEE: an infinite
// component of a gives NaN.
VEXO_DETAIL_ABI constexpr vec3 lerp(const vec3& a, const vec3& b, float t) noexcept {
  using detail::term;
  return vec3(a.x + term(b.x - a.x, t), a.y + term(b.y - a.y, t),
              a.z + term(b.z - a.z, t));
}

// (a - b).length(): sqrtf((dx*dx + dy*dy) + dz*dz) of the three rounded
// differences d = a - b.
VEXO_DETAIL_ABI inline float distance(const vec3& a, const vec3& b) noexcept {
  return (a - b).length();
}

// ===========================================================================
// vec4: a homogeneous point.

struct vec4 {
  float x, y, z, w;

  VEXO_DETAIL_ABI constexpr vec4() noexcept : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
  VEXO_DETAIL_ABI constexpr vec4(float x_, float y_, float z_, float w_) noexcept
      : x(x_), y(y_), z(z_), w(w_) {}
  VEXO_DETAIL_ABI constexpr vec4(const vec3& v, float w_) noexcept
      : x(v.x), y(v.y), z(v.z), w(w_) {}

  // (x/w, y/w, z/w) when |w| > DEGENERACY_THRESHOLD, negative w included.
  // Otherwise (also for NaN w) the undivided (x, y, z): the divisor becomes
  // 1, and x/1 is x exactly, so the divide runs without a branch and raises
  // no floating-point exception for a zero w. The divisor is opaque, so the
  // three divisions run whichever it is, as in the vector kernels: with
  // flush-to-zero or denormals-are-zero set, x/1 of a denormal x is 0 on
  // every build, where a compiler that saw the 1 would keep x.
  VEXO_DETAIL_ABI constexpr vec3 perspectiveDivide() const noexcept {
    const float d = detail::opaque(
        (w > DEGENERACY_THRESHOLD || w < -DEGENERACY_THRESHOLD) ? w : 1.0f);
    return vec3(x / d, y / d, z / d);
  }

  VEXO_DETAIL_ABI constexpr vec4 operator+(const vec4& o) const noexcept {
    return vec4(x + o.x, y + o.y, z + o.z, w + o.w);
  }
  VEXO_DETAIL_ABI constexpr vec4 operator-(const vec4& o) const noexcept {
    return vec4(x - o.x, y - o.y, z - o.z, w - o.w);
  }
  // (-x, -y, -z, -w): four sign flips, exact; a +0 component becomes -0.
  VEXO_DETAIL_ABI constexpr vec4 operator-() const noexcept { return vec4(-x, -y, -z, -w); }
  // (x*s, y*s, z*s, w*s), each product rounded on its own. s * v is the
  // same.
  VEXO_DETAIL_ABI constexpr vec4 operator*(float s) const noexcept {
    return vec4(detail::mul(x, s), detail::mul(y, s), detail::mul(z, s),
                detail::mul(w, s));
  }

  // ((x*o.x + y*o.y) + z*o.z) + w*o.w
  VEXO_DETAIL_ABI constexpr float dot(const vec4& o) const noexcept {
    return ((detail::term(x, o.x) + detail::term(y, o.y)) + detail::term(z, o.z)) +
           detail::term(w, o.w);
  }

  // Exact, component by component, by the IEEE comparison: +0 equals -0,
  // and a NaN component is unequal to everything, so a vector holding one
  // is unequal even to itself. != is the negation of ==.
  VEXO_DETAIL_ABI constexpr bool operator==(const vec4& o) const noexcept {
    return x == o.x && y == o.y && z == o.z && w == o.w;
  }
  VEXO_DETAIL_ABI constexpr bool operator!=(const vec4& o) const noexcept {
    return !(*this == o);
  }

  // x, y, z, w for i = 0..3, by value. Indices outside 0..3 read w: the
  // components are chosen by comparison, never by address.
  VEXO_DETAIL_ABI constexpr float operator[](int i) const noexcept {
    return i == 0 ? x : i == 1 ? y : i == 2 ? z : w;
  }
  // (x, y, z) as they stand, w dropped: no divide (see perspectiveDivide).
  VEXO_DETAIL_ABI constexpr vec3 xyz() const noexcept { return vec3(x, y, z); }
};

// s * v: the same products as v * s, (x*s, y*s, z*s, w*s).
VEXO_DETAIL_ABI constexpr vec4 operator*(float s, const vec4& v) noexcept { return v * s; }

// ===========================================================================
// mat4: a 4x4 transform, column-major (see the conventions above).

struct mat4 {
  float m[16];

  // The zero matrix, not the identity: all 16 elements are 0.
  VEXO_DETAIL_ABI constexpr mat4() noexcept : m{} {}

  // Element in column c, row r (both 0..3, unchecked): m[c*4 + r].
  VEXO_DETAIL_ABI constexpr float& at(int c, int r) noexcept { return m[c * 4 + r]; }
  VEXO_DETAIL_ABI constexpr const float& at(int c, int r) const noexcept {
    return m[c * 4 + r];
  }

  // The 16 elements, column-major, ready for glUniformMatrix4fv(loc, 1,
  // GL_FALSE, m.data()) and for GPU buffers.
  VEXO_DETAIL_ABI constexpr const float* data() const noexcept { return m; }

  // The builders below are written column by column: each line is one
  // column, so the code reads as the transpose of the matrix on paper.

  VEXO_DETAIL_ABI static constexpr mat4 identity() noexcept {
    return mat4(1.0f, 0.0f, 0.0f, 0.0f,
                0.0f, 1.0f, 0.0f, 0.0f,
                0.0f, 0.0f, 1.0f, 0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
  }

  // Identity with t in column 3 (m[12], m[13], m[14]).
  VEXO_DETAIL_ABI static constexpr mat4 translate(const vec3& t) noexcept {
    return mat4(1.0f, 0.0f, 0.0f, 0.0f,
                0.0f, 1.0f, 0.0f, 0.0f,
                0.0f, 0.0f, 1.0f, 0.0f,
                t.x,  t.y,  t.z,  1.0f);
  }
  VEXO_DETAIL_ABI static constexpr mat4 translate(float x, float y, float z) noexcept {
    return translate(vec3(x, y, z));
  }

  // Diagonal (s.x, s.y, s.z, 1).
  VEXO_DETAIL_ABI static constexpr mat4 scale(const vec3& s) noexcept {
    return mat4(s.x,  0.0f, 0.0f, 0.0f,
                0.0f, s.y,  0.0f, 0.0f,
                0.0f, 0.0f, s.z,  0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
  }
  VEXO_DETAIL_ABI static constexpr mat4 scale(float x, float y, float z) noexcept {
    return scale(vec3(x, y, z));
  }

  // Rotation by `angle` radians about +Y. A positive angle turns +X toward
  // -Z: (1, 0, 0) goes to (cos a, 0, -sin a).
  VEXO_DETAIL_ABI static mat4 rotateY(float angle) noexcept {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return mat4(c,    0.0f, -s,   0.0f,
                0.0f, 1.0f, 0.0f, 0.0f,
                s,    0.0f, c,    0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
  }

  // Projections. Each is right-handed, the camera looking down -Z: zNear
  // and zFar are distances ahead of the camera, positive for perspective,
  // and a point at depth -zNear (on the near plane) divides to the near
  // value of its clipDepth, one at -zFar to the far value. The depth range is
  // chosen per call; the four-argument perspective() is
  // NEGATIVE_ONE_TO_ONE. Degenerate volumes (zFar == zNear, right == left,
  // top == bottom, a tangent of 0) divide by zero by the IEEE rules, giving
  // infinities or NaN elements; zNear <= 0 in a perspective gives a matrix
  // whose depths are not those of a view volume, by the same formulas.

  // Perspective projection. fovY: vertical field of view in radians;
  // aspect: width over height. With t = tanf(fovY / 2):
  //   at(0,0) = 1 / (aspect * t)                    product first, one division
  //   at(1,1) = 1 / t
  //   at(2,2) = -(zFar + zNear) / (zFar - zNear)
  //   at(3,2) = -((zFar + zFar) * zNear) / (zFar - zNear)   doubling first
  //   at(2,3) = -1, every other element (at(3,3) included) 0.
  VEXO_DETAIL_ABI static mat4 perspective(float fovY, float aspect, float zNear,
                                          float zFar) noexcept {
    return perspective(fovY, aspect, zNear, zFar, clipDepth::NEGATIVE_ONE_TO_ONE);
  }
  // The same for any depth range: at(0,0), at(1,1), at(2,3) as above, and
  // with d = zFar - zNear the depth elements
  //   NEGATIVE_ONE_TO_ONE  at(2,2) = -(zFar + zNear) / d
  //                        at(3,2) = -((zFar + zFar) * zNear) / d
  //   ZERO_TO_ONE          at(2,2) = -zFar / d,  at(3,2) = at(2,2) * zNear
  //   ONE_TO_ZERO          at(2,2) = zNear / d,  at(3,2) = at(2,2) * zFar
  // at(3,2) multiplies the rounded at(2,2), so the plane that lands on 0
  // does so exactly (the near plane for ZERO_TO_ONE, the far plane for
  // ONE_TO_ZERO: its two row terms are one rounded product and its
  // negation); the plane that lands on +-1 comes within a few ulps.
  VEXO_DETAIL_ABI static mat4 perspective(float fovY, float aspect, float zNear,
                                          float zFar, clipDepth depth) noexcept {
    const float t = std::tan(fovY / 2.0f);
    const DepthRow z = perspectiveDepth(zNear, zFar, depth);
    return projection(1.0f / detail::mul(aspect, t), 1.0f / t, 0.0f, 0.0f, z.scale,
                      z.offset);
  }

  // The limit of perspective(fovY, aspect, zNear, zFar, depth) as zFar
  // grows without bound, with no infinity in the matrix and none needed as
  // an argument: at(0,0), at(1,1), at(2,3) as in perspective(), and
  //   NEGATIVE_ONE_TO_ONE  at(2,2) = -1,  at(3,2) = -(zNear + zNear)
  //   ZERO_TO_ONE          at(2,2) = -1,  at(3,2) = -zNear
  //   ONE_TO_ZERO          at(2,2) = 0,   at(3,2) = zNear
  // A point at distance s ahead divides to (s - 2*zNear) / s, (s - zNear) / s
  // or zNear / s: exactly -1, 0 or 1 on the near plane, then toward +1, 1 or
  // 0 as s grows, reaching it only where the quotient rounds there. For
  // ONE_TO_ZERO that is a single rounding, float's full precision at every
  // distance.
  VEXO_DETAIL_ABI static mat4 perspectiveInfinite(float fovY, float aspect, float zNear,
                                                  clipDepth depth) noexcept {
    const float t = std::tan(fovY / 2.0f);
    float scale = -1.0f, offset = -(zNear + zNear);
    if (depth == clipDepth::ZERO_TO_ONE) {
      offset = -zNear;
    } else if (depth == clipDepth::ONE_TO_ZERO) {
      scale = 0.0f;
      offset = zNear;
    }
    return projection(1.0f / detail::mul(aspect, t), 1.0f / t, 0.0f, 0.0f, scale, offset);
  }

  // Off-centre perspective: the near plane's rectangle runs from (left,
  // bottom) to (right, top) at distance zNear; the view direction need not
  // pass through its centre (stereo eyes, tiled rendering, portals).
  //   at(0,0) = (zNear + zNear) / (right - left)
  //   at(1,1) = (zNear + zNear) / (top - bottom)
  //   at(2,0) = (right + left) / (right - left)
  //   at(2,1) = (top + bottom) / (top - bottom)
  //   at(2,3) = -1, the depth elements of perspective(..., depth), the rest 0.
  VEXO_DETAIL_ABI static constexpr mat4 frustum(float left, float right, float bottom,
                                                float top, float zNear, float zFar,
                                                clipDepth depth) noexcept {
    const DepthRow z = perspectiveDepth(zNear, zFar, depth);
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime())
      return detail::sse2::frustum(left, right, bottom, top, zNear, z.scale, z.offset);
#endif
    const float width = right - left, height = top - bottom;
    return projection((zNear + zNear) / width, (zNear + zNear) / height,
                      (right + left) / width, (top + bottom) / height, z.scale, z.offset);
  }

  // Orthographic projection of the box from (left, bottom, -zNear) to
  // (right, top, -zFar); zNear may be 0 or negative (behind the camera).
  //   at(0,0) = 2 / (right - left),  at(3,0) = -(right + left) / (right - left)
  //   at(1,1) = 2 / (top - bottom),  at(3,1) = -(top + bottom) / (top - bottom)
  // and with d = zFar - zNear
  //   NEGATIVE_ONE_TO_ONE  at(2,2) = -2 / d,  at(3,2) = -(zFar + zNear) / d
  //   ZERO_TO_ONE          at(2,2) = -1 / d,  at(3,2) = at(2,2) * zNear
  //   ONE_TO_ZERO          at(2,2) = 1 / d,   at(3,2) = at(2,2) * zFar
  // (the plane that lands on 0 exactly, as in perspective()); at(3,3) = 1,
  // the rest 0, so w stays 1 and nothing is divided.
  VEXO_DETAIL_ABI static constexpr mat4 ortho(float left, float right, float bottom,
                                              float top, float zNear, float zFar,
                                              clipDepth depth) noexcept {
    const float width = right - left, height = top - bottom, d = zFar - zNear;
    float scale = -2.0f / d, offset = -(zFar + zNear) / d;
    if (depth == clipDepth::ZERO_TO_ONE) {
      scale = -1.0f / d;
      offset = detail::mul(scale, zNear);
    } else if (depth == clipDepth::ONE_TO_ZERO) {
      scale = 1.0f / d;
      offset = detail::mul(scale, zFar);
    }
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::ortho(left, right, bottom, top, scale, offset);
#endif
    return mat4(2.0f / width,            0.0f,                     0.0f,   0.0f,
                0.0f,                    2.0f / height,            0.0f,   0.0f,
                0.0f,                    0.0f,                     scale,  0.0f,
                -(right + left) / width, -(top + bottom) / height, offset, 1.0f);
  }

  // View matrix of a camera at `eye` looking at `target`, `up` roughly up.
  // Rows 0, 1, 2 are the view axes r = up x f (normalized), u = f x r (not
  // normalized again), f = (eye - target) normalized, the view +Z pointing
  // back toward the eye; column 3 is (-r.eye, -u.eye, -f.eye, 1). The eye maps
  // to the origin and the target onto -Z. An eye equal to the target, or an
  // up parallel to the view direction, gives zero axes and so zero rows
  // (never NaN): see vec3::normalized.
  VEXO_DETAIL_ABI static mat4 lookAt(const vec3& eye, const vec3& target,
                                     const vec3& up) noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::lookAt(eye, target, up);
#endif
    const vec3 f = (eye - target).normalized();
    const vec3 r = up.cross(f).normalized();
    const vec3 u = f.cross(r);
    return mat4(r.x,         u.x,         f.x,         0.0f,
                r.y,         u.y,         f.y,         0.0f,
                r.z,         u.z,         f.z,         0.0f,
                -r.dot(eye), -u.dot(eye), -f.dot(eye), 1.0f);
  }

  // The matrix whose columns are c0, c1, c2, c3, element by element as they
  // stand: at(c, r) is component r (x, y, z, w) of column c.
  VEXO_DETAIL_ABI static constexpr mat4 fromColumns(const vec4& c0, const vec4& c1,
                                                    const vec4& c2,
                                                    const vec4& c3) noexcept {
    return mat4(c0.x, c0.y, c0.z, c0.w,
                c1.x, c1.y, c1.z, c1.w,
                c2.x, c2.y, c2.z, c2.w,
                c3.x, c3.y, c3.z, c3.w);
  }

  // Rotation by `angle` radians about +X, counter-clockwise seen from +X
  // looking toward the origin: a positive angle turns +Y toward +Z, (0, 1, 0)
  // going to (0, cos a, sin a). c = cosf(angle), s = sinf(angle), as rotateY.
  VEXO_DETAIL_ABI static mat4 rotateX(float angle) noexcept {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return mat4(1.0f, 0.0f, 0.0f, 0.0f,
                0.0f, c,    s,    0.0f,
                0.0f, -s,   c,    0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
  }

  // Rotation by `angle` radians about +Z, counter-clockwise seen from +Z
  // looking toward the origin: a positive angle turns +X toward +Y, (1, 0, 0)
  // going to (cos a, sin a, 0). c = cosf(angle), s = sinf(angle), as rotateY.
  VEXO_DETAIL_ABI static mat4 rotateZ(float angle) noexcept {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return mat4(c,    s,    0.0f, 0.0f,
                -s,   c,    0.0f, 0.0f,
                0.0f, 0.0f, 1.0f, 0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
  }

  // Rotation by `angle` radians about `axis`, of any length, counter-clockwise
  // seen from the tip of the axis looking toward the origin (as rotateX,
  // rotateY and rotateZ about +X, +Y and +Z). With n = axis.normalized(),
  // c = cosf(angle), s = sinf(angle), t = 1 - c, the upper 3x3 is
  //   at(0,0) = n.x*n.x + c*(1 - n.x*n.x)     the same for y at(1,1), z at(2,2)
  //   at(0,1) = (t*n.x)*n.y + s*n.z            at(1,0) = (t*n.x)*n.y - s*n.z
  //   at(0,2) = (t*n.x)*n.z - s*n.y            at(2,0) = (t*n.x)*n.z + s*n.y
  //   at(1,2) = (t*n.y)*n.z + s*n.x            at(2,1) = (t*n.y)*n.z - s*n.x
  // and row and column 3 are those of the identity. The diagonal is not
  // t*n.x*n.x + c: on a coordinate axis this form gives 1 + c*0 = 1 and
  // 0 + c*1 = c exactly, so about (k, 0, 0), (0, k, 0) or (0, 0, k), for a
  // k above DEGENERACY_THRESHOLD whose square is finite, the result is
  // rotateX, rotateY or rotateZ bit for bit for every angle but +-0 (where
  // one zero's sign differs). An axis not longer than DEGENERACY_THRESHOLD,
  // or of NaN length, gives the identity. A finite axis of length 2^64 or
  // more normalizes to zero, which leaves c on the diagonal of the 3x3 and
  // zeros off it, no rotation; an infinite component gives NaN elements.
  VEXO_DETAIL_ABI static mat4 rotate(const vec3& axis, float angle) noexcept {
    using detail::mul;
    using detail::term;
    const float len = axis.length();
    if (!(len > DEGENERACY_THRESHOLD)) return identity();
#if defined(VEXO_DETAIL_SSE2)
    const vec3 n = detail::sse2::divided(axis, len);  // axis.normalized(), bit for bit
#else
    const vec3 n = axis / len;  // axis.normalized(), bit for bit
#endif
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float xx = term(n.x, n.x), yy = term(n.y, n.y), zz = term(n.z, n.z);
    const float tx = mul(t, n.x), ty = mul(t, n.y);
    const float txy = term(tx, n.y), txz = term(tx, n.z), tyz = term(ty, n.z);
    const float sx = term(s, n.x), sy = term(s, n.y), sz = term(s, n.z);
    const float d0 = xx + term(c, 1.0f - xx);
    const float d1 = yy + term(c, 1.0f - yy);
    const float d2 = zz + term(c, 1.0f - zz);
    return mat4(d0,       txy + sz, txz - sy, 0.0f,
                txy - sz, d1,       tyz + sx, 0.0f,
                txz + sy, tyz - sx, d2,       0.0f,
                0.0f,     0.0f,     0.0f,     1.0f);
  }

  // The rotation of the unit quaternion q = (x, y, z, w), as q.rotate()
  // turns vectors. With 2(e) meaning e + e (exact), the upper 3x3 is, column
  // by column (rows 0, 1, 2):
  //   column 0: 1 - 2(y*y + z*z),  2(x*y + z*w),      2(x*z - y*w)
  //   column 1: 2(x*y - z*w),      1 - 2(x*x + z*z),  2(y*z + x*w)
  //   column 2: 2(x*z + y*w),      2(y*z - x*w),      1 - 2(x*x + y*y)
  // and row and column 3 are those of the identity. q is taken as it is,
  // not normalized: for a q of length L the upper 3x3 is L*L times the
  // rotation of q/L plus (1 - L*L) times the identity, no rotation unless
  // L is 1 (the zero quaternion gives the identity). Defined after quat.
  VEXO_DETAIL_ABI static constexpr mat4 fromQuat(const quat& q) noexcept;

  // M * v: row r of the result is
  // ((at(0,r)*v.x + at(1,r)*v.y) + at(2,r)*v.z) + at(3,r)*v.w. No divide.
  VEXO_DETAIL_ABI constexpr vec4 operator*(const vec4& v) const noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::multiply(*this, v);
#endif
    return vec4(row(0, v), row(1, v), row(2, v), row(3, v));
  }

  // The point p with w = 1 through the four row sums of operator*, then
  // vec4::perspectiveDivide(): the plain image for an affine matrix,
  // normalized device coordinates for a projection, and the undivided x, y, z
  // when |w| is not above DEGENERACY_THRESHOLD. Row r is
  // ((at(0,r)*p.x + at(1,r)*p.y) + at(2,r)*p.z) + at(3,r): the fourth term
  // at(3,r)*1 is at(3,r) exactly, so column 3 is added as it stands, by
  // every path (with flush-to-zero set, a multiplication by 1 would flush a
  // denormal element that the sum keeps).
  VEXO_DETAIL_ABI constexpr vec3 transformPoint(const vec3& p) const noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::transformPoint(*this, p);
#endif
    return vec4(pointRow(0, p), pointRow(1, p), pointRow(2, p), pointRow(3, p))
        .perspectiveDivide();
  }

  // Transforms n points, out[i] = transformPoint(in[i]) bit for bit. `in`
  // and `out` may be the same array (in place); otherwise the two arrays
  // must not overlap at all, since groups of points are read before they
  // are written. The matrix is copied before the first point is written, so
  // it may lie anywhere, inside `in` or `out` included: every point goes
  // through the matrix as it was at the call.
  //
  // An affine matrix, bottom row (+-0, +-0, +-0, 1) in any mix of zero
  // signs, gives every point w = 1 exactly (NaN for a point with an
  // infinite or NaN coordinate), and so the divisor 1: the batch checks for
  // one once per call, then computes rows 0..2 only, column 3 added as it
  // stands, and multiplies each by a 1 where transformPoint divides by 1.
  // The bits are the same in every floating-point environment: x*1 and x/1
  // are both x, and both flush a subnormal x under flush-to-zero or
  // denormals-are-zero (skipping the division would keep it).
  VEXO_DETAIL_ABI void transformPoints(const vec3* in, vec3* out,
                                       std::size_t n) const noexcept {
    const mat4 copy = *this;
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::transformPoints(copy, in, out, n);
#endif
    if (detail::affineBottomRow(copy.m)) {
      // A 1 the compiler cannot fold away.
      float one = 1.0f;
      VEXO_DETAIL_OPAQUE(one);
      for (std::size_t i = 0; i < n; ++i) out[i] = copy.affinePoint(in[i], one);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = copy.transformPoint(in[i]);
  }

  // Transforms n directions, out[i] = transformVector(in[i]) bit for bit:
  // rows 0..2, three terms each, no translation and no divide. In place and
  // the matrix anywhere, as for transformPoints.
  VEXO_DETAIL_ABI void transformVectors(const vec3* in, vec3* out,
                                        std::size_t n) const noexcept {
    const mat4 copy = *this;
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::transformVectors(copy, in, out, n);
#endif
    for (std::size_t i = 0; i < n; ++i) out[i] = copy.transformVector(in[i]);
  }

  // Column c (0..3, unchecked, as at()): (at(c,0), at(c,1), at(c,2), at(c,3)).
  VEXO_DETAIL_ABI constexpr vec4 column(int c) const noexcept {
    return vec4(m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]);
  }

  // this * o: applying the result applies o first, then this. Column j of
  // the product is *this * o.column(j), the four row sums of operator*
  // above in their order, so (a * b).column(j) is a * b.column(j) bit for
  // bit; the 64 products are neither shared nor reordered.
  VEXO_DETAIL_ABI constexpr mat4 operator*(const mat4& o) const noexcept {
#if defined(VEXO_DETAIL_AVX)
    if (detail::runtime()) return detail::avx::multiply(*this, o);
#endif
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::multiply(*this, o);
#endif
    return fromColumns(*this * o.column(0), *this * o.column(1),
                       *this * o.column(2), *this * o.column(3));
  }

  // Rows and columns swapped, at(c, r) of the result being at(r, c): the
  // elements move as they are, nothing is computed.
  VEXO_DETAIL_ABI constexpr mat4 transposed() const noexcept {
    return mat4(m[0], m[4], m[8],  m[12],
                m[1], m[5], m[9],  m[13],
                m[2], m[6], m[10], m[14],
                m[3], m[7], m[11], m[15]);
  }

  // The direction v, with w = 0: translation and row 3 play no part and
  // nothing is divided. Row r of the result is
  // (at(0,r)*v.x + at(1,r)*v.y) + at(2,r)*v.z, the first three terms of
  // operator*'s row sum. Its fourth term, at(3,r)*0, is not added: it is
  // +0 or -0 and so changes nothing, except that a -0 sum plus a +0 term
  // would come out +0.
  VEXO_DETAIL_ABI constexpr vec3 transformVector(const vec3& v) const noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::transformVector(*this, v);
#endif
    using detail::term;
    return vec3((term(m[0], v.x) + term(m[4], v.y)) + term(m[8], v.z),
                (term(m[1], v.x) + term(m[5], v.y)) + term(m[9], v.z),
                (term(m[2], v.x) + term(m[6], v.y)) + term(m[10], v.z));
  }

  // Inverses.
  //
  // The three inverses divide by their determinant element by element, true
  // divisions: one rounding per element, where multiplying by 1/det would
  // round twice, and 1/det alone overflows for |det| below about 2^-128
  // where the quotients may be ordinary numbers. Every zero in a result is
  // +0: each quotient gets + 0 (which changes nothing else) and the affine
  // translation is 0 - dot rather than -dot, so exact inverses equal the
  // builders' matrices bit for bit (a negative determinant would otherwise
  // turn every zero cofactor into -0, and a zero translation would negate
  // to -0). Each returns the zero matrix (16 elements +0) when its
  // determinant is zero or not finite, or when any element of the result
  // would not be finite (a product or quotient beyond FLT_MAX): the result is
  // all finite or all zero, never NaN or inf, and an inf or NaN among the
  // elements an inverse reads always gives the zero matrix. Zero rather than
  // the identity, which is the true inverse of a matrix (the identity): no
  // matrix has the zero matrix as its inverse, affine inverses and normal
  // matrices have at(3,3) = 1 where the fallback has 0, and a renderer
  // drawing with it collapses the object to a point where the fault shows,
  // instead of drawing it plausibly in the wrong place.
  //
  // Measured over 5 * 10^6 rotations, each axis scaled by 0.1..10, then
  // translated by up to 100 in each coordinate: M * inverse (by mat4 * vec4,
  // column by column) came within 6 ulps of 1 on the diagonal, 1.5e-7 of 0
  // elsewhere in the 3x3 and row 3, and 4.6e-5 of 0 in the translation
  // column, for inverted() and invertedAffine() alike; the tests hold them
  // to 6 ulps, 2^-22 and 2^-14.

  // By the 2x2 minors of columns 0 and 1 and of columns 2 and 3 (Laplace's
  // expansion along the first two columns), for rows i < j:
  //   s_ij = at(0,i)*at(1,j) - at(0,j)*at(1,i)
  //   t_ij = at(2,i)*at(3,j) - at(2,j)*at(3,i)
  //   det  = ((((s01*t23 - s02*t13) + s03*t12) + s12*t03) - s13*t02) + s23*t01
  VEXO_DETAIL_ABI constexpr float determinant() const noexcept {
#if defined(VEXO_DETAIL_SSE2_DETERMINANT)
    if (detail::runtime()) return detail::sse2::determinant(*this);
#endif
    return minors().determinant();
  }

  // The general inverse: the adjugate, element by element over the
  // determinant (the same minors and sums as determinant()). Element at(c,r)
  // of the adjugate is (a0*x0 - a1*x1) + a2*x2: for each row k of the three
  // other than c, in increasing order, a = at(1 - r, k) and x = t of the two
  // rows other than c and k (r = 0, 1), or a = at(5 - r, k) and x = s of
  // them (r = 2, 3); where c + r is odd, each a is negated (which negates
  // each product exactly). So
  //   at(0,0) = (at(1,1)*t23 - at(1,2)*t13) + at(1,3)*t12
  //   at(1,0) = (-at(1,0)*t23 - -at(1,2)*t03) + -at(1,3)*t02
  // Then each element is divided by the determinant and gets + 0. Singular
  // or overflowing: the zero matrix (see above).
  VEXO_DETAIL_ABI constexpr mat4 inverted() const noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::inverted(*this);
#endif
    using detail::term;
    const Minors mi = minors();
    const float s01 = mi.s01, s02 = mi.s02, s03 = mi.s03, s12 = mi.s12, s13 = mi.s13,
                s23 = mi.s23, t01 = mi.t01, t02 = mi.t02, t03 = mi.t03, t12 = mi.t12,
                t13 = mi.t13, t23 = mi.t23;
    const float det = mi.determinant();
    if (det == 0.0f || !(det >= -FLT_MAX && det <= FLT_MAX)) return mat4();
    const float a00 = (term(m[5], t23) - term(m[6], t13)) + term(m[7], t12);
    const float a01 = (term(-m[1], t23) - term(-m[2], t13)) + term(-m[3], t12);
    const float a02 = (term(m[13], s23) - term(m[14], s13)) + term(m[15], s12);
    const float a03 = (term(-m[9], s23) - term(-m[10], s13)) + term(-m[11], s12);
    const float a10 = (term(-m[4], t23) - term(-m[6], t03)) + term(-m[7], t02);
    const float a11 = (term(m[0], t23) - term(m[2], t03)) + term(m[3], t02);
    const float a12 = (term(-m[12], s23) - term(-m[14], s03)) + term(-m[15], s02);
    const float a13 = (term(m[8], s23) - term(m[10], s03)) + term(m[11], s02);
    const float a20 = (term(m[4], t13) - term(m[5], t03)) + term(m[7], t01);
    const float a21 = (term(-m[0], t13) - term(-m[1], t03)) + term(-m[3], t01);
    const float a22 = (term(m[12], s13) - term(m[13], s03)) + term(m[15], s01);
    const float a23 = (term(-m[8], s13) - term(-m[9], s03)) + term(-m[11], s01);
    const float a30 = (term(-m[4], t12) - term(-m[5], t02)) + term(-m[6], t01);
    const float a31 = (term(m[0], t12) - term(m[1], t02)) + term(m[2], t01);
    const float a32 = (term(-m[12], s12) - term(-m[13], s02)) + term(-m[14], s01);
    const float a33 = (term(m[8], s12) - term(m[9], s02)) + term(m[10], s01);
    const mat4 r(a00 / det + 0.0f, a01 / det + 0.0f, a02 / det + 0.0f, a03 / det + 0.0f,
                 a10 / det + 0.0f, a11 / det + 0.0f, a12 / det + 0.0f, a13 / det + 0.0f,
                 a20 / det + 0.0f, a21 / det + 0.0f, a22 / det + 0.0f, a23 / det + 0.0f,
                 a30 / det + 0.0f, a31 / det + 0.0f, a32 / det + 0.0f, a33 / det + 0.0f);
    return finiteOrZero(r);
  }

  // The inverse of an affine matrix, taking the bottom row as (0, 0, 0, 1)
  // whatever it holds (a projection gets the inverse of its upper three
  // rows, not its own). With the columns a0, a1, a2 of the upper 3x3 and the
  // translation t = (at(3,0), at(3,1), at(3,2)), by vec3's cross, dot and
  // operator/:
  //   det = a0.dot(a1.cross(a2))
  //   rows of the inverse 3x3: b0 = a1.cross(a2) / det + (0, 0, 0),
  //   b1 = a2.cross(a0) / det + (0, 0, 0), b2 = a0.cross(a1) / det + (0, 0, 0)
  //   translation (0 - b0.dot(t), 0 - b1.dot(t), 0 - b2.dot(t)),
  //   bottom row exactly (0, 0, 0, 1).
  // 30 products and 9 divisions where inverted() takes 78 and 16. No closer
  // to exact than inverted() on well-conditioned transforms (the bounds
  // above), but its bottom row is exact where inverted() may round at(3,3),
  // to 0.99999994 for one. Singular upper 3x3 or overflow: the zero matrix
  // (see above).
  VEXO_DETAIL_ABI constexpr mat4 invertedAffine() const noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::invertedAffine(*this);
#endif
    vec3 b0, b1, b2;
    if (!inverseRows3(b0, b1, b2)) return mat4();
    const vec3 t(m[12], m[13], m[14]);
    const mat4 r(b0.x,        b1.x,        b2.x,        0.0f,
                 b0.y,        b1.y,        b2.y,        0.0f,
                 b0.z,        b1.z,        b2.z,        0.0f,
                 0.0f - b0.dot(t), 0.0f - b1.dot(t), 0.0f - b2.dot(t), 1.0f);
    return finiteOrZero(r);
  }

  // The matrix for normals: the inverse transpose of the upper 3x3, in the
  // upper left of a mat4 whose row and column 3 are zero but at(3,3) = 1.
  // Its columns are b0, b1, b2 of invertedAffine(), bit for bit, divided by
  // the determinant like them: the cofactors alone would do for normals
  // that are normalized afterwards, but not under a reflection (det < 0),
  // where they would turn the normals inward, and their scale grows with
  // the square of the matrix's. Singular or overflowing: the zero matrix
  // (see above).
  VEXO_DETAIL_ABI constexpr mat4 normalMatrix() const noexcept {
#if defined(VEXO_DETAIL_AVX)
    if (detail::runtime()) return detail::avx::normalMatrix(*this);
#elif defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::normalMatrix(*this);
#endif
    vec3 b0, b1, b2;
    if (!inverseRows3(b0, b1, b2)) return mat4();
    const mat4 r(b0.x, b0.y, b0.z, 0.0f,
                 b1.x, b1.y, b1.z, 0.0f,
                 b2.x, b2.y, b2.z, 0.0f,
                 0.0f, 0.0f, 0.0f, 1.0f);
    return finiteOrZero(r);
  }

 private:
  // The depth elements at(2,2) and at(3,2) of perspective() and frustum().
  struct DepthRow {
    float scale, offset;
  };
  VEXO_DETAIL_ABI static constexpr DepthRow perspectiveDepth(float zNear, float zFar,
                                                             clipDepth depth) noexcept {
    const float d = zFar - zNear;
    if (depth == clipDepth::ZERO_TO_ONE) {
      const float scale = -zFar / d;
      return DepthRow{scale, detail::mul(scale, zNear)};
    }
    if (depth == clipDepth::ONE_TO_ZERO) {
      const float scale = zNear / d;
      return DepthRow{scale, detail::mul(scale, zFar)};
    }
    return DepthRow{-(zFar + zNear) / d, -detail::mul(zFar + zFar, zNear) / d};
  }
  // A perspective matrix: x and y scaled and sheared by z, w = -z.
  VEXO_DETAIL_ABI static constexpr mat4 projection(float sx, float sy, float cx, float cy,
                                                   float scale, float offset) noexcept {
    return mat4(sx,   0.0f, 0.0f,   0.0f,
                0.0f, sy,   0.0f,   0.0f,
                cx,   cy,   scale,  -1.0f,
                0.0f, 0.0f, offset, 0.0f);
  }

  // The 2x2 minors of rows i < j in columns 0 and 1 (s) and in columns 2
  // and 3 (t), as determinant() and inverted() state them.
  struct Minors {
    float s01, s02, s03, s12, s13, s23, t01, t02, t03, t12, t13, t23;
    VEXO_DETAIL_ABI constexpr float determinant() const noexcept {
      using detail::term;
      return ((((term(s01, t23) - term(s02, t13)) + term(s03, t12)) +
               term(s12, t03)) - term(s13, t02)) + term(s23, t01);
    }
  };
  VEXO_DETAIL_ABI constexpr Minors minors() const noexcept {
    using detail::term;
    return Minors{term(m[0], m[5]) - term(m[1], m[4]),   term(m[0], m[6]) - term(m[2], m[4]),
                  term(m[0], m[7]) - term(m[3], m[4]),   term(m[1], m[6]) - term(m[2], m[5]),
                  term(m[1], m[7]) - term(m[3], m[5]),   term(m[2], m[7]) - term(m[3], m[6]),
                  term(m[8], m[13]) - term(m[9], m[12]), term(m[8], m[14]) - term(m[10], m[12]),
                  term(m[8], m[15]) - term(m[11], m[12]), term(m[9], m[14]) - term(m[10], m[13]),
                  term(m[9], m[15]) - term(m[11], m[13]),
                  term(m[10], m[15]) - term(m[11], m[14])};
  }
  // The rows b0, b1, b2 of the inverse upper 3x3, as invertedAffine()
  // states them; false (and nothing divided) when its determinant is zero
  // or not finite.
  VEXO_DETAIL_ABI constexpr bool inverseRows3(vec3& b0, vec3& b1, vec3& b2) const noexcept {
    const vec3 a0(m[0], m[1], m[2]);
    const vec3 a1(m[4], m[5], m[6]);
    const vec3 a2(m[8], m[9], m[10]);
    const vec3 c0 = a1.cross(a2);
    const float det = a0.dot(c0);
    if (det == 0.0f || !(det >= -FLT_MAX && det <= FLT_MAX)) return false;
    b0 = c0 / det + vec3();
    b1 = a2.cross(a0) / det + vec3();
    b2 = a0.cross(a1) / det + vec3();
    return true;
  }
  // r when all its elements are finite, else the zero matrix: the inverses'
  // fallback.
  VEXO_DETAIL_ABI static constexpr mat4 finiteOrZero(const mat4& r) noexcept {
    for (const float e : r.m) {
      if (!(e >= -FLT_MAX && e <= FLT_MAX)) return mat4();
    }
    return r;
  }

  VEXO_DETAIL_ABI constexpr mat4(float c0r0, float c0r1, float c0r2, float c0r3,
                                 float c1r0, float c1r1, float c1r2, float c1r3,
                                 float c2r0, float c2r1, float c2r2, float c2r3,
                                 float c3r0, float c3r1, float c3r2, float c3r3) noexcept
      : m{c0r0, c0r1, c0r2, c0r3, c1r0, c1r1, c1r2, c1r3,
          c2r0, c2r1, c2r2, c2r3, c3r0, c3r1, c3r2, c3r3} {}

  VEXO_DETAIL_ABI constexpr float row(int r, const vec4& v) const noexcept {
    return ((detail::term(m[r], v.x) + detail::term(m[4 + r], v.y)) +
            detail::term(m[8 + r], v.z)) +
           detail::term(m[12 + r], v.w);
  }
  // row(r, (p, 1)) with at(3,r) in place of its product by 1 (transformPoint).
  VEXO_DETAIL_ABI constexpr float pointRow(int r, const vec3& p) const noexcept {
    return ((detail::term(m[r], p.x) + detail::term(m[4 + r], p.y)) +
            detail::term(m[8 + r], p.z)) +
           m[12 + r];
  }
  // transformPoint(p) for a matrix with detail::affineBottomRow: rows 0..2
  // for w = 1, column 3 added as it stands, each times `one`, a 1 that
  // stands for the divisor.
  VEXO_DETAIL_ABI vec3 affinePoint(const vec3& p, float one) const noexcept {
    using detail::term;
    const auto affineRow = [&](int r) {
      const float sum =
          ((term(m[r], p.x) + term(m[4 + r], p.y)) + term(m[8 + r], p.z)) + m[12 + r];
      return detail::mul(sum, one);
    };
    return vec3(affineRow(0), affineRow(1), affineRow(2));
  }
};

// ===========================================================================
// quat: a rotation, (x, y, z) the vector part and w the scalar part.

struct quat {
  float x, y, z, w;

  // The identity rotation (0, 0, 0, 1).
  VEXO_DETAIL_ABI constexpr quat() noexcept : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  VEXO_DETAIL_ABI constexpr quat(float x_, float y_, float z_, float w_) noexcept
      : x(x_), y(y_), z(z_), w(w_) {}

  // x, y, z, w for i = 0..3, by value (w, the scalar part, is index 3).
  // Indices outside 0..3 read w: the components are chosen by comparison,
  // never by address.
  VEXO_DETAIL_ABI constexpr float operator[](int i) const noexcept {
    return i == 0 ? x : i == 1 ? y : i == 2 ? z : w;
  }

  // Rotation by `angle` radians about `axis`, of any length:
  // (n.x*s, n.y*s, n.z*s, c) with n = axis.normalized(), h = 0.5*angle,
  // s = sinf(h), c = cosf(h). An axis not longer than DEGENERACY_THRESHOLD
  // gives (0, 0, 0, cos h), a unit quaternion only for angle 0, and so does
  // a finite one of length 2^64 or more, which normalizes to zero; an
  // infinite component gives NaN in its place.
  VEXO_DETAIL_ABI static quat fromAxisAngle(const vec3& axis, float angle) noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::fromAxisAngle(axis, angle);
#endif
    const float h = detail::mul(0.5f, angle);
    const float s = std::sin(h);
    const vec3 n = axis.normalized();
    const float c = std::cos(h);
    return quat(detail::mul(n.x, s), detail::mul(n.y, s), detail::mul(n.z, s),
                c);
  }

  // ((x*x + y*y) + z*z) + w*w
  VEXO_DETAIL_ABI constexpr float lengthSquared() const noexcept {
    return ((detail::term(x, x) + detail::term(y, y)) + detail::term(z, z)) +
           detail::term(w, w);
  }
  // sqrtf(lengthSquared()), correctly rounded by IEEE 754.
  VEXO_DETAIL_ABI float length() const noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::squareRoot(lengthSquared());
#endif
    return std::sqrt(lengthSquared());
  }

  // Unit-length copy: one division k = 1/length(), then four multiplications
  // by k (so it can differ in the last bit from vec3::normalized, which
  // divides). A length not above DEGENERACY_THRESHOLD, or NaN, gives the
  // identity. A length of 2^64 or more is inf and k is 0: finite components
  // become zeros, an infinite one NaN (inf * 0), as vec3::normalized's
  // divisions by inf give them.
  VEXO_DETAIL_ABI quat normalized() const noexcept {
    const float len = length();
    if (!(len > DEGENERACY_THRESHOLD)) return quat();
    const float k = 1.0f / len;
    return quat(detail::mul(x, k), detail::mul(y, k), detail::mul(z, k),
                detail::mul(w, k));
  }

  // (-x, -y, -z, w): the inverse of a unit quaternion.
  VEXO_DETAIL_ABI constexpr quat conjugate() const noexcept { return quat(-x, -y, -z, w); }

  // Hamilton product, this on the left (applying the result rotates by q
  // first, then by this). Each component is summed left to right:
  //   x = ((w*q.x + x*q.w) + y*q.z) - z*q.y
  //   y = ((w*q.y - x*q.z) + y*q.w) + z*q.x
  //   z = ((w*q.z + x*q.y) - y*q.x) + z*q.w
  //   w = ((w*q.w - x*q.x) - y*q.y) - z*q.z
  VEXO_DETAIL_ABI constexpr quat operator*(const quat& q) const noexcept {
#if defined(VEXO_DETAIL_SSE2_QUAT)
    if (detail::runtime()) return detail::sse2::product(*this, q);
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
  VEXO_DETAIL_ABI constexpr vec3 rotate(const vec3& v) const noexcept {
#if defined(VEXO_DETAIL_SSE2_QUAT)
    if (detail::runtime()) return detail::sse2::rotate(*this, v);
#endif
    const quat r = (*this * quat(v.x, v.y, v.z, 0.0f)) * conjugate();
    return vec3(r.x, r.y, r.z);
  }
  // Rotates n vectors, out[i] = rotate(in[i]) bit for bit: both Hamilton
  // products of each, in operator*'s order, with their terms by the
  // vector's w = 0 (x*0, y*0, z*0, w*0: signed zeros, which can turn a -0
  // sum into +0, or NaN for an infinite or NaN component; they depend on
  // this quaternion alone, so the batch forms them once). `in` and `out`
  // may be the same array; otherwise they must not overlap. The quaternion
  // is copied first, so it may lie anywhere, inside either array included.
  VEXO_DETAIL_ABI void rotate(const vec3* in, vec3* out, std::size_t n) const noexcept {
    const quat copy = *this;
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::rotate(copy, in, out, n);
#endif
    for (std::size_t i = 0; i < n; ++i) out[i] = copy.rotate(in[i]);
  }

  // Spherical interpolation from a (t = 0) toward b (t = 1) along the
  // shorter arc; t is not clamped, so values outside 0..1 extrapolate.
  //   d = ((a.x*b.x + a.y*b.y) + a.z*b.z) + a.w*b.w; if d < 0, b and d are
  //   negated (call the result e). If d > SLERP_LINEAR_THRESHOLD the two are
  //   nearly parallel, where sin(theta0) would lose all precision: the
  //   result is the linear blend a + (e - a)*t per component, normalized.
  //   Otherwise, with theta0 = acosf(d), theta = theta0*t:
  //   s0 = cosf(theta) - (d*sinf(theta)) / sinf(theta0),
  //   s1 = sinf(theta) / sinf(theta0), result a*s0 + e*s1 per component, not
  //   normalized again. A NaN d takes this branch and gives NaN.
  VEXO_DETAIL_ABI static quat slerp(const quat& a, const quat& b, float t) noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::slerp(a, b, t);
#endif
    using detail::term;
    float d = ((term(a.x, b.x) + term(a.y, b.y)) + term(a.z, b.z)) + term(a.w, b.w);
    quat e = b;
    if (d < 0.0f) {
      e = quat(-b.x, -b.y, -b.z, -b.w);
      d = -d;
    }
    if (d > SLERP_LINEAR_THRESHOLD) {
      return quat(a.x + term(e.x - a.x, t), a.y + term(e.y - a.y, t),
                  a.z + term(e.z - a.z, t), a.w + term(e.w - a.w, t))
          .normalized();
    }
    const detail::SlerpSines w = detail::slerpSines(d, t);
    const float s0 = w.cosTheta - detail::mul(d, w.sinTheta) / w.sinTheta0;
    const float s1 = w.sinTheta / w.sinTheta0;
    return quat(term(a.x, s0) + term(e.x, s1), term(a.y, s0) + term(e.y, s1),
                term(a.z, s0) + term(e.z, s1), term(a.w, s0) + term(e.w, s1));
  }

  // ((x*q.x + y*q.y) + z*q.z) + w*q.w, the order of slerp's d.
  VEXO_DETAIL_ABI constexpr float dot(const quat& q) const noexcept {
    using detail::term;
    return ((term(x, q.x) + term(y, q.y)) + term(z, q.z)) + term(w, q.w);
  }

  // The conjugate divided by the squared length, l2 = lengthSquared():
  // (-x/l2, -y/l2, -z/l2, w/l2), four true divisions. -x/l2 is (-x)/l2, the
  // same bits as -(x/l2): a quotient's magnitude does not depend on the
  // signs. A length() not above DEGENERACY_THRESHOLD, or NaN, gives the
  // identity, as normalized() does; a squared length that overflows
  // (components beyond about 1.8e19) divides each finite component into a
  // signed zero and an infinite one into NaN (inf / inf).
  VEXO_DETAIL_ABI quat inverted() const noexcept {
    const float l2 = lengthSquared();
    if (!(length() > DEGENERACY_THRESHOLD)) return quat();
    return quat(-x / l2, -y / l2, -z / l2, w / l2);
  }

  // (-x, -y, -z, -w): the same rotation.
  VEXO_DETAIL_ABI constexpr quat operator-() const noexcept { return quat(-x, -y, -z, -w); }

  // (x*s, y*s, z*s, w*s), each product as it stands.
  VEXO_DETAIL_ABI constexpr quat operator*(float s) const noexcept {
    return quat(detail::mul(x, s), detail::mul(y, s), detail::mul(z, s),
                detail::mul(w, s));
  }

  // Exact per component by the IEEE rules: +0 equals -0, a NaN equals
  // nothing. q and -q are the same rotation but not equal.
  VEXO_DETAIL_ABI constexpr bool operator==(const quat& q) const noexcept {
    return x == q.x && y == q.y && z == q.z && w == q.w;
  }
  VEXO_DETAIL_ABI constexpr bool operator!=(const quat& q) const noexcept {
    return !(*this == q);
  }

  // Normalized linear interpolation along the shorter arc: d = a.dot(b);
  // e = -b if d < 0, else b; then a + (e - a)*t per component
  // (a.x + (e.x - a.x)*t, ...), normalized(). Bit for bit slerp's result
  // wherever slerp blends linearly (|d| above SLERP_LINEAR_THRESHOLD). t is
  // not clamped. A blend of length not above DEGENERACY_THRESHOLD, or with a
  // NaN component, gives the identity (normalized's fallback); one with an
  // infinite component, normalized's NaN in its place.
  VEXO_DETAIL_ABI static quat nlerp(const quat& a, const quat& b, float t) noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::nlerp(a, b, t);
#endif
    using detail::term;
    const quat e = a.dot(b) < 0.0f ? -b : b;
    return quat(a.x + term(e.x - a.x, t), a.y + term(e.y - a.y, t),
                a.z + term(e.z - a.z, t), a.w + term(e.w - a.w, t))
        .normalized();
  }

  // The shortest rotation taking direction a to direction b, through the
  // half-way direction:
  //   la = a.length(), lb = b.length(); na = a / la, nb = b / lb (each
  //   a.normalized(), b.normalized());
  //   h = na + nb, lh = h.length(), n = h / lh;
  //   result (na.cross(n), na.dot(n)).
  // For unit na and n that is (sin, cos) of half the angle from na to nb
  // about their cross product, unit to a few ulps and not normalized again.
  // Half-way rather than (na.cross(nb), 1 + na.dot(nb)) normalized: near a
  // half turn na + nb is exact (components that nearly cancel sum
  // exactly), where d would be rounded before 1 + d cancels. What is left
  // is that na and nb are unit only to an ulp, which a nearly opposite pair
  // magnifies: the image of na is off by up to about 5e-7 divided by the
  // radians the angle falls short of a half turn (5e-4 at 0.001); for a and
  // b at most 120 degrees apart, by under 1e-6.
  // Degenerate: a la or lb not above DEGENERACY_THRESHOLD, NaN or infinite
  // (an infinite component, or one so large that the squared length
  // overflows, beyond about 1.8e19) gives the identity; no input gives NaN.
  // Opposite directions: an lh not above DEGENERACY_THRESHOLD (a and b
  // within about 0.0001 radians of opposite) gives the half turn (p, 0)
  // about p = na.cross(axis).normalized(), axis the world axis least
  // aligned with na: X if |na.x| <= |na.y| and |na.x| <= |na.z|, else Y if
  // |na.y| <= |na.z|, else Z (ties go to X, then Y). |na.cross(axis)| is at
  // least sqrt(2/3), so p is never degenerate.
  VEXO_DETAIL_ABI static quat fromTo(const vec3& a, const vec3& b) noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) {
      quat q;
      if (detail::sse2::fromTo(a, b, q)) return q;
    }
#endif
    const float la = a.length();
    const float lb = b.length();
    if (!(la > DEGENERACY_THRESHOLD && la <= FLT_MAX) ||
        !(lb > DEGENERACY_THRESHOLD && lb <= FLT_MAX)) {
      return quat();
    }
    const vec3 na = a / la;
    const vec3 h = na + b / lb;
    const float lh = h.length();
    if (!(lh > DEGENERACY_THRESHOLD)) {
      const float ax = std::fabs(na.x), ay = std::fabs(na.y), az = std::fabs(na.z);
      const vec3 axis = (ax <= ay && ax <= az) ? vec3(1.0f, 0.0f, 0.0f)
                        : ay <= az             ? vec3(0.0f, 1.0f, 0.0f)
                                               : vec3(0.0f, 0.0f, 1.0f);
      const vec3 p = na.cross(axis).normalized();
      return quat(p.x, p.y, p.z, 0.0f);
    }
    const vec3 n = h / lh;
    const vec3 c = na.cross(n);
    return quat(c.x, c.y, c.z, na.dot(n));
  }

  // The rotation of m's upper 3x3, R(r, c) = m.at(c, r), which must be a
  // rotation (orthonormal, determinant +1) for the result to mean anything.
  // With t = (R00 + R11) + R22, the branch is the largest of t, R00, R11,
  // R22, checked in that order, a later one taken only when strictly larger
  // (ties go to the earlier): it is the largest of |w|, |x|, |y|, |z|, made
  // positive, so the square root never sees a radicand near zero, half
  // turns included. With r the square root of the branch's radicand and
  // s = r + r (4 times the chosen component):
  //   t:   r = sqrtf(t + 1),                  w = 0.5*r,
  //        x = (R21 - R12)/s, y = (R02 - R20)/s, z = (R10 - R01)/s
  //   R00: r = sqrtf(((1 + R00) - R11) - R22), x = 0.5*r,
  //        w = (R21 - R12)/s, y = (R01 + R10)/s, z = (R02 + R20)/s
  //   R11: r = sqrtf(((1 + R11) - R00) - R22), y = 0.5*r,
  //        w = (R02 - R20)/s, x = (R01 + R10)/s, z = (R12 + R21)/s
  //   R22: r = sqrtf(((1 + R22) - R00) - R11), z = 0.5*r,
  //        w = (R10 - R01)/s, x = (R02 + R20)/s, y = (R12 + R21)/s
  // No threshold: a matrix that is not a rotation gives a quaternion that is
  // not unit (the zero matrix gives (0, 0, 0, 0.5)), and NaN elements give
  // NaN components. Column 3 and row 3 are not read.
  VEXO_DETAIL_ABI static quat fromMat4(const mat4& m) noexcept {
#if defined(VEXO_DETAIL_SSE2)
    if (detail::runtime()) return detail::sse2::fromMat4(m);
#endif
    const float r00 = m.at(0, 0), r01 = m.at(1, 0), r02 = m.at(2, 0);
    const float r10 = m.at(0, 1), r11 = m.at(1, 1), r12 = m.at(2, 1);
    const float r20 = m.at(0, 2), r21 = m.at(1, 2), r22 = m.at(2, 2);
    const float t = (r00 + r11) + r22;
    const int branch = detail::fromMat4Branch(t, r00, r11, r22);
    if (branch == 0) {
      const float r = std::sqrt(t + 1.0f);
      const float s = r + r;
      return quat((r21 - r12) / s, (r02 - r20) / s, (r10 - r01) / s,
                  detail::mul(0.5f, r));
    }
    if (branch == 1) {
      const float r = std::sqrt(((1.0f + r00) - r11) - r22);
      const float s = r + r;
      return quat(detail::mul(0.5f, r), (r01 + r10) / s, (r02 + r20) / s,
                  (r21 - r12) / s);
    }
    if (branch == 2) {
      const float r = std::sqrt(((1.0f + r11) - r00) - r22);
      const float s = r + r;
      return quat((r01 + r10) / s, detail::mul(0.5f, r), (r12 + r21) / s,
                  (r02 - r20) / s);
    }
    const float r = std::sqrt(((1.0f + r22) - r00) - r11);
    const float s = r + r;
    return quat((r02 + r20) / s, (r12 + r21) / s, detail::mul(0.5f, r),
                (r10 - r01) / s);
  }
};

// ===========================================================================
// mat4 from quat, which needs the whole quat.

VEXO_DETAIL_ABI constexpr mat4 mat4::fromQuat(const quat& q) noexcept {
#if defined(VEXO_DETAIL_AVX)
  if (detail::runtime()) return detail::avx::fromQuat(q);
#endif
  using detail::term;
  const float xx = term(q.x, q.x), yy = term(q.y, q.y), zz = term(q.z, q.z);
  const float xy = term(q.x, q.y), xz = term(q.x, q.z), yz = term(q.y, q.z);
  const float xw = term(q.x, q.w), yw = term(q.y, q.w), zw = term(q.z, q.w);
  const float d00 = yy + zz, d11 = xx + zz, d22 = xx + yy;
  const float s01 = xy + zw, s10 = xy - zw, s02 = xz - yw;
  const float s20 = xz + yw, s12 = yz + xw, s21 = yz - xw;
  return mat4(1.0f - (d00 + d00), s01 + s01,          s02 + s02,          0.0f,
              s10 + s10,          1.0f - (d11 + d11), s12 + s12,          0.0f,
              s20 + s20,          s21 + s21,          1.0f - (d22 + d22), 0.0f,
              0.0f,               0.0f,               0.0f,               1.0f);
}

// ===========================================================================
// Window coordinates and picking
//
// A viewport is (x, y, width, height) in pixels, held in a vec4 in that
// order. Window coordinates follow normalized device coordinates (ndc, the
// divided clip coordinates):
//   window x = viewport.x + ((ndc.x + 1) * 0.5) * width
//   window y = viewport.y + ((ndc.y + 1) * 0.5) * height
//   window depth = (ndc.z + 1) * 0.5 for NEGATIVE_ONE_TO_ONE, else ndc.z,
// so window depth is what a depth buffer holds: 0 at the near plane and 1 at
// the far one, or 1 and 0 for ONE_TO_ZERO. Window y grows with ndc y, upward
// in the usual projections; a window whose y runs down (pixel rows from the
// top) passes height - 1 - row, or a y-flipped projection (README). Each
// function takes the clipDepth its projection was built with, so a window
// depth is never read in the wrong range.

// Window coordinates of the world point p: clip = projection * (view *
// (p, 1)) by mat4 * vec4, then vec4::perspectiveDivide(), then the window
// mapping above (each product rounded on its own, the sums as written).
// A point in the camera's plane (|clip w| not above DEGENERACY_THRESHOLD)
// maps its undivided clip x, y, z as the divide's fallback gives them; a
// point behind the camera divides by its negative w and lands mirrored
// through the viewport's centre; points outside the view volume land
// outside the viewport or the depth range. None of these gives NaN for
// finite input whose products stay within float's range. The 1 of (p, 1)
// is opaque, so view's column 3 is multiplied by it on every path, as
// mat4 * vec4 multiplies any w; a compiler that saw the 1 could drop that
// multiplication, which flushes a denormal element under flush-to-zero.
VEXO_DETAIL_ABI constexpr vec3 project(const vec3& p, const mat4& view, const mat4& projection,
                                       const vec4& viewport, clipDepth depth) noexcept {
  const bool halfDepth = depth != clipDepth::ZERO_TO_ONE && depth != clipDepth::ONE_TO_ZERO;
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::project(p, view, projection, viewport, halfDepth);
#endif
  using detail::term;
  const vec3 ndc =
      (projection * (view * vec4(p, detail::opaque(1.0f)))).perspectiveDivide();
  const float z = halfDepth ? term(ndc.z + 1.0f, 0.5f) : ndc.z;
  return vec3(viewport.x + term(term(ndc.x + 1.0f, 0.5f), viewport.z),
              viewport.y + term(term(ndc.y + 1.0f, 0.5f), viewport.w), z);
}

namespace detail {
// The view-space point of window point w, given the inverse projection:
// ndc x = ((w.x - viewport.x) doubled) / width - 1, likewise y with height;
// ndc z = (w.z + w.z) - 1 for NEGATIVE_ONE_TO_ONE, else w.z; then
// inverseProjection.transformPoint(ndc).
VEXO_DETAIL_ABI constexpr vec3 viewFromWindow(const vec3& w, const mat4& inverseProjection,
                                              const vec4& viewport, clipDepth depth) noexcept {
  const float z = depth == clipDepth::ZERO_TO_ONE || depth == clipDepth::ONE_TO_ZERO
                      ? w.z
                      : (w.z + w.z) - 1.0f;
#if defined(VEXO_DETAIL_SSE2)
  if (runtime()) return sse2::viewFromWindow(w, z, inverseProjection, viewport);
#endif
  const float dx = w.x - viewport.x, dy = w.y - viewport.y;
  return inverseProjection.transformPoint(
      vec3((dx + dx) / viewport.z - 1.0f, (dy + dy) / viewport.w - 1.0f, z));
}
}  // namespace detail

// The world point at window coordinates w (x, y in pixels, z a window
// depth), the inverse of project(): ndc from the window mapping, then
// projection.inverted().transformPoint(ndc) into view space, then
// view.inverted().transformPoint() into the world; each inverse separately,
// which keeps a view far from the origin from costing the projection's
// precision. A singular projection or view inverts to the zero matrix (see
// mat4::inverted), whose image is the origin: the result is then the
// camera's position or the origin. A window depth that maps to view w = 0,
// like the far plane of perspectiveInfinite(), gives the undivided
// homogeneous x, y, z: the direction of the point at infinity. A viewport of
// zero width or height divides by zero (IEEE).
VEXO_DETAIL_ABI constexpr vec3 unProject(const vec3& w, const mat4& view, const mat4& projection,
                                         const vec4& viewport, clipDepth depth) noexcept {
#if defined(VEXO_DETAIL_AVX)
  if (detail::runtime()) {
    mat4 inverseView, inverseProjection;
    detail::avx::invertedPair(view, projection, inverseView, inverseProjection);
    return inverseView.transformPoint(
        detail::viewFromWindow(w, inverseProjection, viewport, depth));
  }
#endif
  return view.inverted().transformPoint(
      detail::viewFromWindow(w, projection.inverted(), viewport, depth));
}

// The miss of ray::intersectPlane and ray::intersectSphere: hits are at
// distances >= 0, so one comparison (t >= 0) tells them apart.
constexpr float NO_HIT = -1.0f;

// A half-line from `origin` along `direction` (any length; pickRay() gives
// a unit one, so that distances along it are lengths).
struct ray {
  vec3 origin;
  vec3 direction;

  VEXO_DETAIL_ABI constexpr ray() noexcept : origin(), direction() {}
  VEXO_DETAIL_ABI constexpr ray(const vec3& o, const vec3& d) noexcept : origin(o), direction(d) {}

  // origin + direction * t, component by component.
  VEXO_DETAIL_ABI constexpr vec3 pointAt(float t) const noexcept {
    using detail::term;
    return vec3(origin.x + term(direction.x, t), origin.y + term(direction.y, t),
                origin.z + term(direction.z, t));
  }

  // The t >= 0 where pointAt(t) lies on the plane of the points p with
  // normal.dot(p) == offset (normal of any length):
  //   t = (offset - normal.dot(origin)) / normal.dot(direction), then + 0
  // NO_HIT when the plane is behind the origin (t < 0), when the ray runs
  // parallel to it (a zero divisor: inf or NaN, even for a ray lying in the
  // plane), or when t is NaN or beyond FLT_MAX.
  VEXO_DETAIL_ABI constexpr float intersectPlane(const vec3& normal, float offset) const noexcept {
    const float t = (offset - normal.dot(origin)) / normal.dot(direction);
    return t >= 0.0f && t <= FLT_MAX ? t + 0.0f : NO_HIT;
  }

  // The least t >= 0 where pointAt(t) lies on the sphere, by the quadratic
  // a*t^2 + 2*b*t + c = 0 with L = origin - centre:
  //   a = direction.dot(direction), b = L.dot(direction),
  //   c = L.dot(L) - radius * radius, disc = b * b - a * c,
  //   t0 = (-b - sqrtf(disc)) / a, then t1 = (-b + sqrtf(disc)) / a,
  // the first of the two that is >= 0 and finite, + 0; from inside the
  // sphere that is the exit, t1. NO_HIT when disc < 0 (the line misses), when
  // both are behind the origin, and for a zero direction, a NaN anywhere or
  // an overflow (each fails the comparisons). The sign of radius is ignored.
  VEXO_DETAIL_ABI float intersectSphere(const vec3& centre, float radius) const noexcept {
    using detail::term;
    const vec3 l = origin - centre;
    const float a = direction.dot(direction);
    const float b = l.dot(direction);
    const float c = l.dot(l) - term(radius, radius);
    const float disc = term(b, b) - term(a, c);
    if (!(disc >= 0.0f)) return NO_HIT;
#if defined(VEXO_DETAIL_SSE2)
    const float q = detail::sse2::squareRoot(disc);
#else
    const float q = std::sqrt(disc);
#endif
    const float t0 = (-b - q) / a;
    if (t0 >= 0.0f && t0 <= FLT_MAX) return t0 + 0.0f;
    const float t1 = (-b + q) / a;
    return t1 >= 0.0f && t1 <= FLT_MAX ? t1 + 0.0f : NO_HIT;
  }
};

// The ray through the window point (x, y) for picking: its origin on the
// near plane and its direction unit length, away from the camera. In view
// space, with P = projection.inverted() and n the near plane's window depth
// (1 for ONE_TO_ZERO, else 0), the points a = P's image of (x, y, n) and
// b = that of (x, y, 0.5) by the window mapping of unProject(); then with
// V = view.inverted():
//   origin = V.transformPoint(a)
//   direction = V.transformVector((b - a).normalized()).normalized()
// The direction is taken in view space, where a and b lie near the camera,
// so a camera far from the world's origin loses none of its bits to the
// world coordinates. A singular projection or view gives a zero direction.
VEXO_DETAIL_ABI inline ray pickRay(float x, float y, const mat4& view, const mat4& projection,
                                   const vec4& viewport, clipDepth depth) noexcept {
  const float nearDepth = depth == clipDepth::ONE_TO_ZERO ? 1.0f : 0.0f;
#if defined(VEXO_DETAIL_SSE2)
  {
    // The ndc z of both points, as viewFromWindow maps them.
    const bool half = depth != clipDepth::ZERO_TO_ONE && depth != clipDepth::ONE_TO_ZERO;
    const float nearZ = half ? (nearDepth + nearDepth) - 1.0f : nearDepth;
    const float midZ = half ? (0.5f + 0.5f) - 1.0f : 0.5f;
#if defined(VEXO_DETAIL_AVX)
    mat4 inverseProjection, inverseView;
    detail::avx::invertedPair(projection, view, inverseProjection, inverseView);
#else
    const mat4 inverseProjection = projection.inverted(), inverseView = view.inverted();
#endif
    ray r;
    detail::sse2::pickRay(x, y, nearZ, midZ, inverseProjection, inverseView, viewport, r.origin,
                          r.direction);
    return r;
  }
#endif
  const mat4 inverseProjection = projection.inverted();
  const vec3 a = detail::viewFromWindow(vec3(x, y, nearDepth), inverseProjection, viewport, depth);
  const vec3 b = detail::viewFromWindow(vec3(x, y, 0.5f), inverseProjection, viewport, depth);
  const mat4 inverseView = view.inverted();
  return ray(inverseView.transformPoint(a),
             inverseView.transformVector((b - a).normalized()).normalized());
}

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
static_assert(std::is_standard_layout<ray>::value &&
                  std::is_trivially_copyable<ray>::value && sizeof(ray) == 24,
              "ray is two vec3");

// ===========================================================================
// Floating-point environment
//
// The bits this header documents are those of the default environment:
// round to nearest (ties to even), subnormal numbers kept. Flush-to-zero
// and denormals-are-zero, set by many game engines and audio programs,
// change results that meet subnormal numbers, but the same way on every
// build: every path performs the same operations in the same order, and an
// operation that would do nothing in the default environment (a division by
// a fallback divisor of 1, a translation times w = 1) is done or skipped
// alike on every path. Rounding toward zero or toward an infinity is outside
// the guarantee: there -(a*b) and a*(-b) round differently, as do a product
// and fma(a, b, -0) when it is zero, and the vector kernels and the FMA
// terms rely on both being equal, so builds disagree. Constant evaluation
// (constexpr) never sees the run-time environment: compile-time results
// always carry the default environment's bits.
struct floatEnvironment {
  bool roundsToNearest;   // the rounding mode is round to nearest, ties to even
  bool flushesToZero;     // subnormal results become zero (x86 MXCSR.FTZ; AArch64 FPCR.FZ)
  bool denormalsAreZero;  // subnormal inputs count as zero (x86 MXCSR.DAZ; AArch64 FPCR.FZ)

  // Results are the documented bits, the same on every build.
  VEXO_DETAIL_ABI constexpr bool isDefault() const noexcept {
    return roundsToNearest && !flushesToZero && !denormalsAreZero;
  }
  // Results are the same bits on every build, the documented ones where
  // isDefault() holds too.
  VEXO_DETAIL_ABI constexpr bool isReproducible() const noexcept { return roundsToNearest; }

  // The calling thread's environment as vexo's arithmetic sees it: on x86
  // the SSE control register (which governs float arithmetic there, not the
  // x87 control word), on AArch64 the FPCR, elsewhere <cfenv>'s rounding
  // mode with neither flush reported. For a start-up check such as
  // assert(vexo::floatEnvironment::current().isReproducible()).
  VEXO_DETAIL_ABI static floatEnvironment current() noexcept {
#if defined(VEXO_DETAIL_MXCSR)
    const unsigned csr = __builtin_ia32_stmxcsr();
    return floatEnvironment{(csr & 0x6000u) == 0, (csr & 0x8000u) != 0, (csr & 0x0040u) != 0};
#elif defined(VEXO_DETAIL_FPCR)
    std::uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    const bool flushes = (fpcr & (1u << 24)) != 0;
    return floatEnvironment{((fpcr >> 22) & 3u) == 0, flushes, flushes};
#else
    return floatEnvironment{std::fegetround() == FE_TONEAREST, false, false};
#endif
  }
};

// ===========================================================================
// Comparisons: for tests and assertions on results that may differ in the
// last bits (the system's sinf, cosf, tanf, acosf), or between formulas.

// True when a == b (so +0 and -0, and equal infinities, whatever the
// tolerance), or when both are finite and
//   |a - b| <= tolerance   or   |a - b| <= tolerance * max(|a|, |b|),
// the difference and the product each rounded to float on its own: one
// tolerance, absolute near zero and relative to the larger magnitude
// elsewhere. NaN is near nothing, itself included; an infinity is near only
// itself. A negative or NaN tolerance leaves only a == b.
VEXO_DETAIL_ABI constexpr bool approxEqual(float a, float b, float tolerance) noexcept {
  if (a == b) return true;
  const float magnitudeA = a < 0.0f ? -a : a;
  const float magnitudeB = b < 0.0f ? -b : b;
  if (!(magnitudeA <= FLT_MAX && magnitudeB <= FLT_MAX)) return false;
  const float difference = a - b;
  const float distance = difference < 0.0f ? -difference : difference;
  const float larger = magnitudeA < magnitudeB ? magnitudeB : magnitudeA;
  return distance <= tolerance || distance <= detail::mul(tolerance, larger);
}
// Every component, as approxEqual(float, float, tolerance).
VEXO_DETAIL_ABI constexpr bool approxEqual(const vec3& a, const vec3& b,
                                           float tolerance) noexcept {
  return approxEqual(a.x, b.x, tolerance) && approxEqual(a.y, b.y, tolerance) &&
         approxEqual(a.z, b.z, tolerance);
}
VEXO_DETAIL_ABI constexpr bool approxEqual(const vec4& a, const vec4& b,
                                           float tolerance) noexcept {
  return approxEqual(a.x, b.x, tolerance) && approxEqual(a.y, b.y, tolerance) &&
         approxEqual(a.z, b.z, tolerance) && approxEqual(a.w, b.w, tolerance);
}
VEXO_DETAIL_ABI constexpr bool approxEqual(const quat& a, const quat& b,
                                           float tolerance) noexcept {
  return approxEqual(a.x, b.x, tolerance) && approxEqual(a.y, b.y, tolerance) &&
         approxEqual(a.z, b.z, tolerance) && approxEqual(a.w, b.w, tolerance);
}
VEXO_DETAIL_ABI constexpr bool approxEqual(const mat4& a, const mat4& b,
                                           float tolerance) noexcept {
  for (int i = 0; i < 16; ++i) {
    if (!approxEqual(a.m[i], b.m[i], tolerance)) return false;
  }
  return true;
}

// The number of steps from a to b through the representable floats, in
// either order: 0 for equal values and for +0 against -0, 1 for neighbours
// (the largest float and infinity among them), counting through zero as one
// value, so the smallest denormals of either sign are 2 apart, and -infinity
// to +infinity is 0xFF000000. A NaN on either side gives 0xFFFFFFFF, above
// every distance between numbers. Not constexpr: reading a float's bits at
// compile time needs __builtin_bit_cast, which g++ 9 and 10 lack.
VEXO_DETAIL_ABI inline std::uint32_t ulpDistance(float a, float b) noexcept {
  if (a != a || b != b) return 0xFFFFFFFFu;
  std::uint32_t bitsA, bitsB;
  __builtin_memcpy(&bitsA, &a, sizeof bitsA);
  __builtin_memcpy(&bitsB, &b, sizeof bitsB);
  // Sign and magnitude to a line of integers in the floats' order, both
  // zeros at 0.
  const std::int64_t magnitudeA = bitsA & 0x7FFFFFFFu;
  const std::int64_t magnitudeB = bitsB & 0x7FFFFFFFu;
  const std::int64_t onLineA = (bitsA >> 31) != 0 ? -magnitudeA : magnitudeA;
  const std::int64_t onLineB = (bitsB >> 31) != 0 ? -magnitudeB : magnitudeB;
  const std::int64_t steps = onLineA < onLineB ? onLineB - onLineA : onLineA - onLineB;
  return static_cast<std::uint32_t>(steps);
}

namespace detail {

#if defined(VEXO_DETAIL_SSE2)
// ===========================================================================
// Kernels: 4 lanes (SSE2)
//
// Each lane has the bits of the scalar formula: the same products (packed
// terms), the same sums in the same order, true divisions.
namespace sse2 {

// ------------------------------ Lane operations
VEXO_DETAIL_ABI inline __m128 splat(float f) noexcept { return _mm_set1_ps(f); }
// Lanes of one register rearranged; pshufd leaves its source intact, where
// shufps would need a copy first.
template <int Lanes>
VEXO_DETAIL_ABI inline __m128 permute(__m128 v) noexcept {
  return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), Lanes));
}
// Lane L of v in all four lanes.
template <int L>
VEXO_DETAIL_ABI inline __m128 broadcast(__m128 v) noexcept {
  return permute<L * 0x55>(v);
}
// A mask of sign bits, lane by lane: xor flips those lanes' signs, andnot
// clears them. -(s*t) is s*(-t) exactly, so a flipped factor stands in for
// a subtracted product.
VEXO_DETAIL_ABI inline __m128 signs(bool x, bool y, bool z, bool w) noexcept {
  return _mm_setr_ps(x ? -0.0f : 0.0f, y ? -0.0f : 0.0f, z ? -0.0f : 0.0f,
                     w ? -0.0f : 0.0f);
}
// In lane 0: (v0 + v1) + v2, and ((v0 + v1) + v2) + v3.
VEXO_DETAIL_ABI inline __m128 sumInOrder3(__m128 v) noexcept {
  return _mm_add_ss(_mm_add_ss(v, permute<_MM_SHUFFLE(3, 2, 1, 1)>(v)),
                    permute<_MM_SHUFFLE(3, 2, 1, 2)>(v));
}
VEXO_DETAIL_ABI inline __m128 sumInOrder4(__m128 v) noexcept {
  return _mm_add_ss(sumInOrder3(v), permute<_MM_SHUFFLE(3, 2, 1, 3)>(v));
}
// a*b lane by lane through the empty asm on every target, term's bits:
// fma(a, b, -0) rounds a*b once, as the multiplication does, zero signs and
// flushed results included. Where term is that fma, its three-operand form
// overwrites a factor, so g++ copies every factor used again (a broadcast
// coordinate, a column) and keeps a register of -0; the multiplication
// overwrites neither factor.
VEXO_DETAIL_ABI inline __m128 fencedProduct(__m128 a, __m128 b) noexcept {
  __m128 p = _mm_mul_ps(a, b);
  VEXO_DETAIL_OPAQUE(p);
  return p;
}
// The packed form of detail::term, lane by lane: without FMA terms, the
// fenced multiplication above.
VEXO_DETAIL_ABI inline __m128 term(__m128 a, __m128 b) noexcept {
#if defined(VEXO_DETAIL_FMA_TERMS)
  __m128 negativeZero = splat(-0.0f);
  VEXO_DETAIL_KEEP_NEGATIVE_ZERO(negativeZero);
  return __builtin_ia32_vfmaddps(a, b, negativeZero);
#else
  return fencedProduct(a, b);
#endif
}
// vec3 in lanes 0..2, lane 3 zero.
VEXO_DETAIL_ABI inline __m128 load3(const vec3& v) noexcept {
  return _mm_setr_ps(v.x, v.y, v.z, 0.0f);
}
VEXO_DETAIL_ABI inline vec3 store3(__m128 v) noexcept {
  float f[4];
  _mm_storeu_ps(f, v);
  return vec3(f[0], f[1], f[2]);
}
// A vec4 or quat in lanes 0..3, and back: the whole object is copied, never
// four floats from the address of its first member, and compilers make the
// copy one unaligned load or store.
template <class T>
VEXO_DETAIL_ABI inline __m128 load4(const T& v) noexcept {
  static_assert(sizeof(T) == sizeof(__m128), "four floats");
  __m128 r;
  __builtin_memcpy(&r, &v, sizeof r);
  return r;
}
template <class T>
VEXO_DETAIL_ABI inline T store4(__m128 r) noexcept {
  static_assert(sizeof(T) == sizeof(__m128), "four floats");
  T v;
  // Through void*: g++ warns of copying into a type with a constructor of
  // its own, which quat and vec4 have, trivially copyable as they are.
  __builtin_memcpy(static_cast<void*>(&v), &r, sizeof v);
  return v;
}
// w where |w| > DEGENERACY_THRESHOLD, 1 elsewhere (NaN included), lane by
// lane, as vec4::perspectiveDivide chooses its divisor.
VEXO_DETAIL_ABI inline __m128 divisor(__m128 w) noexcept {
  const __m128 divides = _mm_cmpgt_ps(_mm_andnot_ps(signs(1, 1, 1, 1), w),
                                      splat(DEGENERACY_THRESHOLD));
  return _mm_or_ps(_mm_and_ps(divides, w), _mm_andnot_ps(divides, splat(1.0f)));
}

// ------------------------------ Lane operations of the per-call kernels
// permute and broadcast, each one pshufd whatever the compiler. Where the
// target has only SSE's two-operand forms, clang++ rewrites a pshufd whose
// source stays live as a copy and a shufps, and moves a sign flip from
// after a permute to before it, where the flip needs a copy of its own: a
// quaternion product took five instructions more. An asm keeps the
// instruction as written. With AVX every form has three operands, and these
// are permute and broadcast.
template <int Lanes>
VEXO_DETAIL_ABI inline __m128 pinnedPermute(__m128 v) noexcept {
#if defined(VEXO_DETAIL_PINNED_PERMUTES)
  __m128 r;
  __asm__("pshufd {%2, %1, %0|%0, %1, %2}" : "=x"(r) : "x"(v), "i"(Lanes));
  return r;
#else
  return permute<Lanes>(v);
#endif
}
template <int L>
VEXO_DETAIL_ABI inline __m128 pinnedBroadcast(__m128 v) noexcept {
  return pinnedPermute<L * 0x55>(v);
}
// In lane 0: (v0 + v1) + v2, and ((v0 + v1) + v2) + v3, as sumInOrder3 and
// sumInOrder4.
VEXO_DETAIL_ABI inline __m128 pinnedSum3(__m128 v) noexcept {
  return _mm_add_ss(_mm_add_ss(v, pinnedPermute<_MM_SHUFFLE(3, 2, 1, 1)>(v)),
                    pinnedPermute<_MM_SHUFFLE(3, 2, 1, 2)>(v));
}
VEXO_DETAIL_ABI inline __m128 pinnedSum4(__m128 v) noexcept {
  return _mm_add_ss(pinnedSum3(v), pinnedPermute<_MM_SHUFFLE(3, 2, 1, 3)>(v));
}
// v in lanes 0..2, lane 3 zero, as load3, in two loads: the first 8 bytes
// of the object (x and y) and z. load3's three loads cost g++ two
// instructions more to put together.
VEXO_DETAIL_ABI inline __m128 loadPair3(const vec3& v) noexcept {
  const __m128 xy = _mm_castsi128_ps(
      _mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(&v))));
  return _mm_movelh_ps(xy, _mm_load_ss(&v.z));
}
// (a.y, a.z, a.x, a.w): the rotation of the lanes that vec3::cross pairs.
constexpr int kYZX = _MM_SHUFFLE(3, 0, 2, 1);

// ------------------------------ vec3 in lanes 0..2, lane 3 zero
// Lane L of v in lane 0 (v itself for lane 0).
template <int L>
VEXO_DETAIL_ABI inline __m128 lane(__m128 v) noexcept {
  return L == 0 ? v : pinnedPermute<_MM_SHUFFLE(3, 2, 1, L)>(v);
}
// (x*x + y*y) + z*z in lane 0, for x, y, z in lanes X, Y, Z (0, 1, 2 unless
// the lanes are rotated).
template <int X = 0, int Y = 1, int Z = 2>
VEXO_DETAIL_ABI inline __m128 lengthSquared3(__m128 v) noexcept {
  const __m128 squares = term(v, v);
  return _mm_add_ss(_mm_add_ss(lane<X>(squares), lane<Y>(squares)), lane<Z>(squares));
}
// v over its length, as vec3::normalized, for x, y, z in lanes X, Y, Z. The
// branch, predicted, keeps the division right behind the square root: a
// select of the divisor without one would lengthen lookAt's chain of two
// normalizations by a compare each.
template <int X, int Y, int Z>
VEXO_DETAIL_ABI inline __m128 normalizedLanes(__m128 v) noexcept {
  const float len = _mm_cvtss_f32(_mm_sqrt_ss(lengthSquared3<X, Y, Z>(v)));
  if (!(len > DEGENERACY_THRESHOLD)) return _mm_setzero_ps();
  return _mm_div_ps(v, splat(len));
}
VEXO_DETAIL_ABI inline __m128 normalized3(__m128 v) noexcept {
  return normalizedLanes<0, 1, 2>(v);
}
// quat::normalized in lanes: ((x*x + y*y) + z*z) + w*w, its square root,
// k = 1 / length and the four products by k; the identity for a degenerate
// or NaN length.
VEXO_DETAIL_ABI inline __m128 normalized4(__m128 q) noexcept {
  const float len = _mm_cvtss_f32(_mm_sqrt_ss(pinnedSum4(term(q, q))));
  if (!(len > DEGENERACY_THRESHOLD)) return _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
  return term(q, splat(1.0f / len));
}
// a.cross(b) with its lanes rotated, (z, x, y, 0): a * b.yzx - a.yzx * b,
// lane by lane vec3::cross's products and differences (lane 0 is
// a.x*b.y - a.y*b.x); lane 3 is 0*0 - 0*0. Two permutes where cross3 takes
// four.
VEXO_DETAIL_ABI inline __m128 crossRotated(__m128 a, __m128 b) noexcept {
  return _mm_sub_ps(term(a, pinnedPermute<kYZX>(b)), term(pinnedPermute<kYZX>(a), b));
}
// Lane 3 is 0*0 - 0*0.
VEXO_DETAIL_ABI inline __m128 cross3(__m128 a, __m128 b) noexcept {
  const __m128 ayzx = permute<_MM_SHUFFLE(3, 0, 2, 1)>(a);
  const __m128 azxy = permute<_MM_SHUFFLE(3, 1, 0, 2)>(a);
  const __m128 byzx = permute<_MM_SHUFFLE(3, 0, 2, 1)>(b);
  const __m128 bzxy = permute<_MM_SHUFFLE(3, 1, 0, 2)>(b);
  return _mm_sub_ps(term(ayzx, bzxy), term(azxy, byzx));
}
// (c0*vx + c1*vy) + c2*vz and ((c0*vx + c1*vy) + c2*vz) + c3*vw, one lane
// per row: exactly the scalar order of every row sum.
VEXO_DETAIL_ABI inline __m128 columnSums3(const float* m, __m128 vx, __m128 vy,
                                          __m128 vz) noexcept {
  const __m128 s01 = _mm_add_ps(fencedProduct(_mm_loadu_ps(m), vx),
                                fencedProduct(_mm_loadu_ps(m + 4), vy));
  return _mm_add_ps(s01, fencedProduct(_mm_loadu_ps(m + 8), vz));
}
VEXO_DETAIL_ABI inline __m128 columnSums(const float* m, __m128 vx, __m128 vy,
                                         __m128 vz, __m128 vw) noexcept {
  return _mm_add_ps(columnSums3(m, vx, vy, vz), fencedProduct(_mm_loadu_ps(m + 12), vw));
}

// ------------------------------ squareRoot
// The SSE instruction skips the library's errno path for a negative
// argument, which a sum of squares never is.
VEXO_DETAIL_ABI inline float squareRoot(float x) noexcept {
  return _mm_cvtss_f32(_mm_sqrt_ss(splat(x)));
}

// ------------------------------ normalized
// v as (x, y, z, z): lane 3 is divided and dropped, so it need not be zero.
// Where v comes in registers (a chain of calls), z broadcast and x, y moved
// over it are a shuffle each; loadPair3's zero lane 3 cost g++ a round
// trip of z through an integer register. (_mm_loadl_pi would load x and y
// over z in one instruction, but g++ then reloads a caller's array
// pointers after every call, as if the builtin could write memory.)
VEXO_DETAIL_ABI inline __m128 loadXYZZ(const vec3& v) noexcept {
  const __m128 xy = _mm_castsi128_ps(
      _mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(&v))));
  return _mm_castpd_ps(_mm_move_sd(_mm_castps_pd(splat(v.z)), _mm_castps_pd(xy)));
}
VEXO_DETAIL_ABI inline vec3 normalized(const vec3& v) noexcept {
  return store3(normalized3(loadXYZZ(v)));
}

VEXO_DETAIL_ABI inline vec3 divided(const vec3& v, float s) noexcept {
  return store3(_mm_div_ps(loadPair3(v), splat(s)));
}

// ------------------------------ lookAt
// The axes in registers, r and u with their lanes rotated as crossRotated
// gives them, (z, x, y, 0): r's length sums lanes 1, 2, 0, the order
// (x*x + y*y) + z*z, and u = f x r comes from f and r rotated alike. Rows
// r, u, f transposed become columns 0..2, and the three dots with the eye
// are one column sum, (c0*eye.x + c1*eye.y) + c2*eye.z, lane by lane the
// order of vec3::dot. The chain from the eye to column 3 is long (two
// square roots and two divisions in turn), so each step is kept short.
VEXO_DETAIL_ABI inline mat4 lookAt(const vec3& eye, const vec3& target, const vec3& up) noexcept {
  const __m128 e = loadPair3(eye);
  const __m128 f = normalized3(_mm_sub_ps(e, loadPair3(target)));
  const __m128 rZXY = normalizedLanes<1, 2, 0>(crossRotated(loadPair3(up), f));
  // u = f x r, each of r's two arrangements one permute from rZXY.
  const __m128 uZXY =
      _mm_sub_ps(term(f, pinnedPermute<_MM_SHUFFLE(3, 1, 0, 2)>(rZXY)),
                 term(pinnedPermute<kYZX>(f), pinnedPermute<kYZX>(rZXY)));
  // (r.z, u.z, r.x, u.x) and (r.y, u.y, 0, 0), then f's lane and its zero
  // lane 3 beside each pair.
  const __m128 ru20 = _mm_unpacklo_ps(rZXY, uZXY), ru1 = _mm_unpackhi_ps(rZXY, uZXY);
  const __m128 c0 = _mm_shuffle_ps(ru20, f, _MM_SHUFFLE(3, 0, 3, 2));
  const __m128 c1 = _mm_shuffle_ps(ru1, f, _MM_SHUFFLE(3, 1, 1, 0));
  const __m128 c2 = _mm_shuffle_ps(ru20, f, _MM_SHUFFLE(3, 2, 1, 0));
  // Each eye coordinate in lanes 0..2 and the eye's zero lane 3, so that
  // lane 3 of the sums is 0*0 + 0*0 + 0*0 = +0 whatever the eye holds.
  const __m128 s01 = _mm_add_ps(term(c0, pinnedPermute<_MM_SHUFFLE(3, 0, 0, 0)>(e)),
                                term(c1, pinnedPermute<_MM_SHUFFLE(3, 1, 1, 1)>(e)));
  const __m128 dots = _mm_add_ps(s01, term(c2, pinnedPermute<_MM_SHUFFLE(3, 2, 2, 2)>(e)));
  // -dots in lanes 0..2 and 1 in lane 3: one xor flips the three signs and
  // turns lane 3's +0 into 1.
  const __m128 c3 = _mm_xor_ps(dots, _mm_castsi128_ps(_mm_setr_epi32(
                                         INT32_MIN, INT32_MIN, INT32_MIN, 0x3F800000)));
  mat4 out;
  _mm_storeu_ps(out.m, c0);
  _mm_storeu_ps(out.m + 4, c1);
  _mm_storeu_ps(out.m + 8, c2);
  _mm_storeu_ps(out.m + 12, c3);
  return out;
}

// ------------------------------ fromAxisAngle
// The library calls first, so that only their results live across them;
// then the axis normalized and scaled in lanes, and the cosine put in
// lane 3.
VEXO_DETAIL_ABI inline quat fromAxisAngle(const vec3& axis, float angle) noexcept {
  const float h = mul(0.5f, angle);
  const float s = std::sin(h);
  const float c = std::cos(h);
  const __m128 scaled = term(normalized3(loadPair3(axis)), splat(s));
  // (c, c, n.z*s, 0*s), then lanes 0 and 1 of scaled beside lanes 2 and 0.
  const __m128 zc = _mm_shuffle_ps(_mm_set_ss(c), scaled, _MM_SHUFFLE(3, 2, 0, 0));
  return store4<quat>(_mm_shuffle_ps(scaled, zc, _MM_SHUFFLE(0, 2, 1, 0)));
}

// ------------------------------ mat4 * vec4
VEXO_DETAIL_ABI inline vec4 multiply(const mat4& m, const vec4& v) noexcept {
  const __m128 vv = load4(v);
  return store4<vec4>(columnSums(m.m, pinnedBroadcast<0>(vv), pinnedBroadcast<1>(vv),
                                 pinnedBroadcast<2>(vv), pinnedBroadcast<3>(vv)));
}

// ------------------------------ mat4 * mat4
// Column j of the product is the column sums of b's column j, as
// multiply(a, b.column(j)), with a's columns loaded once for all four (g++
// loads them again for each column from columnSums' pointer).
VEXO_DETAIL_ABI inline mat4 multiply(const mat4& a, const mat4& b) noexcept {
  const __m128 c0 = _mm_loadu_ps(a.m), c1 = _mm_loadu_ps(a.m + 4);
  const __m128 c2 = _mm_loadu_ps(a.m + 8), c3 = _mm_loadu_ps(a.m + 12);
  const auto column = [&](int j) {
    const __m128 v = _mm_loadu_ps(b.m + 4 * j);
    const __m128 s01 = _mm_add_ps(term(c0, broadcast<0>(v)), term(c1, broadcast<1>(v)));
    const __m128 s012 = _mm_add_ps(s01, term(c2, broadcast<2>(v)));
    return _mm_add_ps(s012, term(c3, broadcast<3>(v)));
  };
  const __m128 r0 = column(0), r1 = column(1), r2 = column(2), r3 = column(3);
  mat4 out;
  _mm_storeu_ps(out.m, r0);
  _mm_storeu_ps(out.m + 4, r1);
  _mm_storeu_ps(out.m + 8, r2);
  _mm_storeu_ps(out.m + 12, r3);
  return out;
}

// ------------------------------ transformVector
// The first three column sums; lane 3 (row 3) is dropped. x and y come in
// with one 8-byte load and are broadcast from it, a load fewer than three
// splats.
VEXO_DETAIL_ABI inline vec3 transformVector(const mat4& m, const vec3& v) noexcept {
  const __m128 xy = _mm_castsi128_ps(
      _mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(&v.x))));
  return store3(columnSums3(m.m, broadcast<0>(xy), broadcast<1>(xy), splat(v.z)));
}

// ------------------------------ transformPoint
// The row sums for w = 1: c3*1 is c3 exactly, so column 3 is added as it
// stands; then all four lanes divided by w, or by an opaque 1 (see
// vec4::perspectiveDivide). The branch, predicted, starts the division as
// soon as w is summed: choosing the divisor in lanes put a compare and a
// blend in front of it, a quarter of a chain of calls' latency. A zero w
// takes the other branch and is divided by nothing.
VEXO_DETAIL_ABI inline vec3 transformPoint(const mat4& m, const vec3& p) noexcept {
  const __m128 r = _mm_add_ps(columnSums3(m.m, splat(p.x), splat(p.y), splat(p.z)),
                              _mm_loadu_ps(m.m + 12));
  const __m128 w = pinnedBroadcast<3>(r);
  if (_mm_comigt_ss(_mm_andnot_ps(signs(1, 1, 1, 1), w), splat(DEGENERACY_THRESHOLD)))
    return store3(_mm_div_ps(r, w));
  __m128 one = splat(1.0f);
  VEXO_DETAIL_OPAQUE(one);
  return store3(_mm_div_ps(r, one));
}

// ------------------------------ The batches: transformPoints,
// ------------------------------ transformVectors, rotate
// Written once for every width: Group supplies a register type V holding
// one coordinate of kPoints points, and the lane operations on it (for 8
// lanes, two 128-bit halves side by side).
//
// Points x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3 go to one coordinate per
// register, and back, in each 128-bit half.
template <class G, class V>
VEXO_DETAIL_ABI inline void pointsToLanes(V a, V b, V c, V& x, V& y, V& z) noexcept {
  const V x2y2x3y3 = G::template shuffle<_MM_SHUFFLE(2, 1, 3, 2)>(b, c);
  const V y0z0y1z1 = G::template shuffle<_MM_SHUFFLE(1, 0, 2, 1)>(a, b);
  x = G::template shuffle<_MM_SHUFFLE(2, 0, 3, 0)>(a, x2y2x3y3);
  y = G::template shuffle<_MM_SHUFFLE(3, 1, 2, 0)>(y0z0y1z1, x2y2x3y3);
  z = G::template shuffle<_MM_SHUFFLE(3, 0, 3, 1)>(y0z0y1z1, c);
}
// Back in six shuffles, two deep: the even and odd lanes of pairs of
// coordinates first, then each register of points from two of those.
template <class G, class V>
VEXO_DETAIL_ABI inline void lanesToPoints(V x, V y, V z, V& a, V& b, V& c) noexcept {
  const V x0x2y0y2 = G::template shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(x, y);
  const V y1y3z1z3 = G::template shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(y, z);
  const V z0z2x1x3 = G::template shuffle<_MM_SHUFFLE(3, 1, 2, 0)>(z, x);
  a = G::template shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(x0x2y0y2, z0z2x1x3);
  b = G::template shuffle<_MM_SHUFFLE(3, 1, 2, 0)>(y1y3z1z3, x0x2y0y2);
  c = G::template shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(z0z2x1x3, y1y3z1z3);
}
// The batch from `begin` on, a group of points at a time: op.apply(a, b, c)
// replaces a group's three registers of points (as pointsToLanes takes
// them) with its results. A group's floats are all loaded before any is
// stored, so in == out works. The ops splat their matrix or quaternion
// once, into locals no store to out can change. Returns where the groups
// stopped.
//
// Each group also asks for its lines 1 KiB on in both arrays, the
// output's for writing: a batch too large for the caches then finds its
// input on the way and owns its output's lines before the stores reach
// them, where the hardware's own prefetch leaves the stores waiting. A
// prefetch never faults, so it may pass the ends; its address is formed
// as an integer, not as a pointer past the arrays. One prefetch per 64
// bytes, the shortest line of the x86 targets, so that 8-lane groups (96
// bytes) miss no line.
template <std::size_t Bytes>
VEXO_DETAIL_ABI inline void prefetchAhead(const vec3* in, const vec3* out) noexcept {
  constexpr std::uintptr_t kAhead = 1024;
  for (std::uintptr_t at = kAhead; at < kAhead + Bytes; at += 64) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(in) + at));
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(out) + at), 1);
  }
}
template <class G, class Op>
VEXO_DETAIL_ABI inline std::size_t groups(const Op& op, const vec3* in, vec3* out,
                                          std::size_t begin, std::size_t n) noexcept {
  using V = typename G::V;
  const std::size_t end = begin + (n - begin) / G::kPoints * G::kPoints;
  for (std::size_t i = begin; i < end; i += G::kPoints) {
    prefetchAhead<G::kPoints * sizeof(vec3)>(in + i, out + i);
    V a, b, c;
    G::load(in + i, a, b, c);
    op.apply(a, b, c);
    G::store(out + i, a, b, c);
  }
  return end;
}
// groups two at a time from 0 on, both loaded before either is stored;
// returns where they stopped. For the 8-lane rotate batch: its loop and
// prefetch instructions per point halve, and a step is exactly three
// lines. (With SSE2's eight or sixteen registers the second group would
// spill; the row kernels gain nothing from it, and the projective one,
// bound by its divisions, runs slower under g++ -O2.)
template <class G, class Op>
VEXO_DETAIL_ABI inline std::size_t pairs(const Op& op, const vec3* in, vec3* out,
                                         std::size_t n) noexcept {
  using V = typename G::V;
  constexpr std::size_t kStep = 2 * G::kPoints;
  const std::size_t end = n / kStep * kStep;
  for (std::size_t i = 0; i < end; i += kStep) {
    prefetchAhead<kStep * sizeof(vec3)>(in + i, out + i);
    V a[2], b[2], c[2];
    for (std::size_t k = 0; k < 2; ++k) G::load(in + i + k * G::kPoints, a[k], b[k], c[k]);
    for (std::size_t k = 0; k < 2; ++k) op.apply(a[k], b[k], c[k]);
    for (std::size_t k = 0; k < 2; ++k) G::store(out + i + k * G::kPoints, a[k], b[k], c[k]);
  }
  return end;
}
struct VEXO_DETAIL_ABI FourPoints {
  using V = __m128;
  static constexpr std::size_t kPoints = 4;
  static V splat(float f) noexcept { return sse2::splat(f); }
  // (a, b, c, d) in each 128-bit half.
  static V lanes(float a, float b, float c, float d) noexcept { return _mm_setr_ps(a, b, c, d); }
  static V term(V a, V b) noexcept { return sse2::term(a, b); }
  static V add(V a, V b) noexcept { return _mm_add_ps(a, b); }
  static V subtract(V a, V b) noexcept { return _mm_sub_ps(a, b); }
  static V multiply(V a, V b) noexcept { return _mm_mul_ps(a, b); }
  static V divide(V a, V b) noexcept { return _mm_div_ps(a, b); }
  static V divisor(V w) noexcept { return sse2::divisor(w); }
  static V unpackLow(V a, V b) noexcept { return _mm_unpacklo_ps(a, b); }
  static V unpackHigh(V a, V b) noexcept { return _mm_unpackhi_ps(a, b); }
  template <int Lanes>
  static V shuffle(V a, V b) noexcept {
    return _mm_shuffle_ps(a, b, Lanes);
  }
  template <int Lanes>
  static V permute(V a) noexcept {
    return sse2::permute<Lanes>(a);
  }
  // The 48 bytes of the four points p[0..3], 16 at a time, in three
  // registers, and back.
  static_assert(3 * sizeof(V) == kPoints * sizeof(vec3), "four points");
  static void load(const vec3* p, V& a, V& b, V& c) noexcept {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p);
    __builtin_memcpy(&a, bytes, sizeof a);
    __builtin_memcpy(&b, bytes + 16, sizeof b);
    __builtin_memcpy(&c, bytes + 32, sizeof c);
  }
  static void store(vec3* p, V a, V b, V c) noexcept {
    unsigned char* bytes = reinterpret_cast<unsigned char*>(p);
    __builtin_memcpy(bytes, &a, sizeof a);
    __builtin_memcpy(bytes + 16, &b, sizeof b);
    __builtin_memcpy(bytes + 32, &c, sizeof c);
  }
};
// The groups of four from `begin` on, then the last one to three points as
// one more group, copied out and back, its other lanes zero: every point
// of a batch takes the same operations.
template <class Op>
VEXO_DETAIL_ABI inline void finishGroups(const Op& op, const vec3* in, vec3* out,
                                         std::size_t begin, std::size_t n) noexcept {
  const std::size_t done = groups<FourPoints>(op, in, out, begin, n);
  if (done == n) return;
  vec3 last[FourPoints::kPoints];
  for (std::size_t i = done; i < n; ++i) last[i - done] = in[i];
  groups<FourPoints>(op, last, last, 0, FourPoints::kPoints);
  for (std::size_t i = done; i < n; ++i) out[i] = last[i - done];
}

// transformPoint, one point per lane: the four rows, then rows 0..2
// divided by the divisor of row 3.
template <class G>
struct VEXO_DETAIL_ABI ProjectedPoints {
  using V = typename G::V;
  V e[16];
  explicit ProjectedPoints(const mat4& m) noexcept {
    for (int k = 0; k < 16; ++k) e[k] = G::splat(m.m[k]);
  }
  // Row r for w = 1, as in transformPoint: c3*1 is c3, added as it stands.
  V row(int r, V x, V y, V z) const noexcept {
    return G::add(G::add(G::add(G::term(e[r], x), G::term(e[4 + r], y)),
                         G::term(e[8 + r], z)),
                  e[12 + r]);
  }
  void apply(V& a, V& b, V& c) const noexcept {
    V x, y, z;
    pointsToLanes<G>(a, b, c, x, y, z);
    const V d = G::divisor(row(3, x, y, z));
    lanesToPoints<G>(G::divide(row(0, x, y, z), d), G::divide(row(1, x, y, z), d),
                     G::divide(row(2, x, y, z), d), a, b, c);
  }
};

// Rows 0..2 where the points lie: lane k of register j holds coordinate
// (4j + k) mod 3 of point (4j + k) div 3, so the lanes of a, b and c are
// rows (0, 1, 2, 0), (1, 2, 0, 1), (2, 0, 1, 2) of points (0, 0, 0, 1),
// (1, 1, 2, 2), (2, 3, 3, 3). Each lane gets its point's x, y and z by a
// shuffle and its row's elements from a register of constants; nothing is
// transposed. e[j][c] holds column c's elements for the rows of register j.
template <class G>
struct VEXO_DETAIL_ABI RowsInPlace {
  using V = typename G::V;
  V e[3][4];
  explicit RowsInPlace(const mat4& m) noexcept {
    for (int j = 0; j < 3; ++j) {
      for (int c = 0; c < 4; ++c) {
        const float* column = m.m + 4 * c;
        e[j][c] = G::lanes(column[j], column[(j + 1) % 3], column[(j + 2) % 3], column[j]);
      }
    }
  }
  // (p[i], p[j], q[k], q[l]) in each half, and (p[i], p[j], p[k], p[l]).
  template <int I, int J, int K, int L>
  static V pick(V p, V q) noexcept {
    return G::template shuffle<_MM_SHUFFLE(L, K, J, I)>(p, q);
  }
  template <int I, int J, int K, int L>
  static V pick(V p) noexcept {
    return G::template permute<_MM_SHUFFLE(L, K, J, I)>(p);
  }
  // The three terms of each lane's row, (e0*x + e1*y) + e2*z, for the
  // registers a, b, c of points x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
  void terms(V& a, V& b, V& c) const noexcept {
    const V y0z0y1z1 = pick<1, 2, 0, 1>(a, b);
    const V x2y2x3y3 = pick<2, 3, 1, 2>(b, c);
    const V ra = sum(0, pick<0, 0, 0, 3>(a), pick<0, 0, 0, 2>(y0z0y1z1),
                     pick<1, 1, 1, 3>(y0z0y1z1));
    const V rb = sum(1, pick<3, 3, 2, 2>(a, b), pick<0, 0, 3, 3>(b), pick<1, 1, 0, 0>(b, c));
    c = sum(2, pick<0, 2, 2, 2>(x2y2x3y3), pick<1, 3, 3, 3>(x2y2x3y3), pick<0, 3, 3, 3>(c));
    a = ra;
    b = rb;
  }
  V sum(int j, V x, V y, V z) const noexcept {
    return G::add(G::add(G::term(e[j][0], x), G::term(e[j][1], y)), G::term(e[j][2], z));
  }
};
// transformPoint for a matrix with affineBottomRow: rows 0..2 for w = 1,
// column 3 added as it stands, each times a 1 the compiler cannot fold,
// where the division by the divisor 1 was.
template <class G>
struct VEXO_DETAIL_ABI AffinePoints : RowsInPlace<G> {
  using V = typename G::V;
  V one;
  explicit AffinePoints(const mat4& m) noexcept : RowsInPlace<G>(m), one(G::splat(1.0f)) {
    VEXO_DETAIL_OPAQUE(one);
  }
  void apply(V& a, V& b, V& c) const noexcept {
    this->terms(a, b, c);
    a = G::multiply(G::add(a, this->e[0][3]), one);
    b = G::multiply(G::add(b, this->e[1][3]), one);
    c = G::multiply(G::add(c, this->e[2][3]), one);
  }
};
// transformVector: the three terms of rows 0..2.
template <class G>
struct VEXO_DETAIL_ABI Directions : RowsInPlace<G> {
  using RowsInPlace<G>::RowsInPlace;
  using V = typename G::V;
  void apply(V& a, V& b, V& c) const noexcept { this->terms(a, b, c); }
};
VEXO_DETAIL_ABI inline void transformPoints(const mat4& m, const vec3* in,
                                            vec3* out, std::size_t n) noexcept {
  std::size_t done = 0;
  if (affineBottomRow(m.m)) {
#if defined(VEXO_DETAIL_AVX)
    done = avx::transformAffinePoints(m, in, out, n);
#endif
    return finishGroups(AffinePoints<FourPoints>(m), in, out, done, n);
  }
#if defined(VEXO_DETAIL_AVX)
  done = avx::transformPoints(m, in, out, n);
#endif
  finishGroups(ProjectedPoints<FourPoints>(m), in, out, done, n);
}

// ------------------------------ transformVectors
VEXO_DETAIL_ABI inline void transformVectors(const mat4& m, const vec3* in,
                                             vec3* out, std::size_t n) noexcept {
  std::size_t done = 0;
#if defined(VEXO_DETAIL_AVX)
  done = avx::transformVectors(m, in, out, n);
#endif
  finishGroups(Directions<FourPoints>(m), in, out, done, n);
}

// ------------------------------ rotate, the batch
// quat::rotate, one vector per lane: p = q * (v, 0), then p * conjugate(q),
// each component summed in the order of quat::operator*, a subtracted
// product subtracted. The terms by v's w = 0 depend on q alone and are
// formed once, as the scalar formula forms them (x*0 is a signed zero, or
// NaN for an infinite or NaN x).
template <class G>
struct VEXO_DETAIL_ABI Rotation {
  using V = typename G::V;
  V x, y, z, w, cx, cy, cz, xw, yw, zw, ww;
  explicit Rotation(const quat& q) noexcept
      : x(G::splat(q.x)), y(G::splat(q.y)), z(G::splat(q.z)), w(G::splat(q.w)),
        cx(G::splat(-q.x)), cy(G::splat(-q.y)), cz(G::splat(-q.z)),
        xw(G::splat(detail::term(q.x, 0.0f))), yw(G::splat(detail::term(q.y, 0.0f))),
        zw(G::splat(detail::term(q.z, 0.0f))), ww(G::splat(detail::term(q.w, 0.0f))) {}
  void apply(V& a, V& b, V& c) const noexcept {
    V vx, vy, vz;
    pointsToLanes<G>(a, b, c, vx, vy, vz);
    const auto t = [](V p, V q) { return G::term(p, q); };
    const V px = G::subtract(G::add(G::add(t(w, vx), xw), t(y, vz)), t(z, vy));
    const V py = G::add(G::add(G::subtract(t(w, vy), t(x, vz)), yw), t(z, vx));
    const V pz = G::add(G::subtract(G::add(t(w, vz), t(x, vy)), t(y, vx)), zw);
    const V pw = G::subtract(G::subtract(G::subtract(ww, t(x, vx)), t(y, vy)), t(z, vz));
    // p * (cx, cy, cz, w)
    lanesToPoints<G>(G::subtract(G::add(G::add(t(pw, cx), t(px, w)), t(py, cz)), t(pz, cy)),
                     G::add(G::add(G::subtract(t(pw, cy), t(px, cz)), t(py, w)), t(pz, cx)),
                     G::add(G::subtract(G::add(t(pw, cz), t(px, cy)), t(py, cx)), t(pz, w)),
                     a, b, c);
  }
};
VEXO_DETAIL_ABI inline void rotate(const quat& q, const vec3* in, vec3* out,
                                   std::size_t n) noexcept {
  std::size_t done = 0;
#if defined(VEXO_DETAIL_AVX)
  done = avx::rotate(q, in, out, n);
#endif
  finishGroups(Rotation<FourPoints>(q), in, out, done, n);
}

// ------------------------------ Inverses
// mat4::inverted's minors, determinant and adjugate, and the cross products
// of mat4::inverseRows3, in the scalar formulas' products and order, lane by
// lane.
//
// The minors of rows i < j, both kinds in one register:
// y_ij = (t_ij, t_ij, s_ij, s_ij) = u_i*v_j - u_j*v_i with
// u_i = (at(2,i), at(2,i), at(0,i), at(0,i)), v_i = (at(3,i), at(3,i), at(1,i), at(1,i)).
struct VEXO_DETAIL_ABI Minors {
  __m128 y01, y02, y03, y12, y13, y23;
};
VEXO_DETAIL_ABI inline Minors minors(__m128 c0, __m128 c1, __m128 c2, __m128 c3) noexcept {
  const __m128 u0 = _mm_shuffle_ps(c2, c0, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128 u1 = _mm_shuffle_ps(c2, c0, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128 u2 = _mm_shuffle_ps(c2, c0, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128 u3 = _mm_shuffle_ps(c2, c0, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128 v0 = _mm_shuffle_ps(c3, c1, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128 v1 = _mm_shuffle_ps(c3, c1, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128 v2 = _mm_shuffle_ps(c3, c1, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128 v3 = _mm_shuffle_ps(c3, c1, _MM_SHUFFLE(3, 3, 3, 3));
  return Minors{_mm_sub_ps(term(u0, v1), term(u1, v0)), _mm_sub_ps(term(u0, v2), term(u2, v0)),
                _mm_sub_ps(term(u0, v3), term(u3, v0)), _mm_sub_ps(term(u1, v2), term(u2, v1)),
                _mm_sub_ps(term(u1, v3), term(u3, v1)), _mm_sub_ps(term(u2, v3), term(u3, v2))};
}
// ((((s01*t23 - s02*t13) + s03*t12) + s12*t03) - s13*t02) + s23*t01 in
// lanes 0 and 1. y_ij times y_kl with its halves swapped is
// (t_ij*s_kl, t_ij*s_kl, s_ij*t_kl, s_ij*t_kl): three such products hold the
// six terms, the first three in lanes 2 and 3, the last three in 0 and 1.
VEXO_DETAIL_ABI inline __m128 determinant4(const Minors& y) noexcept {
  const __m128 p05 = term(y.y01, permute<_MM_SHUFFLE(1, 0, 3, 2)>(y.y23));
  const __m128 p14 = term(y.y02, permute<_MM_SHUFFLE(1, 0, 3, 2)>(y.y13));
  const __m128 p23 = term(y.y03, permute<_MM_SHUFFLE(1, 0, 3, 2)>(y.y12));
  const __m128 first = _mm_add_ps(_mm_sub_ps(p05, p14), p23);
  const __m128 sum = _mm_add_ps(_mm_movehl_ps(first, first), p23);
  return _mm_add_ps(_mm_sub_ps(sum, p14), p05);
}
// Zero or not finite, the inverses' singular case, from lane 0's bits:
// doubled (the sign shifted out) and less 1, a zero wraps around to the top
// and an inf or NaN is 0xFEFFFFFF or above.
VEXO_DETAIL_ABI inline bool singular(__m128 det) noexcept {
  const auto bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(det)));
  return bits + bits - 1u >= 0xFEFFFFFFu;
}
// Whether every lane of v is finite: v - v is 0 where it is, NaN where not.
VEXO_DETAIL_ABI inline bool allFinite(__m128 v) noexcept {
  const __m128 d = _mm_sub_ps(v, v);
  return _mm_movemask_ps(_mm_cmpunord_ps(d, d)) == 0;
}
// A sum is inf or NaN when one of its terms is, so a finite sum of the
// registers says they are all finite; one that overflows, from finite lanes
// near FLT_MAX, leaves the registers to be checked one by one.
VEXO_DETAIL_ABI inline bool allFinite(__m128 a, __m128 b, __m128 c) noexcept {
  if (allFinite(_mm_add_ps(_mm_add_ps(a, b), c))) return true;
  return allFinite(a) && allFinite(b) && allFinite(c);
}
VEXO_DETAIL_ABI inline bool allFinite(__m128 a, __m128 b, __m128 c, __m128 d) noexcept {
  if (allFinite(_mm_add_ps(_mm_add_ps(a, b), _mm_add_ps(c, d)))) return true;
  return allFinite(a) && allFinite(b) && allFinite(c) && allFinite(d);
}
VEXO_DETAIL_ABI inline mat4 columns(__m128 c0, __m128 c1, __m128 c2, __m128 c3) noexcept {
  mat4 out;
  _mm_storeu_ps(out.m, c0);
  _mm_storeu_ps(out.m + 4, c1);
  _mm_storeu_ps(out.m + 8, c2);
  _mm_storeu_ps(out.m + 12, c3);
  return out;
}

// Column c of the adjugate, lane r its row, takes its factors a from
// r_k = (at(1,k), at(0,k), at(3,k), at(2,k)), row k of the columns 1, 0, 3
// and 2, and its x from y_ij. The formula negates the a where c + r is odd;
// lanes 1 and 3 are divided by -det instead, their factors as they stand:
// rounding to nearest is symmetric, so negating every product negates the
// sum (an exact zero stays +0) and then the quotient, and + 0 makes every
// zero +0. So the even columns sum (a0*x0 - a1*x1) + a2*x2 as stated. The
// odd ones, whose lanes 0 and 2 carry the negations, sum
// (a1*x1 - a0*x0) - a2*x2: in lanes 0 and 2 that is (-a0*x0 - -a1*x1) +
// -a2*x2 bit for bit (x - y is x + -y, and a sum does not depend on the
// order of its operands), in lanes 1 and 3 the stated sum negated.
VEXO_DETAIL_ABI inline mat4 inverted(const mat4& m) noexcept {
  const __m128 c0 = _mm_loadu_ps(m.m), c1 = _mm_loadu_ps(m.m + 4);
  const __m128 c2 = _mm_loadu_ps(m.m + 8), c3 = _mm_loadu_ps(m.m + 12);
  const Minors y = minors(c0, c1, c2, c3);
  const __m128 det = determinant4(y);
  if (singular(det)) return mat4();
  const __m128 low1 = _mm_unpacklo_ps(c1, c0), low3 = _mm_unpacklo_ps(c3, c2);
  const __m128 high1 = _mm_unpackhi_ps(c1, c0), high3 = _mm_unpackhi_ps(c3, c2);
  const __m128 r0 = _mm_movelh_ps(low1, low3), r1 = _mm_movehl_ps(low3, low1);
  const __m128 r2 = _mm_movelh_ps(high1, high3), r3 = _mm_movehl_ps(high3, high1);
  const __m128 a0 = _mm_add_ps(_mm_sub_ps(term(r1, y.y23), term(r2, y.y13)), term(r3, y.y12));
  const __m128 a1 = _mm_sub_ps(_mm_sub_ps(term(r2, y.y03), term(r0, y.y23)), term(r3, y.y02));
  const __m128 a2 = _mm_add_ps(_mm_sub_ps(term(r0, y.y13), term(r1, y.y03)), term(r3, y.y01));
  const __m128 a3 = _mm_sub_ps(_mm_sub_ps(term(r1, y.y02), term(r0, y.y12)), term(r2, y.y01));
  const __m128 d = _mm_xor_ps(_mm_movelh_ps(det, det), signs(0, 1, 0, 1));
  const __m128 q0 = _mm_div_ps(a0, d), q1 = _mm_div_ps(a1, d);
  const __m128 q2 = _mm_div_ps(a2, d), q3 = _mm_div_ps(a3, d);
  if (!allFinite(q0, q1, q2, q3)) return mat4();
  const __m128 zero = _mm_setzero_ps();
  return columns(_mm_add_ps(q0, zero), _mm_add_ps(q1, zero), _mm_add_ps(q2, zero),
                 _mm_add_ps(q3, zero));
}

// (v.y, v.z, v.x, v.w)
VEXO_DETAIL_ABI inline __m128 yzx(__m128 v) noexcept {
  return permute<_MM_SHUFFLE(3, 0, 2, 1)>(v);
}
// The determinant a0.dot(w0) of the upper 3x3 in every lane, from column 0
// and the turned first cross w0 = (c0.z, c0.x, c0.y) below:
// (a0.x*c0.x + a0.y*c0.y) + a0.z*c0.z.
VEXO_DETAIL_ABI inline __m128 determinant3(__m128 a0, __m128 w0) noexcept {
  const __m128 p = term(permute<_MM_SHUFFLE(3, 1, 0, 2)>(a0), w0);
  return _mm_add_ps(_mm_add_ps(broadcast<1>(p), broadcast<2>(p)), broadcast<0>(p));
}
// The rows b0, b1, b2 of the inverse 3x3 (mat4::inverseRows3) with their
// lanes turned, (b.z, b.x, b.y): a*b.yzx - a.yzx*b is the cross product's
// (z, x, y), the differences of vec3::cross; lane 3 is a3*b3 - a3*b3.
// False when the determinant is zero or not finite.
VEXO_DETAIL_ABI inline bool inverseRows3(__m128 a0, __m128 a1, __m128 a2, __m128& q0,
                                         __m128& q1, __m128& q2) noexcept {
  const __m128 y0 = yzx(a0), y1 = yzx(a1), y2 = yzx(a2);
  const __m128 w0 = _mm_sub_ps(term(a1, y2), term(y1, a2));
  const __m128 w1 = _mm_sub_ps(term(a2, y0), term(y2, a0));
  const __m128 w2 = _mm_sub_ps(term(a0, y1), term(y0, a1));
  const __m128 det = determinant3(a0, w0);
  if (singular(det)) return false;
  const __m128 zero = _mm_setzero_ps();
  q0 = _mm_add_ps(_mm_div_ps(w0, det), zero);
  q1 = _mm_add_ps(_mm_div_ps(w1, det), zero);
  q2 = _mm_add_ps(_mm_div_ps(w2, det), zero);
  return true;
}

// The turned rows transposed into columns 0..2 (lane 3 zero), then the three
// translation dots lane by lane, ((x*t.x + y*t.y) + z*t.z), in the order of
// vec3::dot. Every element of the 3x3 feeds one of them, and an inf or NaN
// times any number is inf or NaN, so column 3 alone tells whether all 16
// elements are finite. Its lane 3 is 1 - ((0*t.x + 0*t.y) + 0*t.z): 1 for a
// finite t, and a t that is not makes every dot inf or NaN anyway.
VEXO_DETAIL_ABI inline mat4 invertedAffine(const mat4& m) noexcept {
  __m128 q0, q1, q2;
  if (!inverseRows3(_mm_loadu_ps(m.m), _mm_loadu_ps(m.m + 4), _mm_loadu_ps(m.m + 8), q0, q1,
                    q2)) {
    return mat4();
  }
  const __m128 t = _mm_loadu_ps(m.m + 12), zero = _mm_setzero_ps();
  const __m128 low01 = _mm_unpacklo_ps(q0, q1), high01 = _mm_unpackhi_ps(q0, q1);
  const __m128 low2 = _mm_unpacklo_ps(q2, zero), high2 = _mm_unpackhi_ps(q2, zero);
  const __m128 x = _mm_movehl_ps(low2, low01);
  const __m128 y = _mm_movelh_ps(high01, high2);
  const __m128 z = _mm_movelh_ps(low01, low2);
  const __m128 dots = _mm_add_ps(_mm_add_ps(term(x, broadcast<0>(t)), term(y, broadcast<1>(t))),
                                 term(z, broadcast<2>(t)));
  const __m128 translation = _mm_sub_ps(_mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f), dots);
  if (!allFinite(translation)) return mat4();
  return columns(x, y, z, translation);
}

// ------------------------------ determinant
// mat4::determinant's minors in three registers, t and s of the same rows
// side by side, (t_ij, s_ij, t_kl, s_kl) with {i, j, k, l} = {0, 1, 2, 3}.
// With p_i = (at(2,i), at(0,i)) and q_i = (at(3,i), at(1,i)) as lane pairs,
// each pair of minors is p_i*q_j - p_j*q_i:
//   (t01, s01, t23, s23) = (p0, p2)*(q1, q3) - (p1, p3)*(q0, q2)
//   (t02, s02, t13, s13) = (p0, p1)*(q2, q3) - (p2, p3)*(q0, q1)
//   (t03, s03, t12, s12) = (p0, p1)*(q3, q2) - (p3, p2)*(q0, q1)
// Each register times itself reversed holds the terms of its minors:
// s_ij*t_kl in lane 1, the sum's first three (s01*t23, s02*t13, s03*t12),
// and t_ij*s_kl in lane 0, its last three (s23*t01, s13*t02, s12*t03: a
// product does not depend on the order of its factors). Lane 1 sums the
// first three, which then move to lane 0 to take the last three in order.
VEXO_DETAIL_ABI inline float determinant(const mat4& m) noexcept {
  const __m128 c0 = _mm_loadu_ps(m.m), c1 = _mm_loadu_ps(m.m + 4);
  const __m128 c2 = _mm_loadu_ps(m.m + 8), c3 = _mm_loadu_ps(m.m + 12);
  const __m128 p01 = _mm_unpacklo_ps(c2, c0), p23 = _mm_unpackhi_ps(c2, c0);
  const __m128 q01 = _mm_unpacklo_ps(c3, c1), q23 = _mm_unpackhi_ps(c3, c1);
  const __m128 y0123 = _mm_sub_ps(term(_mm_movelh_ps(p01, p23), _mm_movehl_ps(q23, q01)),
                                  term(_mm_movehl_ps(p23, p01), _mm_movelh_ps(q01, q23)));
  const __m128 y0213 = _mm_sub_ps(term(p01, q23), term(p23, q01));
  const __m128 y0312 = _mm_sub_ps(term(p01, permute<_MM_SHUFFLE(1, 0, 3, 2)>(q23)),
                                  term(permute<_MM_SHUFFLE(1, 0, 3, 2)>(p23), q01));
  const __m128 a = term(y0123, permute<_MM_SHUFFLE(0, 1, 2, 3)>(y0123));
  const __m128 b = term(y0213, permute<_MM_SHUFFLE(0, 1, 2, 3)>(y0213));
  const __m128 c = term(y0312, permute<_MM_SHUFFLE(0, 1, 2, 3)>(y0312));
  const __m128 first = _mm_add_ps(_mm_sub_ps(a, b), c);
  const __m128 sum = _mm_add_ss(_mm_sub_ss(_mm_add_ss(broadcast<1>(first), c), b), a);
  return _mm_cvtss_f32(sum);
}

// Lane 3 of the columns cleared first, so that lane 3 of each row is
// 0*0 - 0*0 over the determinant, plus 0: +0.
VEXO_DETAIL_ABI inline mat4 normalMatrix(const mat4& m) noexcept {
  const __m128 keep = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  __m128 q0, q1, q2;
  if (!inverseRows3(_mm_and_ps(_mm_loadu_ps(m.m), keep), _mm_and_ps(_mm_loadu_ps(m.m + 4), keep),
                    _mm_and_ps(_mm_loadu_ps(m.m + 8), keep), q0, q1, q2)) {
    return mat4();
  }
  if (!allFinite(q0, q1, q2)) return mat4();
  return columns(yzx(q0), yzx(q1), yzx(q2), _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
}

#if defined(VEXO_DETAIL_SSE2_QUAT)
// ------------------------------ quat * quat
// The Hamilton product a * b on (x, y, z, w) lanes, each lane summed in the
// order of quat::operator*: w*b[i] first, then the x, y and z terms. Each
// term is a broadcast of a's component times a permutation of b, and the
// formula's subtractions are products with one factor negated (the same
// bits: -(s*t) is s*(-t), and x - y is x + (-y)). The signs of the first
// two terms sit on b alone, so a chain of products (a the previous result)
// reaches the first sum through one broadcast and a multiplication; the y
// and z terms, added later, take theirs from na = -a, which has the time.
// With m = b with lanes x and z negated:
//   x term: a.x * (m.w, m.z, m.y, m.x) = a.x * (b.w, -b.z, b.y, -b.x)
//   y term: (a.y, a.y, -a.y, -a.y) * (b.z, b.w, b.x, b.y)
//   z term: (-a.z, -a.z, a.z, a.z) * (m.y, m.x, m.w, m.z)
// the y and z broadcasts each one shufps of a and na.
VEXO_DETAIL_ABI inline __m128 hamilton(__m128 a, __m128 b) noexcept {
  const __m128 na = _mm_xor_ps(a, signs(1, 1, 1, 1));
  const __m128 m = _mm_xor_ps(b, signs(1, 0, 1, 0));
  const __m128 s = _mm_add_ps(term(pinnedBroadcast<3>(a), b),
                              term(pinnedBroadcast<0>(a), pinnedPermute<_MM_SHUFFLE(0, 1, 2, 3)>(m)));
  const __m128 y = term(_mm_shuffle_ps(a, na, _MM_SHUFFLE(1, 1, 1, 1)),
                        pinnedPermute<_MM_SHUFFLE(1, 0, 3, 2)>(b));
  const __m128 z = term(_mm_shuffle_ps(na, a, _MM_SHUFFLE(2, 2, 2, 2)),
                        pinnedPermute<_MM_SHUFFLE(2, 3, 0, 1)>(m));
  return _mm_add_ps(_mm_add_ps(s, y), z);
}
VEXO_DETAIL_ABI inline quat product(const quat& a, const quat& b) noexcept {
  return store4<quat>(hamilton(load4(a), load4(b)));
}

// ------------------------------ rotate
// p = q * (v, 0), then the x, y and z lanes of p * conjugate(), both
// products in registers, each lane summed in the order of quat::operator*.
// v is the chain when rotations follow one another, so the first product
// keeps its signs off v where the first sum waits for them: with nq = -q,
//   w term: q.w * (v.x, v.y, v.z, 0)
//   x term: (q.x, -q.x, q.x, -q.x) * (0, v.z, v.y, v.x)
//   y term: (q.y, q.y, -q.y, -q.y) * (v.z, 0, v.x, v.y)     one shufps of q and nq
//   z term: (q.z, q.z, -q.z, -q.z) * (-v.y, v.x, -0, v.z)   v's flip has the time
// (the terms by v's w = 0 are q.x*0, q.y*0, q.z*0 and q.w*0 as the formula
// forms them: signed zeros, or NaN). The second product takes the conjugate
// c = (-q.x, -q.y, -q.z, q.w) as its b, lanes x, y, z:
//   w term: p.w * (-q.x, -q.y, -q.z)      nq
//   x term: p.x * (q.w, q.z, -q.y)        one shufps of q and nq
//   y term: -(p.y * (q.z, -q.w, -q.x))    a permute of t = (-q.x, q.y, q.z, -q.w)
//   z term: p.z * (q.y, -q.x, q.w)        one shufps of t and q
// the y term subtracted. Lane 3 of the result is never read.
VEXO_DETAIL_ABI inline __m128 rotated(__m128 q, __m128 v) noexcept {
  const __m128 nq = _mm_xor_ps(q, signs(1, 1, 1, 1));
  const __m128 xs = _mm_xor_ps(pinnedBroadcast<0>(q), signs(0, 1, 0, 1));
  const __m128 s = _mm_add_ps(term(pinnedBroadcast<3>(q), v),
                              term(xs, pinnedPermute<_MM_SHUFFLE(0, 1, 2, 3)>(v)));
  const __m128 y = term(_mm_shuffle_ps(q, nq, _MM_SHUFFLE(1, 1, 1, 1)),
                        pinnedPermute<_MM_SHUFFLE(1, 0, 3, 2)>(v));
  const __m128 z = term(_mm_shuffle_ps(q, nq, _MM_SHUFFLE(2, 2, 2, 2)),
                        pinnedPermute<_MM_SHUFFLE(2, 3, 0, 1)>(_mm_xor_ps(v, signs(0, 1, 0, 1))));
  const __m128 p = _mm_add_ps(_mm_add_ps(s, y), z);
  const __m128 t = _mm_xor_ps(q, signs(1, 0, 0, 1));
  const __m128 s2 = _mm_add_ps(term(pinnedBroadcast<3>(p), nq),
                               term(pinnedBroadcast<0>(p), _mm_shuffle_ps(q, nq, _MM_SHUFFLE(3, 1, 2, 3))));
  const __m128 y2 = term(pinnedBroadcast<1>(p), pinnedPermute<_MM_SHUFFLE(3, 0, 3, 2)>(t));
  const __m128 z2 = term(pinnedBroadcast<2>(p), _mm_shuffle_ps(t, q, _MM_SHUFFLE(3, 3, 0, 1)));
  return _mm_add_ps(_mm_sub_ps(s2, y2), z2);
}
VEXO_DETAIL_ABI inline vec3 rotate(const quat& q, const vec3& v) noexcept {
  // v in lanes 0..2 and z again in lane 3, then lane 3 masked to +0: what a
  // chain of rotations holds in one register already.
  const __m128 keep3 = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
#if defined(VEXO_DETAIL_THREE_LANES)
  using Lanes3 = float __attribute__((ext_vector_type(3)));
  Lanes3 in;
  __builtin_memcpy(&in, &v, sizeof v);
  const __m128 r = rotated(load4(q), _mm_and_ps(__builtin_shufflevector(in, in, 0, 1, 2, 2), keep3));
  const Lanes3 r3 = __builtin_shufflevector(r, r, 0, 1, 2);
  vec3 out;
  __builtin_memcpy(static_cast<void*>(&out), &r3, sizeof out);
  return out;
#else
  return store3(rotated(load4(q), _mm_and_ps(_mm_setr_ps(v.x, v.y, v.z, v.z), keep3)));
#endif
}
#endif

// ------------------------------ slerp
// d and the shorter-arc flip without a branch: the sign of d is as good as
// random, and a mispredicted branch costs more than the four sign flips.
// The flip is the sign of d (lane 0) in every lane, kept only where d < 0.
// Both weights' quotients come from one division, (d*sinf(theta),
// sinf(theta), sinf(theta), sinf(theta)) by sinf(theta0) in every lane:
// each lane is the scalar formula's quotient, and the repeated lanes divide
// nothing the formula does not.
VEXO_DETAIL_ABI inline quat slerp(const quat& a, const quat& b, float t) noexcept {
  const __m128 va = load4(a);
  const __m128 vb = load4(b);
  const __m128 sum = pinnedSum4(term(va, vb));
  const __m128 flip = _mm_and_ps(_mm_cmplt_ps(pinnedBroadcast<0>(sum), _mm_setzero_ps()),
                                 signs(1, 1, 1, 1));
  const __m128 e = _mm_xor_ps(vb, flip);
  const __m128 dLanes = _mm_xor_ps(sum, flip);
  const float d = _mm_cvtss_f32(dLanes);
  __m128 r;
  if (d > SLERP_LINEAR_THRESHOLD) {
    r = normalized4(_mm_add_ps(va, term(_mm_sub_ps(e, va), splat(t))));
  } else {
    const SlerpSines w = slerpSines(d, t);
    // d*sinf(theta) in lane 0 of the sine's broadcast: the product that
    // detail::mul forms, fenced alike (and the broadcast, so that clang++
    // multiplies in it rather than building the vector again).
    __m128 numerators = splat(w.sinTheta);
    VEXO_DETAIL_OPAQUE(numerators);
    numerators = _mm_mul_ss(numerators, dLanes);
    VEXO_DETAIL_OPAQUE(numerators);
    const __m128 quotients = _mm_div_ps(numerators, splat(w.sinTheta0));
    const __m128 s0 = splat(w.cosTheta - _mm_cvtss_f32(quotients));
    const __m128 s1 = pinnedBroadcast<1>(quotients);
    r = _mm_add_ps(term(va, s0), term(e, s1));
  }
  // One store for both branches: a quat built in each would join as two
  // halves (clang++), put together again on the common path.
  return store4<quat>(r);
}

// ------------------------------ ortho and frustum
// The four x and y elements of either matrix are quotients over the width
// and the height, so one packed division gives all four: each lane is the
// scalar formula's quotient, and the divider takes one instruction where it
// took four. The depth elements come in as the scalar formulas made them.
//
// (right + left, top + bottom) in lanes 0 and 1, and in size (right - left,
// top - bottom); lanes 2 and 3 of both are 0 and never divided by.
VEXO_DETAIL_ABI inline __m128 extentSums(float left, float right, float bottom,
                                         float top, __m128& size) noexcept {
  const __m128 rt = _mm_unpacklo_ps(_mm_set_ss(right), _mm_set_ss(top));
  const __m128 lb = _mm_unpacklo_ps(_mm_set_ss(left), _mm_set_ss(bottom));
  size = _mm_sub_ps(rt, lb);
  return _mm_add_ps(rt, lb);
}
// Lanes 0 and 1 of n01 and then of n23, over (width, height, width, height).
VEXO_DETAIL_ABI inline __m128 extentQuotients(__m128 n01, __m128 n23, __m128 size) noexcept {
  return _mm_div_ps(_mm_movelh_ps(n01, n23), _mm_movelh_ps(size, size));
}
VEXO_DETAIL_ABI inline __m128 onlyLane0(__m128 v) noexcept {
  return _mm_and_ps(v, _mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0)));
}
VEXO_DETAIL_ABI inline __m128 onlyLane1(__m128 v) noexcept {
  return _mm_and_ps(v, _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0)));
}
// (0, 0, f, 0), from a broadcast rather than a zeroed register: for an f
// that comes out of an operation, g++ zeroes the other lanes through a
// general register.
VEXO_DETAIL_ABI inline __m128 onlyLane2(float f) noexcept {
  return _mm_and_ps(splat(f), _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, 0)));
}
// (2/w, 2/h, -(r+l)/w, -(t+b)/h): column 3 takes lanes 2 and 3 with the
// offset and 1 beside them.
VEXO_DETAIL_ABI inline mat4 ortho(float left, float right, float bottom, float top,
                                  float scale, float offset) noexcept {
  __m128 size;
  const __m128 sum = extentSums(left, right, bottom, top, size);
  const __m128 q = extentQuotients(splat(2.0f), _mm_xor_ps(sum, signs(1, 1, 1, 1)), size);
  const __m128 depth = _mm_unpacklo_ps(splat(offset), splat(1.0f));
  return columns(onlyLane0(q), onlyLane1(q), onlyLane2(scale),
                 _mm_shuffle_ps(q, depth, _MM_SHUFFLE(1, 0, 3, 2)));
}
// (2n/w, 2n/h, (r+l)/w, (t+b)/h): column 2 takes lanes 2 and 3 with the
// scale and -1 beside them.
VEXO_DETAIL_ABI inline mat4 frustum(float left, float right, float bottom, float top,
                                    float zNear, float scale, float offset) noexcept {
  __m128 size;
  const __m128 sum = extentSums(left, right, bottom, top, size);
  const __m128 q = extentQuotients(splat(zNear + zNear), sum, size);
  const __m128 depth = _mm_unpacklo_ps(splat(scale), splat(-1.0f));
  return columns(onlyLane0(q), onlyLane1(q), _mm_shuffle_ps(q, depth, _MM_SHUFFLE(1, 0, 3, 2)),
                 onlyLane2(offset));
}

// ------------------------------ viewFromWindow and pickRay
// ndc x and y in lanes 0 and 1, ((w - corner) doubled) / size - 1, both
// divisions in one; lanes 2 and 3 divide by 1 and are not used (by the
// viewport's size they would divide 0 by 0 for a zero one, an invalid
// operation where lanes 0 and 1 only divide by zero).
VEXO_DETAIL_ABI inline __m128 windowToNdc(float x, float y, const vec4& viewport) noexcept {
  const __m128 corner = load4(viewport);
  const __m128 one = splat(1.0f);
  const __m128 d = _mm_sub_ps(_mm_unpacklo_ps(_mm_set_ss(x), _mm_set_ss(y)), corner);
  const __m128 size = _mm_shuffle_ps(corner, one, _MM_SHUFFLE(0, 0, 3, 2));
  return _mm_sub_ps(_mm_div_ps(_mm_add_ps(d, d), size), one);
}
// m.transformPoint((ndc x, ndc y, z)) in lanes 0..2, from the sum of its
// x and y terms, as the transformPoint kernel sums it.
VEXO_DETAIL_ABI inline __m128 pointFromSum(const mat4& m, __m128 xy, float z) noexcept {
  const __m128 r = _mm_add_ps(_mm_add_ps(xy, term(_mm_loadu_ps(m.m + 8), splat(z))),
                              _mm_loadu_ps(m.m + 12));
  return _mm_div_ps(r, divisor(pinnedBroadcast<3>(r)));
}
VEXO_DETAIL_ABI inline __m128 xyTerms(const mat4& m, __m128 ndc) noexcept {
  return _mm_add_ps(term(_mm_loadu_ps(m.m), pinnedBroadcast<0>(ndc)),
                    term(_mm_loadu_ps(m.m + 4), pinnedBroadcast<1>(ndc)));
}
VEXO_DETAIL_ABI inline vec3 viewFromWindow(const vec3& w, float z, const mat4& inverseProjection,
                                           const vec4& viewport) noexcept {
  const __m128 ndc = windowToNdc(w.x, w.y, viewport);
  return store3(pointFromSum(inverseProjection, xyTerms(inverseProjection, ndc), z));
}
// The two view-space points share their ndc x and y and so the sum of
// those terms; the rest stays in registers: (b - a) normalized (its lane 3
// is never read), the origin as transformPoint, the direction as
// transformVector and normalized.
VEXO_DETAIL_ABI inline void pickRay(float x, float y, float nearZ, float midZ,
                                    const mat4& inverseProjection, const mat4& inverseView,
                                    const vec4& viewport, vec3& origin, vec3& direction) noexcept {
  const __m128 xy = xyTerms(inverseProjection, windowToNdc(x, y, viewport));
  const __m128 a = pointFromSum(inverseProjection, xy, nearZ);
  const __m128 b = pointFromSum(inverseProjection, xy, midZ);
  const __m128 viewDirection = normalized3(_mm_sub_ps(b, a));
  const float* v = inverseView.m;
  const __m128 o = _mm_add_ps(columnSums3(v, pinnedBroadcast<0>(a), pinnedBroadcast<1>(a),
                                          pinnedBroadcast<2>(a)),
                              _mm_loadu_ps(v + 12));
  origin = store3(_mm_div_ps(o, divisor(pinnedBroadcast<3>(o))));
  direction = store3(normalized3(columnSums3(v, pinnedBroadcast<0>(viewDirection),
                                             pinnedBroadcast<1>(viewDirection),
                                             pinnedBroadcast<2>(viewDirection))));
}

// ------------------------------ project
// Both products as mat4 * vec4 (the 1 of (p, 1) opaque, so that view's
// column 3 is multiplied by it), the divide as vec4::perspectiveDivide in
// one packed division by the chosen divisor, then the window mapping on the
// lanes: x and y as (ndc + 1) * 0.5 times the viewport's size plus its
// corner, z as (ndc.z + 1) * 0.5 or ndc.z chosen by a lane move, never
// computed through an operation that looks like it changes nothing.
VEXO_DETAIL_ABI inline vec3 project(const vec3& p, const mat4& view, const mat4& projection,
                                    const vec4& viewport, bool halfDepth) noexcept {
  __m128 one = splat(1.0f);
  VEXO_DETAIL_OPAQUE(one);
  const __m128 xy = _mm_castsi128_ps(
      _mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(&p.x))));
  const __m128 eye =
      columnSums(view.m, pinnedBroadcast<0>(xy), pinnedBroadcast<1>(xy), splat(p.z), one);
  const __m128 clip = columnSums(projection.m, pinnedBroadcast<0>(eye), pinnedBroadcast<1>(eye),
                                 pinnedBroadcast<2>(eye), pinnedBroadcast<3>(eye));
  const __m128 ndc = _mm_div_ps(clip, divisor(pinnedBroadcast<3>(clip)));
  const __m128 half = term(_mm_add_ps(ndc, splat(1.0f)), splat(0.5f));
  const __m128 corner = load4(viewport);
  const __m128 window = _mm_add_ps(corner, term(half, _mm_movehl_ps(corner, corner)));
  const __m128 z = halfDepth ? half : ndc;
  return store3(_mm_shuffle_ps(window, z, _MM_SHUFFLE(3, 2, 1, 0)));
}

// ------------------------------ fromMat4
// quat::fromMat4's branch chooses the radicand, the numerators and the lane
// of 0.5*r; then one square root without the library's errno path and the
// three quotients as one division (the lane of 0.5*r divides 0 by s and is
// replaced). The branch stays: choosing the operands without one, by
// offsets into m, made each call wait for its comparisons before it could
// load, and took longer than the mispredictions. So did computing all four
// radicands and every numerator in lanes and keeping one set by masks that
// the branch's number loads (about 75 instructions, twice the time): the
// square root then waits for the comparisons too, and a call's work piles
// up behind that chain. With the branch, rotations that all take one
// branch ran no faster than ones that take all four: a misprediction
// resolves early, while earlier calls' square roots and divisions, which
// bound this kernel, are still running.
VEXO_DETAIL_ABI inline quat fromMat4(const mat4& m) noexcept {
  const float r00 = m.at(0, 0), r01 = m.at(1, 0), r02 = m.at(2, 0);
  const float r10 = m.at(0, 1), r11 = m.at(1, 1), r12 = m.at(2, 1);
  const float r20 = m.at(0, 2), r21 = m.at(1, 2), r22 = m.at(2, 2);
  const float t = (r00 + r11) + r22;
  const int branch = fromMat4Branch(t, r00, r11, r22);
  float radicand;
  __m128 numerators;
  __m128i half;
  if (branch == 0) {
    radicand = t + 1.0f;
    numerators = _mm_setr_ps(r21 - r12, r02 - r20, r10 - r01, 0.0f);
    half = _mm_setr_epi32(0, 0, 0, -1);
  } else if (branch == 1) {
    radicand = ((1.0f + r00) - r11) - r22;
    numerators = _mm_setr_ps(0.0f, r01 + r10, r02 + r20, r21 - r12);
    half = _mm_setr_epi32(-1, 0, 0, 0);
  } else if (branch == 2) {
    radicand = ((1.0f + r11) - r00) - r22;
    numerators = _mm_setr_ps(r01 + r10, 0.0f, r12 + r21, r02 - r20);
    half = _mm_setr_epi32(0, -1, 0, 0);
  } else {
    radicand = ((1.0f + r22) - r00) - r11;
    numerators = _mm_setr_ps(r02 + r20, r12 + r21, 0.0f, r10 - r01);
    half = _mm_setr_epi32(0, 0, -1, 0);
  }
  // The radicand broadcast, so that r, s and 0.5*r are in every lane
  // without a broadcast of their own; g++ puts a radicand alone in a
  // register through a general register and back.
  const __m128 r = _mm_sqrt_ps(splat(radicand));
  const __m128 quotients = _mm_div_ps(numerators, _mm_add_ps(r, r));
  const __m128 h = _mm_castsi128_ps(half);
  return store4<quat>(
      _mm_or_ps(_mm_and_ps(h, fencedProduct(splat(0.5f), r)), _mm_andnot_ps(h, quotients)));
}

// ------------------------------ fromTo
// The three normalizations each one division in lanes; lane 3 of every
// vector is 0 (0/l, 0 + 0, 0*0 - 0*0, all +0), so the dot goes into lane 3
// of the cross product by an or.
VEXO_DETAIL_ABI inline bool fromTo(const vec3& a, const vec3& b, quat& out) noexcept {
  const __m128 va = loadPair3(a), vb = loadPair3(b);
  const float la = _mm_cvtss_f32(_mm_sqrt_ss(lengthSquared3(va)));
  const float lb = _mm_cvtss_f32(_mm_sqrt_ss(lengthSquared3(vb)));
  if (!(la > DEGENERACY_THRESHOLD && la <= FLT_MAX) ||
      !(lb > DEGENERACY_THRESHOLD && lb <= FLT_MAX)) {
    return false;
  }
  const __m128 na = _mm_div_ps(va, splat(la));
  const __m128 h = _mm_add_ps(na, _mm_div_ps(vb, splat(lb)));
  const float lh = _mm_cvtss_f32(_mm_sqrt_ss(lengthSquared3(h)));
  if (!(lh > DEGENERACY_THRESHOLD)) return false;
  const __m128 n = _mm_div_ps(h, splat(lh));
  const __m128 products = term(na, n);
  const __m128 dot = _mm_add_ss(_mm_add_ss(products, lane<1>(products)), lane<2>(products));
  const __m128 w = pinnedPermute<_MM_SHUFFLE(0, 1, 1, 1)>(_mm_move_ss(_mm_setzero_ps(), dot));
  out = store4<quat>(_mm_or_ps(permute<kYZX>(crossRotated(na, n)), w));
  return true;
}

// ------------------------------ nlerp
// The shorter-arc flip as slerp's, without a branch (the sign of d is as
// good as random); then the blend and quat::normalized in lanes. Forming
// the blends toward b and -b while d is summed, and choosing one by d's
// sign, made no call faster: the lane operations, not the chain, bound it.
VEXO_DETAIL_ABI inline quat nlerp(const quat& a, const quat& b, float t) noexcept {
  const __m128 va = load4(a);
  const __m128 vb = load4(b);
  const __m128 sum = pinnedSum4(term(va, vb));
  const __m128 flip = _mm_and_ps(_mm_cmplt_ps(pinnedBroadcast<0>(sum), _mm_setzero_ps()),
                                 signs(1, 1, 1, 1));
  const __m128 e = _mm_xor_ps(vb, flip);
  return store4<quat>(normalized4(_mm_add_ps(va, term(_mm_sub_ps(e, va), splat(t)))));
}
}  // namespace sse2
#endif  // VEXO_DETAIL_SSE2

#if defined(VEXO_DETAIL_AVX)
// ===========================================================================
// Kernels: 8 lanes (AVX)
//
// 256-bit registers as two 128-bit halves, written with the compilers'
// vector extensions and builtins: two columns of a matrix side by side, or
// in the batch points 0..3 in the low halves and 4..7 in the high ones.
namespace avx {
typedef float F8 __attribute__((vector_size(32)));
typedef int I8 __attribute__((vector_size(32)));

// ------------------------------ Lane operations
// The packed product of every 8-lane kernel, fenced like detail::mul rather
// than fma(a, b, -0): both round a*b once, so the bits are the same, and
// both are one instruction on the same ports, but the fenced multiply needs
// no register holding -0 and is the same code whether or not the target has
// FMA. The kernels are vectorized by hand, so the fence costs them nothing.
VEXO_DETAIL_ABI inline F8 term(F8 a, F8 b) noexcept {
  F8 p = a * b;
  VEXO_DETAIL_OPAQUE(p);
  return p;
}
VEXO_DETAIL_ABI inline F8 load(const float* p) noexcept {
  F8 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
VEXO_DETAIL_ABI inline void store(float* p, F8 v) noexcept { __builtin_memcpy(p, &v, sizeof v); }
// The four floats at p in both 128-bit halves. Both compilers make one
// vbroadcastf128 from memory of this form. Of a shuffle of the load g++
// makes a load and a vperm2f128, and of the four floats read one by one it
// merges the reads of neighbouring columns; its own builtin would load
// alike but counts as a call that may write memory, so that a caller's
// loop reloads its pointers.
VEXO_DETAIL_ABI inline F8 bothHalves(const float* p) noexcept {
  const __m128 v = _mm_loadu_ps(p);
  return F8{v[0], v[1], v[2], v[3], v[0], v[1], v[2], v[3]};
}
// Lanes of each 128-bit half rearranged alike, as sse2::permute, and lane
// L of each half in all four lanes of that half; lane i from b where bit i
// of Mask is set, from a elsewhere. Builtins rather than
// __builtin_shufflevector, which g++ may take apart into single lanes and
// put back together one by one.
template <int Lanes>
VEXO_DETAIL_ABI inline F8 permute(F8 v) noexcept {
  return __builtin_ia32_vpermilps256(v, Lanes);
}
template <int L>
VEXO_DETAIL_ABI inline F8 broadcast(F8 v) noexcept {
  return permute<L * 0x55>(v);
}
template <int Mask>
VEXO_DETAIL_ABI inline F8 blend(F8 a, F8 b) noexcept {
  return __builtin_ia32_blendps256(a, b, Mask);
}
VEXO_DETAIL_ABI inline F8 splat(float f) noexcept { return F8{f, f, f, f, f, f, f, f}; }

// ------------------------------ normalMatrix
// sse2::normalMatrix with the turned crosses w0 and w1 of sse2::inverseRows3
// side by side, (a1, a2) * (y2, y0) - (y1, y2) * (a2, a0) with y = yzx(a),
// and divided at once: one 8-lane division costs what a 4-lane one does.
// w2 and its division take 4 lanes. Lane 3 of each column is cleared first,
// as there.
VEXO_DETAIL_ABI inline mat4 normalMatrix(const mat4& m) noexcept {
  const I8 keep = {-1, -1, -1, 0, -1, -1, -1, 0};
  const F8 c01 = reinterpret_cast<F8>(reinterpret_cast<I8>(load(m.m)) & keep);
  const F8 c12 = reinterpret_cast<F8>(reinterpret_cast<I8>(load(m.m + 4)) & keep);
  const F8 c20 = __builtin_shufflevector(c12, c01, 4, 5, 6, 7, 8, 9, 10, 11);
  const F8 w01 = term(c12, permute<_MM_SHUFFLE(3, 0, 2, 1)>(c20)) -
                 term(permute<_MM_SHUFFLE(3, 0, 2, 1)>(c12), c20);
  const __m128 a0 = __builtin_shufflevector(c01, c01, 0, 1, 2, 3);
  const __m128 a1 = __builtin_shufflevector(c12, c12, 0, 1, 2, 3);
  const __m128 w0 = __builtin_shufflevector(w01, w01, 0, 1, 2, 3);
  const __m128 w2 = _mm_sub_ps(sse2::term(a0, sse2::yzx(a1)), sse2::term(sse2::yzx(a0), a1));
  const __m128 det = sse2::determinant3(a0, w0);
  if (sse2::singular(det)) return mat4();
  const F8 q01 = w01 / __builtin_shufflevector(det, det, 0, 1, 2, 3, 0, 1, 2, 3);
  const __m128 q2 = _mm_div_ps(w2, det);
  // Not finite: all exponent bits set. Tested on the integer bits, off the
  // floating-point ports and a few cycles after the quotients.
  const I8 exponent = {0x7F800000, 0x7F800000, 0x7F800000, 0x7F800000,
                       0x7F800000, 0x7F800000, 0x7F800000, 0x7F800000};
  const I8 wide = (reinterpret_cast<I8>(q01) & exponent) == exponent;
  const __m128i e4 = _mm_set1_epi32(0x7F800000);
  const __m128i narrow = _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(q2), e4), e4);
  if ((__builtin_ia32_movmskps256(reinterpret_cast<F8>(wide)) |
       _mm_movemask_ps(_mm_castsi128_ps(narrow))) != 0) {
    return mat4();
  }
  mat4 out;
  store(out.m, permute<_MM_SHUFFLE(3, 0, 2, 1)>(q01 + splat(0.0f)));
  _mm_storeu_ps(out.m + 8, sse2::yzx(_mm_add_ps(q2, _mm_setzero_ps())));
  _mm_storeu_ps(out.m + 12, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
  return out;
}

// ------------------------------ mat4 * mat4
// Columns j and j+1 of the product in one register, a's columns in both
// halves and b's columns j and j+1 (eight consecutive floats) broadcast
// element by element within each half: each half is sse2::multiply's
// column, ((c0*b0j + c1*b1j) + c2*b2j) + c3*b3j lane by lane.
VEXO_DETAIL_ABI inline mat4 multiply(const mat4& a, const mat4& b) noexcept {
  // Column 1 from the upper half of a 32-byte read, the others by
  // bothHalves. In a chain m = m * b, g++ keeps m in registers and makes of
  // bothHalves(a.m + 4) an extract and an insert (two cross-lane steps)
  // where the upper-half permute is one; column 1's product is the first
  // sum's, so it is the one that lengthens the chain. The others have the
  // slack of one or two sums, and from memory bothHalves is a load with no
  // shuffle, so a loop over separate products keeps its throughput.
  const F8 a01 = load(a.m);
  const F8 c0 = bothHalves(a.m), c1 = __builtin_ia32_vperm2f128_ps256(a01, a01, 0x11);
  const F8 c2 = bothHalves(a.m + 8), c3 = bothHalves(a.m + 12);
  const auto columns = [&](int j) {
    const F8 v = load(b.m + 4 * j);
    const F8 s012 = (term(c0, broadcast<0>(v)) + term(c1, broadcast<1>(v))) +
                    term(c2, broadcast<2>(v));
    return s012 + term(c3, broadcast<3>(v));
  };
  const F8 r01 = columns(0), r23 = columns(2);
  mat4 out;
  store(out.m, r01);
  store(out.m + 8, r23);
  return out;
}

// ------------------------------ fromQuat
// The scalar formula's products and sums three lanes at a time, then blends
// put them in their columns. Every register holds the same four lanes in
// both halves: an 8-lane operation costs what a 4-lane one does, and the
// copy lets one blend fill columns 0 and 1 at once. With (x, y, z, w) the
// lanes of q:
//   p = (x, y, z, 0) squared = (xx, yy, zz, 0),
//   r = (xy, yz, zx, ww) and t = (zw, xw, yw, ww), zx being xz bit for bit
//     (a product does not depend on the order of its factors),
//   d = (yy + zz, xx + zz, xx + yy, 0 + 0), and the diagonal
//     (1, 1, 1, 0) - (d + d), +0 in lane 3,
//   r + t = (s01, s12, s20) and r - t = (s10, s21, s02), each doubled.
// Lane 3 of every column is the diagonal's +0; column 3 is a constant.
VEXO_DETAIL_ABI inline mat4 fromQuat(const quat& q) noexcept {
  const F8 v = bothHalves(&q.x);
  const F8 v0 = blend<0x88>(v, splat(0.0f));
  const F8 p = term(v0, v0);
  const F8 r = term(v, permute<_MM_SHUFFLE(3, 0, 2, 1)>(v));
  const F8 t = term(permute<_MM_SHUFFLE(3, 1, 0, 2)>(v), splat(q.w));
  const F8 d = permute<_MM_SHUFFLE(3, 0, 0, 1)>(p) + permute<_MM_SHUFFLE(3, 1, 2, 2)>(p);
  const F8 diagonal = F8{1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f} - (d + d);
  const F8 sum = r + t, difference = r - t;
  // (s20, s01, s12) and (s10, s21, s02), doubled: lane i of the first goes
  // to column i + 2 and of the second to column i + 1, modulo 3.
  const F8 sums = permute<_MM_SHUFFLE(3, 1, 0, 2)>(sum + sum);
  const F8 differences = difference + difference;
  mat4 out;
  // (1 - (d00 + d00), s01 + s01, s02 + s02, 0 |
  //  s10 + s10, 1 - (d11 + d11), s12 + s12, 0)
  store(out.m, blend<0x14>(blend<0x42>(diagonal, sums), differences));
  // (s20 + s20, s21 + s21, 1 - (d22 + d22), 0)
  const F8 column2 = blend<0x02>(blend<0x01>(diagonal, sums), differences);
  _mm_storeu_ps(out.m + 8, __builtin_shufflevector(column2, column2, 0, 1, 2, 3));
  _mm_storeu_ps(out.m + 12, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
  return out;
}

struct VEXO_DETAIL_ABI EightPoints {
  using V = F8;
  static constexpr std::size_t kPoints = 8;
  static V splat(float f) noexcept { return avx::splat(f); }
  static V term(V a, V b) noexcept { return avx::term(a, b); }
  static V lanes(float a, float b, float c, float d) noexcept {
    return V{a, b, c, d, a, b, c, d};
  }
  static V add(V a, V b) noexcept { return a + b; }
  static V subtract(V a, V b) noexcept { return a - b; }
  static V multiply(V a, V b) noexcept { return a * b; }
  static V divide(V a, V b) noexcept { return a / b; }
  // w where |w| > DEGENERACY_THRESHOLD, 1 elsewhere, as sse2::divisor.
  static V divisor(V w) noexcept {
    const I8 magnitude = reinterpret_cast<I8>(w) & 0x7FFFFFFF;
    const I8 divides = reinterpret_cast<V>(magnitude) > splat(DEGENERACY_THRESHOLD);
    return __builtin_ia32_blendvps256(splat(1.0f), w, reinterpret_cast<V>(divides));
  }
  static V unpackLow(V a, V b) noexcept {
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
  }
  static V unpackHigh(V a, V b) noexcept {
    return __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
  }
  // _mm256_shuffle_ps: two lanes from a, two from b, in each half.
  template <int L>
  static V shuffle(V a, V b) noexcept {
    return __builtin_shufflevector(a, b, L & 3, (L >> 2) & 3, 8 + ((L >> 4) & 3),
                                   8 + ((L >> 6) & 3), 4 + (L & 3), 4 + ((L >> 2) & 3),
                                   12 + ((L >> 4) & 3), 12 + ((L >> 6) & 3));
  }
  template <int L>
  static V permute(V a) noexcept {
    return shuffle<L>(a, a);
  }
  // The insert builtin lets g++ fold the second load into it.
  static V halves(__m128 low, __m128 high) noexcept {
    return __builtin_ia32_vinsertf128_ps256(
        __builtin_shufflevector(low, low, 0, 1, 2, 3, -1, -1, -1, -1), high, 1);
  }
  // Points 0..3 in the low halves, 4..7 in the high ones.
  static void load(const vec3* p, V& a, V& b, V& c) noexcept {
    __m128 a0, b0, c0, a1, b1, c1;
    sse2::FourPoints::load(p, a0, b0, c0);
    sse2::FourPoints::load(p + 4, a1, b1, c1);
    a = halves(a0, a1);
    b = halves(b0, b1);
    c = halves(c0, c1);
  }
  static __m128 low(V v) noexcept { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
  // The extract builtin stores straight from the register under g++.
  static __m128 high(V v) noexcept { return __builtin_ia32_vextractf128_ps256(v, 1); }
  static void store(vec3* p, V a, V b, V c) noexcept {
    sse2::FourPoints::store(p, low(a), low(b), low(c));
    sse2::FourPoints::store(p + 4, high(a), high(b), high(c));
  }
};
VEXO_DETAIL_ABI inline std::size_t transformPoints(const mat4& m, const vec3* in,
                                                   vec3* out, std::size_t n) noexcept {
  return sse2::groups<EightPoints>(sse2::ProjectedPoints<EightPoints>(m), in, out, 0, n);
}
VEXO_DETAIL_ABI inline std::size_t transformAffinePoints(const mat4& m, const vec3* in,
                                                         vec3* out, std::size_t n) noexcept {
  return sse2::groups<EightPoints>(sse2::AffinePoints<EightPoints>(m), in, out, 0, n);
}
VEXO_DETAIL_ABI inline std::size_t transformVectors(const mat4& m, const vec3* in,
                                                    vec3* out, std::size_t n) noexcept {
  return sse2::groups<EightPoints>(sse2::Directions<EightPoints>(m), in, out, 0, n);
}
VEXO_DETAIL_ABI inline std::size_t rotate(const quat& q, const vec3* in, vec3* out,
                                          std::size_t n) noexcept {
  const sse2::Rotation<EightPoints> op(q);
  return sse2::groups<EightPoints>(op, in, out, sse2::pairs<EightPoints>(op, in, out, n), n);
}

// ------------------------------ invertedPair
// sse2::inverted twice over, a's matrix in the low 128-bit half of every
// register and b's in the high half: each half takes that kernel's
// operations in its order (every shuffle, unpack and permute here acts
// within a half), so each inverse has the bits of mat4::inverted. Both
// inverses run to the end; a singular or overflowing one is then cleared
// to the zero matrix, as its own kernel returns it.
//
// (x0, x1, y0, y1) and (x2, x3, y2, y3) in each half, as movelh(x, y) and
// movehl(y, x).
VEXO_DETAIL_ABI inline F8 lowPairs(F8 x, F8 y) noexcept {
  return __builtin_shufflevector(x, y, 0, 1, 8, 9, 4, 5, 12, 13);
}
VEXO_DETAIL_ABI inline F8 highPairs(F8 x, F8 y) noexcept {
  return __builtin_shufflevector(x, y, 2, 3, 10, 11, 6, 7, 14, 15);
}
// Bit 0: every lane of the low half is finite; bit 1: of the high half.
VEXO_DETAIL_ABI inline unsigned finiteHalves(F8 v) noexcept {
  const F8 d = v - v;
  const int unordered = __builtin_ia32_movmskps256(reinterpret_cast<F8>(d != d));
  return ((unordered & 0x0F) == 0 ? 1u : 0u) | ((unordered & 0xF0) == 0 ? 2u : 0u);
}
VEXO_DETAIL_ABI inline void invertedPair(const mat4& a, const mat4& b, mat4& inverseA,
                                         mat4& inverseB) noexcept {
  using G = EightPoints;
  const auto column = [&](int k) {
    return G::halves(_mm_loadu_ps(a.m + 4 * k), _mm_loadu_ps(b.m + 4 * k));
  };
  const F8 c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
  // sse2::minors
  const F8 u0 = G::shuffle<_MM_SHUFFLE(0, 0, 0, 0)>(c2, c0);
  const F8 u1 = G::shuffle<_MM_SHUFFLE(1, 1, 1, 1)>(c2, c0);
  const F8 u2 = G::shuffle<_MM_SHUFFLE(2, 2, 2, 2)>(c2, c0);
  const F8 u3 = G::shuffle<_MM_SHUFFLE(3, 3, 3, 3)>(c2, c0);
  const F8 v0 = G::shuffle<_MM_SHUFFLE(0, 0, 0, 0)>(c3, c1);
  const F8 v1 = G::shuffle<_MM_SHUFFLE(1, 1, 1, 1)>(c3, c1);
  const F8 v2 = G::shuffle<_MM_SHUFFLE(2, 2, 2, 2)>(c3, c1);
  const F8 v3 = G::shuffle<_MM_SHUFFLE(3, 3, 3, 3)>(c3, c1);
  const F8 y01 = term(u0, v1) - term(u1, v0), y02 = term(u0, v2) - term(u2, v0);
  const F8 y03 = term(u0, v3) - term(u3, v0), y12 = term(u1, v2) - term(u2, v1);
  const F8 y13 = term(u1, v3) - term(u3, v1), y23 = term(u2, v3) - term(u3, v2);
  // sse2::determinant4, in lanes 0 and 1 of each half
  constexpr int kSwap = _MM_SHUFFLE(1, 0, 3, 2);
  const F8 p05 = term(y01, permute<kSwap>(y23));
  const F8 p14 = term(y02, permute<kSwap>(y13));
  const F8 p23 = term(y03, permute<kSwap>(y12));
  const F8 first = (p05 - p14) + p23;
  const F8 det = ((highPairs(first, first) + p23) - p14) + p05;
  // sse2::inverted's rows and adjugate columns
  const F8 low1 = G::unpackLow(c1, c0), low3 = G::unpackLow(c3, c2);
  const F8 high1 = G::unpackHigh(c1, c0), high3 = G::unpackHigh(c3, c2);
  const F8 r0 = lowPairs(low1, low3), r1 = highPairs(low1, low3);
  const F8 r2 = lowPairs(high1, high3), r3 = highPairs(high1, high3);
  const F8 a0 = (term(r1, y23) - term(r2, y13)) + term(r3, y12);
  const F8 a1 = (term(r2, y03) - term(r0, y23)) - term(r3, y02);
  const F8 a2 = (term(r0, y13) - term(r1, y03)) + term(r3, y01);
  const F8 a3 = (term(r1, y02) - term(r0, y12)) - term(r2, y01);
  // sse2::singular of each half's lane 0. A singular half divides by 1:
  // its quotients are cleared below, and its zero, infinite or NaN
  // determinant would raise invalid or divide-by-zero in them.
  unsigned keep = (sse2::singular(G::low(det)) ? 0u : 1u) | (sse2::singular(G::high(det)) ? 0u : 2u);
  const I8 oddLanes = {0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN};
  F8 d = reinterpret_cast<F8>(reinterpret_cast<I8>(lowPairs(det, det)) ^ oddLanes);
  if (keep != 3u) {
    const F8 one = splat(1.0f);
    d = keep == 1u ? blend<0x0F>(one, d) : keep == 2u ? blend<0xF0>(one, d) : one;
  }
  const F8 q0 = a0 / d, q1 = a1 / d, q2 = a2 / d, q3 = a3 / d;
  // sse2::allFinite of each half
  const unsigned finite = finiteHalves((q0 + q1) + (q2 + q3));
  if (finite != 3u) {
    keep &= finite | (finiteHalves(q0) & finiteHalves(q1) & finiteHalves(q2) & finiteHalves(q3));
  }
  const F8 zero = {};
  F8 e0 = q0 + zero, e1 = q1 + zero, e2 = q2 + zero, e3 = q3 + zero;
  if (keep != 3u) {
    const int ka = (keep & 1u) ? -1 : 0, kb = (keep & 2u) ? -1 : 0;
    const I8 mask = {ka, ka, ka, ka, kb, kb, kb, kb};
    e0 = reinterpret_cast<F8>(reinterpret_cast<I8>(e0) & mask);
    e1 = reinterpret_cast<F8>(reinterpret_cast<I8>(e1) & mask);
    e2 = reinterpret_cast<F8>(reinterpret_cast<I8>(e2) & mask);
    e3 = reinterpret_cast<F8>(reinterpret_cast<I8>(e3) & mask);
  }
  inverseA = sse2::columns(G::low(e0), G::low(e1), G::low(e2), G::low(e3));
  inverseB = sse2::columns(G::high(e0), G::high(e1), G::high(e2), G::high(e3));
}
}  // namespace avx
#endif  // VEXO_DETAIL_AVX

}  // namespace detail
}  // namespace vexo

#pragma GCC diagnostic pop

// The function-like internal macros end here; the object-like ones stay for
// math3d_io.hpp and name nothing a program would define.
#undef VEXO_DETAIL_OPAQUE
#undef VEXO_DETAIL_KEEP_NEGATIVE_ZERO

#endif  // VEXO_MATH3D_HPP
