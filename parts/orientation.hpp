namespace vexo {

namespace detail {

// The axes of an Euler order, i then j then k (0 = X, 1 = Y, 2 = Z), and
// whether (i, j, k) is an odd permutation of (X, Y, Z): then
// e_i x e_j = -e_k, and every sign below that depends on the order's
// handedness flips. A value outside the six counts as XYZ.
struct EulerAxes {
  int i, j, k;
  bool odd;
};
VEXO_DETAIL_ABI constexpr EulerAxes eulerAxes(eulerOrder order) noexcept {
  return order == eulerOrder::XZY   ? EulerAxes{0, 2, 1, true}
         : order == eulerOrder::YXZ ? EulerAxes{1, 0, 2, true}
         : order == eulerOrder::YZX ? EulerAxes{1, 2, 0, false}
         : order == eulerOrder::ZXY ? EulerAxes{2, 0, 1, false}
         : order == eulerOrder::ZYX ? EulerAxes{2, 1, 0, true}
                                    : EulerAxes{0, 1, 2, false};
}
// v, or -v for an odd order (an exact sign flip).
VEXO_DETAIL_ABI constexpr float signed_(bool odd, float v) noexcept { return odd ? -v : v; }
// The vector with a, b, c in the components i, j, k.
VEXO_DETAIL_ABI constexpr vec3 placed(const EulerAxes& e, float a, float b, float c) noexcept {
  float out[3] = {0.0f, 0.0f, 0.0f};
  out[e.i] = a;
  out[e.j] = b;
  out[e.k] = c;
  return vec3(out[0], out[1], out[2]);
}
// rotateX, rotateY or rotateZ for axis 0, 1, 2.
VEXO_DETAIL_ABI inline mat4 axisRotation(int axis, float angle) noexcept {
  return axis == 0 ? mat4::rotateX(angle) : axis == 1 ? mat4::rotateY(angle) : mat4::rotateZ(angle);
}
// Below this cos(b) of the middle turn, toEuler counts the rotation as at
// gimbal lock: 2^-20. Above the rounding of the matrix elements it reads
// (a few times 2^-24), so every exact lock is caught; small enough that
// setting the last angle to 0 there moves the rotation by under
// 2^-20 * PI, about 3e-6 radians.
constexpr float kEulerLock = 1.0f / 1048576.0f;  // 2^-20

}  // namespace detail

// ------------------------------ quat::fromEuler
// The product q_i(a) * q_j(b) * q_k(c) of the three turns in the order's
// sequence (see eulerOrder), a, b, c being the components i, j, k of
// angles. With h = 0.5*angle, s = sinf(h) and c = cosf(h) for each of the
// three (sa, ca, sb, cb, sc, cc), and sigma = -1 for an odd order (XZY,
// YXZ, ZYX), +1 otherwise:
//   first p = q_i * q_j: v_i = sa*cb, v_j = ca*sb, v_k = sigma*(sa*sb),
//   w = ca*cb;
//   then p * q_k:
//     component i  cc*v_i + sigma*(sc*v_j)
//     component j  cc*v_j - sigma*(sc*v_i)
//     component k  cc*v_k + sc*w
//     w            cc*w - sc*v_k
// each product rounded on its own, each sum of two. Unit to a few ulps,
// not normalized again. For a turn about one axis alone (the other two
// angles +0) the result is fromAxisAngle about that axis bit for bit but
// for the signs of zero components.
VEXO_DETAIL_ABI inline quat quat::fromEuler(const vec3& angles, eulerOrder order) noexcept {
  using detail::mul;
  using detail::signed_;
  using detail::term;
  const detail::EulerAxes e = detail::eulerAxes(order);
  const float ha = mul(0.5f, angles[e.i]), hb = mul(0.5f, angles[e.j]), hc = mul(0.5f, angles[e.k]);
  const float sa = __builtin_sinf(ha), ca = __builtin_cosf(ha);
  const float sb = __builtin_sinf(hb), cb = __builtin_cosf(hb);
  const float sc = __builtin_sinf(hc), cc = __builtin_cosf(hc);
  const float vi = mul(sa, cb), vj = mul(ca, sb), vk = signed_(e.odd, mul(sa, sb));
  const float w = mul(ca, cb);
  // The products that signed_ may negate are mul, not term: g++ turns a
  // negated fma(a, b, -0) into -(a*b) + 0, which makes a -0 product +0.
  const float ri = term(cc, vi) + signed_(e.odd, mul(sc, vj));
  const float rj = term(cc, vj) - signed_(e.odd, mul(sc, vi));
  const float rk = term(cc, vk) + term(sc, w);
  const float rw = term(cc, w) - term(sc, vk);
  const vec3 v = detail::placed(e, ri, rj, rk);
  return quat(v.x, v.y, v.z, rw);
}

// ------------------------------ quat::toEuler
// The angles (in the components x, y, z of the result, whatever the order)
// with fromEuler(angles, order) the rotation of q.normalized(), read from
// M = mat3::fromQuat(q.normalized()), M[r][c] = at(c, r), with i, j, k and
// sigma as in fromEuler:
//   r = sqrtf(M[i][i]*M[i][i] + M[i][j]*M[i][j])      (|cos b|)
//   b = atan2f(sigma*M[i][k], r)                       (-PI/2..PI/2)
//   c = atan2f(-sigma*M[i][j], M[i][i])                (-PI..PI)
//   a = atan2f(sigma*(M[i][i]*M[k][j] - M[i][j]*M[k][i]),
//              M[i][i]*M[j][j] - M[i][j]*M[j][i])    (-PI..PI)
// where sigma*(x - y) is y - x for an odd order (the operands swapped, no
// product negated). The middle angle comes from atan2 of a row's two
// parts, not asin of one element, which would lose about 2e-4 radians
// near +-PI/2. a is read from the matrix turned back by c: with
// sin c = -sigma*M[i][j] / r and cos c = M[i][i] / r it is
// atan2(sin c*M[k][i] + sigma*cos c*M[k][j], sigma*sin c*M[j][i] +
// cos c*M[j][j]), and atan2 does not see the common factor 1/r. So near
// gimbal lock, where c is read from two tiny elements and is uncertain, a
// makes up for it from the same two elements and the rotation stays within
// a few 1e-7; and a, b and c are three independent atan2f calls.
// Gimbal lock, r not above 2^-20 (b within about 1e-6 of +-PI/2): c is 0
// and a carries the whole turn about the locked axis, a = atan2f(
// sigma*M[k][j], M[j][j]). The zero quaternion and NaN components give
// (0, 0, 0), normalized's identity; an infinite component gives NaN
// angles, from normalized's NaN; no finite input gives NaN.
VEXO_DETAIL_ABI inline vec3 quat::toEuler(eulerOrder order) const noexcept {
  using detail::signed_;
  using detail::term;
  const detail::EulerAxes e = detail::eulerAxes(order);
  const mat3 m = mat3::fromQuat(normalized());
  const auto at = [&](int r, int c) { return m.at(c, r); };
  const float mii = at(e.i, e.i), mij = at(e.i, e.j), mik = at(e.i, e.k);
  const float r = __builtin_sqrtf(term(mii, mii) + term(mij, mij));
  const float b = __builtin_atan2f(signed_(e.odd, mik), r);
  if (!(r > detail::kEulerLock)) {
    const float a = __builtin_atan2f(signed_(e.odd, at(e.k, e.j)), at(e.j, e.j));
    return detail::placed(e, a, b, 0.0f);
  }
  const float c = __builtin_atan2f(-signed_(e.odd, mij), mii);
  const float p = term(mii, at(e.k, e.j)), q = term(mij, at(e.k, e.i));
  const float a =
      __builtin_atan2f(e.odd ? q - p : p - q, term(mii, at(e.j, e.j)) - term(mij, at(e.j, e.i)));
  return detail::placed(e, a, b, c);
}

// ------------------------------ mat4::fromEuler
// The product of rotateX, rotateY and rotateZ in the order's sequence (see
// eulerOrder), (R_i(a) * R_j(b)) * R_k(c) by mat4 * mat4, a, b, c the
// components i, j, k of angles. The same rotation as
// fromQuat(quat::fromEuler(angles, order)) to a few ulps; for a turn about
// one axis alone, that axis's rotateX, rotateY or rotateZ.
VEXO_DETAIL_ABI inline mat4 mat4::fromEuler(const vec3& angles, eulerOrder order) noexcept {
  const detail::EulerAxes e = detail::eulerAxes(order);
  return (detail::axisRotation(e.i, angles[e.i]) * detail::axisRotation(e.j, angles[e.j])) *
         detail::axisRotation(e.k, angles[e.k]);
}

// ------------------------------ quat::angle
// The rotation's angle, 0..PI: 2*atan2f(|v|, |w|) with v = (x, y, z) and
// |v| = vec3(x, y, z).length(), which keeps its precision near 0 and near
// PI where 2*acosf(w) loses it; q need not be unit. q and -q give the same
// angle. NaN components give NaN.
VEXO_DETAIL_ABI inline float quat::angle() const noexcept {
  return detail::mul(2.0f, __builtin_atan2f(vec3(x, y, z).length(), __builtin_fabsf(w)));
}

// ------------------------------ quat::axis
// The rotation's unit axis, turned so that angle() is 0..PI about it:
// v / |v| with v = (x, y, z), or (-v) / |v| when w < 0, true divisions.
// Where |v| is 0 (the identity, and any v whose squared length underflows)
// or NaN the axis is (0, 0, 1); a rotation by angle() about axis() is then
// no turn at all (or the NaN of angle()).
VEXO_DETAIL_ABI inline vec3 quat::axis() const noexcept {
  const vec3 v = w < 0.0f ? vec3(-x, -y, -z) : vec3(x, y, z);
  const float len = v.length();
  if (!(len > 0.0f)) return vec3(0.0f, 0.0f, 1.0f);
  return v / len;
}

// ------------------------------ quat::toAxisAngle
// axis() and angle() in one: fromAxisAngle(axis, angle) is q or -q to a few
// ulps for a unit q.
VEXO_DETAIL_ABI inline axisAngle quat::toAxisAngle() const noexcept {
  return axisAngle{axis(), angle()};
}

// ------------------------------ quat::lookRotation
// The orientation of a camera looking along `forward` with `up` roughly
// up: the rotation taking -Z to forward's direction and +Y into the plane
// of forward and up, the inverse of lookAt's rotation. Its matrix has the
// columns r, u, f of lookAt's rows, by the same steps: f =
// (-forward).normalized(), r = up.cross(f).normalized(), u = f.cross(r);
// the result is quat::fromMat4 of that matrix, unit to a few ulps. Where
// lookAt gives zero rows, the rotation falls back instead: a forward not
// longer than DEGENERACY_THRESHOLD (or NaN) gives the identity, and an up
// parallel to forward (r zero) gives quat::fromTo((0, 0, -1), forward),
// the shortest turn of the view onto forward.
VEXO_DETAIL_ABI inline quat quat::lookRotation(const vec3& forward, const vec3& up) noexcept {
  const vec3 f = (-forward).normalized();
  if (f == vec3()) return quat();
  const vec3 r = up.cross(f).normalized();
  // -1 through opaque, as decompose's 1s: fromTo's products by it stay.
  if (r == vec3()) return fromTo(vec3(0.0f, 0.0f, detail::opaque(-1.0f)), forward);
  const vec3 u = f.cross(r);
  return fromMat4(
      mat4::fromColumns(vec4(r, 0.0f), vec4(u, 0.0f), vec4(f, 0.0f), vec4(0.0f, 0.0f, 0.0f, 1.0f)));
}

// ------------------------------ mat4::fromTrs
// translate(translation) * fromQuat(rotation) * scale(scale) without the
// products: column c of the upper 3x3 is fromQuat(rotation)'s column c,
// each element times scale's component c, one rounding each; column 3 is
// (translation, 1); row 3 is (0, 0, 0, 1). rotation is taken as it is, as
// fromQuat takes it.
VEXO_DETAIL_ABI constexpr mat4 mat4::fromTrs(const vec3& translation, const quat& rotation,
                                             const vec3& scale) noexcept {
  using detail::mul;
  const mat4 r = fromQuat(rotation);
  return mat4(mul(r.m[0], scale.x), mul(r.m[1], scale.x), mul(r.m[2], scale.x), 0.0f,
              mul(r.m[4], scale.y), mul(r.m[5], scale.y), mul(r.m[6], scale.y), 0.0f,
              mul(r.m[8], scale.z), mul(r.m[9], scale.z), mul(r.m[10], scale.z), 0.0f,
              translation.x, translation.y, translation.z, 1.0f);
}
// fromTrs(parts.translation, parts.rotation, parts.scale); isTrs is not read.
VEXO_DETAIL_ABI constexpr mat4 mat4::fromTrs(const trs& parts) noexcept {
  return fromTrs(parts.translation, parts.rotation, parts.scale);
}

// ------------------------------ mat4::decompose
// Translation, rotation and scale with fromTrs(decompose()) the matrix
// again, for a matrix that is such a product; reflections included.
//   translation: column 3's x, y, z as they stand.
//   The upper 3x3's columns a0, a1, a2 and their lengths; a column not
//   longer than DEGENERACY_THRESHOLD counts as a zero scale.
//   The rotation's columns u0, u1, u2 by Gram-Schmidt from two good
//   columns, taken in cyclic order from the first good one whose successor
//   is good too (c = 0 when all are good): u_c = a_c / |a_c|,
//   u_c+1 = (d - u_c*(u_c.dot(d))).normalized() with d = a_c+1 / |a_c+1|,
//   u_c+2 = u_c.cross(u_c+1). One good column g (or two good but parallel
//   ones): the shortest turn of the unit axis e_g onto d = a_g / |a_g|,
//   made exact in that column by the same Gram-Schmidt: u_g = d,
//   u_g+1 = (t - d*(d.dot(t))).normalized() with t the column g+1 of
//   fromQuat(fromTo(e_g, d)), u_g+2 = u_g.cross(u_g+1). None: the
//   identity.
//   rotation: quat::fromMat4 of u0, u1, u2, normalized().
//   scale: (a0.dot(u0), a1.dot(u1), a2.dot(u2)). A negative determinant
//   (a reflection) so gives the derived column u_c+2, Z when all columns
//   are good, the negative scale, and the rotation stays proper.
// isTrs is true when the bottom row is exactly (0, 0, 0, 1) and the good
// columns' directions are pairwise orthogonal to within
// DEGENERACY_THRESHOLD in their dot products. Otherwise (a shear, or a
// projective bottom row) the parts are still the ones above, the nearest
// rotation by Gram-Schmidt and the scales along it, and fromTrs of them is
// not the matrix; the translation is still column 3, not divided by
// at(3,3).
VEXO_DETAIL_ABI inline trs mat4::decompose() const noexcept {
  const vec3 a[3] = {vec3(m[0], m[1], m[2]), vec3(m[4], m[5], m[6]), vec3(m[8], m[9], m[10])};
  vec3 d[3];
  bool good[3];
  for (int c = 0; c < 3; ++c) {
    const float len = a[c].length();
    good[c] = len > DEGENERACY_THRESHOLD;
    d[c] = good[c] ? a[c] / len : vec3();
  }
  bool orthogonal = true;
  for (int c = 0; c < 3; ++c) {
    const int n = c == 2 ? 0 : c + 1;
    if (good[c] && good[n]) {
      const float cosine = d[c].dot(d[n]);
      orthogonal = orthogonal && cosine <= DEGENERACY_THRESHOLD && cosine >= -DEGENERACY_THRESHOLD;
    }
  }
  // The identity's columns, their 1s through opaque: a compiler that saw
  // them would drop the products by 1 in the scales and in fromTo (a*1 is
  // a, but for a denormal a under flush-to-zero or denormals-are-zero).
  const float one = detail::opaque(1.0f);
  vec3 u[3] = {vec3(one, 0.0f, 0.0f), vec3(0.0f, one, 0.0f), vec3(0.0f, 0.0f, one)};
  int start = -1;
  for (int c = 0; c < 3 && start < 0; ++c) {
    if (good[c] && good[c == 2 ? 0 : c + 1]) start = c;
  }
  bool done = false;
  if (start >= 0) {
    const int c1 = start == 2 ? 0 : start + 1, c2 = c1 == 2 ? 0 : c1 + 1;
    const vec3 second = (d[c1] - d[start] * d[start].dot(d[c1])).normalized();
    if (second != vec3()) {
      u[start] = d[start];
      u[c1] = second;
      u[c2] = d[start].cross(second);
      done = true;
    }
  }
  if (!done) {
    int g = -1;
    for (int c = 0; c < 3 && g < 0; ++c) {
      if (good[c]) g = c;
    }
    if (g >= 0) {
      // The shortest turn's next column, made exactly perpendicular to the
      // column itself: fromTo's image of the axis strays near a half turn.
      const int g1 = g == 2 ? 0 : g + 1, g2 = g1 == 2 ? 0 : g1 + 1;
      const vec3 turned = fromQuat(quat::fromTo(u[g], d[g])).column(g1).xyz();
      const vec3 second = (turned - d[g] * d[g].dot(turned)).normalized();
      u[g] = d[g];
      u[g1] = second;
      u[g2] = d[g].cross(second);
    }
  }
  trs out;
  out.translation = vec3(m[12], m[13], m[14]);
  out.rotation = quat::fromMat4(mat4::fromColumns(vec4(u[0], 0.0f), vec4(u[1], 0.0f),
                                                  vec4(u[2], 0.0f), vec4(0.0f, 0.0f, 0.0f, 1.0f)))
                     .normalized();
  out.scale = vec3(a[0].dot(u[0]), a[1].dot(u[1]), a[2].dot(u[2]));
  out.isTrs = orthogonal && m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
  return out;
}

}  // namespace vexo
