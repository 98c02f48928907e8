// 4 lanes: vec3::normalized.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// ------------------------------ normalized
// v as (x, y, z, z): lane 3 is divided and dropped, so it need not be zero.
// Where v comes in registers (a chain of calls), z broadcast and x, y moved
// over it are a shuffle each; loadPair3's zero lane 3 cost g++ a round
// trip of z through an integer register. (_mm_loadl_pi would load x and y
// over z in one instruction, but g++ then reloads a caller's array
// pointers after every call, as if the builtin could write memory.)
VEXO_DETAIL_ABI inline __m128 loadXYZZ(const vec3& v) noexcept {
  const __m128 xy =
      _mm_castsi128_ps(_mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(&v))));
  return _mm_castpd_ps(_mm_move_sd(_mm_castps_pd(splat(v.z)), _mm_castps_pd(xy)));
}
VEXO_DETAIL_ABI inline vec3 normalized(const vec3& v) noexcept {
  return store3(normalized3(loadXYZZ(v)));
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
