namespace vexo {

// ===========================================================================
// mat4: a 4x4 transform, column-major (see the conventions above).

struct mat4 {
  float m[16];

  // The zero matrix, not the identity: all 16 elements are 0.
  VEXO_DETAIL_ABI constexpr mat4() noexcept : m{} {}

  // Element in column c, row r (both 0..3, unchecked): m[c*4 + r].
  VEXO_DETAIL_ABI constexpr float& at(int c, int r) noexcept { return m[c * 4 + r]; }
  VEXO_DETAIL_ABI constexpr const float& at(int c, int r) const noexcept { return m[c * 4 + r]; }

  // The 16 elements, column-major, ready for glUniformMatrix4fv(loc, 1,
  // GL_FALSE, m.data()) and for GPU buffers.
  VEXO_DETAIL_ABI constexpr const float* data() const noexcept { return m; }

  // The builders below are written column by column: each line is one
  // column, so the code reads as the transpose of the matrix on paper.

  VEXO_DETAIL_ABI static constexpr mat4 identity() noexcept {
    // clang-format off
    return mat4(1.0f, 0.0f, 0.0f, 0.0f,
                0.0f, 1.0f, 0.0f, 0.0f,
                0.0f, 0.0f, 1.0f, 0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
    // clang-format on
  }

  // Identity with t in column 3 (m[12], m[13], m[14]).
  VEXO_DETAIL_ABI static constexpr mat4 translate(const vec3& t) noexcept {
    // clang-format off
    return mat4(1.0f, 0.0f, 0.0f, 0.0f,
                0.0f, 1.0f, 0.0f, 0.0f,
                0.0f, 0.0f, 1.0f, 0.0f,
                t.x,  t.y,  t.z,  1.0f);
    // clang-format on
  }
  VEXO_DETAIL_ABI static constexpr mat4 translate(float x, float y, float z) noexcept {
    return translate(vec3(x, y, z));
  }

  // Diagonal (s.x, s.y, s.z, 1).
  VEXO_DETAIL_ABI static constexpr mat4 scale(const vec3& s) noexcept {
    // clang-format off
    return mat4(s.x,  0.0f, 0.0f, 0.0f,
                0.0f, s.y,  0.0f, 0.0f,
                0.0f, 0.0f, s.z,  0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
    // clang-format on
  }
  VEXO_DETAIL_ABI static constexpr mat4 scale(float x, float y, float z) noexcept {
    return scale(vec3(x, y, z));
  }

  // The matrix whose columns are c0, c1, c2, c3, element by element as they
  // stand: at(c, r) is component r (x, y, z, w) of column c.
  VEXO_DETAIL_ABI static constexpr mat4 fromColumns(const vec4& c0, const vec4& c1, const vec4& c2,
                                                    const vec4& c3) noexcept {
    // clang-format off
    return mat4(c0.x, c0.y, c0.z, c0.w,
                c1.x, c1.y, c1.z, c1.w,
                c2.x, c2.y, c2.z, c2.w,
                c3.x, c3.y, c3.z, c3.w);
    // clang-format on
  }

  // Column c (0..3, unchecked, as at()): (at(c,0), at(c,1), at(c,2), at(c,3)).
  VEXO_DETAIL_ABI constexpr vec4 column(int c) const noexcept {
    return vec4(m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]);
  }
  // Row r (0..3, unchecked, as at()): (at(0,r), at(1,r), at(2,r), at(3,r)),
  // the elements as they stand.
  VEXO_DETAIL_ABI constexpr vec4 row(int r) const noexcept {
    return vec4(m[r], m[4 + r], m[8 + r], m[12 + r]);
  }

  // m in the upper-left 3x3, row and column 3 those of the identity:
  // parts/mat3_ops.hpp.
  VEXO_DETAIL_ABI static constexpr mat4 fromMat3(const mat3& m) noexcept;

  // Rows and columns swapped, at(c, r) of the result being at(r, c): the
  // elements move as they are, nothing is computed.
  VEXO_DETAIL_ABI constexpr mat4 transposed() const noexcept {
    // clang-format off
    return mat4(m[0], m[4], m[8],  m[12],
                m[1], m[5], m[9],  m[13],
                m[2], m[6], m[10], m[14],
                m[3], m[7], m[11], m[15]);
    // clang-format on
  }

  // Rotations and the view matrix: parts/mat4_builders.hpp. rotate builds
  // the matrix of a rotation about an axis; quat::rotate, by contrast,
  // applies a quaternion's rotation to a vector.
  VEXO_DETAIL_ABI static mat4 rotateY(float angle) noexcept;
  VEXO_DETAIL_ABI static mat4 rotateX(float angle) noexcept;
  VEXO_DETAIL_ABI static mat4 rotateZ(float angle) noexcept;
  VEXO_DETAIL_ABI static mat4 rotate(const vec3& axis, float angle) noexcept;
  VEXO_DETAIL_ABI static mat4 lookAt(const vec3& eye, const vec3& target, const vec3& up) noexcept;
  VEXO_DETAIL_ABI static mat4 lookTo(const vec3& eye, const vec3& direction,
                                     const vec3& up) noexcept;
  VEXO_DETAIL_ABI static constexpr mat4 fromQuat(const quat& q) noexcept;

  // Euler angles, translation-rotation-scale:
  // parts/orientation.hpp.
  VEXO_DETAIL_ABI static mat4 fromEuler(const vec3& angles, eulerOrder order) noexcept;
  VEXO_DETAIL_ABI static constexpr mat4 fromTrs(const vec3& translation, const quat& rotation,
                                                const vec3& scale) noexcept;
  VEXO_DETAIL_ABI static constexpr mat4 fromTrs(const trs& parts) noexcept;
  VEXO_DETAIL_ABI trs decompose() const noexcept;

  // Projections: parts/mat4_projection.hpp.
  VEXO_DETAIL_ABI static mat4 perspective(float fovY, float aspect, float zNear,
                                          float zFar) noexcept;
  VEXO_DETAIL_ABI static mat4 perspective(float fovY, float aspect, float zNear, float zFar,
                                          clipDepth depth) noexcept;
  VEXO_DETAIL_ABI static mat4 perspectiveInfinite(float fovY, float aspect, float zNear,
                                                  clipDepth depth) noexcept;
  VEXO_DETAIL_ABI static constexpr mat4 ortho(float left, float right, float bottom, float top,
                                              float zNear, float zFar, clipDepth depth) noexcept;
  VEXO_DETAIL_ABI static constexpr mat4 frustum(float left, float right, float bottom, float top,
                                                float zNear, float zFar, clipDepth depth) noexcept;

  // Products: parts/mat4_product.hpp.
  VEXO_DETAIL_ABI constexpr vec4 operator*(const vec4& v) const noexcept;
  VEXO_DETAIL_ABI constexpr mat4 operator*(const mat4& o) const noexcept;
  VEXO_DETAIL_ABI constexpr vec3 transformVector(const vec3& v) const noexcept;
  VEXO_DETAIL_ABI constexpr vec3 transformPoint(const vec3& p) const noexcept;
  // a * b for two affine matrices, their bottom rows taken as (0, 0, 0, 1)
  // and never read.
  VEXO_DETAIL_ABI static constexpr mat4 multiplyAffine(const mat4& a, const mat4& b) noexcept;

  // Arrays of points and directions: parts/batch.hpp.
  VEXO_DETAIL_ABI void transformPoints(const vec3* in, vec3* out, std::size_t n) const noexcept;
  VEXO_DETAIL_ABI void transformVectors(const vec3* in, vec3* out, std::size_t n) const noexcept;
  // A frame's arrays of matrices: fromTrs, products pairwise and along a
  // hierarchy: parts/batch.hpp.
  VEXO_DETAIL_ABI static void fromTrs(const vec3* translation, const quat* rotation,
                                      const vec3* scale, mat4* out, std::size_t n) noexcept;
  VEXO_DETAIL_ABI static void multiply(const mat4* a, const mat4* b, mat4* out,
                                       std::size_t n) noexcept;
  VEXO_DETAIL_ABI static void multiplyHierarchy(const mat4* local, const int* parent, mat4* world,
                                                std::size_t n) noexcept;
  // The same two with multiplyAffine's product.
  VEXO_DETAIL_ABI static void multiplyAffine(const mat4* a, const mat4* b, mat4* out,
                                             std::size_t n) noexcept;
  VEXO_DETAIL_ABI static void multiplyHierarchyAffine(const mat4* local, const int* parent,
                                                      mat4* world, std::size_t n) noexcept;

  // Inverses: parts/mat4_inverse.hpp.
  VEXO_DETAIL_ABI constexpr float determinant() const noexcept;
  VEXO_DETAIL_ABI constexpr mat4 inverted() const noexcept;
  VEXO_DETAIL_ABI constexpr mat4 invertedAffine() const noexcept;
  VEXO_DETAIL_ABI constexpr mat4 normalMatrix() const noexcept;
  // normalMatrix()'s upper 3x3 as a mat3: parts/mat3_ops.hpp.
  VEXO_DETAIL_ABI constexpr mat3 normalMatrix3() const noexcept;

 private:
  // The depth elements at(2,2) and at(3,2) of perspective() and frustum().
  struct DepthRow {
    float scale, offset;
  };
  VEXO_DETAIL_ABI static constexpr DepthRow perspectiveDepth(float zNear, float zFar,
                                                             clipDepth depth) noexcept;
  VEXO_DETAIL_ABI static constexpr mat4 projection(float sx, float sy, float cx, float cy,
                                                   float scale, float offset) noexcept;

  // The 2x2 minors of rows i < j in columns 0 and 1 (s) and in columns 2
  // and 3 (t), as determinant() and inverted() state them (the kernels hold
  // the same minors packed, in sse2::PackedMinors).
  struct Minors {
    float s01, s02, s03, s12, s13, s23, t01, t02, t03, t12, t13, t23;
    VEXO_DETAIL_ABI constexpr float determinant() const noexcept {
      using detail::term;
      return ((((term(s01, t23) - term(s02, t13)) + term(s03, t12)) + term(s12, t03)) -
              term(s13, t02)) +
             term(s23, t01);
    }
  };
  VEXO_DETAIL_ABI constexpr Minors minors() const noexcept;
  VEXO_DETAIL_ABI constexpr bool inverseRows3(vec3& b0, vec3& b1, vec3& b2) const noexcept;
  VEXO_DETAIL_ABI static constexpr mat4 finiteOrZero(const mat4& r) noexcept;

  // clang-format off
  VEXO_DETAIL_ABI constexpr mat4(float c0r0, float c0r1, float c0r2, float c0r3,
                                 float c1r0, float c1r1, float c1r2, float c1r3,
                                 float c2r0, float c2r1, float c2r2, float c2r3,
                                 float c3r0, float c3r1, float c3r2, float c3r3) noexcept
      : m{c0r0, c0r1, c0r2, c0r3, c1r0, c1r1, c1r2, c1r3,
          c2r0, c2r1, c2r2, c2r3, c3r0, c3r1, c3r2, c3r3} {}
  // clang-format on

  VEXO_DETAIL_ABI constexpr float row(int r, const vec4& v) const noexcept;
  VEXO_DETAIL_ABI constexpr float pointRow(int r, const vec3& p) const noexcept;
  VEXO_DETAIL_ABI vec3 affinePoint(const vec3& p, float one) const noexcept;
};

namespace detail {

// Whether the bottom row of the 16 column-major elements m is (+-0, +-0,
// +-0, 1), in any mix of zero signs (== takes -0 for 0). A point's w is then
// ((m[3]*x + m[7]*y) + m[11]*z) + m[15]: for a finite point a sum of signed
// zeros, +0 or -0, plus 1, which is exactly 1 in every rounding mode; for a
// point with an infinite or NaN coordinate, NaN. perspectiveDivide's
// divisor is 1 for both, so mat4::transformPoints leaves w and its test
// out and divides by 1 as a multiplication by 1: the same bits, subnormals
// flushed alike under flush-to-zero and denormals-are-zero. (Under
// denormals-are-zero a subnormal element also compares equal to 0, and the
// products of w see it as 0 too.)
VEXO_DETAIL_ABI constexpr bool affineBottomRow(const float* m) noexcept {
  return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

}  // namespace detail

}  // namespace vexo
