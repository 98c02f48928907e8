// 4 lanes: mat3 * vec3, mat3 * mat3, inverted, transformPoint, transformVector.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// A mat3 is 36 bytes, its columns 12 each, so no column but the first
// starts a 16-byte load that stays inside the object. Columns 1 and 2 come
// from the 16 bytes that end one element later (m + 2, m + 5), shifted down
// a lane, which brings in a zero; column 0 has m[3] in lane 3, cleared. So
// lane 3 of every column is +0, and the lane of each result that no
// element keeps holds products of those zeros: it raises nothing, whatever
// the elements (as long as they are finite), and leaves every sum and
// quotient of lanes 0..2 as the scalar formula has it.
VEXO_DETAIL_ABI inline __m128 shiftedDown(const float* p) noexcept {
  return _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(_mm_loadu_ps(p)), 4));
}
VEXO_DETAIL_ABI inline void columns3(const mat3& a, __m128& c0, __m128& c1, __m128& c2) noexcept {
  c0 = _mm_and_ps(_mm_loadu_ps(a.m), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
  c1 = shiftedDown(a.m + 2);
  c2 = shiftedDown(a.m + 5);
}
// The nine elements p0 (m[0..3]), p1 (m[4..7]) and lane 0 of p2 (m[8]) as
// a mat3: two 16-byte stores and one of 4.
VEXO_DETAIL_ABI inline mat3 packed3(__m128 p0, __m128 p1, __m128 p2) noexcept {
  mat3 out;
  _mm_storeu_ps(out.m, p0);
  _mm_storeu_ps(out.m + 4, p1);
  _mm_store_ss(out.m + 8, p2);
  return out;
}
// x and y: the first 8 bytes of the object, in lanes 0 and 1; 0 in 2 and 3.
VEXO_DETAIL_ABI inline __m128 loadPair(const float* p) noexcept {
  return _mm_castsi128_ps(
      _mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(p))));
}
// p[L] in all four lanes, for a register `loaded` whose lane L holds it.
// With AVX that is one vbroadcastss from p + L, a load (and `loaded`, left
// unused, is no load at all); SSE has no such load, and there it is a
// pshufd of `loaded`. The loads run beside the arithmetic, where the
// shuffles compete with it for two of the four pipes (Zen 3).
template <int L>
VEXO_DETAIL_ABI inline __m128 element(const float* p, __m128 loaded) noexcept {
#if defined(VEXO_DETAIL_AVX)
  static_cast<void>(loaded);
  return splat(p[L]);
#else
  static_cast<void>(p);
  return pinnedBroadcast<L>(loaded);
#endif
}
// Lanes 0 and 1 as a vec2: the 8 bytes copied, one store (building the
// vec2 from two floats, g++ takes them apart and packs them again).
VEXO_DETAIL_ABI inline vec2 store2(__m128 v) noexcept {
  static_assert(sizeof(vec2) == 8, "two floats");
  vec2 r;
  __builtin_memcpy(static_cast<void*>(&r), &v, sizeof r);
  return r;
}

// ------------------------------ mat3 * vec3
// mat4 * vec4's column sums on three columns, one lane per row, for the
// three floats at p, which `loaded` holds in lanes L..L+2.
template <int L>
VEXO_DETAIL_ABI inline __m128 multiply3(__m128 c0, __m128 c1, __m128 c2, const float* p,
                                        __m128 loaded) noexcept {
  const __m128 s01 = _mm_add_ps(fencedProduct(c0, element<L>(p, loaded)),
                                fencedProduct(c1, element<L + 1>(p, loaded)));
  return _mm_add_ps(s01, fencedProduct(c2, element<L + 2>(p, loaded)));
}
VEXO_DETAIL_ABI inline vec3 multiply(const mat3& m, const vec3& v) noexcept {
  __m128 c0, c1, c2;
  columns3(m, c0, c1, c2);
  return store3(multiply3<0>(c0, c1, c2, &v.x, loadPair3(v)));
}

// ------------------------------ mat3 * mat3
// Column j of the product is multiply3 of b's column j, a's columns loaded
// once. b's columns are only broadcast, so without AVX they come as 16-byte
// loads from m, m + 3 and m + 5, column 2 in lanes 1..3 of the last.
VEXO_DETAIL_ABI inline mat3 multiply(const mat3& a, const mat3& b) noexcept {
  __m128 c0, c1, c2;
  columns3(a, c0, c1, c2);
  const __m128 r0 = multiply3<0>(c0, c1, c2, b.m, _mm_loadu_ps(b.m));
  const __m128 r1 = multiply3<0>(c0, c1, c2, b.m + 3, _mm_loadu_ps(b.m + 3));
  const __m128 r2 = multiply3<1>(c0, c1, c2, b.m + 5, _mm_loadu_ps(b.m + 5));
  // (r0.x, r0.y, r0.z, r1.x), (r1.y, r1.z, r2.x, r2.y), r2.z.
  const __m128 r0zr1x = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(0, 0, 2, 2));
  return packed3(_mm_shuffle_ps(r0, r0zr1x, _MM_SHUFFLE(2, 0, 1, 0)),
                 _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(1, 0, 2, 1)), _mm_movehl_ps(r2, r2));
}

// ------------------------------ mat3::inverted
// mat4::invertedAffine's rows of the inverse 3x3 (inverseRows3: the same
// cross products, determinant, divisions and + 0, lane by lane), lanes
// turned (b.z, b.x, b.y) and lane 3 (0*0 - 0*0) / det + 0 = +0. The nine
// elements are checked as they are in the scalar code; then column c of
// the inverse is (b0[c], b1[c], b2[c]), packed as the matrix stores them.
// (Packing the numerators before the divisions, and summing the
// determinant in lane 0 alone, measured no faster.)
VEXO_DETAIL_ABI inline mat3 inverted(const mat3& m) noexcept {
  __m128 a0, a1, a2, q0, q1, q2;
  columns3(m, a0, a1, a2);
  if (!inverseRows3(a0, a1, a2, q0, q1, q2) || !allFinite(q0, q1, q2)) return mat3();
  // u = (b0.z, b1.z, b0.x, b1.x), and w = (b2.x, b2.z, b0.z, b0.y).
  const __m128 u = _mm_unpacklo_ps(q0, q1);
  const __m128 w = _mm_shuffle_ps(q2, q0, _MM_SHUFFLE(2, 0, 0, 1));
  // (b0.x, b1.x, b2.x, b0.y), (b1.y, b2.y, b0.z, b1.z), b2.z.
  return packed3(_mm_shuffle_ps(u, w, _MM_SHUFFLE(3, 0, 3, 2)),
                 _mm_movelh_ps(_mm_unpackhi_ps(q1, q2), u), q2);
}

// ------------------------------ mat3::transformPoint
// The three rows of (p.x, p.y, 1) in lanes 0..2, column 2 added as it
// stands; then the scalar code's choice on w from lane 2, |w| against the
// threshold first (false for a NaN w) and then w against 1, and x and y
// divided by w in lanes.
VEXO_DETAIL_ABI inline vec2 transformPoint(const mat3& m, const vec2& p) noexcept {
  __m128 c0, c1, c2;
  columns3(m, c0, c1, c2);
  const __m128 xy = loadPair(&p.x);
  const __m128 r = _mm_add_ps(
      _mm_add_ps(fencedProduct(c0, element<0>(&p.x, xy)), fencedProduct(c1, element<1>(&p.x, xy))),
      c2);
  const __m128 w = pinnedBroadcast<2>(r);
  if (_mm_comigt_ss(_mm_andnot_ps(signs(1, 1, 1, 1), w), splat(DEGENERACY_THRESHOLD)) &&
      _mm_cvtss_f32(w) != 1.0f) {
    return store2(_mm_div_ps(r, w));
  }
  return store2(r);
}

// ------------------------------ mat3::transformVector
// Rows 0 and 1 in lanes 0 and 1: x and y of columns 0 and 1, 8 bytes each.
// v's coordinates by pshufd from one load even with AVX, where two
// broadcasts from memory measured slower.
VEXO_DETAIL_ABI inline vec2 transformVector(const mat3& m, const vec2& v) noexcept {
  const __m128 xy = loadPair(&v.x);
  return store2(_mm_add_ps(fencedProduct(loadPair(m.m), pinnedBroadcast<0>(xy)),
                           fencedProduct(loadPair(m.m + 3), pinnedBroadcast<1>(xy))));
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
