// 4 lanes: fromAxisAngle, the quaternion product and rotate.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// ------------------------------ fromAxisAngle
// The library calls first, so that only their results live across them;
// then the axis normalized and scaled in lanes, and the cosine put in
// lane 3.
VEXO_DETAIL_ABI inline quat fromAxisAngle(const vec3& axis, float angle) noexcept {
  const float h = mul(0.5f, angle);
  const float s = __builtin_sinf(h);
  const float c = __builtin_cosf(h);
  const __m128 scaled = term(normalized3(loadPair3(axis)), splat(s));
  // (c, c, n.z*s, 0*s), then lanes 0 and 1 of scaled beside lanes 2 and 0.
  const __m128 zc = _mm_shuffle_ps(_mm_set_ss(c), scaled, _MM_SHUFFLE(3, 2, 0, 0));
  return store4<quat>(_mm_shuffle_ps(scaled, zc, _MM_SHUFFLE(0, 2, 1, 0)));
}

#if defined(VEXO_DETAIL_SSE2_QUAT)
// ------------------------------ quat * quat
// The Hamilton product a * b on (x, y, z, w) lanes, each lane summed in the
// order of quat::operator*: w*b[i] first, then the x, y and z terms. Each
// term is a broadcast of a's component times a permutation of b, and the
// formula's subtractions are products with one factor negated (the same
// bits: -(s*t) is s*(-t), and x - y is x + (-y)). The signs of the first
// two terms sit on b alone, so a chain of products (a the previous result)
// reaches the first sum through one broadcast and a multiplication; the y
// and z terms, added later, take theirs from na = -a, which has the time.
// With m = b with lanes x and z negated:
//   x term: a.x * (m.w, m.z, m.y, m.x) = a.x * (b.w, -b.z, b.y, -b.x)
//   y term: (a.y, a.y, -a.y, -a.y) * (b.z, b.w, b.x, b.y)
//   z term: (-a.z, -a.z, a.z, a.z) * (m.y, m.x, m.w, m.z)
// the y and z broadcasts each one shufps of a and na.
VEXO_DETAIL_ABI inline __m128 hamilton(__m128 a, __m128 b) noexcept {
  const __m128 na = _mm_xor_ps(a, signs(1, 1, 1, 1));
  const __m128 m = _mm_xor_ps(b, signs(1, 0, 1, 0));
  const __m128 s =
      _mm_add_ps(term(pinnedBroadcast<3>(a), b),
                 term(pinnedBroadcast<0>(a), pinnedPermute<_MM_SHUFFLE(0, 1, 2, 3)>(m)));
  const __m128 y = term(_mm_shuffle_ps(a, na, _MM_SHUFFLE(1, 1, 1, 1)),
                        pinnedPermute<_MM_SHUFFLE(1, 0, 3, 2)>(b));
  const __m128 z = term(_mm_shuffle_ps(na, a, _MM_SHUFFLE(2, 2, 2, 2)),
                        pinnedPermute<_MM_SHUFFLE(2, 3, 0, 1)>(m));
  return _mm_add_ps(_mm_add_ps(s, y), z);
}
VEXO_DETAIL_ABI inline quat product(const quat& a, const quat& b) noexcept {
  return store4<quat>(hamilton(load4(a), load4(b)));
}

// ------------------------------ rotate
// p = q * (v, 0), then the x, y and z lanes of p * conjugate(), both
// products in registers, each lane summed in the order of quat::operator*.
// v is the chain when rotations follow one another, so the first product
// keeps its signs off v where the first sum waits for them: with nq = -q,
//   w term: q.w * (v.x, v.y, v.z, 0)
//   x term: (q.x, -q.x, q.x, -q.x) * (0, v.z, v.y, v.x)
//   y term: (q.y, q.y, -q.y, -q.y) * (v.z, 0, v.x, v.y)     one shufps of q and nq
//   z term: (q.z, q.z, -q.z, -q.z) * (-v.y, v.x, -0, v.z)   v's flip has the time
// (the terms by v's w = 0 are q.x*0, q.y*0, q.z*0 and q.w*0 as the formula
// forms them: signed zeros, or NaN). The second product takes the conjugate
// c = (-q.x, -q.y, -q.z, q.w) as its b, lanes x, y, z:
//   w term: p.w * (-q.x, -q.y, -q.z)      nq
//   x term: p.x * (q.w, q.z, -q.y)        one shufps of q and nq
//   y term: -(p.y * (q.z, -q.w, -q.x))    a permute of t = (-q.x, q.y, q.z, -q.w)
//   z term: p.z * (q.y, -q.x, q.w)        one shufps of t and q
// the y term subtracted. Lane 3 of the result is never read.
VEXO_DETAIL_ABI inline __m128 rotated(__m128 q, __m128 v) noexcept {
  const __m128 nq = _mm_xor_ps(q, signs(1, 1, 1, 1));
  const __m128 xs = _mm_xor_ps(pinnedBroadcast<0>(q), signs(0, 1, 0, 1));
  const __m128 s = _mm_add_ps(term(pinnedBroadcast<3>(q), v),
                              term(xs, pinnedPermute<_MM_SHUFFLE(0, 1, 2, 3)>(v)));
  const __m128 y = term(_mm_shuffle_ps(q, nq, _MM_SHUFFLE(1, 1, 1, 1)),
                        pinnedPermute<_MM_SHUFFLE(1, 0, 3, 2)>(v));
  const __m128 z = term(_mm_shuffle_ps(q, nq, _MM_SHUFFLE(2, 2, 2, 2)),
                        pinnedPermute<_MM_SHUFFLE(2, 3, 0, 1)>(_mm_xor_ps(v, signs(0, 1, 0, 1))));
  const __m128 p = _mm_add_ps(_mm_add_ps(s, y), z);
  const __m128 t = _mm_xor_ps(q, signs(1, 0, 0, 1));
  const __m128 s2 =
      _mm_add_ps(term(pinnedBroadcast<3>(p), nq),
                 term(pinnedBroadcast<0>(p), _mm_shuffle_ps(q, nq, _MM_SHUFFLE(3, 1, 2, 3))));
  const __m128 y2 = term(pinnedBroadcast<1>(p), pinnedPermute<_MM_SHUFFLE(3, 0, 3, 2)>(t));
  const __m128 z2 = term(pinnedBroadcast<2>(p), _mm_shuffle_ps(t, q, _MM_SHUFFLE(3, 3, 0, 1)));
  return _mm_add_ps(_mm_sub_ps(s2, y2), z2);
}
VEXO_DETAIL_ABI inline vec3 rotate(const quat& q, const vec3& v) noexcept {
  // v in lanes 0..2 and z again in lane 3, then lane 3 masked to +0: what a
  // chain of rotations holds in one register already.
  const __m128 keep3 = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
#if defined(VEXO_DETAIL_THREE_LANES)
  using Lanes3 = float __attribute__((ext_vector_type(3)));
  Lanes3 in;
  __builtin_memcpy(&in, &v, sizeof v);
  const __m128 r =
      rotated(load4(q), _mm_and_ps(__builtin_shufflevector(in, in, 0, 1, 2, 2), keep3));
  const Lanes3 r3 = __builtin_shufflevector(r, r, 0, 1, 2);
  vec3 out;
  __builtin_memcpy(static_cast<void*>(&out), &r3, sizeof out);
  return out;
#else
  return store3(rotated(load4(q), _mm_and_ps(_mm_setr_ps(v.x, v.y, v.z, v.z), keep3)));
#endif
}
#endif

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
