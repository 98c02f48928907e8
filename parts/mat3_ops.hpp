namespace vexo {

// ------------------------------ mat3 * vec3
// M * v: row r of the result is (at(0,r)*v.x + at(1,r)*v.y) + at(2,r)*v.z,
// mat4's row sum without its fourth term.
VEXO_DETAIL_ABI constexpr vec3 mat3::operator*(const vec3& v) const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::multiply(*this, v);
#endif
  using detail::term;
  return vec3((term(m[0], v.x) + term(m[3], v.y)) + term(m[6], v.z),
              (term(m[1], v.x) + term(m[4], v.y)) + term(m[7], v.z),
              (term(m[2], v.x) + term(m[5], v.y)) + term(m[8], v.z));
}

// ------------------------------ mat3 * mat3
// this * o: o applies first, then this. Column j of the product is
// *this * o.column(j), so (a * b).column(j) is a * b.column(j) bit for bit.
VEXO_DETAIL_ABI constexpr mat3 mat3::operator*(const mat3& o) const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::multiply(*this, o);
#endif
  return fromColumns(*this * o.column(0), *this * o.column(1), *this * o.column(2));
}

// ------------------------------ mat3::determinant
// The triple product of the columns a0, a1, a2 by vec3's dot and cross:
// a0.dot(a1.cross(a2)), the determinant mat4::invertedAffine divides by.
VEXO_DETAIL_ABI constexpr float mat3::determinant() const noexcept {
  return column(0).dot(column(1).cross(column(2)));
}

// ------------------------------ mat3::inverted
// The inverse by the cross products of the columns a0, a1, a2, as
// mat4::invertedAffine inverts its upper 3x3: det = a0.dot(a1.cross(a2)),
// then the rows of the inverse are b0 = a1.cross(a2) / det + (0, 0, 0),
// b1 = a2.cross(a0) / det + (0, 0, 0) and b2 = a0.cross(a1) / det + (0, 0, 0),
// true divisions, the + 0 turning every zero into +0. So
// mat3::fromMat4(mat4::fromMat3(m).invertedAffine()) is m.inverted() bit for
// bit. A determinant that is zero or not finite, or any element of the
// result that would not be finite, gives the zero matrix, the fallback of
// mat4::inverted (never NaN or inf).
VEXO_DETAIL_ABI constexpr mat3 mat3::inverted() const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::inverted(*this);
#endif
  const vec3 a0 = column(0), a1 = column(1), a2 = column(2);
  const vec3 c0 = a1.cross(a2);
  const float det = a0.dot(c0);
  if (det == 0.0f || !(det >= -FLT_MAX && det <= FLT_MAX)) return mat3();
  const vec3 b0 = c0 / det + vec3();
  const vec3 b1 = a2.cross(a0) / det + vec3();
  const vec3 b2 = a0.cross(a1) / det + vec3();
  // clang-format off
  const mat3 r(b0.x, b1.x, b2.x,
               b0.y, b1.y, b2.y,
               b0.z, b1.z, b2.z);
  // clang-format on
  for (const float e : r.m) {
    if (!(e >= -FLT_MAX && e <= FLT_MAX)) return mat3();
  }
  return r;
}

// ------------------------------ mat3::rotate
// Rotation by `angle` radians counter-clockwise, +X toward +Y: columns
// (c, s, 0), (-s, c, 0), (0, 0, 1) with c = cosf(angle), s = sinf(angle),
// the upper-left 3x3 of mat4::rotateZ(angle) bit for bit.
VEXO_DETAIL_ABI inline mat3 mat3::rotate(float angle) noexcept {
  const float c = __builtin_cosf(angle);
  const float s = __builtin_sinf(angle);
  // clang-format off
  return mat3(c,    s,    0.0f,
              -s,   c,    0.0f,
              0.0f, 0.0f, 1.0f);
  // clang-format on
}

// ------------------------------ mat3::fromQuat
// The upper-left 3x3 of mat4::fromQuat(q), element for element.
VEXO_DETAIL_ABI constexpr mat3 mat3::fromQuat(const quat& q) noexcept {
  return fromMat4(mat4::fromQuat(q));
}

// ------------------------------ mat3::transformPoint
// The 2D point (p.x, p.y, 1) through the three rows, the third element of
// each added as it stands: x' = (at(0,0)*p.x + at(1,0)*p.y) + at(2,0), y'
// the same with row 1, and w = (at(0,2)*p.x + at(1,2)*p.y) + at(2,2). Then
// (x'/w, y'/w), true divisions, when |w| > DEGENERACY_THRESHOLD and w is
// not exactly 1; otherwise, NaN w included, the undivided (x', y'). An
// affine matrix (bottom row (+-0, +-0, 1), as the 2D builders make) gives
// w = 1 for every finite point and NaN for the others, so it never divides
// (x'/1 would be x' anyway, but for a subnormal x' under
// denormals-are-zero).
VEXO_DETAIL_ABI constexpr vec2 mat3::transformPoint(const vec2& p) const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::transformPoint(*this, p);
#endif
  const float x = pointRow(0, p), y = pointRow(1, p), w = pointRow(2, p);
  if (w == 1.0f || !(w > DEGENERACY_THRESHOLD || w < -DEGENERACY_THRESHOLD)) {
    return vec2(x, y);
  }
  return vec2(x / w, y / w);
}

// ------------------------------ mat3::transformVector
// The 2D direction (v.x, v.y, 0): rows 0 and 1 of two terms each,
// (at(0,r)*v.x + at(1,r)*v.y); the translation and the bottom row play no
// part and nothing is divided.
VEXO_DETAIL_ABI constexpr vec2 mat3::transformVector(const vec2& v) const noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::transformVector(*this, v);
#endif
  using detail::term;
  return vec2(term(m[0], v.x) + term(m[3], v.y), term(m[1], v.x) + term(m[4], v.y));
}

// ------------------------------ mat4::fromMat3
// m's elements as they stand in the upper-left 3x3, zeros in the rest of
// row and column 3, and at(3,3) = 1.
VEXO_DETAIL_ABI constexpr mat4 mat4::fromMat3(const mat3& a) noexcept {
  // clang-format off
  return mat4(a.m[0], a.m[1], a.m[2], 0.0f,
              a.m[3], a.m[4], a.m[5], 0.0f,
              a.m[6], a.m[7], a.m[8], 0.0f,
              0.0f,   0.0f,   0.0f,   1.0f);
  // clang-format on
}

// ------------------------------ mat4::normalMatrix3
// The upper-left 3x3 of normalMatrix(), bit for bit: the inverse transpose
// of this matrix's upper 3x3, or the zero matrix where normalMatrix() falls
// back to it.
VEXO_DETAIL_ABI constexpr mat3 mat4::normalMatrix3() const noexcept {
  return mat3::fromMat4(normalMatrix());
}

// row r of (p.x, p.y, 1): (at(0,r)*p.x + at(1,r)*p.y) + at(2,r).
VEXO_DETAIL_ABI constexpr float mat3::pointRow(int r, const vec2& p) const noexcept {
  return (detail::term(m[r], p.x) + detail::term(m[3 + r], p.y)) + m[6 + r];
}

}  // namespace vexo
