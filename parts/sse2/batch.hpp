// 4 lanes: the batches, after their 8-lane groups where the target has AVX;
// mat3's on 2D points.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// ------------------------------ transformPoints
// The 8-lane groups first where there are any, then groups of four, the
// last one to three points as one more group (finishGroups).
VEXO_DETAIL_ABI inline void transformPoints(const mat4& m, const vec3* in,
                                            vec3* out, std::size_t n) noexcept {
  std::size_t done = 0;
  if (affineBottomRow(m.m)) {
#if defined(VEXO_DETAIL_AVX)
    done = avx::transformAffinePoints(m, in, out, n);
#endif
    return finishGroups(AffinePoints<FourPoints>(m), in, out, done, n);
  }
#if defined(VEXO_DETAIL_AVX)
  done = avx::transformPoints(m, in, out, n);
#endif
  finishGroups(ProjectedPoints<FourPoints>(m), in, out, done, n);
}

// ------------------------------ transformVectors
VEXO_DETAIL_ABI inline void transformVectors(const mat4& m, const vec3* in,
                                             vec3* out, std::size_t n) noexcept {
  std::size_t done = 0;
#if defined(VEXO_DETAIL_AVX)
  done = avx::transformVectors(m, in, out, n);
#endif
  finishGroups(Directions<FourPoints>(m), in, out, done, n);
}

// ------------------------------ rotate
VEXO_DETAIL_ABI inline void rotate(const quat& q, const vec3* in, vec3* out,
                                   std::size_t n) noexcept {
  std::size_t done = 0;
#if defined(VEXO_DETAIL_AVX)
  done = avx::rotate(q, in, out, n);
#endif
  finishGroups(Rotation<FourPoints>(q), in, out, done, n);
}

// ------------------------------ mat3::transformPoints
// As mat4's, on 2D points: the 8-lane groups first where there are any,
// then groups of four, the last one to three points as one more group.
// `affine` is the formula's test of the bottom row.
VEXO_DETAIL_ABI inline void transformPoints(const mat3& m, bool affine, const vec2* in,
                                            vec2* out, std::size_t n) noexcept {
  std::size_t done = 0;
  if (affine) {
#if defined(VEXO_DETAIL_AVX)
    done = avx::transformAffinePoints(m, in, out, n);
#endif
    return finishGroups(AffinePoints2D<FourPoints>(m), in, out, done, n);
  }
#if defined(VEXO_DETAIL_AVX)
  done = avx::transformPoints(m, in, out, n);
#endif
  finishGroups(ProjectedPoints2D<FourPoints>(m), in, out, done, n);
}

// ------------------------------ mat3::transformVectors
VEXO_DETAIL_ABI inline void transformVectors(const mat3& m, const vec2* in, vec2* out,
                                             std::size_t n) noexcept {
  std::size_t done = 0;
#if defined(VEXO_DETAIL_AVX)
  done = avx::transformVectors(m, in, out, n);
#endif
  finishGroups(Directions2D<FourPoints>(m), in, out, done, n);
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
