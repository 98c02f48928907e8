// 8 lanes: mat4 * mat4, multiplyAffine.
#if defined(VEXO_DETAIL_AVX)
namespace vexo {
namespace detail {
namespace avx {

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
    const F8 s012 =
        (term(c0, broadcast<0>(v)) + term(c1, broadcast<1>(v))) + term(c2, broadcast<2>(v));
    return s012 + term(c3, broadcast<3>(v));
  };
  const F8 r01 = columns(0), r23 = columns(2);
  mat4 out;
  store(out.m, r01);
  store(out.m + 8, r23);
  return out;
}

// ------------------------------ multiplyAffine
// sse2::multiplyAffine two columns a register, as multiply: a's columns
// in both halves, the sums of columns 0 and 1 and of columns 2 and 3, a's
// column 3 added to the upper half of the second and blended in (adding
// anything to column 2 could change it: -0 + +0 is +0), then lanes 3 and 7
// (row 3, a's bottom row times b's elements, as in 4 lanes) set to +0 and
// 1.
VEXO_DETAIL_ABI inline mat4 multiplyAffine(const mat4& a, const mat4& b) noexcept {
  const I8 rows = {-1, -1, -1, 0, -1, -1, -1, 0};
  const auto clear = [&](F8 v) { return reinterpret_cast<F8>(reinterpret_cast<I8>(v) & rows); };
  const F8 a01 = load(a.m);
  const F8 c0 = bothHalves(a.m), c1 = __builtin_ia32_vperm2f128_ps256(a01, a01, 0x11);
  const F8 c2 = bothHalves(a.m + 8), t = bothHalves(a.m + 12);
  const auto columns = [&](int j) {
    const F8 v = load(b.m + 4 * j);
    return (term(c0, broadcast<0>(v)) + term(c1, broadcast<1>(v))) + term(c2, broadcast<2>(v));
  };
  const F8 s23 = columns(2);
  const I8 one = {0, 0, 0, 0, 0, 0, 0, 0x3F800000};
  const F8 r23 = reinterpret_cast<F8>(reinterpret_cast<I8>(clear(blend<0xF0>(s23, s23 + t))) | one);
  const F8 r01 = clear(columns(0));
  mat4 out;
  store(out.m, r01);
  store(out.m + 8, r23);
  return out;
}

}  // namespace avx
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_AVX
