namespace vexo {

// ===========================================================================
// quat: a rotation, (x, y, z) the vector part and w the scalar part.

// A rotation as a unit axis and an angle in radians, 0..PI: quat::toAxisAngle.
// The constructors are declared, not implicit, so that they carry the
// target's ABI tag like every other vexo function.
struct axisAngle {
  vec3 axis;
  float angle;

  VEXO_DETAIL_ABI constexpr axisAngle() noexcept : axis(), angle(0.0f) {}
  VEXO_DETAIL_ABI constexpr axisAngle(const vec3& axis_, float angle_) noexcept
      : axis(axis_), angle(angle_) {}
};

struct quat {
  float x, y, z, w;

  // The identity rotation (0, 0, 0, 1).
  VEXO_DETAIL_ABI constexpr quat() noexcept : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  VEXO_DETAIL_ABI constexpr quat(float x_, float y_, float z_, float w_) noexcept
      : x(x_), y(y_), z(z_), w(w_) {}

  // x, y, z, w for i = 0..3, by value (w, the scalar part, is index 3).
  // Indices outside 0..3 read w: the components are chosen by comparison,
  // never by address.
  VEXO_DETAIL_ABI constexpr float operator[](int i) const noexcept {
    return i == 0 ? x : i == 1 ? y : i == 2 ? z : w;
  }

  // ((x*x + y*y) + z*z) + w*w
  VEXO_DETAIL_ABI constexpr float lengthSquared() const noexcept {
    return ((detail::term(x, x) + detail::term(y, y)) + detail::term(z, z)) + detail::term(w, w);
  }
  // (-x, -y, -z, w): the inverse of a unit quaternion.
  VEXO_DETAIL_ABI constexpr quat conjugate() const noexcept { return quat(-x, -y, -z, w); }

  // ((x*q.x + y*q.y) + z*q.z) + w*q.w, the order of slerp's d.
  VEXO_DETAIL_ABI constexpr float dot(const quat& q) const noexcept {
    using detail::term;
    return ((term(x, q.x) + term(y, q.y)) + term(z, q.z)) + term(w, q.w);
  }

  // (-x, -y, -z, -w): the same rotation.
  VEXO_DETAIL_ABI constexpr quat operator-() const noexcept { return quat(-x, -y, -z, -w); }

  // (x*s, y*s, z*s, w*s), each product as it stands.
  VEXO_DETAIL_ABI constexpr quat operator*(float s) const noexcept {
    return quat(detail::mul(x, s), detail::mul(y, s), detail::mul(z, s), detail::mul(w, s));
  }
  // (x + q.x, y + q.y, z + q.z, w + q.w), component by component: not a
  // rotation unless normalized (the blends of nlerp and squad).
  VEXO_DETAIL_ABI constexpr quat operator+(const quat& q) const noexcept {
    return quat(x + q.x, y + q.y, z + q.z, w + q.w);
  }
  // (x - q.x, y - q.y, z - q.z, w - q.w), component by component: the
  // difference of two quaternions (finite differences, squad's tangents),
  // not a rotation.
  VEXO_DETAIL_ABI constexpr quat operator-(const quat& q) const noexcept {
    return quat(x - q.x, y - q.y, z - q.z, w - q.w);
  }

  // Exact per component by the IEEE rules: +0 equals -0, a NaN equals
  // nothing. q and -q are the same rotation but not equal.
  VEXO_DETAIL_ABI constexpr bool operator==(const quat& q) const noexcept {
    return x == q.x && y == q.y && z == q.z && w == q.w;
  }
  VEXO_DETAIL_ABI constexpr bool operator!=(const quat& q) const noexcept { return !(*this == q); }

  // Rotation: parts/quat_rotation.hpp. rotate applies the rotation to a
  // vector (mat4::rotate, by contrast, builds a matrix).
  VEXO_DETAIL_ABI static quat fromAxisAngle(const vec3& axis, float angle) noexcept;
  VEXO_DETAIL_ABI float length() const noexcept;
  VEXO_DETAIL_ABI quat normalized() const noexcept;
  VEXO_DETAIL_ABI quat inverted() const noexcept;
  VEXO_DETAIL_ABI constexpr quat operator*(const quat& q) const noexcept;
  VEXO_DETAIL_ABI constexpr vec3 rotate(const vec3& v) const noexcept;
  // On an array: parts/batch.hpp.
  VEXO_DETAIL_ABI void rotate(const vec3* in, vec3* out, std::size_t n) const noexcept;

  // Interpolation: parts/quat_interpolation.hpp.
  VEXO_DETAIL_ABI static quat slerp(const quat& a, const quat& b, float t) noexcept;
  VEXO_DETAIL_ABI static quat nlerp(const quat& a, const quat& b, float t) noexcept;
  // On arrays, one t for all: parts/batch.hpp.
  VEXO_DETAIL_ABI static void slerp(const quat* a, const quat* b, float t, quat* out,
                                    std::size_t n) noexcept;
  VEXO_DETAIL_ABI static void nlerp(const quat* a, const quat* b, float t, quat* out,
                                    std::size_t n) noexcept;

  // From a matrix and between two directions: parts/quat_conversion.hpp.
  VEXO_DETAIL_ABI static quat fromMat4(const mat4& m) noexcept;
  VEXO_DETAIL_ABI static quat fromTo(const vec3& a, const vec3& b) noexcept;

  // Euler angles, axis and angle out, the rotation of a view direction:
  // parts/orientation.hpp.
  VEXO_DETAIL_ABI static quat fromEuler(const vec3& angles, eulerOrder order) noexcept;
  VEXO_DETAIL_ABI vec3 toEuler(eulerOrder order) const noexcept;
  VEXO_DETAIL_ABI float angle() const noexcept;
  VEXO_DETAIL_ABI vec3 axis() const noexcept;
  VEXO_DETAIL_ABI axisAngle toAxisAngle() const noexcept;
  VEXO_DETAIL_ABI static quat lookRotation(const vec3& forward, const vec3& up) noexcept;

  // Spline interpolation: parts/quat_calculus.hpp.
  VEXO_DETAIL_ABI static quat squad(const quat& q1, const quat& a, const quat& b, const quat& q2,
                                    float t) noexcept;
  VEXO_DETAIL_ABI static quat squadControl(const quat& q0, const quat& q1, const quat& q2) noexcept;
};

// A translation, a rotation and a scale: mat4::fromTrs builds the matrix
// translate(translation) * fromQuat(rotation) * scale(scale), and
// mat4::decompose takes one apart. isTrs is false where the matrix was not
// such a product (see decompose). trs() is the identity's parts: no
// translation, no turn, scale 1, isTrs true. The constructors are declared,
// as axisAngle's are, to carry the target's ABI tag.
struct trs {
  vec3 translation;
  quat rotation;
  vec3 scale;
  bool isTrs;

  VEXO_DETAIL_ABI constexpr trs() noexcept
      : translation(), rotation(), scale(1.0f, 1.0f, 1.0f), isTrs(true) {}
  VEXO_DETAIL_ABI constexpr trs(const vec3& translation_, const quat& rotation_, const vec3& scale_,
                                bool isTrs_ = true) noexcept
      : translation(translation_), rotation(rotation_), scale(scale_), isTrs(isTrs_) {}
};

// s * q: the same products as q * s.
VEXO_DETAIL_ABI constexpr quat operator*(float s, const quat& q) noexcept { return q * s; }

namespace detail {

// slerp's library calls for d = cos(theta0) and t, with theta0 = acosf(d),
// theta = theta0*t: sinf(theta), sinf(theta0) and cosf(theta), of which
// the weights are s0 = cosf(theta) - (d*sinf(theta)) / sinf(theta0) and
// s1 = sinf(theta) / sinf(theta0). Shared by the scalar formula and the
// kernel, which differ in how they form d, divide (twice, or once in two
// lanes) and blend.
struct SlerpSines {
  float sinTheta, sinTheta0, cosTheta;
};
// sinf(theta0) is called first: theta0 is then not needed after it, and
// g++ merges the other two into one sincosf.
VEXO_DETAIL_ABI inline SlerpSines slerpSines(float d, float t) noexcept {
  const float theta0 = __builtin_acosf(d);
  const float theta = mul(theta0, t);
  const float sinTheta0 = __builtin_sinf(theta0);
  const float sinTheta = __builtin_sinf(theta);
  return SlerpSines{sinTheta, sinTheta0, __builtin_cosf(theta)};
}

// quat::fromMat4's branch: 0 (the trace t), or 1, 2, 3 for R00, R11, R22,
// the first of the four that is largest (ties go to the earlier; a NaN
// never compares larger).
VEXO_DETAIL_ABI inline int fromMat4Branch(float t, float r00, float r11, float r22) noexcept {
  int branch = 0;
  float largest = t;
  if (r00 > largest) {
    branch = 1;
    largest = r00;
  }
  if (r11 > largest) {
    branch = 2;
    largest = r11;
  }
  if (r22 > largest) branch = 3;
  return branch;
}

}  // namespace detail

}  // namespace vexo
