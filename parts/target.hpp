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
