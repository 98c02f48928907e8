// 4 lanes: fromMat4 and fromTo.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// ------------------------------ fromMat4
// quat::fromMat4's branch chooses the radicand, the numerators and the lane
// of 0.5*r; then one square root without the library's errno path and the
// three quotients as one division (the lane of 0.5*r divides 0 by s and is
// replaced). The branch is kept rather than a choice of operands by
// masks or offsets, which makes every call wait for its comparisons
// (bench/README.md, "Kernel forms set aside").
VEXO_DETAIL_ABI inline quat fromMat4(const mat4& m) noexcept {
  const float r00 = m.at(0, 0), r01 = m.at(1, 0), r02 = m.at(2, 0);
  const float r10 = m.at(0, 1), r11 = m.at(1, 1), r12 = m.at(2, 1);
  const float r20 = m.at(0, 2), r21 = m.at(1, 2), r22 = m.at(2, 2);
  const float t = (r00 + r11) + r22;
  const int branch = fromMat4Branch(t, r00, r11, r22);
  float radicand;
  __m128 numerators;
  __m128i half;
  if (branch == 0) {
    radicand = t + 1.0f;
    numerators = _mm_setr_ps(r21 - r12, r02 - r20, r10 - r01, 0.0f);
    half = _mm_setr_epi32(0, 0, 0, -1);
  } else if (branch == 1) {
    radicand = ((1.0f + r00) - r11) - r22;
    numerators = _mm_setr_ps(0.0f, r01 + r10, r02 + r20, r21 - r12);
    half = _mm_setr_epi32(-1, 0, 0, 0);
  } else if (branch == 2) {
    radicand = ((1.0f + r11) - r00) - r22;
    numerators = _mm_setr_ps(r01 + r10, 0.0f, r12 + r21, r02 - r20);
    half = _mm_setr_epi32(0, -1, 0, 0);
  } else {
    radicand = ((1.0f + r22) - r00) - r11;
    numerators = _mm_setr_ps(r02 + r20, r12 + r21, 0.0f, r10 - r01);
    half = _mm_setr_epi32(0, 0, -1, 0);
  }
  // The radicand broadcast, so that r, s and 0.5*r are in every lane
  // without a broadcast of their own; g++ puts a radicand alone in a
  // register through a general register and back.
  const __m128 r = _mm_sqrt_ps(splat(radicand));
  const __m128 quotients = _mm_div_ps(numerators, _mm_add_ps(r, r));
  const __m128 h = _mm_castsi128_ps(half);
  return store4<quat>(
      _mm_or_ps(_mm_and_ps(h, fencedProduct(splat(0.5f), r)), _mm_andnot_ps(h, quotients)));
}

// ------------------------------ fromTo
// The three normalizations each one division in lanes; lane 3 of every
// vector is 0 (0/l, 0 + 0, 0*0 - 0*0, all +0), so the dot goes into lane 3
// of the cross product by an or.
VEXO_DETAIL_ABI inline bool fromTo(const vec3& a, const vec3& b, quat& out) noexcept {
  const __m128 va = loadPair3(a), vb = loadPair3(b);
  const float la = _mm_cvtss_f32(_mm_sqrt_ss(lengthSquared3(va)));
  const float lb = _mm_cvtss_f32(_mm_sqrt_ss(lengthSquared3(vb)));
  if (!(la > DEGENERACY_THRESHOLD && la <= FLT_MAX) ||
      !(lb > DEGENERACY_THRESHOLD && lb <= FLT_MAX)) {
    return false;
  }
  const __m128 na = _mm_div_ps(va, splat(la));
  const __m128 h = _mm_add_ps(na, _mm_div_ps(vb, splat(lb)));
  const float lh = _mm_cvtss_f32(_mm_sqrt_ss(lengthSquared3(h)));
  if (!(lh > DEGENERACY_THRESHOLD)) return false;
  const __m128 n = _mm_div_ps(h, splat(lh));
  const __m128 products = term(na, n);
  const __m128 dot = _mm_add_ss(_mm_add_ss(products, lane<1>(products)), lane<2>(products));
  const __m128 w = pinnedPermute<_MM_SHUFFLE(0, 1, 1, 1)>(_mm_move_ss(_mm_setzero_ps(), dot));
  out = store4<quat>(_mm_or_ps(permute<kYZX>(crossRotated(na, n)), w));
  return true;
}

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
