// ===========================================================================
// Target selection
//
// Nothing below this block reads a compiler or target macro; it defines the
// library's own switches, all named VEXO_DETAIL_*:
//   VEXO_DETAIL_SSE2         4-lane kernels (x86 with SSE2, unless VEXO_NO_SIMD)
//   VEXO_DETAIL_AVX          also the 8-lane kernels
//   VEXO_DETAIL_AVX512       also the 16-lane kernels of the batches (AVX-512F;
//                            their selects are the vector extensions' ?:,
//                            which clang++ has from 11 on)
//   VEXO_DETAIL_SSE2_QUAT    the quaternion product and rotate in 4 lanes; not
//                            where the products are FMA terms, since there the
//                            scalar formulas vectorize across a caller's loop
//   VEXO_DETAIL_SSE2_DETERMINANT  mat4::determinant in 4 lanes; not where g++
//                            targets AVX-512 with FMA terms, whose vectorizer
//                            packs a caller's loop of the scalar formula 8
//                            or 16 calls wide in a third to two thirds of
//                            the kernel's time. Elsewhere a packed loop of
//                            the formula is at most 15% ahead of the kernel
//                            (clang++ with AVX2) or behind it, and a loop of
//                            it that is not packed takes 1.5 to 1.9 times
//                            the kernel's time.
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
//   VEXO_DETAIL_OPAQUE(v)    an empty asm that claims to change v, with
//                            the operand constraint of the registers that
//                            the target's float arithmetic uses (below,
//                            each architecture's branch says why)
//   VEXO_DETAIL_OPAQUE_ANY(v)  the same for a 16-lane vector, in any of
//                            AVX-512's 32 registers (OPAQUE's constraint
//                            names the first 16 only, which costs a copy
//                            around each fence where the others are in use)
//   VEXO_DETAIL_KEEP_NEGATIVE_ZERO(v)  hides a -0 literal from clang++, which
//                            folds fma(a, b, -0) back into a*b
//   VEXO_DETAIL_TARGET       the target's name, "x86_sse42_avx2_fma_popcnt_crc32"
//                            or so, joined from the VEXO_DETAIL_NAME_* pieces
//   VEXO_DETAIL_ABI          tags a function's symbol with that name
//   VEXO_DETAIL_MXCSR, VEXO_DETAIL_FPCR, VEXO_DETAIL_FPSCR  where
//                            floatEnvironment::current() reads the rounding
//                            mode and the flush bits (the SSE control
//                            register, AArch64's FPCR, 32-bit ARM's FPSCR);
//                            none: <cfenv>'s rounding mode alone, on the
//                            targets that have no flush mode (riscv64,
//                            s390x, WebAssembly, x87) or one vexo does not
//                            report (POWER's non-IEEE mode)
//   VEXO_DETAIL_FIXED_ENVIRONMENT  the arithmetic has no environment: round
//                            to nearest, subnormals kept (soft-float ARM)
//
// The fence. An operand of the asm must hold the value, rounded, in a place
// the compiler cannot see into; the compiler then can neither fuse the
// product with the sum it feeds nor fold an operation on it away. Memory
// ("+m") works on every target but costs a store and a load, and on some a
// wrong result (WebAssembly with SIMD, below). So each architecture takes
// the register class its float arithmetic already uses, which costs
// nothing: the value is where the next instruction reads it. Not a general
// register where floats live elsewhere: that is a move out and back per
// product. The evidence for each is the probe's digest (tests/repro), the
// same in every build of the matrix of each architecture, and for the
// memory form on WebAssembly, the builds where it is not.

#if defined(__x86_64__) || defined(__i386__)
#if defined(__SSE_MATH__)
// Float arithmetic in SSE registers (x86-64 always; i686 with -msse2
// -mfpmath=sse, or clang++ with -msse2): "+x" is any XMM register, where a
// float is a float, rounded, with no excess precision. The SSE control
// register governs that arithmetic.
#define VEXO_DETAIL_OPAQUE(value) __asm__("" : "+x"(value))
#define VEXO_DETAIL_MXCSR 1
#else
// x87 arithmetic (excess precision: only with VEXO_ALLOW_INEXACT, refused
// otherwise). No XMM register may exist ("+x" is an impossible constraint
// there), and an x87 register ("+t") would keep the product's 64-bit
// significand: the store of the memory form rounds each fenced product to
// float, as close to exact as this arithmetic comes. The SSE control
// register, if any, does not govern x87 arithmetic: <cfenv> reads the x87
// control word's rounding mode; the x87 has no flush mode.
#define VEXO_DETAIL_OPAQUE(value) __asm__("" : "+m"(value))
#endif
#define VEXO_DETAIL_NAME_ISA "x86"
#if defined(__FMA__)
#define VEXO_DETAIL_FMA_TERMS 1
#endif
#if defined(__SSE2__) && !defined(VEXO_NO_SIMD)
#define VEXO_DETAIL_SSE2 1
// The 8-lane kernels shuffle with __builtin_shufflevector (g++ 12, clang++).
#if defined(__AVX__) && defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define VEXO_DETAIL_AVX 1
#if defined(__AVX512F__) && (!defined(__clang__) || __clang_major__ >= 11)
#define VEXO_DETAIL_AVX512 1
#define VEXO_DETAIL_OPAQUE_ANY(value) __asm__("" : "+v"(value))
#endif
#endif
#endif
#if !defined(VEXO_DETAIL_FMA_TERMS)
#define VEXO_DETAIL_SSE2_QUAT 1
#if defined(__clang__)
#define VEXO_DETAIL_THREE_LANES 1
#endif
#endif
#if !defined(VEXO_DETAIL_FMA_TERMS) || defined(__clang__) || !defined(__AVX512F__)
#define VEXO_DETAIL_SSE2_DETERMINANT 1
#endif
#if !defined(__AVX__)
#define VEXO_DETAIL_PINNED_PERMUTES 1
#endif
#endif
// The target's name: the feature levels, then one piece for each further
// feature that lets a compiler choose other instructions for vexo's code, so
// that two flag sets that differ in such a feature never share a name.
// Within a level each implies the ones before it (compilers turn off every
// level above one that is turned off), so the highest is the level's piece.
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
#elif defined(__SSE__)
#define VEXO_DETAIL_NAME_SSE "_sse"
#endif
#if defined(__AVX2__)
#define VEXO_DETAIL_NAME_AVX "_avx2"
#elif defined(__AVX__)
#define VEXO_DETAIL_NAME_AVX "_avx"
#endif
#if defined(__3dNOW_A__)
#define VEXO_DETAIL_NAME_3DNOW "_3dnowa"
#elif defined(__3dNOW__)
#define VEXO_DETAIL_NAME_3DNOW "_3dnow"
#else
#define VEXO_DETAIL_NAME_3DNOW ""
#endif
// MMX is part of every x86-64 target.
#if defined(__i386__) && defined(__MMX__)
#define VEXO_DETAIL_NAME_MMX "_mmx"
#else
#define VEXO_DETAIL_NAME_MMX ""
#endif
// AVX-512: F, then each subset that adds instructions a compiler chooses on
// its own.
#if defined(__AVX512F__)
#define VEXO_DETAIL_NAME_AVX512F "_avx512f"
#else
#define VEXO_DETAIL_NAME_AVX512F ""
#endif
#if defined(__AVX512VL__)
#define VEXO_DETAIL_NAME_AVX512VL "_vl"
#else
#define VEXO_DETAIL_NAME_AVX512VL ""
#endif
#if defined(__AVX512BW__)
#define VEXO_DETAIL_NAME_AVX512BW "_bw"
#else
#define VEXO_DETAIL_NAME_AVX512BW ""
#endif
#if defined(__AVX512DQ__)
#define VEXO_DETAIL_NAME_AVX512DQ "_dq"
#else
#define VEXO_DETAIL_NAME_AVX512DQ ""
#endif
#if defined(__AVX512CD__)
#define VEXO_DETAIL_NAME_AVX512CD "_cd"
#else
#define VEXO_DETAIL_NAME_AVX512CD ""
#endif
#if defined(__AVX512ER__)
#define VEXO_DETAIL_NAME_AVX512ER "_er"
#else
#define VEXO_DETAIL_NAME_AVX512ER ""
#endif
#if defined(__AVX512IFMA__)
#define VEXO_DETAIL_NAME_AVX512IFMA "_ifma"
#else
#define VEXO_DETAIL_NAME_AVX512IFMA ""
#endif
#if defined(__AVX512VBMI__)
#define VEXO_DETAIL_NAME_AVX512VBMI "_vbmi"
#else
#define VEXO_DETAIL_NAME_AVX512VBMI ""
#endif
#if defined(__AVX512VBMI2__)
#define VEXO_DETAIL_NAME_AVX512VBMI2 "_vbmi2"
#else
#define VEXO_DETAIL_NAME_AVX512VBMI2 ""
#endif
#if defined(__AVX512VNNI__)
#define VEXO_DETAIL_NAME_AVX512VNNI "_vnni"
#else
#define VEXO_DETAIL_NAME_AVX512VNNI ""
#endif
#if defined(__AVX512BITALG__)
#define VEXO_DETAIL_NAME_AVX512BITALG "_bitalg"
#else
#define VEXO_DETAIL_NAME_AVX512BITALG ""
#endif
#if defined(__AVX512VPOPCNTDQ__)
#define VEXO_DETAIL_NAME_AVX512VPOPCNTDQ "_vpopcntdq"
#else
#define VEXO_DETAIL_NAME_AVX512VPOPCNTDQ ""
#endif
#if defined(__AVX512BF16__)
#define VEXO_DETAIL_NAME_AVX512BF16 "_bf16"
#else
#define VEXO_DETAIL_NAME_AVX512BF16 ""
#endif
#if defined(__AVX512FP16__)
#define VEXO_DETAIL_NAME_AVX512FP16 "_fp16"
#else
#define VEXO_DETAIL_NAME_AVX512FP16 ""
#endif
// Multiply-adds, half-precision conversions, dot products.
#if defined(__FMA__)
#define VEXO_DETAIL_NAME_FMA "_fma"
#else
#define VEXO_DETAIL_NAME_FMA ""
#endif
#if defined(__FMA4__)
#define VEXO_DETAIL_NAME_FMA4 "_fma4"
#else
#define VEXO_DETAIL_NAME_FMA4 ""
#endif
#if defined(__XOP__)
#define VEXO_DETAIL_NAME_XOP "_xop"
#else
#define VEXO_DETAIL_NAME_XOP ""
#endif
#if defined(__F16C__)
#define VEXO_DETAIL_NAME_F16C "_f16c"
#else
#define VEXO_DETAIL_NAME_F16C ""
#endif
#if defined(__AVXVNNI__)
#define VEXO_DETAIL_NAME_AVXVNNI "_avxvnni"
#else
#define VEXO_DETAIL_NAME_AVXVNNI ""
#endif
// Bit manipulation and other integer instructions.
#if defined(__BMI__)
#define VEXO_DETAIL_NAME_BMI "_bmi"
#else
#define VEXO_DETAIL_NAME_BMI ""
#endif
#if defined(__BMI2__)
#define VEXO_DETAIL_NAME_BMI2 "_bmi2"
#else
#define VEXO_DETAIL_NAME_BMI2 ""
#endif
#if defined(__LZCNT__)
#define VEXO_DETAIL_NAME_LZCNT "_lzcnt"
#else
#define VEXO_DETAIL_NAME_LZCNT ""
#endif
#if defined(__POPCNT__)
#define VEXO_DETAIL_NAME_POPCNT "_popcnt"
#else
#define VEXO_DETAIL_NAME_POPCNT ""
#endif
#if defined(__TBM__)
#define VEXO_DETAIL_NAME_TBM "_tbm"
#else
#define VEXO_DETAIL_NAME_TBM ""
#endif
#if defined(__MOVBE__)
#define VEXO_DETAIL_NAME_MOVBE "_movbe"
#else
#define VEXO_DETAIL_NAME_MOVBE ""
#endif
#if defined(__LAHF_SAHF__)
#define VEXO_DETAIL_NAME_LAHF_SAHF "_sahf"
#else
#define VEXO_DETAIL_NAME_LAHF_SAHF ""
#endif
#if defined(__SSE4A__)
#define VEXO_DETAIL_NAME_SSE4A "_sse4a"
#else
#define VEXO_DETAIL_NAME_SSE4A ""
#endif
// Prefetches, checksums, carry-less products, Galois-field affine maps.
#if defined(__PRFCHW__)
#define VEXO_DETAIL_NAME_PRFCHW "_prfchw"
#else
#define VEXO_DETAIL_NAME_PRFCHW ""
#endif
#if defined(__PREFETCHWT1__)
#define VEXO_DETAIL_NAME_PREFETCHWT1 "_prefetchwt1"
#else
#define VEXO_DETAIL_NAME_PREFETCHWT1 ""
#endif
#if defined(__CRC32__)
#define VEXO_DETAIL_NAME_CRC32 "_crc32"
#else
#define VEXO_DETAIL_NAME_CRC32 ""
#endif
#if defined(__PCLMUL__)
#define VEXO_DETAIL_NAME_PCLMUL "_pclmul"
#else
#define VEXO_DETAIL_NAME_PCLMUL ""
#endif
#if defined(__VPCLMULQDQ__)
#define VEXO_DETAIL_NAME_VPCLMULQDQ "_vpclmulqdq"
#else
#define VEXO_DETAIL_NAME_VPCLMULQDQ ""
#endif
#if defined(__GFNI__)
#define VEXO_DETAIL_NAME_GFNI "_gfni"
#else
#define VEXO_DETAIL_NAME_GFNI ""
#endif
// No piece for the features whose instructions only their own intrinsics and
// builtins emit, none of which vexo uses, so that vexo's code is the same
// with them and without (cryptography, random numbers, system state, cache
// control, transactions, tiles, and Xeon Phi's gather prefetches and
// four-iteration forms): __ABM__ (the pair of __LZCNT__ and __POPCNT__),
// __ADX__, __AES__, __VAES__, __SHA__, __RDRND__, __RDSEED__, __RDPID__,
// __FSGSBASE__, __FXSR__, __XSAVE__, __XSAVEC__, __XSAVEOPT__, __XSAVES__,
// __CLFLUSHOPT__, __CLWB__, __CLZERO__, __CLDEMOTE__, __MWAITX__, __PKU__,
// __SGX__, __PCONFIG__, __WBNOINVD__, __PTWRITE__, __RTM__, __SHSTK__,
// __TSXLDTRK__, __SERIALIZE__, __ENQCMD__, __MOVDIRI__, __MOVDIR64B__,
// __WAITPKG__, __UINTR__, __HRESET__, __KL__, __WIDEKL__, __INVPCID__,
// __LWP__, __AMX_TILE__, __AMX_INT8__, __AMX_BF16__ (clang++:
// __AMXTILE__, __AMXINT8__, __AMXBF16__), __AVX512PF__,
// __AVX5124FMAPS__, __AVX5124VNNIW__, __AVX512VP2INTERSECT__.
#define VEXO_DETAIL_NAME_FEATURES                                                                  \
  VEXO_DETAIL_NAME_MMX VEXO_DETAIL_NAME_3DNOW VEXO_DETAIL_NAME_AVX512F VEXO_DETAIL_NAME_AVX512VL   \
      VEXO_DETAIL_NAME_AVX512BW VEXO_DETAIL_NAME_AVX512DQ VEXO_DETAIL_NAME_AVX512CD                \
          VEXO_DETAIL_NAME_AVX512ER VEXO_DETAIL_NAME_AVX512IFMA VEXO_DETAIL_NAME_AVX512VBMI        \
              VEXO_DETAIL_NAME_AVX512VBMI2 VEXO_DETAIL_NAME_AVX512VNNI                             \
                  VEXO_DETAIL_NAME_AVX512BITALG VEXO_DETAIL_NAME_AVX512VPOPCNTDQ                   \
                      VEXO_DETAIL_NAME_AVX512BF16 VEXO_DETAIL_NAME_AVX512FP16 VEXO_DETAIL_NAME_FMA \
                          VEXO_DETAIL_NAME_FMA4 VEXO_DETAIL_NAME_XOP VEXO_DETAIL_NAME_F16C         \
                              VEXO_DETAIL_NAME_AVXVNNI VEXO_DETAIL_NAME_BMI VEXO_DETAIL_NAME_BMI2  \
                                  VEXO_DETAIL_NAME_LZCNT VEXO_DETAIL_NAME_POPCNT                   \
                                      VEXO_DETAIL_NAME_TBM VEXO_DETAIL_NAME_MOVBE                  \
                                          VEXO_DETAIL_NAME_LAHF_SAHF VEXO_DETAIL_NAME_SSE4A        \
                                              VEXO_DETAIL_NAME_PRFCHW VEXO_DETAIL_NAME_PREFETCHWT1 \
                                                  VEXO_DETAIL_NAME_CRC32 VEXO_DETAIL_NAME_PCLMUL   \
                                                      VEXO_DETAIL_NAME_VPCLMULQDQ                  \
                                                          VEXO_DETAIL_NAME_GFNI
#elif defined(__aarch64__)
// "+w": any SIMD and floating-point register, s0-s31 for a float, where
// AArch64's scalar float arithmetic runs. Every AArch64 target has FMA, so
// the products that feed a sum are fma(a, b, -0) terms and this fence holds
// the products returned as they are, and opaque() values. FPCR holds the
// rounding mode and FZ.
#define VEXO_DETAIL_OPAQUE(value) __asm__("" : "+w"(value))
#define VEXO_DETAIL_NAME_ISA "a64"
#define VEXO_DETAIL_FPCR 1
#define VEXO_DETAIL_FMA_TERMS 1
#if defined(__ARM_FEATURE_SVE2)
#define VEXO_DETAIL_NAME_SSE "_sve2"
#elif defined(__ARM_FEATURE_SVE)
#define VEXO_DETAIL_NAME_SSE "_sve"
#endif
#elif defined(__arm__) && defined(__ARM_FP) && (__ARM_FP & 4)
// 32-bit ARM with a VFP unit that does single precision (armhf; armel with
// -mfloat-abi=softfp and an -mfpu): "+t" is the
// single-precision register s0-s31 in both compilers ("w" is documented by
// g++ for 64-bit values only). VFPv4's vfma is fused, so the fence holds
// every product there. NEON's float arithmetic flushes subnormals whatever
// FPSCR says; neither compiler uses it for float code unless told that
// inexact results are fine. FPSCR holds the rounding mode and FZ.
#define VEXO_DETAIL_OPAQUE(value) __asm__("" : "+t"(value))
#define VEXO_DETAIL_NAME_ISA "arm"
#define VEXO_DETAIL_FPSCR 1
#if defined(__ARM_NEON)
#define VEXO_DETAIL_NAME_SSE "_neon"
#endif
#elif defined(__arm__)
// 32-bit ARM without a floating-point unit (armel): each operation is a call
// into the compiler's soft-float library, its float in a general register,
// so "+r" holds it where the next call takes it; memory would add a store
// and a load per product. That library rounds to nearest and keeps
// subnormals whatever <cfenv> is told (glibc sets a VFP unit's FPSCR where
// the processor has one, which this code does not use). The name keeps
// these symbols apart from the VFP build's, which has the same calling
// convention with -mfloat-abi=softfp and so can be linked with it.
#define VEXO_DETAIL_OPAQUE(value) __asm__("" : "+r"(value))
#define VEXO_DETAIL_NAME_ISA "arm_soft"
#define VEXO_DETAIL_FIXED_ENVIRONMENT 1
#elif defined(__riscv) && defined(__riscv_flen)
// RISC-V with the F extension: "+f" is any floating-point register f0-f31,
// where its float arithmetic runs; fmadd.s is fused, so the fence holds
// every product. fcsr has the rounding mode (<cfenv>) and no flush mode:
// RISC-V keeps subnormals always.
#define VEXO_DETAIL_OPAQUE(value) __asm__("" : "+f"(value))
#define VEXO_DETAIL_NAME_ISA "rv"
#elif defined(__powerpc__) && defined(__VSX__)
// POWER with VSX (ppc64le's baseline, POWER8): "+wa" is any of the 64 VSX
// registers, which scalar float arithmetic (fmuls, xsmulsp) and the
// compilers' vector code share; "+f" would allow only the 32 that overlay
// the classic floating-point registers, a copy where the value is in one
// of the others. fmadds is fused, so the fence holds every product. FPSCR's
// rounding mode is <cfenv>'s; its non-IEEE mode (NI), whose effect the
// architecture leaves to each processor, is not reported.
#define VEXO_DETAIL_OPAQUE(value) __asm__("" : "+wa"(value))
#define VEXO_DETAIL_NAME_ISA "ppc"
#elif defined(__s390x__)
// z/Architecture: "+f" is the floating-point register f0-f15, where scalar
// float arithmetic runs (with the vector facility those are the first
// halves of v0-v15); maebr is fused, so the fence holds every product. The
// floating-point control register has the rounding mode (<cfenv>) and no
// flush mode.
#define VEXO_DETAIL_OPAQUE(value) __asm__("" : "+f"(value))
#define VEXO_DETAIL_NAME_ISA "s390"
#elif defined(__wasm__)
// WebAssembly has no registers to name: "+r" is a local of the value's own
// type, f32 here, which the engine keeps in a machine register. With
// -msimd128, clang++ 14 (emscripten 3.1.6) miscompiles the memory form at
// -O2 and -O3: the products of mat4 * vec4's row 0 were each stored to one
// shared stack slot and all reloaded after the last store, so mat4 * vec4
// and what is built on it (18 lines of the probe's digest) gave wrong
// values, not last bits. With "+r" every build of the matrix gives the
// probe's digest, SIMD or not. WebAssembly keeps subnormals and rounds to
// nearest, with no environment to change.
#define VEXO_DETAIL_OPAQUE(value) __asm__("" : "+r"(value))
#define VEXO_DETAIL_NAME_ISA "wasm"
#if defined(__wasm_simd128__)
#define VEXO_DETAIL_NAME_SSE "_simd128"
#endif
#else
// Any other target: memory is the one operand every target has.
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
#else
#define VEXO_DETAIL_NAME_PATH ""
#endif
// What a build under VEXO_ALLOW_INEXACT gives up, one piece for each flag a
// macro reveals. Under -ffast-math both compilers also assume finite math
// and no signed zeros, but g++ may still be told -fno-reciprocal-math or
// -fno-associative-math after it.
#if defined(__FAST_MATH__)
#define VEXO_DETAIL_NAME_FAST_MATH "_fastmath"
#else
#define VEXO_DETAIL_NAME_FAST_MATH ""
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__ && !defined(__FAST_MATH__)
#define VEXO_DETAIL_NAME_FINITE_MATH "_finitemath"
#else
#define VEXO_DETAIL_NAME_FINITE_MATH ""
#endif
#if defined(__NO_SIGNED_ZEROS__) && !defined(__FAST_MATH__)
#define VEXO_DETAIL_NAME_NO_SIGNED_ZEROS "_nosignedzeros"
#else
#define VEXO_DETAIL_NAME_NO_SIGNED_ZEROS ""
#endif
#if defined(__RECIPROCAL_MATH__)
#define VEXO_DETAIL_NAME_RECIPROCAL_MATH "_reciprocal"
#else
#define VEXO_DETAIL_NAME_RECIPROCAL_MATH ""
#endif
#if defined(__ASSOCIATIVE_MATH__)
#define VEXO_DETAIL_NAME_ASSOCIATIVE_MATH "_associative"
#else
#define VEXO_DETAIL_NAME_ASSOCIATIVE_MATH ""
#endif
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#define VEXO_DETAIL_NAME_EXCESS "_excess"
#else
#define VEXO_DETAIL_NAME_EXCESS ""
#endif
#ifndef VEXO_DETAIL_NAME_SSE
#define VEXO_DETAIL_NAME_SSE ""
#endif
#ifndef VEXO_DETAIL_NAME_AVX
#define VEXO_DETAIL_NAME_AVX ""
#endif
#ifndef VEXO_DETAIL_NAME_FEATURES
#define VEXO_DETAIL_NAME_FEATURES ""
#endif
#define VEXO_DETAIL_TARGET                                                                 \
  VEXO_DETAIL_NAME_ISA VEXO_DETAIL_NAME_SSE VEXO_DETAIL_NAME_AVX VEXO_DETAIL_NAME_FEATURES \
      VEXO_DETAIL_NAME_PATH VEXO_DETAIL_NAME_FAST_MATH VEXO_DETAIL_NAME_FINITE_MATH        \
          VEXO_DETAIL_NAME_NO_SIGNED_ZEROS VEXO_DETAIL_NAME_RECIPROCAL_MATH                \
              VEXO_DETAIL_NAME_ASSOCIATIVE_MATH VEXO_DETAIL_NAME_EXCESS

// Inline functions that the compiler does not inline are emitted once per
// file and the linker keeps one copy for the whole program. So every
// function vexo defines, public or internal, carries the target's name as an
// ABI tag: its C++ name stays as it is and only its symbol changes (for
// example vexo::vec3::normalized[abi:x86_sse2]() against
// vexo::vec3::normalized[abi:x86_sse42_avx2_fma_popcnt_crc32]() with -mavx2
// -mfma); a lambda's symbol, like any local entity's, carries the tag of the
// function around it. The types are not tagged, so a program's own
// functions that take or return vexo types keep one symbol for every target.
// (g++ ignores the tag on a namespace, so a target-named namespace would need
// its name pasted by a macro at every use.) For the same reason vexo calls
// no inline function of the standard library, whose copies carry no tag
// (libstdc++'s std::sin(float) is one): its math functions are the
// compilers' builtins, __builtin_sinf and the like, which call the C
// library's sinf, cosf, tanf, acosf, atan2f and sqrtf or become one
// instruction.
#define VEXO_DETAIL_ABI __attribute__((abi_tag(VEXO_DETAIL_TARGET)))

#if defined(VEXO_DETAIL_SSE2)
// SSE2 intrinsics only: <immintrin.h> adds about a third of a second to
// every file that includes vexo, so the AVX and FMA kernels use the
// compilers' vector extensions and builtins instead.
#include <emmintrin.h>
#endif
#if !defined(VEXO_DETAIL_MXCSR) && !defined(VEXO_DETAIL_FPCR) && !defined(VEXO_DETAIL_FPSCR) && \
    !defined(VEXO_DETAIL_FIXED_ENVIRONMENT)
#include <cfenv>
#endif
