// 4 lanes: the window mapping of project, unProject and pickRay; the choice
// of ray::intersectPlane.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// ------------------------------ project
// Both products as mat4 * vec4 (the 1 of (p, 1) opaque, so that view's
// column 3 is multiplied by it), the divide as vec4::perspectiveDivide in
// one packed division by the chosen divisor, then the window mapping on the
// lanes: x and y as (ndc + 1) * 0.5 times the viewport's size plus its
// corner, z as (ndc.z + 1) * 0.5 or ndc.z chosen by a lane move, never
// computed through an operation that looks like it changes nothing.
VEXO_DETAIL_ABI inline vec3 project(const vec3& p, const mat4& view, const mat4& projection,
                                    const vec4& viewport, bool halfDepth) noexcept {
  __m128 one = splat(1.0f);
  VEXO_DETAIL_OPAQUE(one);
  const __m128 xy = _mm_castsi128_ps(
      _mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(&p.x))));
  const __m128 eye =
      columnSums(view.m, pinnedBroadcast<0>(xy), pinnedBroadcast<1>(xy), splat(p.z), one);
  const __m128 clip = columnSums(projection.m, pinnedBroadcast<0>(eye), pinnedBroadcast<1>(eye),
                                 pinnedBroadcast<2>(eye), pinnedBroadcast<3>(eye));
  const __m128 ndc = _mm_div_ps(clip, divisor(pinnedBroadcast<3>(clip)));
  const __m128 half = term(_mm_add_ps(ndc, splat(1.0f)), splat(0.5f));
  const __m128 corner = load4(viewport);
  const __m128 window = _mm_add_ps(corner, term(half, _mm_movehl_ps(corner, corner)));
  const __m128 z = halfDepth ? half : ndc;
  return store3(_mm_shuffle_ps(window, z, _MM_SHUFFLE(3, 2, 1, 0)));
}

// ------------------------------ viewFromWindow
// ndc x and y in lanes 0 and 1, ((w - corner) doubled) / size - 1, both
// divisions in one; lanes 2 and 3 divide by 1 and are not used (by the
// viewport's size they would divide 0 by 0 for a zero one, an invalid
// operation where lanes 0 and 1 only divide by zero).
VEXO_DETAIL_ABI inline __m128 windowToNdc(float x, float y, const vec4& viewport) noexcept {
  const __m128 corner = load4(viewport);
  const __m128 one = splat(1.0f);
  const __m128 d = _mm_sub_ps(_mm_unpacklo_ps(_mm_set_ss(x), _mm_set_ss(y)), corner);
  const __m128 size = _mm_shuffle_ps(corner, one, _MM_SHUFFLE(0, 0, 3, 2));
  return _mm_sub_ps(_mm_div_ps(_mm_add_ps(d, d), size), one);
}
// m.transformPoint((ndc x, ndc y, z)) in lanes 0..2, from the sum of its
// x and y terms, as the transformPoint kernel sums it.
VEXO_DETAIL_ABI inline __m128 pointFromSum(const mat4& m, __m128 xy, float z) noexcept {
  const __m128 r =
      _mm_add_ps(_mm_add_ps(xy, term(_mm_loadu_ps(m.m + 8), splat(z))), _mm_loadu_ps(m.m + 12));
  return _mm_div_ps(r, divisor(pinnedBroadcast<3>(r)));
}
VEXO_DETAIL_ABI inline __m128 xyTerms(const mat4& m, __m128 ndc) noexcept {
  return _mm_add_ps(term(_mm_loadu_ps(m.m), pinnedBroadcast<0>(ndc)),
                    term(_mm_loadu_ps(m.m + 4), pinnedBroadcast<1>(ndc)));
}
VEXO_DETAIL_ABI inline vec3 viewFromWindow(const vec3& w, float z, const mat4& inverseProjection,
                                           const vec4& viewport) noexcept {
  const __m128 ndc = windowToNdc(w.x, w.y, viewport);
  return store3(pointFromSum(inverseProjection, xyTerms(inverseProjection, ndc), z));
}

// ------------------------------ ray
// ray::intersectPlane: the choice that ends it, t + 0 where 0 <= t <=
// FLT_MAX, else -1 (NO_HIT), by masks. Compilers make the scalar choice a
// branch, which a loop over planes ahead of and behind its rays at random
// mispredicts on about every other call, some 15 cycles each, more than the
// rest of the call. The comparisons are the formula's, on t, ordered (false
// for a NaN), so they read a denormal t as the formula's do in every
// floating-point environment; the sum is taken on every path, in lane 0
// only (the other lanes' t is never read). Every lane holds t, so nothing
// is raised that the formula's comparisons and sum do not raise.
VEXO_DETAIL_ABI inline float hitOrMiss(float t) noexcept {
  const __m128 v = splat(t);
  const __m128 hit = _mm_and_ps(_mm_cmple_ps(_mm_setzero_ps(), v), _mm_cmple_ps(v, splat(FLT_MAX)));
  return _mm_cvtss_f32(_mm_or_ps(_mm_and_ps(hit, _mm_add_ss(v, _mm_setzero_ps())),
                                 _mm_andnot_ps(hit, splat(-1.0f))));
}

// ------------------------------ pickRay
// The two view-space points share their ndc x and y and so the sum of
// those terms; the rest stays in registers: (b - a) normalized (its lane 3
// is never read), the origin as transformPoint, the direction as
// transformVector and normalized.
VEXO_DETAIL_ABI inline void pickRay(float x, float y, float nearZ, float midZ,
                                    const mat4& inverseProjection, const mat4& inverseView,
                                    const vec4& viewport, vec3& origin, vec3& direction) noexcept {
  const __m128 xy = xyTerms(inverseProjection, windowToNdc(x, y, viewport));
  const __m128 a = pointFromSum(inverseProjection, xy, nearZ);
  const __m128 b = pointFromSum(inverseProjection, xy, midZ);
  const __m128 viewDirection = normalized3(_mm_sub_ps(b, a));
  const float* v = inverseView.m;
  const __m128 o = _mm_add_ps(
      columnSums3(v, pinnedBroadcast<0>(a), pinnedBroadcast<1>(a), pinnedBroadcast<2>(a)),
      _mm_loadu_ps(v + 12));
  origin = store3(_mm_div_ps(o, divisor(pinnedBroadcast<3>(o))));
  direction = store3(normalized3(columnSums3(v, pinnedBroadcast<0>(viewDirection),
                                             pinnedBroadcast<1>(viewDirection),
                                             pinnedBroadcast<2>(viewDirection))));
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
