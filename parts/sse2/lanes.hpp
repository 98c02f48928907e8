// 4-lane machinery: lane operations, loads and stores, packed terms, sums
// in order, points in lanes, and the FourPoints group.
#if defined(VEXO_DETAIL_SSE2)
namespace vexo {
namespace detail {
namespace sse2 {

// ===========================================================================
// Kernels: 4 lanes (SSE2)
//
// Each lane has the bits of the scalar formula: the same products (packed
// terms), the same sums in the same order, true divisions.

// ------------------------------ Lane operations
VEXO_DETAIL_ABI inline __m128 splat(float f) noexcept { return _mm_set1_ps(f); }
// Lanes of one register rearranged; pshufd leaves its source intact, where
// shufps would need a copy first.
template <int Lanes>
VEXO_DETAIL_ABI inline __m128 permute(__m128 v) noexcept {
  return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), Lanes));
}
// Lane L of v in all four lanes.
template <int L>
VEXO_DETAIL_ABI inline __m128 broadcast(__m128 v) noexcept {
  return permute<L * 0x55>(v);
}
// A mask of sign bits, lane by lane: xor flips those lanes' signs, andnot
// clears them. -(s*t) is s*(-t) exactly, so a flipped factor stands in for
// a subtracted product.
VEXO_DETAIL_ABI inline __m128 signs(bool x, bool y, bool z, bool w) noexcept {
  return _mm_setr_ps(x ? -0.0f : 0.0f, y ? -0.0f : 0.0f, z ? -0.0f : 0.0f, w ? -0.0f : 0.0f);
}
// a*b lane by lane through the empty asm on every target, term's bits:
// fma(a, b, -0) rounds a*b once, as the multiplication does, zero signs and
// flushed results included. Where term is that fma, its three-operand form
// overwrites a factor, so g++ copies every factor used again (a broadcast
// coordinate, a column) and keeps a register of -0; the multiplication
// overwrites neither factor.
VEXO_DETAIL_ABI inline __m128 fencedProduct(__m128 a, __m128 b) noexcept {
  __m128 p = _mm_mul_ps(a, b);
  VEXO_DETAIL_OPAQUE(p);
  return p;
}
// The packed form of detail::term, lane by lane: without FMA terms, the
// fenced multiplication above.
VEXO_DETAIL_ABI inline __m128 term(__m128 a, __m128 b) noexcept {
#if defined(VEXO_DETAIL_FMA_TERMS)
  __m128 negativeZero = splat(-0.0f);
  VEXO_DETAIL_KEEP_NEGATIVE_ZERO(negativeZero);
  return __builtin_ia32_vfmaddps(a, b, negativeZero);
#else
  return fencedProduct(a, b);
#endif
}
VEXO_DETAIL_ABI inline vec3 store3(__m128 v) noexcept {
  float f[4];
  _mm_storeu_ps(f, v);
  return vec3(f[0], f[1], f[2]);
}
// A vec4 or quat in lanes 0..3, and back: the whole object is copied, never
// four floats from the address of its first member, and compilers make the
// copy one unaligned load or store.
template <class T>
VEXO_DETAIL_ABI inline __m128 load4(const T& v) noexcept {
  static_assert(sizeof(T) == sizeof(__m128), "four floats");
  __m128 r;
  __builtin_memcpy(&r, &v, sizeof r);
  return r;
}
template <class T>
VEXO_DETAIL_ABI inline T store4(__m128 r) noexcept {
  static_assert(sizeof(T) == sizeof(__m128), "four floats");
  T v;
  // Through void*: g++ warns of copying into a type with a constructor of
  // its own, which quat and vec4 have, trivially copyable as they are.
  __builtin_memcpy(static_cast<void*>(&v), &r, sizeof v);
  return v;
}
// w where |w| > DEGENERACY_THRESHOLD, 1 elsewhere (NaN included), lane by
// lane, as vec4::perspectiveDivide chooses its divisor.
VEXO_DETAIL_ABI inline __m128 divisor(__m128 w) noexcept {
  const __m128 divides =
      _mm_cmpgt_ps(_mm_andnot_ps(signs(1, 1, 1, 1), w), splat(DEGENERACY_THRESHOLD));
  return _mm_or_ps(_mm_and_ps(divides, w), _mm_andnot_ps(divides, splat(1.0f)));
}

// ------------------------------ Lane operations of the per-call kernels
// permute and broadcast, each one pshufd whatever the compiler. Where the
// target has only SSE's two-operand forms, clang++ rewrites a pshufd whose
// source stays live as a copy and a shufps, and moves a sign flip from
// after a permute to before it, where the flip needs a copy of its own. An
// asm keeps the
// instruction as written. With AVX every form has three operands, and these
// are permute and broadcast.
template <int Lanes>
VEXO_DETAIL_ABI inline __m128 pinnedPermute(__m128 v) noexcept {
#if defined(VEXO_DETAIL_PINNED_PERMUTES)
  __m128 r;
  __asm__("pshufd {%2, %1, %0|%0, %1, %2}" : "=x"(r) : "x"(v), "i"(Lanes));
  return r;
#else
  return permute<Lanes>(v);
#endif
}
template <int L>
VEXO_DETAIL_ABI inline __m128 pinnedBroadcast(__m128 v) noexcept {
  return pinnedPermute<L * 0x55>(v);
}
// In lane 0: (v0 + v1) + v2, and ((v0 + v1) + v2) + v3.
VEXO_DETAIL_ABI inline __m128 pinnedSum3(__m128 v) noexcept {
  return _mm_add_ss(_mm_add_ss(v, pinnedPermute<_MM_SHUFFLE(3, 2, 1, 1)>(v)),
                    pinnedPermute<_MM_SHUFFLE(3, 2, 1, 2)>(v));
}
VEXO_DETAIL_ABI inline __m128 pinnedSum4(__m128 v) noexcept {
  return _mm_add_ss(pinnedSum3(v), pinnedPermute<_MM_SHUFFLE(3, 2, 1, 3)>(v));
}
// v in lanes 0..2, lane 3 zero, in two loads: the first 8 bytes of the
// object (x and y), and z.
VEXO_DETAIL_ABI inline __m128 loadPair3(const vec3& v) noexcept {
  const __m128 xy =
      _mm_castsi128_ps(_mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(&v))));
  return _mm_movelh_ps(xy, _mm_load_ss(&v.z));
}
// (a.y, a.z, a.x, a.w): the rotation of the lanes that vec3::cross pairs.
constexpr int kYZX = _MM_SHUFFLE(3, 0, 2, 1);

// ------------------------------ vec3 in lanes 0..2, lane 3 zero
// Lane L of v in lane 0 (v itself for lane 0).
template <int L>
VEXO_DETAIL_ABI inline __m128 lane(__m128 v) noexcept {
  return L == 0 ? v : pinnedPermute<_MM_SHUFFLE(3, 2, 1, L)>(v);
}
// (x*x + y*y) + z*z in lane 0, for x, y, z in lanes X, Y, Z (0, 1, 2 unless
// the lanes are rotated).
template <int X = 0, int Y = 1, int Z = 2>
VEXO_DETAIL_ABI inline __m128 lengthSquared3(__m128 v) noexcept {
  const __m128 squares = term(v, v);
  return _mm_add_ss(_mm_add_ss(lane<X>(squares), lane<Y>(squares)), lane<Z>(squares));
}
// v over its length, as vec3::normalized, for x, y, z in lanes X, Y, Z. The
// branch, predicted, keeps the division right behind the square root: a
// select of the divisor without one would lengthen lookAt's chain of two
// normalizations by a compare each.
template <int X, int Y, int Z>
VEXO_DETAIL_ABI inline __m128 normalizedLanes(__m128 v) noexcept {
  const float len = _mm_cvtss_f32(_mm_sqrt_ss(lengthSquared3<X, Y, Z>(v)));
  if (!(len > DEGENERACY_THRESHOLD)) return _mm_setzero_ps();
  return _mm_div_ps(v, splat(len));
}
VEXO_DETAIL_ABI inline __m128 normalized3(__m128 v) noexcept { return normalizedLanes<0, 1, 2>(v); }
// quat::normalized in lanes: ((x*x + y*y) + z*z) + w*w, its square root,
// k = 1 / length and the four products by k; the identity for a degenerate
// or NaN length.
VEXO_DETAIL_ABI inline __m128 normalized4(__m128 q) noexcept {
  const float len = _mm_cvtss_f32(_mm_sqrt_ss(pinnedSum4(term(q, q))));
  if (!(len > DEGENERACY_THRESHOLD)) return _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
  return term(q, splat(1.0f / len));
}
// a.cross(b) with its lanes rotated, (z, x, y, 0): a * b.yzx - a.yzx * b,
// lane by lane vec3::cross's products and differences (lane 0 is
// a.x*b.y - a.y*b.x); lane 3 is 0*0 - 0*0. Two permutes, where the
// cross product in its own lane order takes four.
VEXO_DETAIL_ABI inline __m128 crossRotated(__m128 a, __m128 b) noexcept {
  return _mm_sub_ps(term(a, pinnedPermute<kYZX>(b)), term(pinnedPermute<kYZX>(a), b));
}
// (c0*vx + c1*vy) + c2*vz and ((c0*vx + c1*vy) + c2*vz) + c3*vw, one lane
// per row: exactly the scalar order of every row sum.
VEXO_DETAIL_ABI inline __m128 columnSums3(const float* m, __m128 vx, __m128 vy,
                                          __m128 vz) noexcept {
  const __m128 s01 =
      _mm_add_ps(fencedProduct(_mm_loadu_ps(m), vx), fencedProduct(_mm_loadu_ps(m + 4), vy));
  return _mm_add_ps(s01, fencedProduct(_mm_loadu_ps(m + 8), vz));
}
VEXO_DETAIL_ABI inline __m128 columnSums(const float* m, __m128 vx, __m128 vy, __m128 vz,
                                         __m128 vw) noexcept {
  return _mm_add_ps(columnSums3(m, vx, vy, vz), fencedProduct(_mm_loadu_ps(m + 12), vw));
}

// The matrix of four column registers.
VEXO_DETAIL_ABI inline mat4 columns(__m128 c0, __m128 c1, __m128 c2, __m128 c3) noexcept {
  mat4 out;
  _mm_storeu_ps(out.m, c0);
  _mm_storeu_ps(out.m + 4, c1);
  _mm_storeu_ps(out.m + 8, c2);
  _mm_storeu_ps(out.m + 12, c3);
  return out;
}

// ------------------------------ squareRoot
// The SSE instruction skips the library's errno path for a negative
// argument, which a sum of squares never is.
VEXO_DETAIL_ABI inline float squareRoot(float x) noexcept {
  return _mm_cvtss_f32(_mm_sqrt_ss(splat(x)));
}

VEXO_DETAIL_ABI inline vec3 divided(const vec3& v, float s) noexcept {
  return store3(_mm_div_ps(loadPair3(v), splat(s)));
}

// ------------------------------ Points in lanes
// For groups whose lane operations work on each 128-bit block alike
// (FourPoints, avx::EightPoints): points x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3
// y3 z3 go to one coordinate per register, and back, in each block.
template <class G, class V>
VEXO_DETAIL_ABI inline void pointsToLanes(V a, V b, V c, V& x, V& y, V& z) noexcept {
  const V x2y2x3y3 = G::template shuffle<_MM_SHUFFLE(2, 1, 3, 2)>(b, c);
  const V y0z0y1z1 = G::template shuffle<_MM_SHUFFLE(1, 0, 2, 1)>(a, b);
  x = G::template shuffle<_MM_SHUFFLE(2, 0, 3, 0)>(a, x2y2x3y3);
  y = G::template shuffle<_MM_SHUFFLE(3, 1, 2, 0)>(y0z0y1z1, x2y2x3y3);
  z = G::template shuffle<_MM_SHUFFLE(3, 0, 3, 1)>(y0z0y1z1, c);
}
// Back in six shuffles, two deep: the even and odd lanes of pairs of
// coordinates first, then each register of points from two of those.
template <class G, class V>
VEXO_DETAIL_ABI inline void lanesToPoints(V x, V y, V z, V& a, V& b, V& c) noexcept {
  const V x0x2y0y2 = G::template shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(x, y);
  const V y1y3z1z3 = G::template shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(y, z);
  const V z0z2x1x3 = G::template shuffle<_MM_SHUFFLE(3, 1, 2, 0)>(z, x);
  a = G::template shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(x0x2y0y2, z0z2x1x3);
  b = G::template shuffle<_MM_SHUFFLE(3, 1, 2, 0)>(y1y3z1z3, x0x2y0y2);
  c = G::template shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(z0z2x1x3, y1y3z1z3);
}
// ------------------------------ Groups
// The 4-lane group: one register type and the operations on it that the
// code written once for every width uses (avx::EightPoints and
// avx512::SixteenPoints are the others).
struct VEXO_DETAIL_ABI FourPoints {
  using V = __m128;
  static constexpr std::size_t kPoints = 4;
  static constexpr bool kPrefetch = true;  // see sse2::groups
  static V splat(float f) noexcept { return sse2::splat(f); }
  // (a, b, c, d) in each 128-bit half.
  static V lanes(float a, float b, float c, float d) noexcept { return _mm_setr_ps(a, b, c, d); }
  // The four floats at p in each 128-bit block.
  static V blocks(const float* p) noexcept { return _mm_loadu_ps(p); }
  static V term(V a, V b) noexcept { return sse2::term(a, b); }
  static V add(V a, V b) noexcept { return _mm_add_ps(a, b); }
  static V subtract(V a, V b) noexcept { return _mm_sub_ps(a, b); }
  static V multiply(V a, V b) noexcept { return _mm_mul_ps(a, b); }
  static V divide(V a, V b) noexcept { return _mm_div_ps(a, b); }
  static V divisor(V w) noexcept { return sse2::divisor(w); }
  static V unpackLow(V a, V b) noexcept { return _mm_unpacklo_ps(a, b); }
  static V unpackHigh(V a, V b) noexcept { return _mm_unpackhi_ps(a, b); }
  // (x0, x1, y0, y1) and (x2, x3, y2, y3): movelh(x, y) and movehl(y, x).
  static V lowPairs(V x, V y) noexcept { return _mm_movelh_ps(x, y); }
  static V highPairs(V x, V y) noexcept { return _mm_movehl_ps(y, x); }
  // Lanes 1 and 3 negated, exactly: their sign bits flipped.
  static V negateOddLanes(V v) noexcept { return _mm_xor_ps(v, signs(0, 1, 0, 1)); }
  // The culling tests' lane operations: |v|; a mask of the lanes where
  // a < b, the lanes in either mask, and v with a mask's lanes cleared;
  // vexo::max's rule, a < b ? b : a (maxps takes its first operand where it
  // is greater, else its second), and vexo::min's; the lanes of a mask as
  // bits 0..3.
  static V magnitude(V v) noexcept { return _mm_andnot_ps(signs(1, 1, 1, 1), v); }
  static V less(V a, V b) noexcept { return _mm_cmplt_ps(a, b); }
  static V either(V a, V b) noexcept { return _mm_or_ps(a, b); }
  static V clear(V mask, V v) noexcept { return _mm_andnot_ps(mask, v); }
  static V larger(V a, V b) noexcept { return _mm_max_ps(b, a); }
  static V smaller(V a, V b) noexcept { return _mm_min_ps(b, a); }
  static unsigned bits(V mask) noexcept { return static_cast<unsigned>(_mm_movemask_ps(mask)); }
  // The 2D batches' choice of a result: the mask of a == b (a quiet
  // comparison, which raises nothing for NaN); and theirs and the frame
  // batches', a where a mask of whole lanes is set, b elsewhere.
  static V equal(V a, V b) noexcept { return _mm_cmpeq_ps(a, b); }
  static V select(V mask, V a, V b) noexcept {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
  }
  template <int Lanes>
  static V shuffle(V a, V b) noexcept {
    return _mm_shuffle_ps(a, b, Lanes);
  }
  template <int Lanes>
  static V permute(V a) noexcept {
    return sse2::permute<Lanes>(a);
  }
  // The 48 bytes of the four points p[0..3], 16 at a time, in three
  // registers, and back; and those registers to one coordinate of the four
  // points in each (pointsToLanes), and back.
  static_assert(3 * sizeof(V) == kPoints * sizeof(vec3), "four points");
  static void toLanes(V a, V b, V c, V& x, V& y, V& z) noexcept {
    pointsToLanes<FourPoints>(a, b, c, x, y, z);
  }
  static void toPoints(V x, V y, V z, V& a, V& b, V& c) noexcept {
    lanesToPoints<FourPoints>(x, y, z, a, b, c);
  }
  static void load(const vec3* p, V& a, V& b, V& c) noexcept {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p);
    __builtin_memcpy(&a, bytes, sizeof a);
    __builtin_memcpy(&b, bytes + 16, sizeof b);
    __builtin_memcpy(&c, bytes + 32, sizeof c);
  }
  static void store(vec3* p, V a, V b, V c) noexcept {
    unsigned char* bytes = reinterpret_cast<unsigned char*>(p);
    __builtin_memcpy(bytes, &a, sizeof a);
    __builtin_memcpy(bytes + 16, &b, sizeof b);
    __builtin_memcpy(bytes + 32, &c, sizeof c);
  }
};

// frame batches
// The 4-lane group of the frame batches (lerp, nlerp, slerp and fromTrs
// on arrays, the culling of boxes under their own matrices): FourPoints
// and the further operations those use. In every group, lane l of the
// 128-bit block h holds element 4h + l of the batch, as the points' groups
// have it (a group of four has the one block), and a 16-byte record (a
// quaternion, a matrix's column) comes into a block whole and goes out
// whole. A wider group supplies the same operations, block by block.
struct VEXO_DETAIL_ABI FourLanes : FourPoints {
  // Block h from the 16 bytes at p + h*stride, and back.
  static V loadBlocks(const void* p, std::size_t) noexcept {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  }
  static void storeBlocks(void* p, std::size_t, V v) noexcept { __builtin_memcpy(p, &v, sizeof v); }
  // kPoints consecutive floats, and back.
  static V loadFloats(const float* p) noexcept { return loadBlocks(p, 0); }
  static void storeFloats(float* p, V v) noexcept { storeBlocks(p, 0, v); }
  // v in the lanes of mask, +0 in the others.
  static V keep(V mask, V v) noexcept { return _mm_and_ps(mask, v); }
  // v with its sign flipped in the lanes of mask: an exact negation there.
  static V flip(V mask, V v) noexcept { return _mm_xor_ps(v, _mm_and_ps(mask, signs(1, 1, 1, 1))); }
  static V squareRoot(V v) noexcept { return _mm_sqrt_ps(v); }
};

}  // namespace sse2
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_SSE2
