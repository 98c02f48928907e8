namespace vexo {

// ------------------------------ mat4 * vec4
// M * v: row r of the result is
// ((at(0,r)*v.x + at(1,r)*v.y) + at(2,r)*v.z) + at(3,r)*v.w. No divide.
VEXO_DETAIL_ABI constexpr vec4 mat4::operator*(const vec4& v) const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::multiply(*this, v);
#endif
  return vec4(row(0, v), row(1, v), row(2, v), row(3, v));
}

// ------------------------------ mat4 * mat4
// this * o: applying the result applies o first, then this. Column j of
// the product is *this * o.column(j), the four row sums of operator*
// above in their order, so (a * b).column(j) is a * b.column(j) bit for
// bit; the 64 products are neither shared nor reordered.
VEXO_DETAIL_ABI constexpr mat4 mat4::operator*(const mat4& o) const noexcept {
#if defined(VEXO_DETAIL_AVX)
  if (detail::runtime()) return detail::avx::multiply(*this, o);
#endif
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::multiply(*this, o);
#endif
  return fromColumns(*this * o.column(0), *this * o.column(1), *this * o.column(2),
                     *this * o.column(3));
}

// ------------------------------ transformVector
// The direction v, with w = 0: translation and row 3 play no part and
// nothing is divided. Row r of the result is
// (at(0,r)*v.x + at(1,r)*v.y) + at(2,r)*v.z, the first three terms of
// operator*'s row sum. Its fourth term, at(3,r)*0, is not added: it is
// +0 or -0 and so changes nothing, except that a -0 sum plus a +0 term
// would come out +0.
VEXO_DETAIL_ABI constexpr vec3 mat4::transformVector(const vec3& v) const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::transformVector(*this, v);
#endif
  using detail::term;
  return vec3((term(m[0], v.x) + term(m[4], v.y)) + term(m[8], v.z),
              (term(m[1], v.x) + term(m[5], v.y)) + term(m[9], v.z),
              (term(m[2], v.x) + term(m[6], v.y)) + term(m[10], v.z));
}

// ------------------------------ transformPoint
// The point p with w = 1 through the four row sums of operator*, then
// vec4::perspectiveDivide(): the plain image for an affine matrix,
// normalized device coordinates for a projection, and the undivided x, y, z
// when |w| is not above DEGENERACY_THRESHOLD. Row r is
// ((at(0,r)*p.x + at(1,r)*p.y) + at(2,r)*p.z) + at(3,r): the fourth term
// at(3,r)*1 is at(3,r) exactly, so column 3 is added as it stands, by
// every path (with flush-to-zero set, a multiplication by 1 would flush a
// denormal element that the sum keeps).
VEXO_DETAIL_ABI constexpr vec3 mat4::transformPoint(const vec3& p) const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::transformPoint(*this, p);
#endif
  return vec4(pointRow(0, p), pointRow(1, p), pointRow(2, p), pointRow(3, p)).perspectiveDivide();
}

// ------------------------------ multiplyAffine
// a * b for two affine matrices: both bottom rows are taken as (0, 0, 0, 1)
// and never read, and the result's is (+0, +0, +0, 1). With a_rk for
// a.at(k, r) (row r, column k) and b_kc alike, element (r, c) for r < 3 is
//   c < 3:  (a_r0*b_0c + a_r1*b_1c) + a_r2*b_2c
//   c = 3:  ((a_r0*b_03 + a_r1*b_13) + a_r2*b_23) + a_r3
// the first three terms of mat4 * mat4's sum in its order; the fourth,
// a_r3*b_3c, is a_r3*0 or a_r3*1, so a_r3 is added as it stands (as
// transformPoint adds column 3) or not at all (as transformVector leaves
// at(3,r)*0 out). Column c < 3 is a.transformVector of b's column c, column
// 3 rows 0..2 of the sums transformPoint divides. No divide. (The vector
// kernels form a's bottom row times b's elements in a lane they drop: its
// bits reach nothing, but a bottom row near FLT_MAX can raise overflow.)
//
// When both bottom rows are (+-0, +-0, +-0, 1) and every product of
// a * b is finite, this is a * b bit for bit but in these elements:
//   * r, c < 3, in every rounding mode but downward: where the three terms
//     sum to -0 and a_r3*b_3c is +0 (a_r3 and b_3c of one sign), a * b
//     adds it and has +0, this -0. a = translate(1, 1, 1) and b whose
//     column 0 is (-0, -0, -0, 0) give it in rows 0..2 of column 0.
//   * row 3, c < 3: a * b sums signed zeros there, -0 where all four
//     terms are -0 (rounding downward, where one is); this is +0.
//   * with denormals-are-zero set, r, c < 3: a * b adds a zero to a
//     subnormal sum of three terms, which reads it as zero; this keeps it.
//   * with flush-to-zero set and denormals-are-zero not, c = 3: a * b
//     flushes a subnormal a_r3 in a_r3*1, this adds it as it stands.
VEXO_DETAIL_ABI constexpr mat4 mat4::multiplyAffine(const mat4& a, const mat4& b) noexcept {
#if defined(VEXO_DETAIL_AVX)
  if (detail::runtime()) return detail::avx::multiplyAffine(a, b);
#endif
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::multiplyAffine(a, b);
#endif
  using detail::term;
  mat4 out;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) {
      const float sum = (term(a.m[r], b.m[4 * c]) + term(a.m[4 + r], b.m[4 * c + 1])) +
                        term(a.m[8 + r], b.m[4 * c + 2]);
      out.m[4 * c + r] = c < 3 ? sum : sum + a.m[12 + r];
    }
  }
  out.m[15] = 1.0f;
  return out;
}

VEXO_DETAIL_ABI constexpr float mat4::row(int r, const vec4& v) const noexcept {
  return ((detail::term(m[r], v.x) + detail::term(m[4 + r], v.y)) + detail::term(m[8 + r], v.z)) +
         detail::term(m[12 + r], v.w);
}

// row(r, (p, 1)) with at(3,r) in place of its product by 1 (transformPoint).
VEXO_DETAIL_ABI constexpr float mat4::pointRow(int r, const vec3& p) const noexcept {
  return ((detail::term(m[r], p.x) + detail::term(m[4 + r], p.y)) + detail::term(m[8 + r], p.z)) +
         m[12 + r];
}

}  // namespace vexo
