namespace vexo {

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

// ------------------------------ determinant
// By the 2x2 minors of columns 0 and 1 and of columns 2 and 3 (Laplace's
// expansion along the first two columns), for rows i < j:
//   s_ij = at(0,i)*at(1,j) - at(0,j)*at(1,i)
//   t_ij = at(2,i)*at(3,j) - at(2,j)*at(3,i)
//   det  = ((((s01*t23 - s02*t13) + s03*t12) + s12*t03) - s13*t02) + s23*t01
VEXO_DETAIL_ABI constexpr float mat4::determinant() const noexcept {
#if defined(VEXO_DETAIL_SSE2_DETERMINANT)
  if (detail::runtime()) return detail::sse2::determinant(*this);
#endif
  return minors().determinant();
}

// ------------------------------ inverted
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
VEXO_DETAIL_ABI constexpr mat4 mat4::inverted() const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::inverted(*this);
#endif
  using detail::term;
  const Minors mi = minors();
  const float s01 = mi.s01, s02 = mi.s02, s03 = mi.s03, s12 = mi.s12, s13 = mi.s13, s23 = mi.s23,
              t01 = mi.t01, t02 = mi.t02, t03 = mi.t03, t12 = mi.t12, t13 = mi.t13, t23 = mi.t23;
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

// ------------------------------ invertedAffine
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
VEXO_DETAIL_ABI constexpr mat4 mat4::invertedAffine() const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::invertedAffine(*this);
#endif
  vec3 b0, b1, b2;
  if (!inverseRows3(b0, b1, b2)) return mat4();
  const vec3 t(m[12], m[13], m[14]);
  // clang-format off
  const mat4 r(b0.x,        b1.x,        b2.x,        0.0f,
               b0.y,        b1.y,        b2.y,        0.0f,
               b0.z,        b1.z,        b2.z,        0.0f,
               0.0f - b0.dot(t), 0.0f - b1.dot(t), 0.0f - b2.dot(t), 1.0f);
  // clang-format on
  return finiteOrZero(r);
}

// ------------------------------ normalMatrix
// The matrix for normals: the inverse transpose of the upper 3x3, in the
// upper left of a mat4 whose row and column 3 are zero but at(3,3) = 1.
// Its columns are b0, b1, b2 of invertedAffine(), bit for bit, divided by
// the determinant like them: the cofactors alone would do for normals
// that are normalized afterwards, but not under a reflection (det < 0),
// where they would turn the normals inward, and their scale grows with
// the square of the matrix's. Singular or overflowing: the zero matrix
// (see above).
VEXO_DETAIL_ABI constexpr mat4 mat4::normalMatrix() const noexcept {
#if defined(VEXO_DETAIL_AVX)
  if (detail::runtime()) return detail::avx::normalMatrix(*this);
#elif defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::normalMatrix(*this);
#endif
  vec3 b0, b1, b2;
  if (!inverseRows3(b0, b1, b2)) return mat4();
  // clang-format off
  const mat4 r(b0.x, b0.y, b0.z, 0.0f,
               b1.x, b1.y, b1.z, 0.0f,
               b2.x, b2.y, b2.z, 0.0f,
               0.0f, 0.0f, 0.0f, 1.0f);
  // clang-format on
  return finiteOrZero(r);
}

VEXO_DETAIL_ABI constexpr mat4::Minors mat4::minors() const noexcept {
  using detail::term;
  // clang-format off
  return Minors{term(m[0], m[5]) - term(m[1], m[4]),   term(m[0], m[6]) - term(m[2], m[4]),
                term(m[0], m[7]) - term(m[3], m[4]),   term(m[1], m[6]) - term(m[2], m[5]),
                term(m[1], m[7]) - term(m[3], m[5]),   term(m[2], m[7]) - term(m[3], m[6]),
                term(m[8], m[13]) - term(m[9], m[12]), term(m[8], m[14]) - term(m[10], m[12]),
                term(m[8], m[15]) - term(m[11], m[12]), term(m[9], m[14]) - term(m[10], m[13]),
                term(m[9], m[15]) - term(m[11], m[13]),
                term(m[10], m[15]) - term(m[11], m[14])};
  // clang-format on
}

// The rows b0, b1, b2 of the inverse upper 3x3, as invertedAffine()
// states them; false (and nothing divided) when its determinant is zero
// or not finite.
VEXO_DETAIL_ABI constexpr bool mat4::inverseRows3(vec3& b0, vec3& b1, vec3& b2) const noexcept {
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
VEXO_DETAIL_ABI constexpr mat4 mat4::finiteOrZero(const mat4& r) noexcept {
  for (const float e : r.m) {
    if (!(e >= -FLT_MAX && e <= FLT_MAX)) return mat4();
  }
  return r;
}

}  // namespace vexo
