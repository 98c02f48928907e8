// 4 lanes: mat4 * vec4, mat4 * mat4, transformVector, transformPoint,
// multiplyAffine.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// ------------------------------ mat4 * vec4
VEXO_DETAIL_ABI inline vec4 multiply(const mat4& m, const vec4& v) noexcept {
  const __m128 vv = load4(v);
  return store4<vec4>(columnSums(m.m, pinnedBroadcast<0>(vv), pinnedBroadcast<1>(vv),
                                 pinnedBroadcast<2>(vv), pinnedBroadcast<3>(vv)));
}

// ------------------------------ mat4 * mat4
// Column j of the product is the column sums of b's column j, as
// multiply(a, b.column(j)), with a's columns loaded once for all four (g++
// loads them again for each column from columnSums' pointer).
VEXO_DETAIL_ABI inline mat4 multiply(const mat4& a, const mat4& b) noexcept {
  const __m128 c0 = _mm_loadu_ps(a.m), c1 = _mm_loadu_ps(a.m + 4);
  const __m128 c2 = _mm_loadu_ps(a.m + 8), c3 = _mm_loadu_ps(a.m + 12);
  const auto column = [&](int j) {
    const __m128 v = _mm_loadu_ps(b.m + 4 * j);
    const __m128 s01 = _mm_add_ps(term(c0, broadcast<0>(v)), term(c1, broadcast<1>(v)));
    const __m128 s012 = _mm_add_ps(s01, term(c2, broadcast<2>(v)));
    return _mm_add_ps(s012, term(c3, broadcast<3>(v)));
  };
  const __m128 r0 = column(0), r1 = column(1), r2 = column(2), r3 = column(3);
  mat4 out;
  _mm_storeu_ps(out.m, r0);
  _mm_storeu_ps(out.m + 4, r1);
  _mm_storeu_ps(out.m + 8, r2);
  _mm_storeu_ps(out.m + 12, r3);
  return out;
}

// ------------------------------ transformVector
// The first three column sums; lane 3 (row 3) is dropped. x and y come in
// with one 8-byte load and are broadcast from it, a load fewer than three
// splats.
VEXO_DETAIL_ABI inline vec3 transformVector(const mat4& m, const vec3& v) noexcept {
  const __m128 xy = _mm_castsi128_ps(
      _mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(&v.x))));
  return store3(columnSums3(m.m, broadcast<0>(xy), broadcast<1>(xy), splat(v.z)));
}

// ------------------------------ transformPoint
// The row sums for w = 1: c3*1 is c3 exactly, so column 3 is added as it
// stands; then all four lanes divided by w, or by an opaque 1 (see
// vec4::perspectiveDivide). The branch, predicted, starts the division as
// soon as w is summed: choosing the divisor in lanes put a compare and a
// blend in front of it, a quarter of a chain of calls' latency. A zero w
// takes the other branch and is divided by nothing.
VEXO_DETAIL_ABI inline vec3 transformPoint(const mat4& m, const vec3& p) noexcept {
  const __m128 r =
      _mm_add_ps(columnSums3(m.m, splat(p.x), splat(p.y), splat(p.z)), _mm_loadu_ps(m.m + 12));
  const __m128 w = pinnedBroadcast<3>(r);
  if (_mm_comigt_ss(_mm_andnot_ps(signs(1, 1, 1, 1), w), splat(DEGENERACY_THRESHOLD)))
    return store3(_mm_div_ps(r, w));
  __m128 one = splat(1.0f);
  VEXO_DETAIL_OPAQUE(one);
  return store3(_mm_div_ps(r, one));
}

// ------------------------------ multiplyAffine
// Lanes 0..2 of column j are the three terms of b's column j summed as
// multiply's, over a's columns as they stand, and a's column 3 is added to
// column 3's; then lane 3 is cleared to +0 in columns 0..2 and set to 1 in
// column 3. Lane 3 (row 3) of the sums holds a's bottom row times b's
// elements and is dropped, so no bottom row reaches the result; b's never
// enters the arithmetic. Clearing a's lane 3 first made a loop of calls
// 7-8% slower and a chain of them 4-24% (g++ -O2, clang++ -O3), so a
// bottom row of a near FLT_MAX can raise overflow in that lane, as
// invertedAffine's can. Column 3 comes first: summed last, g++ -O2 kept it
// on the stack between the calls of a chain, which took 9% longer.
struct VEXO_DETAIL_ABI AffineMask {
  __m128 rows = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  __m128 one = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
  // v with lane 3 +0; v with lane 3 1.
  __m128 column(__m128 v) const noexcept { return _mm_and_ps(v, rows); }
  __m128 translation(__m128 v) const noexcept { return _mm_or_ps(_mm_and_ps(v, rows), one); }
};
// (c0*v0 + c1*v1) + c2*v2 lane by lane, v's lanes broadcast.
VEXO_DETAIL_ABI inline __m128 affineSum(__m128 c0, __m128 c1, __m128 c2, __m128 v) noexcept {
  return _mm_add_ps(_mm_add_ps(fencedProduct(c0, pinnedBroadcast<0>(v)),
                               fencedProduct(c1, pinnedBroadcast<1>(v))),
                    fencedProduct(c2, pinnedBroadcast<2>(v)));
}
VEXO_DETAIL_ABI inline mat4 multiplyAffine(const mat4& a, const mat4& b) noexcept {
  const AffineMask k;
  const __m128 c0 = _mm_loadu_ps(a.m), c1 = _mm_loadu_ps(a.m + 4);
  const __m128 c2 = _mm_loadu_ps(a.m + 8), t = _mm_loadu_ps(a.m + 12);
  const auto column = [&](int j) { return affineSum(c0, c1, c2, _mm_loadu_ps(b.m + 4 * j)); };
  const __m128 r3 = k.translation(_mm_add_ps(column(3), t));
  const __m128 r0 = column(0), r1 = column(1), r2 = column(2);
  mat4 out;
  _mm_storeu_ps(out.m, k.column(r0));
  _mm_storeu_ps(out.m + 4, k.column(r1));
  _mm_storeu_ps(out.m + 8, k.column(r2));
  _mm_storeu_ps(out.m + 12, r3);
  return out;
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
