namespace vexo {

// ===========================================================================
// vec4: a homogeneous point.

struct vec4 {
  float x, y, z, w;

  VEXO_DETAIL_ABI constexpr vec4() noexcept : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
  VEXO_DETAIL_ABI constexpr vec4(float x_, float y_, float z_, float w_) noexcept
      : x(x_), y(y_), z(z_), w(w_) {}
  VEXO_DETAIL_ABI constexpr vec4(const vec3& v, float w_) noexcept
      : x(v.x), y(v.y), z(v.z), w(w_) {}
  // (s, s, s, s). Explicit, so that a float never turns into a vector unasked.
  VEXO_DETAIL_ABI explicit constexpr vec4(float s) noexcept : x(s), y(s), z(s), w(s) {}

  // (x/w, y/w, z/w) when |w| > DEGENERACY_THRESHOLD, negative w included.
  // Otherwise (also for NaN w) the undivided (x, y, z): the divisor becomes
  // 1, and x/1 is x exactly, so the divide runs without a branch and raises
  // no floating-point exception for a zero w. The divisor is opaque, so the
  // three divisions run whichever it is, as in the vector kernels: with
  // flush-to-zero or denormals-are-zero set, x/1 of a denormal x is 0 on
  // every build, where a compiler that saw the 1 would keep x.
  VEXO_DETAIL_ABI constexpr vec3 perspectiveDivide() const noexcept {
    const float d =
        detail::opaque((w > DEGENERACY_THRESHOLD || w < -DEGENERACY_THRESHOLD) ? w : 1.0f);
    return vec3(x / d, y / d, z / d);
  }

  VEXO_DETAIL_ABI constexpr vec4 operator+(const vec4& o) const noexcept {
    return vec4(x + o.x, y + o.y, z + o.z, w + o.w);
  }
  VEXO_DETAIL_ABI constexpr vec4 operator-(const vec4& o) const noexcept {
    return vec4(x - o.x, y - o.y, z - o.z, w - o.w);
  }
  // (-x, -y, -z, -w): four sign flips, exact; a +0 component becomes -0.
  VEXO_DETAIL_ABI constexpr vec4 operator-() const noexcept { return vec4(-x, -y, -z, -w); }
  // (x*s, y*s, z*s, w*s), each product rounded on its own. s * v is the
  // same.
  VEXO_DETAIL_ABI constexpr vec4 operator*(float s) const noexcept {
    return vec4(detail::mul(x, s), detail::mul(y, s), detail::mul(z, s), detail::mul(w, s));
  }

  // ((x*o.x + y*o.y) + z*o.z) + w*o.w
  VEXO_DETAIL_ABI constexpr float dot(const vec4& o) const noexcept {
    return ((detail::term(x, o.x) + detail::term(y, o.y)) + detail::term(z, o.z)) +
           detail::term(w, o.w);
  }
  // Four true divisions; multiplying by 1/s would round differently in the
  // last bit.
  VEXO_DETAIL_ABI constexpr vec4 operator/(float s) const noexcept {
    return vec4(x / s, y / s, z / s, w / s);
  }
  // dot(*this): ((x*x + y*y) + z*z) + w*w.
  VEXO_DETAIL_ABI constexpr float lengthSquared() const noexcept { return dot(*this); }
  // length and normalized: parts/vec3_length.hpp.
  VEXO_DETAIL_ABI float length() const noexcept;
  VEXO_DETAIL_ABI vec4 normalized() const noexcept;

  // Exact, component by component, by the IEEE comparison: +0 equals -0,
  // and a NaN component is unequal to everything, so a vector holding one
  // is unequal even to itself. != is the negation of ==.
  VEXO_DETAIL_ABI constexpr bool operator==(const vec4& o) const noexcept {
    return x == o.x && y == o.y && z == o.z && w == o.w;
  }
  VEXO_DETAIL_ABI constexpr bool operator!=(const vec4& o) const noexcept { return !(*this == o); }

  // x, y, z, w for i = 0..3, by value. Indices outside 0..3 read w: the
  // components are chosen by comparison, never by address.
  VEXO_DETAIL_ABI constexpr float operator[](int i) const noexcept {
    return i == 0 ? x : i == 1 ? y : i == 2 ? z : w;
  }
  // (x, y, z) as they stand, w dropped: no divide (see perspectiveDivide).
  VEXO_DETAIL_ABI constexpr vec3 xyz() const noexcept { return vec3(x, y, z); }
  // (x, y) as they stand, z and w dropped: no divide.
  VEXO_DETAIL_ABI constexpr vec2 xy() const noexcept { return vec2(x, y); }
};

// s * v: the same products as v * s, (x*s, y*s, z*s, w*s).
VEXO_DETAIL_ABI constexpr vec4 operator*(float s, const vec4& v) noexcept { return v * s; }

}  // namespace vexo
