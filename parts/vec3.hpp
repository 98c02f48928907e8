namespace vexo {

// ===========================================================================
// vec3: a point or direction.

struct vec3 {
  float x, y, z;

  VEXO_DETAIL_ABI constexpr vec3() noexcept : x(0.0f), y(0.0f), z(0.0f) {}
  VEXO_DETAIL_ABI constexpr vec3(float x_, float y_, float z_) noexcept : x(x_), y(y_), z(z_) {}
  // (s, s, s). Explicit, so that a float never turns into a vector unasked.
  VEXO_DETAIL_ABI explicit constexpr vec3(float s) noexcept : x(s), y(s), z(s) {}
  // (v.x, v.y, z): a 2D point lifted, z = 1 for a homogeneous 2D point.
  VEXO_DETAIL_ABI constexpr vec3(const vec2& v, float z_) noexcept : x(v.x), y(v.y), z(z_) {}

  VEXO_DETAIL_ABI constexpr vec3 operator+(const vec3& o) const noexcept {
    return vec3(x + o.x, y + o.y, z + o.z);
  }
  VEXO_DETAIL_ABI constexpr vec3 operator-(const vec3& o) const noexcept {
    return vec3(x - o.x, y - o.y, z - o.z);
  }
  // Three true divisions; multiplying by 1/s would round differently in the
  // last bit.
  VEXO_DETAIL_ABI constexpr vec3 operator/(float s) const noexcept {
    return vec3(x / s, y / s, z / s);
  }

  // (x*o.x + y*o.y) + z*o.z
  VEXO_DETAIL_ABI constexpr float dot(const vec3& o) const noexcept {
    return (detail::term(x, o.x) + detail::term(y, o.y)) + detail::term(z, o.z);
  }
  // (y*o.z - z*o.y, z*o.x - x*o.z, x*o.y - y*o.x); right-handed: X x Y = Z.
  VEXO_DETAIL_ABI constexpr vec3 cross(const vec3& o) const noexcept {
    return vec3(detail::term(y, o.z) - detail::term(z, o.y),
                detail::term(z, o.x) - detail::term(x, o.z),
                detail::term(x, o.y) - detail::term(y, o.x));
  }
  // (x*x + y*y) + z*z
  VEXO_DETAIL_ABI constexpr float lengthSquared() const noexcept { return dot(*this); }
  // length and normalized: parts/vec3_length.hpp.
  VEXO_DETAIL_ABI float length() const noexcept;
  VEXO_DETAIL_ABI vec3 normalized() const noexcept;

  // (-x, -y, -z): three sign flips, exact; a +0 component becomes -0.
  VEXO_DETAIL_ABI constexpr vec3 operator-() const noexcept { return vec3(-x, -y, -z); }
  // (x*s, y*s, z*s), each product rounded on its own. s * v is the same.
  VEXO_DETAIL_ABI constexpr vec3 operator*(float s) const noexcept {
    return vec3(detail::mul(x, s), detail::mul(y, s), detail::mul(z, s));
  }
  // (x*o.x, y*o.y, z*o.z): component by component, each product rounded on
  // its own (a scale by a vector, not a dot or cross product).
  VEXO_DETAIL_ABI constexpr vec3 operator*(const vec3& o) const noexcept {
    return vec3(detail::mul(x, o.x), detail::mul(y, o.y), detail::mul(z, o.z));
  }
  // (x/o.x, y/o.y, z/o.z): three true divisions; a zero component of o
  // gives an infinity or NaN there (IEEE).
  VEXO_DETAIL_ABI constexpr vec3 operator/(const vec3& o) const noexcept {
    return vec3(x / o.x, y / o.y, z / o.z);
  }
  // Exact, component by component, by the IEEE comparison: +0 equals -0,
  // and a NaN component is unequal to everything, so a vector holding one
  // is unequal even to itself. != is the negation of ==.
  VEXO_DETAIL_ABI constexpr bool operator==(const vec3& o) const noexcept {
    return x == o.x && y == o.y && z == o.z;
  }
  VEXO_DETAIL_ABI constexpr bool operator!=(const vec3& o) const noexcept { return !(*this == o); }
  // x, y, z for i = 0, 1, 2, by value. Indices outside 0..2 read z: the
  // components are chosen by comparison, never by address, so no index
  // reads outside the vector.
  VEXO_DETAIL_ABI constexpr float operator[](int i) const noexcept {
    return i == 0 ? x : i == 1 ? y : z;
  }
  // (x, y) as they stand, z dropped (no divide).
  VEXO_DETAIL_ABI constexpr vec2 xy() const noexcept { return vec2(x, y); }
};

// s * v: the same products as v * s, (x*s, y*s, z*s).
VEXO_DETAIL_ABI constexpr vec3 operator*(float s, const vec3& v) noexcept { return v * s; }

// Per component by the rule of std::min: b's component where it is less
// than a's, otherwise a's (b < a ? b : a). So a NaN in b gives a's
// component, a NaN in a gives that NaN, and of +0 and -0 the first
// argument's zero is returned. The component returned is the argument's,
// bit for bit, also with denormals-are-zero set: the comparison reads a
// denormal as zero there, but it compares an opaque copy of b's component,
// so no compiler makes it a min instruction, which would return the zero.
VEXO_DETAIL_ABI constexpr vec3 min(const vec3& a, const vec3& b) noexcept {
  using detail::opaque;
  return vec3(opaque(b.x) < a.x ? b.x : a.x, opaque(b.y) < a.y ? b.y : a.y,
              opaque(b.z) < a.z ? b.z : a.z);
}
// Per component by the rule of std::max: b's component where a's is less
// than it, otherwise a's (a < b ? b : a). So a NaN in b gives a's
// component, a NaN in a gives that NaN, and of +0 and -0 the first
// argument's zero is returned. As min, the argument's component as it
// stands, b's compared through an opaque copy.
VEXO_DETAIL_ABI constexpr vec3 max(const vec3& a, const vec3& b) noexcept {
  using detail::opaque;
  return vec3(a.x < opaque(b.x) ? b.x : a.x, a.y < opaque(b.y) ? b.y : a.y,
              a.z < opaque(b.z) ? b.z : a.z);
}

// (|x|, |y|, |z|): each sign bit cleared, exactly, NaN included.
VEXO_DETAIL_ABI constexpr vec3 abs(const vec3& v) noexcept {
  return vec3(__builtin_fabsf(v.x), __builtin_fabsf(v.y), __builtin_fabsf(v.z));
}

// min(max(v, lo), hi) per component, by the rules of vexo::max and
// vexo::min: v's component where it lies in lo..hi, else the bound it
// passes; with lo above hi, hi. A NaN component of v gives NaN; a NaN bound
// is passed over.
VEXO_DETAIL_ABI constexpr vec3 clamp(const vec3& v, const vec3& lo, const vec3& hi) noexcept {
  return min(max(v, lo), hi);
}

// a + (b - a)*t per component, a.x + (b.x - a.x)*t: the difference, its
// product with t rounded on its own, then the sum (the blend slerp uses for
// nearly parallel quaternions). t is not clamped. t = 0 gives a, except
// that a -0 component gives +0 unless b's is below zero; t = 1 gives
// a + (b - a), which can differ from b. Otherwise IEEE: an infinite
// component of a gives NaN.
VEXO_DETAIL_ABI constexpr vec3 lerp(const vec3& a, const vec3& b, float t) noexcept {
  using detail::term;
  return vec3(a.x + term(b.x - a.x, t), a.y + term(b.y - a.y, t), a.z + term(b.z - a.z, t));
}

// (a - b).length(): sqrtf((dx*dx + dy*dy) + dz*dz) of the three rounded
// differences d = a - b.
VEXO_DETAIL_ABI inline float distance(const vec3& a, const vec3& b) noexcept {
  return (a - b).length();
}

}  // namespace vexo
