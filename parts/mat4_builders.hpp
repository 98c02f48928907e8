namespace vexo {

// ------------------------------ rotateY
// Rotation by `angle` radians about +Y. A positive angle turns +X toward
// -Z: (1, 0, 0) goes to (cos a, 0, -sin a).
VEXO_DETAIL_ABI inline mat4 mat4::rotateY(float angle) noexcept {
  const float c = __builtin_cosf(angle);
  const float s = __builtin_sinf(angle);
  // clang-format off
  return mat4(c,    0.0f, -s,   0.0f,
              0.0f, 1.0f, 0.0f, 0.0f,
              s,    0.0f, c,    0.0f,
              0.0f, 0.0f, 0.0f, 1.0f);
  // clang-format on
}

// ------------------------------ rotateX
// Rotation by `angle` radians about +X, counter-clockwise seen from +X
// looking toward the origin: a positive angle turns +Y toward +Z, (0, 1, 0)
// going to (0, cos a, sin a). c = cosf(angle), s = sinf(angle), as rotateY.
VEXO_DETAIL_ABI inline mat4 mat4::rotateX(float angle) noexcept {
  const float c = __builtin_cosf(angle);
  const float s = __builtin_sinf(angle);
  // clang-format off
  return mat4(1.0f, 0.0f, 0.0f, 0.0f,
              0.0f, c,    s,    0.0f,
              0.0f, -s,   c,    0.0f,
              0.0f, 0.0f, 0.0f, 1.0f);
  // clang-format on
}

// ------------------------------ rotateZ
// Rotation by `angle` radians about +Z, counter-clockwise seen from +Z
// looking toward the origin: a positive angle turns +X toward +Y, (1, 0, 0)
// going to (cos a, sin a, 0). c = cosf(angle), s = sinf(angle), as rotateY.
VEXO_DETAIL_ABI inline mat4 mat4::rotateZ(float angle) noexcept {
  const float c = __builtin_cosf(angle);
  const float s = __builtin_sinf(angle);
  // clang-format off
  return mat4(c,    s,    0.0f, 0.0f,
              -s,   c,    0.0f, 0.0f,
              0.0f, 0.0f, 1.0f, 0.0f,
              0.0f, 0.0f, 0.0f, 1.0f);
  // clang-format on
}

// ------------------------------ rotate
// Rotation by `angle` radians about `axis`, of any length, counter-clockwise
// seen from the tip of the axis looking toward the origin (as rotateX,
// rotateY and rotateZ about +X, +Y and +Z). With n = axis.normalized(),
// c = cosf(angle), s = sinf(angle), t = 1 - c, the upper 3x3 is
//   at(0,0) = n.x*n.x + c*(1 - n.x*n.x)     the same for y at(1,1), z at(2,2)
//   at(0,1) = (t*n.x)*n.y + s*n.z            at(1,0) = (t*n.x)*n.y - s*n.z
//   at(0,2) = (t*n.x)*n.z - s*n.y            at(2,0) = (t*n.x)*n.z + s*n.y
//   at(1,2) = (t*n.y)*n.z + s*n.x            at(2,1) = (t*n.y)*n.z - s*n.x
// and row and column 3 are those of the identity. The diagonal is not
// t*n.x*n.x + c: on a coordinate axis this form gives 1 + c*0 = 1 and
// 0 + c*1 = c exactly, so about (k, 0, 0), (0, k, 0) or (0, 0, k), for a
// k above DEGENERACY_THRESHOLD whose square is finite, the result is
// rotateX, rotateY or rotateZ bit for bit for every angle but +-0 (where
// one zero's sign differs). An axis not longer than DEGENERACY_THRESHOLD,
// or of NaN length, gives the identity. A finite axis of length 2^64 or
// more normalizes to zero, which leaves c on the diagonal of the 3x3 and
// zeros off it, no rotation; an infinite component gives NaN elements.
VEXO_DETAIL_ABI inline mat4 mat4::rotate(const vec3& axis, float angle) noexcept {
  using detail::mul;
  using detail::term;
  const float len = axis.length();
  if (!(len > DEGENERACY_THRESHOLD)) return identity();
#if defined(VEXO_DETAIL_SSE2)
  const vec3 n = detail::sse2::divided(axis, len);  // axis.normalized(), bit for bit
#else
  const vec3 n = axis / len;  // axis.normalized(), bit for bit
#endif
  const float c = __builtin_cosf(angle);
  const float s = __builtin_sinf(angle);
  const float t = 1.0f - c;
  const float xx = term(n.x, n.x), yy = term(n.y, n.y), zz = term(n.z, n.z);
  const float tx = mul(t, n.x), ty = mul(t, n.y);
  const float txy = term(tx, n.y), txz = term(tx, n.z), tyz = term(ty, n.z);
  const float sx = term(s, n.x), sy = term(s, n.y), sz = term(s, n.z);
  const float d0 = xx + term(c, 1.0f - xx);
  const float d1 = yy + term(c, 1.0f - yy);
  const float d2 = zz + term(c, 1.0f - zz);
  // clang-format off
  return mat4(d0,       txy + sz, txz - sy, 0.0f,
              txy - sz, d1,       tyz + sx, 0.0f,
              txz + sy, tyz - sx, d2,       0.0f,
              0.0f,     0.0f,     0.0f,     1.0f);
  // clang-format on
}

// ------------------------------ lookAt
// View matrix of a camera at `eye` looking at `target`, `up` roughly up.
// Rows 0, 1, 2 are the view axes r = up x f (normalized), u = f x r (not
// normalized again), f = (eye - target) normalized, the view +Z pointing
// back toward the eye; column 3 is (-r.eye, -u.eye, -f.eye, 1). The eye maps
// to the origin and the target onto -Z. An up parallel to the view
// direction (|up x f| not above the threshold) makes r, and so u, zero:
// rows 0 and 1 are zero and row 2 is still f, with -f.eye in column 3. An
// eye equal to the target makes f, and so all three axes, zero: rows 0, 1
// and 2 are zero. Neither gives NaN: see vec3::normalized.
VEXO_DETAIL_ABI inline mat4 mat4::lookAt(const vec3& eye, const vec3& target,
                                         const vec3& up) noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::lookAt(eye, target, up);
#endif
  const vec3 f = (eye - target).normalized();
  const vec3 r = up.cross(f).normalized();
  const vec3 u = f.cross(r);
  // clang-format off
  return mat4(r.x,         u.x,         f.x,         0.0f,
              r.y,         u.y,         f.y,         0.0f,
              r.z,         u.z,         f.z,         0.0f,
              -r.dot(eye), -u.dot(eye), -f.dot(eye), 1.0f);
  // clang-format on
}

// ------------------------------ lookTo
// View matrix of a camera at `eye` looking along `direction` (of any
// length), `up` roughly up: lookAt's matrix with f = (-direction).normalized()
// in place of (eye - target).normalized(), every other step the same, and
// the same degenerate rows (a zero direction makes all three axes zero).
// lookAt(eye, eye + direction, up) is the same view but can differ in the
// last bits, since eye + direction - eye is rounded twice.
VEXO_DETAIL_ABI inline mat4 mat4::lookTo(const vec3& eye, const vec3& direction,
                                         const vec3& up) noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::lookTo(eye, direction, up);
#endif
  const vec3 f = (-direction).normalized();
  const vec3 r = up.cross(f).normalized();
  const vec3 u = f.cross(r);
  // clang-format off
  return mat4(r.x,         u.x,         f.x,         0.0f,
              r.y,         u.y,         f.y,         0.0f,
              r.z,         u.z,         f.z,         0.0f,
              -r.dot(eye), -u.dot(eye), -f.dot(eye), 1.0f);
  // clang-format on
}

// ------------------------------ fromQuat
// The rotation of the unit quaternion q = (x, y, z, w), as q.rotate()
// turns vectors. With 2(e) meaning e + e (exact), the upper 3x3 is, column
// by column (rows 0, 1, 2):
//   column 0: 1 - 2(y*y + z*z),  2(x*y + z*w),      2(x*z - y*w)
//   column 1: 2(x*y - z*w),      1 - 2(x*x + z*z),  2(y*z + x*w)
//   column 2: 2(x*z + y*w),      2(y*z - x*w),      1 - 2(x*x + y*y)
// and row and column 3 are those of the identity. q is taken as it is,
// not normalized: for a q of length L the upper 3x3 is L*L times the
// rotation of q/L plus (1 - L*L) times the identity, no rotation unless
// L is 1 (the zero quaternion gives the identity).
VEXO_DETAIL_ABI constexpr mat4 mat4::fromQuat(const quat& q) noexcept {
#if defined(VEXO_DETAIL_AVX)
  if (detail::runtime()) return detail::avx::fromQuat(q);
#elif defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::fromQuat(q);
#endif
  using detail::term;
  const float xx = term(q.x, q.x), yy = term(q.y, q.y), zz = term(q.z, q.z);
  const float xy = term(q.x, q.y), xz = term(q.x, q.z), yz = term(q.y, q.z);
  const float xw = term(q.x, q.w), yw = term(q.y, q.w), zw = term(q.z, q.w);
  const float d00 = yy + zz, d11 = xx + zz, d22 = xx + yy;
  const float s01 = xy + zw, s10 = xy - zw, s02 = xz - yw;
  const float s20 = xz + yw, s12 = yz + xw, s21 = yz - xw;
  // clang-format off
  return mat4(1.0f - (d00 + d00), s01 + s01,          s02 + s02,          0.0f,
              s10 + s10,          1.0f - (d11 + d11), s12 + s12,          0.0f,
              s20 + s20,          s21 + s21,          1.0f - (d22 + d22), 0.0f,
              0.0f,               0.0f,               0.0f,               1.0f);
  // clang-format on
}

}  // namespace vexo
