// ===========================================================================
// Refused builds
//
// Compilers and standards that cannot build the header, and builds in which
// exact results are impossible, are refused with a message saying why.
// Flags that leave vexo's bits as they are build as usual: -fno-math-errno,
// -fno-trapping-math, -frounding-math, -fsignaling-nans, -fcx-limited-range.
#if !defined(__GNUC__) && !defined(__clang__)
#error \
    "vexo: this compiler is not supported. vexo keeps each product rounded on its own with GNU extended asm and builtins, which g++ and clang++ (and compilers based on them) provide."
#elif (defined(__clang__) && __clang_major__ < 9) || (!defined(__clang__) && __GNUC__ < 9)
#error \
    "vexo: needs g++ 9 or clang++ 9 or later (for __builtin_is_constant_evaluated, which keeps constexpr results exact)."
#elif __cplusplus < 201402L
#error \
    "vexo: needs C++14 or later (-std=c++14): its constexpr builders and accessors use C++14's relaxed constexpr."
#endif
#ifndef VEXO_ALLOW_INEXACT
#if defined(__FAST_MATH__)
#error \
    "vexo: -ffast-math / -Ofast reorders sums, turns divisions into reciprocal multiplications and folds NaN tests, so vexo cannot give exact results. Build without it (for example -O3 instead of -Ofast), or define VEXO_ALLOW_INEXACT to accept inexact results."
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error \
    "vexo: -ffinite-math-only folds the NaN tests that choose vexo's degenerate fallbacks. Build without it, or define VEXO_ALLOW_INEXACT to accept inexact results."
#endif
// The three flags that -funsafe-math-optimizations sets, which g++ reveals
// one by one (under -ffast-math the message above says it all). clang++
// defines no macro for them: there they cannot be refused.
#if defined(__RECIPROCAL_MATH__) && !defined(__FAST_MATH__)
#error \
    "vexo: -freciprocal-math (or -funsafe-math-optimizations) turns divisions into multiplications by a reciprocal, which rounds twice, so vexo cannot give exact results. Build without it, or define VEXO_ALLOW_INEXACT to accept inexact results."
#endif
#if defined(__ASSOCIATIVE_MATH__) && !defined(__FAST_MATH__)
#error \
    "vexo: -fassociative-math (or -funsafe-math-optimizations) reorders sums, so vexo cannot give exact results. Build without it, or define VEXO_ALLOW_INEXACT to accept inexact results."
#endif
#if defined(__NO_SIGNED_ZEROS__) && !defined(__FAST_MATH__)
#error \
    "vexo: -fno-signed-zeros (or -funsafe-math-optimizations) lets the compiler drop the -0 that keeps a product rounded on its own, fusing it into the sum it feeds, and change the sign of zero results, so vexo cannot give exact results. Build without it, or define VEXO_ALLOW_INEXACT to accept inexact results."
#endif
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error \
    "vexo: float expressions are evaluated in excess precision (FLT_EVAL_METHOD is not 0, as with x87 -mfpmath=387), so products and sums are not rounded to float one by one. Build with SSE arithmetic (-msse2 -mfpmath=sse), or define VEXO_ALLOW_INEXACT to accept inexact results."
#endif
#endif
