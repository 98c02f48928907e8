namespace vexo {

// ===========================================================================
// mat3: a 3x3 matrix, column-major like mat4: a normal matrix, a rotation,
// or a 2D transform of homogeneous points (x, y, 1), its translation in
// column 2.

struct mat3 {
  float m[9];

  // The zero matrix, not the identity: all 9 elements are 0, as mat4().
  VEXO_DETAIL_ABI constexpr mat3() noexcept : m{} {}

  // Element in column c, row r (both 0..2, unchecked): m[c*3 + r].
  VEXO_DETAIL_ABI constexpr float& at(int c, int r) noexcept { return m[c * 3 + r]; }
  VEXO_DETAIL_ABI constexpr const float& at(int c, int r) const noexcept { return m[c * 3 + r]; }

  // The 9 elements, column-major and packed, ready for
  // glUniformMatrix3fv(loc, 1, GL_FALSE, m.data()). A uniform or storage
  // buffer wants each column in 16 bytes instead: see paddedMat3.
  VEXO_DETAIL_ABI constexpr const float* data() const noexcept { return m; }

  // As mat4's builders, each line below is one column.

  VEXO_DETAIL_ABI static constexpr mat3 identity() noexcept {
    // clang-format off
    return mat3(1.0f, 0.0f, 0.0f,
                0.0f, 1.0f, 0.0f,
                0.0f, 0.0f, 1.0f);
    // clang-format on
  }

  // The matrix whose columns are c0, c1, c2, element by element as they
  // stand: at(c, r) is component r (x, y, z) of column c.
  VEXO_DETAIL_ABI static constexpr mat3 fromColumns(const vec3& c0, const vec3& c1,
                                                    const vec3& c2) noexcept {
    // clang-format off
    return mat3(c0.x, c0.y, c0.z,
                c1.x, c1.y, c1.z,
                c2.x, c2.y, c2.z);
    // clang-format on
  }

  // The upper-left 3x3 of m, the elements as they stand (translation and
  // row 3 dropped).
  VEXO_DETAIL_ABI static constexpr mat3 fromMat4(const mat4& a) noexcept {
    // clang-format off
    return mat3(a.m[0], a.m[1], a.m[2],
                a.m[4], a.m[5], a.m[6],
                a.m[8], a.m[9], a.m[10]);
    // clang-format on
  }

  // 2D builders, for points (x, y, 1): transformPoint below.
  // Identity with (x, y) in column 2 (m[6], m[7]).
  VEXO_DETAIL_ABI static constexpr mat3 translate(float x, float y) noexcept {
    // clang-format off
    return mat3(1.0f, 0.0f, 0.0f,
                0.0f, 1.0f, 0.0f,
                x,    y,    1.0f);
    // clang-format on
  }
  VEXO_DETAIL_ABI static constexpr mat3 translate(const vec2& t) noexcept {
    return translate(t.x, t.y);
  }
  // Diagonal (x, y, 1).
  VEXO_DETAIL_ABI static constexpr mat3 scale(float x, float y) noexcept {
    // clang-format off
    return mat3(x,    0.0f, 0.0f,
                0.0f, y,    0.0f,
                0.0f, 0.0f, 1.0f);
    // clang-format on
  }
  VEXO_DETAIL_ABI static constexpr mat3 scale(const vec2& s) noexcept { return scale(s.x, s.y); }
  // Rotation by `angle` radians counter-clockwise (+X toward +Y): parts/mat3_ops.hpp.
  VEXO_DETAIL_ABI static mat3 rotate(float angle) noexcept;
  // The rotation of q: parts/mat3_ops.hpp.
  VEXO_DETAIL_ABI static constexpr mat3 fromQuat(const quat& q) noexcept;

  // Column c (0..2, unchecked, as at()): (at(c,0), at(c,1), at(c,2)).
  VEXO_DETAIL_ABI constexpr vec3 column(int c) const noexcept {
    return vec3(m[c * 3], m[c * 3 + 1], m[c * 3 + 2]);
  }
  // Row r (0..2, unchecked, as at()): (at(0,r), at(1,r), at(2,r)), the
  // elements as they stand.
  VEXO_DETAIL_ABI constexpr vec3 row(int r) const noexcept {
    return vec3(m[r], m[3 + r], m[6 + r]);
  }

  // Rows and columns swapped: the elements move as they are.
  VEXO_DETAIL_ABI constexpr mat3 transposed() const noexcept {
    // clang-format off
    return mat3(m[0], m[3], m[6],
                m[1], m[4], m[7],
                m[2], m[5], m[8]);
    // clang-format on
  }

  // Exact, element by element by the IEEE comparison (+0 equals -0, a NaN
  // equals nothing). != is the negation of ==.
  VEXO_DETAIL_ABI constexpr bool operator==(const mat3& o) const noexcept {
    for (int i = 0; i < 9; ++i) {
      if (!(m[i] == o.m[i])) return false;
    }
    return true;
  }
  VEXO_DETAIL_ABI constexpr bool operator!=(const mat3& o) const noexcept { return !(*this == o); }

  // Products, determinant and inverse, 2D points: parts/mat3_ops.hpp.
  VEXO_DETAIL_ABI constexpr vec3 operator*(const vec3& v) const noexcept;
  VEXO_DETAIL_ABI constexpr mat3 operator*(const mat3& o) const noexcept;
  VEXO_DETAIL_ABI constexpr float determinant() const noexcept;
  VEXO_DETAIL_ABI constexpr mat3 inverted() const noexcept;
  VEXO_DETAIL_ABI constexpr vec2 transformPoint(const vec2& p) const noexcept;
  VEXO_DETAIL_ABI constexpr vec2 transformVector(const vec2& v) const noexcept;

  // Arrays of 2D points and directions: parts/batch.hpp.
  VEXO_DETAIL_ABI void transformPoints(const vec2* in, vec2* out, std::size_t n) const noexcept;
  VEXO_DETAIL_ABI void transformVectors(const vec2* in, vec2* out, std::size_t n) const noexcept;

 private:
  VEXO_DETAIL_ABI constexpr mat3(float c0r0, float c0r1, float c0r2, float c1r0, float c1r1,
                                 float c1r2, float c2r0, float c2r1, float c2r2) noexcept
      : m{c0r0, c0r1, c0r2, c1r0, c1r1, c1r2, c2r0, c2r1, c2r2} {}

  VEXO_DETAIL_ABI constexpr float pointRow(int r, const vec2& p) const noexcept;
};

// ===========================================================================
// GPU layouts. In a std140 uniform block and a std430 storage block alike,
// a vec3 is aligned to 16 bytes, an array of vec3 has a stride of 16, and a
// mat3 is three columns of 16 bytes each. vec4 (16 bytes) and mat4 (64)
// already have those layouts, and so has vec2 (8) as a member and in a
// std430 array (a std140 array rounds every element up to 16 bytes: write
// vec4s there); the two types below give vec3 and mat3 theirs, so their
// bytes go into a buffer as they stand.

// A vec3 in 16 bytes: x, y, z, then a zero.
struct paddedVec3 {
  float x, y, z, pad;

  VEXO_DETAIL_ABI constexpr paddedVec3() noexcept : x(0.0f), y(0.0f), z(0.0f), pad(0.0f) {}
  VEXO_DETAIL_ABI explicit constexpr paddedVec3(const vec3& v) noexcept
      : x(v.x), y(v.y), z(v.z), pad(0.0f) {}
  // (x, y, z) as they stand.
  VEXO_DETAIL_ABI constexpr vec3 xyz() const noexcept { return vec3(x, y, z); }
};

// A mat3 as three columns of four floats, the fourth of each a zero: m[4*c + r]
// is at(c, r) for r = 0..2, and m[4*c + 3] is 0. 48 bytes.
struct paddedMat3 {
  float m[12];

  VEXO_DETAIL_ABI constexpr paddedMat3() noexcept : m{} {}
  VEXO_DETAIL_ABI explicit constexpr paddedMat3(const mat3& a) noexcept
      : m{a.m[0], a.m[1], a.m[2], 0.0f,   a.m[3], a.m[4],
          a.m[5], 0.0f,   a.m[6], a.m[7], a.m[8], 0.0f} {}
  // The 3x3 again, the elements as they stand.
  VEXO_DETAIL_ABI constexpr mat3 unpadded() const noexcept {
    return mat3::fromColumns(vec3(m[0], m[1], m[2]), vec3(m[4], m[5], m[6]),
                             vec3(m[8], m[9], m[10]));
  }
  VEXO_DETAIL_ABI constexpr const float* data() const noexcept { return m; }
};

}  // namespace vexo
