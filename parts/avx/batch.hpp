// 8 lanes: the batches, written with the 4-lane machinery of sse2/batch_lanes.hpp;
// mat3's on 2D points.
#if defined(VEXO_DETAIL_AVX)
namespace vexo {
namespace detail {
namespace avx {

// ------------------------------ transformPoints
// The batches from `begin` on (0, or where the 16-lane groups stopped), 8
// points at a time; each returns where it stopped. Without a group of 8 to
// run, each returns at once, before it splats its operands: a short batch
// pays for no registers it does not use. transformAffinePoints
// is transformPoints for a matrix with affineBottomRow.
VEXO_DETAIL_ABI inline std::size_t transformPoints(const mat4& m, const vec3* in, vec3* out,
                                                   std::size_t begin, std::size_t n) noexcept {
  if (n - begin < EightPoints::kPoints) return begin;
  return sse2::groups<EightPoints>(sse2::ProjectedPoints<EightPoints>(m), in, out, begin, n);
}
VEXO_DETAIL_ABI inline std::size_t transformAffinePoints(const mat4& m, const vec3* in, vec3* out,
                                                         std::size_t begin,
                                                         std::size_t n) noexcept {
  if (n - begin < EightPoints::kPoints) return begin;
  return sse2::groups<EightPoints>(sse2::AffinePoints<EightPoints>(m), in, out, begin, n);
}
// ------------------------------ transformVectors
VEXO_DETAIL_ABI inline std::size_t transformVectors(const mat4& m, const vec3* in, vec3* out,
                                                    std::size_t begin, std::size_t n) noexcept {
  if (n - begin < EightPoints::kPoints) return begin;
  return sse2::groups<EightPoints>(sse2::Directions<EightPoints>(m), in, out, begin, n);
}
// ------------------------------ rotate
// Two groups of 8 at a time (sse2::pairs), then the one left, if any.
VEXO_DETAIL_ABI inline std::size_t rotate(const quat& q, const vec3* in, vec3* out,
                                          std::size_t begin, std::size_t n) noexcept {
  if (n - begin < EightPoints::kPoints) return begin;
  const sse2::Rotation<EightPoints> op(q);
  return sse2::groups<EightPoints>(op, in, out, sse2::pairs<EightPoints>(op, in, out, begin, n), n);
}

// ------------------------------ mat3::transformPoints
// 8 2D points at a time, in two registers of four, from `begin` on (0, or
// where the 16-lane groups stopped).
VEXO_DETAIL_ABI inline std::size_t transformPoints(const mat3& m, const vec2* in, vec2* out,
                                                   std::size_t begin, std::size_t n) noexcept {
  if (n - begin < EightPoints::kPoints) return begin;
  return sse2::groups<EightPoints>(sse2::ProjectedPoints2D<EightPoints>(m), in, out, begin, n);
}
VEXO_DETAIL_ABI inline std::size_t transformAffinePoints(const mat3& m, const vec2* in, vec2* out,
                                                         std::size_t begin,
                                                         std::size_t n) noexcept {
  if (n - begin < EightPoints::kPoints) return begin;
  return sse2::groups<EightPoints>(sse2::AffinePoints2D<EightPoints>(m), in, out, begin, n);
}
// ------------------------------ mat3::transformVectors
VEXO_DETAIL_ABI inline std::size_t transformVectors(const mat3& m, const vec2* in, vec2* out,
                                                    std::size_t begin, std::size_t n) noexcept {
  if (n - begin < EightPoints::kPoints) return begin;
  return sse2::groups<EightPoints>(sse2::Directions2D<EightPoints>(m), in, out, begin, n);
}

// frame batches
// ------------------------------ mat4::multiply
// avx::multiply's columns, two a register, with all four of a's columns
// put in both halves by a load (vbroadcastf128), where the single product
// permutes column 1 for its chains. b's columns come into registers once,
// through the fence: g++ otherwise folds each of the eight broadcasts'
// loads into its permute, and the loads then bound the loop (about 12%
// slower on arrays in the caches).
VEXO_DETAIL_ABI inline void multiply(const mat4* a, const mat4* b, mat4* out,
                                     std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    const float* x = a[i].m;
    const F8 c0 = bothHalves(x), c1 = bothHalves(x + 4);
    const F8 c2 = bothHalves(x + 8), c3 = bothHalves(x + 12);
    F8 v01 = load(b[i].m), v23 = load(b[i].m + 8);
    VEXO_DETAIL_OPAQUE(v01);
    VEXO_DETAIL_OPAQUE(v23);
    const auto columns = [&](F8 v) {
      const F8 s012 =
          (term(c0, broadcast<0>(v)) + term(c1, broadcast<1>(v))) + term(c2, broadcast<2>(v));
      return s012 + term(c3, broadcast<3>(v));
    };
    const F8 r01 = columns(v01), r23 = columns(v23);
    store(out[i].m, r01);
    store(out[i].m + 8, r23);
  }
}
// ------------------------------ mat4::multiplyHierarchy
// The parent's four columns, each in both halves: from its matrix w in
// memory, or, where it is the bone just before (inMemory false), from the
// registers r01 and r23 its product was computed in, one permute a column.
VEXO_DETAIL_ABI inline void parentColumns(const float* w, bool inMemory, F8 r01, F8 r23, F8& c0,
                                          F8& c1, F8& c2, F8& c3) noexcept {
  if (inMemory) {
    const F8 a01 = load(w);
    c0 = bothHalves(w);
    c1 = __builtin_ia32_vperm2f128_ps256(a01, a01, 0x11);
    c2 = bothHalves(w + 8);
    c3 = bothHalves(w + 12);
  } else {
    c0 = __builtin_ia32_vperm2f128_ps256(r01, r01, 0x00);
    c1 = __builtin_ia32_vperm2f128_ps256(r01, r01, 0x11);
    c2 = __builtin_ia32_vperm2f128_ps256(r23, r23, 0x00);
    c3 = __builtin_ia32_vperm2f128_ps256(r23, r23, 0x11);
  }
}
// One bone at a time, columns j and j+1 of its product in one register as
// in avx::multiply. A bone whose parent is the bone before takes the
// parent's columns from the registers they were computed in, each put in
// both halves by one permute, rather than from memory: where parents have
// several children (a skeleton's fingers, limbs and spine) this beats
// both the 4-lane form and the products read from memory. (Along a single
// chain of bones, where each product waits for the last, the permutes
// lengthen the chain and the 4-lane form is about 15% faster.)
VEXO_DETAIL_ABI inline void multiplyHierarchy(const mat4* local, const int* parent, mat4* world,
                                              std::size_t n) noexcept {
  F8 r01 = splat(0.0f), r23 = r01;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = static_cast<std::size_t>(parent[i]);
    const float* l = local[i].m;
    const F8 b01 = load(l), b23 = load(l + 8);
    F8 o01 = b01, o23 = b23;
    if (p < i) {
      F8 c0, c1, c2, c3;
      parentColumns(world[p].m, p + 1 != i, r01, r23, c0, c1, c2, c3);
      const auto columns = [&](F8 v) {
        const F8 s012 =
            (term(c0, broadcast<0>(v)) + term(c1, broadcast<1>(v))) + term(c2, broadcast<2>(v));
        return s012 + term(c3, broadcast<3>(v));
      };
      o01 = columns(b01);
      o23 = columns(b23);
    }
    store(world[i].m, o01);
    store(world[i].m + 8, o23);
    r01 = o01;
    r23 = o23;
  }
}

// ------------------------------ mat4::multiplyAffine
// avx::multiplyAffine's columns, two a register, a's columns put in both
// halves by a load and b's through the fence as in multiply; lanes 3 and
// 7 as they come out, then the bottom elements over them by 4-byte stores
// of their bits right after each 32-byte store, as sse2::storeAffineColumn
// (about 4% faster than setting them in the registers).
VEXO_DETAIL_ABI inline void storeAffineColumns(float* w, F8 columns,
                                               std::uint32_t bottom) noexcept {
  const std::uint32_t zero = 0;
  store(w, columns);
  __builtin_memcpy(w + 3, &zero, sizeof zero);
  __builtin_memcpy(w + 7, &bottom, sizeof bottom);
  __asm__ volatile("" ::: "memory");
}
VEXO_DETAIL_ABI inline void multiplyAffine(const mat4* a, const mat4* b, mat4* out,
                                           std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    const float* x = a[i].m;
    const F8 c0 = bothHalves(x), c1 = bothHalves(x + 4);
    const F8 c2 = bothHalves(x + 8), t = bothHalves(x + 12);
    F8 v01 = load(b[i].m), v23 = load(b[i].m + 8);
    VEXO_DETAIL_OPAQUE(v01);
    VEXO_DETAIL_OPAQUE(v23);
    const auto columns = [&](F8 v) {
      return (term(c0, broadcast<0>(v)) + term(c1, broadcast<1>(v))) + term(c2, broadcast<2>(v));
    };
    const F8 s23 = columns(v23);
    storeAffineColumns(out[i].m, columns(v01), 0);
    storeAffineColumns(out[i].m + 8, blend<0xF0>(s23, s23 + t), 0x3F800000);
  }
}
// ------------------------------ mat4::multiplyHierarchyAffine
// One bone at a time, columns j and j+1 in one register, as
// multiplyHierarchy; a parent's columns, as this batch wrote them, have
// lanes 3 and 7 (the bottom row) set already. Lanes 3 and 7 are set in the
// registers, not by storeAffineColumns: a parent read back from world then
// comes from one 32-byte store, not from that and two 4-byte ones, and the
// batch was about 6% faster so.
VEXO_DETAIL_ABI inline void multiplyHierarchyAffine(const mat4* local, const int* parent,
                                                    mat4* world, std::size_t n) noexcept {
  const I8 rows = {-1, -1, -1, 0, -1, -1, -1, 0};
  const I8 one = {0, 0, 0, 0, 0, 0, 0, 0x3F800000};
  const auto clear = [&](F8 v) { return reinterpret_cast<F8>(reinterpret_cast<I8>(v) & rows); };
  const auto translation = [&](F8 v) {
    return reinterpret_cast<F8>((reinterpret_cast<I8>(v) & rows) | one);
  };
  F8 r01 = splat(0.0f), r23 = r01;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t p = static_cast<std::size_t>(parent[i]);
    const float* l = local[i].m;
    const F8 b01 = load(l), b23 = load(l + 8);
    if (p < i) {
      F8 c0, c1, c2, t;
      parentColumns(world[p].m, p + 1 != i, r01, r23, c0, c1, c2, t);
      const auto columns = [&](F8 v) {
        return (term(c0, broadcast<0>(v)) + term(c1, broadcast<1>(v))) + term(c2, broadcast<2>(v));
      };
      const F8 s23 = columns(b23);
      r01 = clear(columns(b01));
      r23 = translation(blend<0xF0>(s23, s23 + t));
    } else {
      r01 = clear(b01);
      r23 = translation(b23);
    }
    store(world[i].m, r01);
    store(world[i].m + 8, r23);
  }
}

}  // namespace avx
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_AVX
