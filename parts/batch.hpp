namespace vexo {

// ------------------------------ transformPoints
// Transforms n points, out[i] = transformPoint(in[i]) bit for bit. `in`
// and `out` may be the same array (in place); otherwise the two arrays
// must not overlap at all, since groups of points are read before they
// are written. The matrix is copied before the first point is written, so
// it may lie anywhere, inside `in` or `out` included: every point goes
// through the matrix as it was at the call.
//
// An affine matrix, bottom row (+-0, +-0, +-0, 1) in any mix of zero
// signs, gives every point w = 1 exactly (NaN for a point with an
// infinite or NaN coordinate), and so the divisor 1: the batch checks for
// one once per call, then computes rows 0..2 only, column 3 added as it
// stands, and multiplies each by a 1 where transformPoint divides by 1.
// The bits are the same in every floating-point environment: x*1 and x/1
// are both x, and both flush a subnormal x under flush-to-zero or
// denormals-are-zero (skipping the division would keep it).
VEXO_DETAIL_ABI inline void mat4::transformPoints(const vec3* in, vec3* out,
                                                  std::size_t n) const noexcept {
  const mat4 copy = *this;
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::transformPoints(copy, in, out, n);
#endif
  if (detail::affineBottomRow(copy.m)) {
    // A 1 the compiler cannot fold away.
    float one = 1.0f;
    VEXO_DETAIL_OPAQUE(one);
    for (std::size_t i = 0; i < n; ++i) out[i] = copy.affinePoint(in[i], one);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = copy.transformPoint(in[i]);
}

// ------------------------------ transformVectors
// Transforms n directions, out[i] = transformVector(in[i]) bit for bit:
// rows 0..2, three terms each, no translation and no divide. In place and
// the matrix anywhere, as for transformPoints.
VEXO_DETAIL_ABI inline void mat4::transformVectors(const vec3* in, vec3* out,
                                                   std::size_t n) const noexcept {
  const mat4 copy = *this;
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::transformVectors(copy, in, out, n);
#endif
  for (std::size_t i = 0; i < n; ++i) out[i] = copy.transformVector(in[i]);
}

// transformPoint(p) for a matrix with detail::affineBottomRow: rows 0..2
// for w = 1, column 3 added as it stands, each times `one`, a 1 that
// stands for the divisor.
VEXO_DETAIL_ABI inline vec3 mat4::affinePoint(const vec3& p, float one) const noexcept {
  using detail::term;
  const auto affineRow = [&](int r) {
    const float sum = ((term(m[r], p.x) + term(m[4 + r], p.y)) + term(m[8 + r], p.z)) + m[12 + r];
    return detail::mul(sum, one);
  };
  return vec3(affineRow(0), affineRow(1), affineRow(2));
}

// ------------------------------ rotate
// Rotates n vectors, out[i] = rotate(in[i]) bit for bit: both Hamilton
// products of each, in operator*'s order, with their terms by the
// vector's w = 0 (x*0, y*0, z*0, w*0: signed zeros, which can turn a -0
// sum into +0, or NaN for an infinite or NaN component; they depend on
// this quaternion alone, so the batch forms them once). `in` and `out`
// may be the same array; otherwise they must not overlap. The quaternion
// is copied first, so it may lie anywhere, inside either array included.
VEXO_DETAIL_ABI inline void quat::rotate(const vec3* in, vec3* out, std::size_t n) const noexcept {
  const quat copy = *this;
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::rotate(copy, in, out, n);
#endif
  for (std::size_t i = 0; i < n; ++i) out[i] = copy.rotate(in[i]);
}

// ------------------------------ mat3::transformPoints
// Transforms n 2D points, out[i] = transformPoint(in[i]) bit for bit. In
// place and the matrix anywhere, as for mat4::transformPoints. A matrix
// whose bottom row is (+-0, +-0, 1) never divides (see transformPoint):
// the batch checks for one once per call and then computes rows 0 and 1
// only, the third element of each added as it stands.
VEXO_DETAIL_ABI inline void mat3::transformPoints(const vec2* in, vec2* out,
                                                  std::size_t n) const noexcept {
  const mat3 copy = *this;
  const bool affine = copy.m[2] == 0.0f && copy.m[5] == 0.0f && copy.m[8] == 1.0f;
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::transformPoints(copy, affine, in, out, n);
#endif
  if (affine) {
    for (std::size_t i = 0; i < n; ++i) {
      const vec2 p = in[i];
      out[i] = vec2(copy.pointRow(0, p), copy.pointRow(1, p));
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = copy.transformPoint(in[i]);
}

// ------------------------------ mat3::transformVectors
// Transforms n 2D directions, out[i] = transformVector(in[i]) bit for bit:
// rows 0 and 1, two terms each. In place and the matrix anywhere, as for
// transformPoints.
VEXO_DETAIL_ABI inline void mat3::transformVectors(const vec2* in, vec2* out,
                                                   std::size_t n) const noexcept {
  const mat3 copy = *this;
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::transformVectors(copy, in, out, n);
#endif
  for (std::size_t i = 0; i < n; ++i) out[i] = copy.transformVector(in[i]);
}

// frame batches
// The arrays a frame goes through: two key poses blended, the local
// matrices built, their products along the hierarchy and with another
// array. Each gives element i the bits of its single call, in every
// floating-point environment; reads only the first n elements of its input
// arrays and writes only the first n of its output (n = 0 touches none,
// and the pointers may then be null); and copies its scalar arguments
// before it writes. Where an output has an input's type it may be that
// input (in place); otherwise the output overlaps no input. Inputs may
// overlap each other. The single calls after the groups are counted from
// the groups' end, so that g++ sees where the loop ends for a count it
// knows.

// ------------------------------ lerp on arrays
// out[i] = lerp(a[i], b[i], t), one t for all, bit for bit. out may be a
// or b.
VEXO_DETAIL_ABI inline void lerp(const vec3* a, const vec3* b, float t, vec3* out,
                                 std::size_t n) noexcept {
  std::size_t done = 0;
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) done = detail::sse2::lerp(a, b, t, out, n);
#endif
  for (std::size_t i = 0; i < n - done; ++i) out[done + i] = lerp(a[done + i], b[done + i], t);
}

// ------------------------------ quat::slerp on arrays
// out[i] = slerp(a[i], b[i], t), one t for all (two poses blended at one
// time), bit for bit. out may be a or b. The element's four library calls
// (acosf, sinf twice, cosf) are made only where its blend is not linear,
// one element at a time; the rest, its linear branch included, runs
// across elements.
VEXO_DETAIL_ABI inline void quat::slerp(const quat* a, const quat* b, float t, quat* out,
                                        std::size_t n) noexcept {
  std::size_t done = 0;
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) done = detail::sse2::slerp(a, b, t, out, n);
#endif
  for (std::size_t i = 0; i < n - done; ++i) out[done + i] = slerp(a[done + i], b[done + i], t);
}

// ------------------------------ quat::nlerp on arrays
// out[i] = nlerp(a[i], b[i], t), one t for all, bit for bit. out may be a
// or b.
VEXO_DETAIL_ABI inline void quat::nlerp(const quat* a, const quat* b, float t, quat* out,
                                        std::size_t n) noexcept {
  std::size_t done = 0;
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) done = detail::sse2::nlerp(a, b, t, out, n);
#endif
  for (std::size_t i = 0; i < n - done; ++i) out[done + i] = nlerp(a[done + i], b[done + i], t);
}

// ------------------------------ mat4::fromTrs on arrays
// out[i] = fromTrs(translation[i], rotation[i], scale[i]), bit for bit.
// out overlaps none of the three.
VEXO_DETAIL_ABI inline void mat4::fromTrs(const vec3* translation, const quat* rotation,
                                          const vec3* scale, mat4* out, std::size_t n) noexcept {
  std::size_t done = 0;
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) done = detail::sse2::fromTrs(translation, rotation, scale, out, n);
#endif
  for (std::size_t i = 0; i < n - done; ++i) {
    const std::size_t k = done + i;
    out[k] = fromTrs(translation[k], rotation[k], scale[k]);
  }
}

// ------------------------------ mat4::multiply
// out[i] = a[i] * b[i], bit for bit (b[i] applies first). out may be a or
// b.
VEXO_DETAIL_ABI inline void mat4::multiply(const mat4* a, const mat4* b, mat4* out,
                                           std::size_t n) noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::multiply(a, b, out, n);
#endif
  for (std::size_t i = 0; i < n; ++i) out[i] = a[i] * b[i];
}

// ------------------------------ mat4::multiplyHierarchy
// The world matrices of a hierarchy whose parents come before their
// children: for i = 0..n-1 in order,
//   world[i] = world[parent[i]] * local[i]  where 0 <= parent[i] < i,
//   world[i] = local[i]                     otherwise (a root: a negative
//                                           parent, or one not below i),
// each product bit for bit mat4 * mat4, a root copied as it stands. A
// caller's own root matrix R goes in as local[0] = R * local[0] first.
// world may be local (in place: local[i] is read before world[i] is
// written); parent overlaps neither.
VEXO_DETAIL_ABI inline void mat4::multiplyHierarchy(const mat4* local, const int* parent,
                                                    mat4* world, std::size_t n) noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::multiplyHierarchy(local, parent, world, n);
#endif
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = static_cast<std::size_t>(parent[i]);
    if (p < i) {
      world[i] = world[p] * local[i];
    } else {
      world[i] = local[i];
    }
  }
}

// ------------------------------ mat4::multiplyAffine
// out[i] = multiplyAffine(a[i], b[i]), bit for bit (b[i] applies first):
// no bottom row of a or b reaches the result, and every out[i]'s is (+0,
// +0, +0, 1).
// out may be a or b.
VEXO_DETAIL_ABI inline void mat4::multiplyAffine(const mat4* a, const mat4* b, mat4* out,
                                                 std::size_t n) noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::multiplyAffine(a, b, out, n);
#endif
  for (std::size_t i = 0; i < n; ++i) out[i] = multiplyAffine(a[i], b[i]);
}

// ------------------------------ mat4::multiplyHierarchyAffine
// multiplyHierarchy with multiplyAffine's product: for i = 0..n-1 in order,
//   world[i] = multiplyAffine(world[parent[i]], local[i])  where 0 <= parent[i] < i,
//   world[i] = local[i], bottom row (+0, +0, +0, 1)        otherwise (a root),
// a root's upper three rows copied as they stand. No bottom row of local
// enters the arithmetic, and a root's is set as the product sets its own
// (the vector kernels set it in their registers too): every world[i] is
// then the matrix its children's products take it to be, and the result
// depends on the locals' upper three rows alone (a root copied whole would
// keep a bottom row its children never see). Where the locals' bottom rows
// are (+0, +0, +0, 1), a root is copied as it stands. A caller's own root
// matrix R goes in as local[0] = multiplyAffine(R, local[0]) first. world
// may be local (in place: local[i] is read before world[i] is written);
// parent overlaps neither.
VEXO_DETAIL_ABI inline void mat4::multiplyHierarchyAffine(const mat4* local, const int* parent,
                                                          mat4* world, std::size_t n) noexcept {
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::multiplyHierarchyAffine(local, parent, world, n);
#endif
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = static_cast<std::size_t>(parent[i]);
    if (p < i) {
      world[i] = multiplyAffine(world[p], local[i]);
    } else {
      mat4 root = local[i];
      root.m[3] = 0.0f;
      root.m[7] = 0.0f;
      root.m[11] = 0.0f;
      root.m[15] = 1.0f;
      world[i] = root;
    }
  }
}

}  // namespace vexo
