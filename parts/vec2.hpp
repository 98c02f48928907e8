namespace vexo {

// ===========================================================================
// vec2: a 2D point or direction (a screen position, a texture coordinate,
// a size). Its operations are vec3's with the z terms left out, in the
// same order and with the same rounding.

struct vec2 {
  float x, y;

  VEXO_DETAIL_ABI constexpr vec2() noexcept : x(0.0f), y(0.0f) {}
  VEXO_DETAIL_ABI constexpr vec2(float x_, float y_) noexcept : x(x_), y(y_) {}
  // (s, s). Explicit, so that a float never turns into a vector unasked.
  VEXO_DETAIL_ABI explicit constexpr vec2(float s) noexcept : x(s), y(s) {}

  VEXO_DETAIL_ABI constexpr vec2 operator+(const vec2& o) const noexcept {
    return vec2(x + o.x, y + o.y);
  }
  VEXO_DETAIL_ABI constexpr vec2 operator-(const vec2& o) const noexcept {
    return vec2(x - o.x, y - o.y);
  }
  // (-x, -y): two sign flips, exact; a +0 component becomes -0.
  VEXO_DETAIL_ABI constexpr vec2 operator-() const noexcept { return vec2(-x, -y); }
  // (x*s, y*s), each product rounded on its own. s * v is the same.
  VEXO_DETAIL_ABI constexpr vec2 operator*(float s) const noexcept {
    return vec2(detail::mul(x, s), detail::mul(y, s));
  }
  // Two true divisions; multiplying by 1/s would round differently in the
  // last bit.
  VEXO_DETAIL_ABI constexpr vec2 operator/(float s) const noexcept { return vec2(x / s, y / s); }
  // (x*o.x, y*o.y): component by component, each product rounded on its own.
  VEXO_DETAIL_ABI constexpr vec2 operator*(const vec2& o) const noexcept {
    return vec2(detail::mul(x, o.x), detail::mul(y, o.y));
  }
  // (x/o.x, y/o.y): two true divisions; a zero component of o gives an
  // infinity or NaN there (IEEE).
  VEXO_DETAIL_ABI constexpr vec2 operator/(const vec2& o) const noexcept {
    return vec2(x / o.x, y / o.y);
  }

  // x*o.x + y*o.y
  VEXO_DETAIL_ABI constexpr float dot(const vec2& o) const noexcept {
    return detail::term(x, o.x) + detail::term(y, o.y);
  }
  // x*o.y - y*o.x, the z component of the 3D cross product of (x, y, 0)
  // and (o.x, o.y, 0), bit for bit: positive when o lies counter-clockwise
  // of this vector (less than half a turn), zero when they are parallel.
  VEXO_DETAIL_ABI constexpr float cross(const vec2& o) const noexcept {
    return detail::term(x, o.y) - detail::term(y, o.x);
  }
  // (-y, x): rotated a quarter turn counter-clockwise (+X to +Y), exact.
  // A +0 component of y becomes -0 in x.
  VEXO_DETAIL_ABI constexpr vec2 perpendicular() const noexcept { return vec2(-y, x); }
  // x*x + y*y
  VEXO_DETAIL_ABI constexpr float lengthSquared() const noexcept { return dot(*this); }
  // length and normalized: parts/vec3_length.hpp.
  VEXO_DETAIL_ABI float length() const noexcept;
  VEXO_DETAIL_ABI vec2 normalized() const noexcept;

  // Exact, component by component, by the IEEE comparison: +0 equals -0,
  // and a NaN component is unequal to everything, itself included. != is
  // the negation of ==.
  VEXO_DETAIL_ABI constexpr bool operator==(const vec2& o) const noexcept {
    return x == o.x && y == o.y;
  }
  VEXO_DETAIL_ABI constexpr bool operator!=(const vec2& o) const noexcept { return !(*this == o); }
  // x for i = 0, y for any other index, by value: chosen by comparison,
  // never by address.
  VEXO_DETAIL_ABI constexpr float operator[](int i) const noexcept { return i == 0 ? x : y; }
  // x and y as two adjacent floats (the layout is checked), for vertex
  // buffers and glUniform2fv.
  VEXO_DETAIL_ABI constexpr const float* data() const noexcept { return &x; }
};

// s * v: the same products as v * s, (x*s, y*s).
VEXO_DETAIL_ABI constexpr vec2 operator*(float s, const vec2& v) noexcept { return v * s; }

// Per component by the rule of std::min, as min(vec3, vec3): b's component
// where it is less than a's, otherwise a's, b's compared through an opaque
// copy so that the component returned is the argument's bit for bit.
VEXO_DETAIL_ABI constexpr vec2 min(const vec2& a, const vec2& b) noexcept {
  using detail::opaque;
  return vec2(opaque(b.x) < a.x ? b.x : a.x, opaque(b.y) < a.y ? b.y : a.y);
}
// Per component by the rule of std::max, as max(vec3, vec3): b's component
// where a's is less than it, otherwise a's.
VEXO_DETAIL_ABI constexpr vec2 max(const vec2& a, const vec2& b) noexcept {
  using detail::opaque;
  return vec2(a.x < opaque(b.x) ? b.x : a.x, a.y < opaque(b.y) ? b.y : a.y);
}
// (|x|, |y|): each sign bit cleared, exactly, NaN included.
VEXO_DETAIL_ABI constexpr vec2 abs(const vec2& v) noexcept {
  return vec2(__builtin_fabsf(v.x), __builtin_fabsf(v.y));
}
// min(max(v, lo), hi) per component, as clamp(vec3, vec3, vec3): with lo
// above hi, hi; a NaN component of v gives NaN; a NaN bound is passed over.
VEXO_DETAIL_ABI constexpr vec2 clamp(const vec2& v, const vec2& lo, const vec2& hi) noexcept {
  return min(max(v, lo), hi);
}
// a + (b - a)*t per component, as lerp(vec3, vec3, float): the difference,
// its product with t rounded on its own, then the sum. t is not clamped.
VEXO_DETAIL_ABI constexpr vec2 lerp(const vec2& a, const vec2& b, float t) noexcept {
  using detail::term;
  return vec2(a.x + term(b.x - a.x, t), a.y + term(b.y - a.y, t));
}
// (a - b).length(): sqrtf(dx*dx + dy*dy) of the two rounded differences.
VEXO_DETAIL_ABI inline float distance(const vec2& a, const vec2& b) noexcept {
  return (a - b).length();
}

// One float by the rules of the vector clamps: max(v, lo) is lo where
// v < lo, else v; then hi where hi is less than that, else it. So v when it
// lies in lo..hi, else the bound it passes; hi when lo is above hi; NaN for
// a NaN v; a NaN bound is passed over (where std::clamp has no defined
// result). The bounds are compared through opaque copies, as in min
// and max, so the value returned is one of the three bit for bit.
VEXO_DETAIL_ABI constexpr float clamp(float v, float lo, float hi) noexcept {
  using detail::opaque;
  const float low = v < opaque(lo) ? lo : v;
  return opaque(hi) < low ? hi : low;
}

}  // namespace vexo
