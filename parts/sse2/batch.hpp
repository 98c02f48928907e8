// 4 lanes: the batches, after their 16- and 8-lane groups where the target
// has AVX-512 and AVX; mat3's on 2D points.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// ------------------------------ transformPoints
// The 16-lane groups first where there are any, then the 8-lane ones,
// then groups of four, the last one to three points as one more group
// (finishGroups): each width starts where the one before it stopped, and
// one with nothing left to do splats nothing.
VEXO_DETAIL_ABI inline void transformPoints(const mat4& m, const vec3* in, vec3* out,
                                            std::size_t n) noexcept {
  std::size_t done = 0;
  if (affineBottomRow(m.m)) {
#if defined(VEXO_DETAIL_AVX512)
    done = avx512::transformAffinePoints(m, in, out, n);
#endif
#if defined(VEXO_DETAIL_AVX)
    done = avx::transformAffinePoints(m, in, out, done, n);
#endif
    if (done != n) finishGroups(AffinePoints<FourPoints>(m), in, out, done, n);
    return;
  }
#if defined(VEXO_DETAIL_AVX512)
  done = avx512::transformPoints(m, in, out, n);
#endif
#if defined(VEXO_DETAIL_AVX)
  done = avx::transformPoints(m, in, out, done, n);
#endif
  if (done != n) finishGroups(ProjectedPoints<FourPoints>(m), in, out, done, n);
}

// ------------------------------ transformVectors
VEXO_DETAIL_ABI inline void transformVectors(const mat4& m, const vec3* in, vec3* out,
                                             std::size_t n) noexcept {
  std::size_t done = 0;
#if defined(VEXO_DETAIL_AVX512)
  done = avx512::transformVectors(m, in, out, n);
#endif
#if defined(VEXO_DETAIL_AVX)
  done = avx::transformVectors(m, in, out, done, n);
#endif
  if (done != n) finishGroups(Directions<FourPoints>(m), in, out, done, n);
}

// ------------------------------ rotate
VEXO_DETAIL_ABI inline void rotate(const quat& q, const vec3* in, vec3* out,
                                   std::size_t n) noexcept {
  std::size_t done = 0;
#if defined(VEXO_DETAIL_AVX512)
  done = avx512::rotate(q, in, out, n);
#endif
#if defined(VEXO_DETAIL_AVX)
  done = avx::rotate(q, in, out, done, n);
#endif
  if (done != n) finishGroups(Rotation<FourPoints>(q), in, out, done, n);
}

// ------------------------------ mat3::transformPoints
// As mat4's, on 2D points: the 16- and 8-lane groups first where there are
// any, then groups of four, the last one to three points as one more
// group. `affine` is the formula's test of the bottom row.
VEXO_DETAIL_ABI inline void transformPoints(const mat3& m, bool affine, const vec2* in, vec2* out,
                                            std::size_t n) noexcept {
  std::size_t done = 0;
  if (affine) {
#if defined(VEXO_DETAIL_AVX512)
    done = avx512::transformAffinePoints(m, in, out, n);
#endif
#if defined(VEXO_DETAIL_AVX)
    done = avx::transformAffinePoints(m, in, out, done, n);
#endif
    if (done != n) finishGroups(AffinePoints2D<FourPoints>(m), in, out, done, n);
    return;
  }
#if defined(VEXO_DETAIL_AVX512)
  done = avx512::transformPoints(m, in, out, n);
#endif
#if defined(VEXO_DETAIL_AVX)
  done = avx::transformPoints(m, in, out, done, n);
#endif
  if (done != n) finishGroups(ProjectedPoints2D<FourPoints>(m), in, out, done, n);
}

// ------------------------------ mat3::transformVectors
VEXO_DETAIL_ABI inline void transformVectors(const mat3& m, const vec2* in, vec2* out,
                                             std::size_t n) noexcept {
  std::size_t done = 0;
#if defined(VEXO_DETAIL_AVX512)
  done = avx512::transformVectors(m, in, out, n);
#endif
#if defined(VEXO_DETAIL_AVX)
  done = avx::transformVectors(m, in, out, done, n);
#endif
  if (done != n) finishGroups(Directions2D<FourPoints>(m), in, out, done, n);
}

// frame batches
// The frame's batches: the 16- and 8-lane groups first where there are
// any, then groups of four; each returns where they stopped, and the caller gives
// the last one to three elements the single calls. everyWidth runs the
// widths in that order: groups(G(), begin) runs group G's from `begin` on
// and returns where they stopped.
template <class Groups>
VEXO_DETAIL_ABI inline std::size_t everyWidth(const Groups& groups) noexcept {
  std::size_t done = 0;
#if defined(VEXO_DETAIL_AVX512)
  done = groups(avx512::SixteenLanes(), done);
#endif
#if defined(VEXO_DETAIL_AVX)
  done = groups(avx::EightLanes(), done);
#endif
  return groups(FourLanes(), done);
}
// ------------------------------ lerp on arrays
VEXO_DETAIL_ABI inline std::size_t lerp(const vec3* a, const vec3* b, float t, vec3* out,
                                        std::size_t n) noexcept {
  return everyWidth(
      [&](auto g, std::size_t begin) { return lerpGroups<decltype(g)>(a, b, t, out, begin, n); });
}
// ------------------------------ quat::slerp on arrays
VEXO_DETAIL_ABI inline std::size_t slerp(const quat* a, const quat* b, float t, quat* out,
                                         std::size_t n) noexcept {
  return everyWidth(
      [&](auto g, std::size_t begin) { return slerpGroups<decltype(g)>(a, b, t, out, begin, n); });
}
// ------------------------------ quat::nlerp on arrays
VEXO_DETAIL_ABI inline std::size_t nlerp(const quat* a, const quat* b, float t, quat* out,
                                         std::size_t n) noexcept {
  return everyWidth(
      [&](auto g, std::size_t begin) { return nlerpGroups<decltype(g)>(a, b, t, out, begin, n); });
}
// ------------------------------ mat4::fromTrs on arrays
VEXO_DETAIL_ABI inline std::size_t fromTrs(const vec3* translation, const quat* rotation,
                                           const vec3* scale, mat4* out, std::size_t n) noexcept {
  return everyWidth([&](auto g, std::size_t begin) {
    return fromTrsGroups<decltype(g)>(translation, rotation, scale, out, begin, n);
  });
}

// ------------------------------ mat4::multiply
// The products one at a time. With AVX the 8-lane form, two columns a
// register, which on arrays beats every 4-lane form (b's elements
// broadcast from a register or from memory). In 4 lanes sse2::multiply's
// columns, each stored as soon as it is summed: g++ -O2 otherwise keeps
// all four columns' broadcasts live at once and spills, about 7% slower.
// The broadcasts are pinned pshufds, which clang++ would make copies and
// shufps.
VEXO_DETAIL_ABI inline void multiply(const mat4* a, const mat4* b, mat4* out,
                                     std::size_t n) noexcept {
#if defined(VEXO_DETAIL_AVX512)
  return avx512::multiply(a, b, out, n);
#endif
#if defined(VEXO_DETAIL_AVX)
  return avx::multiply(a, b, out, n);
#endif
  for (std::size_t i = 0; i < n; ++i) {
    const float* x = a[i].m;
    const float* y = b[i].m;
    const __m128 c0 = _mm_loadu_ps(x), c1 = _mm_loadu_ps(x + 4);
    const __m128 c2 = _mm_loadu_ps(x + 8), c3 = _mm_loadu_ps(x + 12);
    const __m128 v0 = _mm_loadu_ps(y), v1 = _mm_loadu_ps(y + 4);
    const __m128 v2 = _mm_loadu_ps(y + 8), v3 = _mm_loadu_ps(y + 12);
    const auto column = [&](__m128 v) {
      const __m128 s01 =
          _mm_add_ps(term(c0, pinnedBroadcast<0>(v)), term(c1, pinnedBroadcast<1>(v)));
      return _mm_add_ps(_mm_add_ps(s01, term(c2, pinnedBroadcast<2>(v))),
                        term(c3, pinnedBroadcast<3>(v)));
    };
    float* w = out[i].m;
    _mm_storeu_ps(w, column(v0));
    _mm_storeu_ps(w + 4, column(v1));
    _mm_storeu_ps(w + 8, column(v2));
    _mm_storeu_ps(w + 12, column(v3));
  }
}
// ------------------------------ mat4::multiplyHierarchy
// With AVX the 8-lane form; without, one bone at a time in 4 lanes, a
// column a register, as sse2::multiply's columns: ((c0*b0j + c1*b1j) +
// c2*b2j) + c3*b3j. A bone whose parent is the bone before takes that
// world matrix from the registers it was computed in, not from memory: a
// chain of bones is then as long as its products and sums, without a store
// and a load between each two.
VEXO_DETAIL_ABI inline void multiplyHierarchy(const mat4* local, const int* parent, mat4* world,
                                              std::size_t n) noexcept {
#if defined(VEXO_DETAIL_AVX512)
  return avx512::multiplyHierarchy(local, parent, world, n);
#endif
#if defined(VEXO_DETAIL_AVX)
  return avx::multiplyHierarchy(local, parent, world, n);
#endif
  __m128 c0 = _mm_setzero_ps(), c1 = c0, c2 = c0, c3 = c0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = static_cast<std::size_t>(parent[i]);
    const float* l = local[i].m;
    __m128 r0 = _mm_loadu_ps(l), r1 = _mm_loadu_ps(l + 4);
    __m128 r2 = _mm_loadu_ps(l + 8), r3 = _mm_loadu_ps(l + 12);
    if (p < i) {
      if (p + 1 != i) {
        const float* w = world[p].m;
        c0 = _mm_loadu_ps(w);
        c1 = _mm_loadu_ps(w + 4);
        c2 = _mm_loadu_ps(w + 8);
        c3 = _mm_loadu_ps(w + 12);
      }
      const auto column = [&](__m128 v) {
        const __m128 s01 = _mm_add_ps(fencedProduct(c0, pinnedBroadcast<0>(v)),
                                      fencedProduct(c1, pinnedBroadcast<1>(v)));
        const __m128 s012 = _mm_add_ps(s01, fencedProduct(c2, pinnedBroadcast<2>(v)));
        return _mm_add_ps(s012, fencedProduct(c3, pinnedBroadcast<3>(v)));
      };
      r0 = column(r0);
      r1 = column(r1);
      r2 = column(r2);
      r3 = column(r3);
    }
    float* w = world[i].m;
    _mm_storeu_ps(w, r0);
    _mm_storeu_ps(w + 4, r1);
    _mm_storeu_ps(w + 8, r2);
    _mm_storeu_ps(w + 12, r3);
    c0 = r0;
    c1 = r1;
    c2 = r2;
    c3 = r3;
  }
}

// ------------------------------ mat4::multiplyAffine
// With AVX the 8-lane form. In 4 lanes multiplyAffine's columns, each
// stored as soon as it is summed, as multiply's, lane 3 as it comes out
// and then its bottom element, +0 or 1, over it by a 4-byte store of its
// bits (storeAffineColumn), which takes no arithmetic port: setting lane 3
// in the registers, three ands and an or, made the loop about a fifth
// slower (the frame's palette, g++ -O2 and clang++ -O3). Each 4-byte store
// follows its column's at once: where clang++ grouped the four after the
// last column the loop was about 12% slower (the empty asm keeps them in
// place, and emits nothing). a's bottom row enters lane 3, as in the
// single call's kernel.
VEXO_DETAIL_ABI inline void storeAffineColumn(float* w, __m128 column,
                                              std::uint32_t bottom) noexcept {
  _mm_storeu_ps(w, column);
  __builtin_memcpy(w + 3, &bottom, sizeof bottom);
  __asm__ volatile("" ::: "memory");
}
VEXO_DETAIL_ABI inline void multiplyAffine(const mat4* a, const mat4* b, mat4* out,
                                           std::size_t n) noexcept {
#if defined(VEXO_DETAIL_AVX)
  return avx::multiplyAffine(a, b, out, n);
#endif
  for (std::size_t i = 0; i < n; ++i) {
    const float* x = a[i].m;
    const float* y = b[i].m;
    const __m128 c0 = _mm_loadu_ps(x), c1 = _mm_loadu_ps(x + 4);
    const __m128 c2 = _mm_loadu_ps(x + 8), t = _mm_loadu_ps(x + 12);
    const __m128 v0 = _mm_loadu_ps(y), v1 = _mm_loadu_ps(y + 4);
    const __m128 v2 = _mm_loadu_ps(y + 8), v3 = _mm_loadu_ps(y + 12);
    float* w = out[i].m;
    storeAffineColumn(w, affineSum(c0, c1, c2, v0), 0);
    storeAffineColumn(w + 4, affineSum(c0, c1, c2, v1), 0);
    storeAffineColumn(w + 8, affineSum(c0, c1, c2, v2), 0);
    storeAffineColumn(w + 12, _mm_add_ps(affineSum(c0, c1, c2, v3), t), 0x3F800000);
  }
}
// ------------------------------ mat4::multiplyHierarchyAffine
// With AVX the 8-lane form; without, as multiplyHierarchy in 4 lanes, with
// multiplyAffine's columns and storeAffineColumn. The registers carry each
// bone's sums as they come out: lane 3 of a computed bone's columns is a
// sum of the parent's zeros and 1 times the local's elements, zeros and 1
// again for finite locals, and a root's is set to (+0, +0, +0, 1) in them.
// Only lanes 0..2 reach world.
VEXO_DETAIL_ABI inline void multiplyHierarchyAffine(const mat4* local, const int* parent,
                                                    mat4* world, std::size_t n) noexcept {
#if defined(VEXO_DETAIL_AVX)
  return avx::multiplyHierarchyAffine(local, parent, world, n);
#endif
  const AffineMask k;
  __m128 c0 = _mm_setzero_ps(), c1 = c0, c2 = c0, c3 = k.one;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = static_cast<std::size_t>(parent[i]);
    const float* l = local[i].m;
    __m128 r0 = _mm_loadu_ps(l), r1 = _mm_loadu_ps(l + 4);
    __m128 r2 = _mm_loadu_ps(l + 8), r3 = _mm_loadu_ps(l + 12);
    if (p < i) {
      if (p + 1 != i) {
        const float* w = world[p].m;
        c0 = _mm_loadu_ps(w);
        c1 = _mm_loadu_ps(w + 4);
        c2 = _mm_loadu_ps(w + 8);
        c3 = _mm_loadu_ps(w + 12);
      }
      r3 = _mm_add_ps(affineSum(c0, c1, c2, r3), c3);
      r0 = affineSum(c0, c1, c2, r0);
      r1 = affineSum(c0, c1, c2, r1);
      r2 = affineSum(c0, c1, c2, r2);
    } else {
      r0 = k.column(r0);
      r1 = k.column(r1);
      r2 = k.column(r2);
      r3 = k.translation(r3);
    }
    float* w = world[i].m;
    storeAffineColumn(w, r0, 0);
    storeAffineColumn(w + 4, r1, 0);
    storeAffineColumn(w + 8, r2, 0);
    storeAffineColumn(w + 12, r3, 0x3F800000);
    c0 = r0;
    c1 = r1;
    c2 = r2;
    c3 = r3;
  }
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
