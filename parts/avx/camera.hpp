// 8 lanes: the two inverses unProject and pickRay take, at once.
#if defined(VEXO_DETAIL_AVX)
namespace vexo {
namespace detail {
namespace avx {

// ------------------------------ unProject
// The two inverses of unProject (and of pickRay) at once: sse2::inverted's
// PackedMinors over avx::EightPoints, a's matrix in the low 128-bit half of
// every register and b's in the high half, so each inverse has the bits of
// mat4::inverted. Both run to the end; a singular or overflowing one is
// then cleared to the zero matrix, as its own kernel returns it, and a
// singular one divides by 1 on the way, raising no exception.
//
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
  const sse2::PackedMinors<G> y(c0, c1, c2, c3);
  const F8 det = y.determinant();
  // sse2::singular of each half's lane 0. A singular half divides by 1:
  // its quotients are cleared below, and its zero, infinite or NaN
  // determinant would raise invalid or divide-by-zero in them.
  unsigned keep =
      (sse2::singular(G::low(det)) ? 0u : 1u) | (sse2::singular(G::high(det)) ? 0u : 2u);
  F8 d = y.divisor(det);
  if (keep != 3u) {
    const F8 one = splat(1.0f);
    d = keep == 1u ? blend<0x0F>(one, d) : keep == 2u ? blend<0xF0>(one, d) : one;
  }
  F8 q0, q1, q2, q3;
  y.adjugateOver(d, c0, c1, c2, c3, q0, q1, q2, q3);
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
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_AVX
