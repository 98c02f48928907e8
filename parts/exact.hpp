// Floats are compared exactly on purpose: == and != against 0, 1 and each
// other choose the degenerate cases and the affine bottom row, and are the
// exact operator== of every type, as documented. -Wfloat-equal, which
// strict projects turn on, is off for vexo's own code from here to the end
// of the last part (templates instantiated by the including file
// included), and the including file's setting is restored after it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"

namespace vexo {

struct vec2;
struct vec3;
struct vec4;
struct mat3;
struct mat4;
struct quat;
struct trs;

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
//     another value, or multiplies again (the weights of the curves). Where the target has FMA (x86 with -mfma or an -march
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
VEXO_DETAIL_ABI constexpr bool runtime() noexcept { return !__builtin_is_constant_evaluated(); }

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

}  // namespace detail
}  // namespace vexo
