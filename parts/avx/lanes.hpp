// 8-lane machinery: lane operations and the EightPoints group.
#if defined(VEXO_DETAIL_AVX)
namespace vexo {
namespace detail {
namespace avx {

// ===========================================================================
// Kernels: 8 lanes (AVX)
//
// 256-bit registers as two 128-bit halves, written with the compilers'
// vector extensions and builtins: two columns of a matrix side by side, or
// in the batch points 0..3 in the low halves and 4..7 in the high ones.
typedef float F8 __attribute__((vector_size(32)));
typedef int I8 __attribute__((vector_size(32)));

// ------------------------------ Lane operations
// The packed product of every 8-lane kernel, fenced like detail::mul rather
// than fma(a, b, -0): both round a*b once, so the bits are the same, and
// both are one instruction on the same ports, but the fenced multiply needs
// no register holding -0 and is the same code whether or not the target has
// FMA. The kernels are vectorized by hand, so the fence costs them nothing.
VEXO_DETAIL_ABI inline F8 term(F8 a, F8 b) noexcept {
  F8 p = a * b;
  VEXO_DETAIL_OPAQUE(p);
  return p;
}
VEXO_DETAIL_ABI inline F8 load(const float* p) noexcept {
  F8 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
VEXO_DETAIL_ABI inline void store(float* p, F8 v) noexcept { __builtin_memcpy(p, &v, sizeof v); }
// The four floats at p in both 128-bit halves. Both compilers make one
// vbroadcastf128 from memory of this form. Of a shuffle of the load g++
// makes a load and a vperm2f128, and of the four floats read one by one it
// merges the reads of neighbouring columns; its own builtin would load
// alike but counts as a call that may write memory, so that a caller's
// loop reloads its pointers.
VEXO_DETAIL_ABI inline F8 bothHalves(const float* p) noexcept {
  const __m128 v = _mm_loadu_ps(p);
  return F8{v[0], v[1], v[2], v[3], v[0], v[1], v[2], v[3]};
}
// Lanes of each 128-bit half rearranged alike, as sse2::permute, and lane
// L of each half in all four lanes of that half; lane i from b where bit i
// of Mask is set, from a elsewhere. Builtins rather than
// __builtin_shufflevector, which g++ may take apart into single lanes and
// put back together one by one.
template <int Lanes>
VEXO_DETAIL_ABI inline F8 permute(F8 v) noexcept {
  return __builtin_ia32_vpermilps256(v, Lanes);
}
template <int L>
VEXO_DETAIL_ABI inline F8 broadcast(F8 v) noexcept {
  return permute<L * 0x55>(v);
}
template <int Mask>
VEXO_DETAIL_ABI inline F8 blend(F8 a, F8 b) noexcept {
  return __builtin_ia32_blendps256(a, b, Mask);
}
VEXO_DETAIL_ABI inline F8 splat(float f) noexcept { return F8{f, f, f, f, f, f, f, f}; }

struct VEXO_DETAIL_ABI EightPoints {
  using V = F8;
  static constexpr std::size_t kPoints = 8;
  static constexpr bool kPrefetch = true;
  static V splat(float f) noexcept { return avx::splat(f); }
  static V term(V a, V b) noexcept { return avx::term(a, b); }
  static V lanes(float a, float b, float c, float d) noexcept { return V{a, b, c, d, a, b, c, d}; }
  static V blocks(const float* p) noexcept { return bothHalves(p); }
  static V add(V a, V b) noexcept { return a + b; }
  static V subtract(V a, V b) noexcept { return a - b; }
  static V multiply(V a, V b) noexcept { return a * b; }
  static V divide(V a, V b) noexcept { return a / b; }
  // w where |w| > DEGENERACY_THRESHOLD, 1 elsewhere, as sse2::divisor.
  static V divisor(V w) noexcept {
    const I8 magnitude = reinterpret_cast<I8>(w) & 0x7FFFFFFF;
    const I8 divides = reinterpret_cast<V>(magnitude) > splat(DEGENERACY_THRESHOLD);
    return __builtin_ia32_blendvps256(splat(1.0f), w, reinterpret_cast<V>(divides));
  }
  static V unpackLow(V a, V b) noexcept {
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
  }
  static V unpackHigh(V a, V b) noexcept {
    return __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
  }
  // (x0, x1, y0, y1) and (x2, x3, y2, y3) in each half, as FourPoints.
  static V lowPairs(V x, V y) noexcept {
    return __builtin_shufflevector(x, y, 0, 1, 8, 9, 4, 5, 12, 13);
  }
  static V highPairs(V x, V y) noexcept {
    return __builtin_shufflevector(x, y, 2, 3, 10, 11, 6, 7, 14, 15);
  }
  static V negateOddLanes(V v) noexcept {
    const I8 odd = {0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN};
    return reinterpret_cast<V>(reinterpret_cast<I8>(v) ^ odd);
  }
  // As FourPoints: |v|, the mask of a < b, either mask, lanes cleared,
  // vexo::max's and vexo::min's rules, a mask's lanes as bits 0..7.
  static V magnitude(V v) noexcept {
    return reinterpret_cast<V>(reinterpret_cast<I8>(v) & 0x7FFFFFFF);
  }
  static V less(V a, V b) noexcept { return reinterpret_cast<V>(a < b); }
  static V either(V a, V b) noexcept {
    return reinterpret_cast<V>(reinterpret_cast<I8>(a) | reinterpret_cast<I8>(b));
  }
  static V clear(V mask, V v) noexcept {
    return reinterpret_cast<V>(~reinterpret_cast<I8>(mask) & reinterpret_cast<I8>(v));
  }
  static V larger(V a, V b) noexcept { return __builtin_ia32_maxps256(b, a); }
  static V smaller(V a, V b) noexcept { return __builtin_ia32_minps256(b, a); }
  static unsigned bits(V mask) noexcept {
    return static_cast<unsigned>(__builtin_ia32_movmskps256(mask));
  }
  // As FourPoints: the quiet mask of a == b, and a where a mask is set, b
  // elsewhere.
  static V equal(V a, V b) noexcept { return reinterpret_cast<V>(a == b); }
  static V select(V mask, V a, V b) noexcept { return __builtin_ia32_blendvps256(b, a, mask); }
  // _mm256_shuffle_ps: two lanes from a, two from b, in each half.
  template <int L>
  static V shuffle(V a, V b) noexcept {
    return __builtin_shufflevector(a, b, L & 3, (L >> 2) & 3, 8 + ((L >> 4) & 3),
                                   8 + ((L >> 6) & 3), 4 + (L & 3), 4 + ((L >> 2) & 3),
                                   12 + ((L >> 4) & 3), 12 + ((L >> 6) & 3));
  }
  template <int L>
  static V permute(V a) noexcept {
    return shuffle<L>(a, a);
  }
  // The insert builtin lets g++ fold the second load into it.
  static V halves(__m128 low, __m128 high) noexcept {
    return __builtin_ia32_vinsertf128_ps256(
        __builtin_shufflevector(low, low, 0, 1, 2, 3, -1, -1, -1, -1), high, 1);
  }
  // Points 0..3 in the low halves, 4..7 in the high ones.
  static void load(const vec3* p, V& a, V& b, V& c) noexcept {
    __m128 a0, b0, c0, a1, b1, c1;
    sse2::FourPoints::load(p, a0, b0, c0);
    sse2::FourPoints::load(p + 4, a1, b1, c1);
    a = halves(a0, a1);
    b = halves(b0, b1);
    c = halves(c0, c1);
  }
  static __m128 low(V v) noexcept { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
  // The extract builtin stores straight from the register under g++.
  static __m128 high(V v) noexcept { return __builtin_ia32_vextractf128_ps256(v, 1); }
  static void store(vec3* p, V a, V b, V c) noexcept {
    sse2::FourPoints::store(p, low(a), low(b), low(c));
    sse2::FourPoints::store(p + 4, high(a), high(b), high(c));
  }
  static void toLanes(V a, V b, V c, V& x, V& y, V& z) noexcept {
    sse2::pointsToLanes<EightPoints>(a, b, c, x, y, z);
  }
  static void toPoints(V x, V y, V z, V& a, V& b, V& c) noexcept {
    sse2::lanesToPoints<EightPoints>(x, y, z, a, b, c);
  }
};

// frame batches
// The 8-lane group of the frame batches (see sse2::FourLanes): elements
// 0..3 in the low blocks, 4..7 in the high ones.
struct VEXO_DETAIL_ABI EightLanes : EightPoints {
  static V loadBlocks(const void* p, std::size_t stride) noexcept {
    const unsigned char* bytes = static_cast<const unsigned char*>(p);
    __m128 lowBlock, highBlock;
    __builtin_memcpy(&lowBlock, bytes, sizeof lowBlock);
    __builtin_memcpy(&highBlock, bytes + stride, sizeof highBlock);
    return halves(lowBlock, highBlock);
  }
  static void storeBlocks(void* p, std::size_t stride, V v) noexcept {
    unsigned char* bytes = static_cast<unsigned char*>(p);
    const __m128 lowBlock = low(v), highBlock = high(v);
    __builtin_memcpy(bytes, &lowBlock, sizeof lowBlock);
    __builtin_memcpy(bytes + stride, &highBlock, sizeof highBlock);
  }
  static V loadFloats(const float* p) noexcept { return avx::load(p); }
  static void storeFloats(float* p, V v) noexcept { avx::store(p, v); }
  static V keep(V mask, V v) noexcept {
    return reinterpret_cast<V>(reinterpret_cast<I8>(mask) & reinterpret_cast<I8>(v));
  }
  static V flip(V mask, V v) noexcept {
    return reinterpret_cast<V>(reinterpret_cast<I8>(v) ^ (reinterpret_cast<I8>(mask) & INT32_MIN));
  }
  static V squareRoot(V v) noexcept { return __builtin_ia32_sqrtps256(v); }
};

}  // namespace avx
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_AVX
