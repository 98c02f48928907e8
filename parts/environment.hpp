namespace vexo {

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
  bool flushesToZero;     // subnormal results become zero (x86 MXCSR.FTZ; ARM FPCR/FPSCR.FZ)
  bool denormalsAreZero;  // subnormal inputs count as zero (x86 MXCSR.DAZ; ARM FPCR/FPSCR.FZ)

  // Results are the documented bits, the same on every build.
  VEXO_DETAIL_ABI constexpr bool isDefault() const noexcept {
    return roundsToNearest && !flushesToZero && !denormalsAreZero;
  }
  // Results are the same bits on every build, the documented ones where
  // isDefault() holds too.
  VEXO_DETAIL_ABI constexpr bool isReproducible() const noexcept { return roundsToNearest; }

  // The calling thread's environment as vexo's arithmetic sees it: on x86
  // the SSE control register (which governs float arithmetic there, not the
  // x87 control word), on AArch64 the FPCR, on 32-bit ARM with VFP the
  // FPSCR; with soft-float ARM, whose library always rounds to nearest and
  // keeps subnormals, the default; elsewhere <cfenv>'s rounding mode with
  // neither flush reported: riscv64, s390x, WebAssembly and the x87 have no
  // flush mode, and POWER's non-IEEE mode is left to each processor and not
  // reported. For a start-up check such as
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
#elif defined(VEXO_DETAIL_FPSCR)
    // The same layout as FPCR: RMode in bits 22-23, FZ in bit 24, which on
    // VFP flushes subnormal operands and results alike.
    unsigned fpscr;
    __asm__ __volatile__("vmrs %0, fpscr" : "=r"(fpscr));
    const bool flushes = (fpscr & (1u << 24)) != 0;
    return floatEnvironment{((fpscr >> 22) & 3u) == 0, flushes, flushes};
#elif defined(VEXO_DETAIL_FIXED_ENVIRONMENT)
    return floatEnvironment{true, false, false};
#else
    return floatEnvironment{std::fegetround() == FE_TONEAREST, false, false};
#endif
  }
};

}  // namespace vexo
