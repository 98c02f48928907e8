namespace vexo {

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
VEXO_DETAIL_ABI constexpr float product(float a, float b) noexcept { return detail::mul(a, b); }

// Sums of products, left to right, each product rounded on its own:
//   a0*b0 + a1*b1
//   (a0*b0 + a1*b1) + a2*b2
//   ((a0*b0 + a1*b1) + a2*b2) + a3*b3
// the same sums as vec3::dot (three pairs) and the rows of mat4 * vec4
// (four pairs). Products of zero with the same signs keep that sign: the
// sum of -0 products is -0.
VEXO_DETAIL_ABI constexpr float sumOfProducts(float a0, float b0, float a1, float b1) noexcept {
  return detail::term(a0, b0) + detail::term(a1, b1);
}
VEXO_DETAIL_ABI constexpr float sumOfProducts(float a0, float b0, float a1, float b1, float a2,
                                              float b2) noexcept {
  return (detail::term(a0, b0) + detail::term(a1, b1)) + detail::term(a2, b2);
}
VEXO_DETAIL_ABI constexpr float sumOfProducts(float a0, float b0, float a1, float b1, float a2,
                                              float b2, float a3, float b3) noexcept {
  return ((detail::term(a0, b0) + detail::term(a1, b1)) + detail::term(a2, b2)) +
         detail::term(a3, b3);
}

}  // namespace vexo
