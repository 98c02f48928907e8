// 4 lanes: ray::intersectAabb.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// ------------------------------ intersectAabb
// The three slabs side by side in lanes 0..2: the differences and true
// divisions of every axis at once, each axis whose direction component is
// 0 dividing by 1 and then taking the entry -inf and the exit +inf, which
// the largest and the least pass over as the formula passes over such an
// axis. Distances are never NaN here, so the order in which the largest and
// the least are taken changes nothing (a zero's sign included, as the
// result is tNear + 0).
// True for a hit, its distance in t.
VEXO_DETAIL_ABI inline bool intersectAabb(const vec3& origin, const vec3& direction,
                                          const aabb& box, float& t) noexcept {
  const __m128 o = loadPair3(origin), d = loadPair3(direction);
  const __m128 lo = loadPair3(box.min), hi = loadPair3(box.max);
  const __m128 sign = signs(1, 1, 1, 1), largest = splat(FLT_MAX);
  const __m128 finite = _mm_and_ps(_mm_cmple_ps(_mm_andnot_ps(sign, o), largest),
                                   _mm_cmple_ps(_mm_andnot_ps(sign, d), largest));
  const __m128 zero = _mm_cmpeq_ps(d, _mm_setzero_ps());
  const __m128 inside = _mm_and_ps(_mm_cmple_ps(lo, o), _mm_cmple_ps(o, hi));
  // Every lane finite, min <= max, and where d is 0 the origin in the slab
  // (lane 3 holds zeros, which pass).
  const __m128 fine = _mm_and_ps(_mm_and_ps(finite, _mm_cmple_ps(lo, hi)),
                                 _mm_or_ps(_mm_andnot_ps(zero, finite), inside));
  if (_mm_movemask_ps(fine) != 0xF) return false;
  const __m128 one = splat(1.0f);
  const __m128 divisor = _mm_or_ps(_mm_and_ps(zero, one), _mm_andnot_ps(zero, d));
  const __m128 t0 = _mm_div_ps(_mm_sub_ps(lo, o), divisor);
  const __m128 t1 = _mm_div_ps(_mm_sub_ps(hi, o), divisor);
  const __m128 infinity = splat(__builtin_inff());
  // Lane 3 enters at 0, the formula's start, and never exits.
  const __m128 noEntry = _mm_and_ps(zero, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
  const __m128 entry = _mm_or_ps(_mm_andnot_ps(noEntry, _mm_min_ps(t1, t0)),
                                 _mm_and_ps(noEntry, _mm_xor_ps(infinity, sign)));
  const __m128 exit =
      _mm_or_ps(_mm_andnot_ps(zero, _mm_max_ps(t1, t0)), _mm_and_ps(zero, infinity));
  __m128 tNear = _mm_max_ps(entry, permute<_MM_SHUFFLE(1, 0, 3, 2)>(entry));
  tNear = _mm_max_ps(tNear, permute<_MM_SHUFFLE(2, 3, 0, 1)>(tNear));
  __m128 tFar = _mm_min_ps(exit, permute<_MM_SHUFFLE(1, 0, 3, 2)>(exit));
  tFar = _mm_min_ps(tFar, permute<_MM_SHUFFLE(2, 3, 0, 1)>(tFar));
  const float nearest = _mm_cvtss_f32(tNear);
  const float farthest = _mm_cvtss_f32(tFar);
  t = nearest + 0.0f;
  return nearest <= farthest + (mul(farthest, 1.0f / 2097152.0f) + FLT_MIN) && nearest <= FLT_MAX;
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
