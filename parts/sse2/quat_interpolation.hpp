// 4 lanes: slerp and nlerp.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// detail::shorterArc in lanes, without a branch: the sign of d is as good
// as random, and a mispredicted branch costs more than the four sign flips.
// The flip is the sign of d (lane 0) in every lane, kept only where d < 0;
// e is b with that flip. d is returned as |d| in lane 0, which does not
// wait for the comparison, so that slerp's acosf starts three operations
// sooner. That is the formula's d but for d = -0, which it keeps: each use
// of d gives the same bits for both zeros (the comparison with the
// threshold; acosf(-0) = acosf(+0); and d*sinf(theta), whose quotient,
// +-0, leaves s0 = cosf(theta) - +-0 at cosf(theta), never a zero), and
// for NaN, whose sign is the hardware's.
VEXO_DETAIL_ABI inline __m128 shorterArc(__m128 a, __m128 b, __m128& d) noexcept {
  const __m128 sum = pinnedSum4(term(a, b));
  const __m128 flip =
      _mm_and_ps(_mm_cmplt_ps(pinnedBroadcast<0>(sum), _mm_setzero_ps()), signs(1, 1, 1, 1));
  d = _mm_andnot_ps(signs(1, 1, 1, 1), sum);
  return _mm_xor_ps(b, flip);
}
// detail::normalizedBlend: a + (e - a)*t in lanes, then quat::normalized.
VEXO_DETAIL_ABI inline __m128 normalizedBlend(__m128 a, __m128 e, float t) noexcept {
  return normalized4(_mm_add_ps(a, term(_mm_sub_ps(e, a), splat(t))));
}

// ------------------------------ slerp
// Both weights' quotients come from one division, (d*sinf(theta),
// sinf(theta), sinf(theta), sinf(theta)) by sinf(theta0) in every lane:
// each lane is the scalar formula's quotient, and the repeated lanes divide
// nothing the formula does not.
VEXO_DETAIL_ABI inline quat slerp(const quat& a, const quat& b, float t) noexcept {
  const __m128 va = load4(a);
  __m128 dLanes;
  const __m128 e = shorterArc(va, load4(b), dLanes);
  const float d = _mm_cvtss_f32(dLanes);
  __m128 r;
  if (d > SLERP_LINEAR_THRESHOLD) {
    r = normalizedBlend(va, e, t);
  } else {
    const SlerpSines w = slerpSines(d, t);
    // d*sinf(theta) in lane 0 of the sine's broadcast: the product that
    // detail::mul forms, fenced alike (and the broadcast, so that clang++
    // multiplies in it rather than building the vector again).
    __m128 numerators = splat(w.sinTheta);
    VEXO_DETAIL_OPAQUE(numerators);
    numerators = _mm_mul_ss(numerators, dLanes);
    VEXO_DETAIL_OPAQUE(numerators);
    const __m128 quotients = _mm_div_ps(numerators, splat(w.sinTheta0));
    const __m128 s0 = splat(w.cosTheta - _mm_cvtss_f32(quotients));
    const __m128 s1 = pinnedBroadcast<1>(quotients);
    r = _mm_add_ps(term(va, s0), term(e, s1));
  }
  // One store for both branches: a quat built in each would join as two
  // halves (clang++), put together again on the common path.
  return store4<quat>(r);
}

// ------------------------------ nlerp
VEXO_DETAIL_ABI inline quat nlerp(const quat& a, const quat& b, float t) noexcept {
  const __m128 va = load4(a);
  __m128 d;
  return store4<quat>(normalizedBlend(va, shorterArc(va, load4(b), d), t));
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
