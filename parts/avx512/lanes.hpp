// 16-lane machinery: lane operations and the SixteenPoints group.
#if defined(VEXO_DETAIL_AVX512)
namespace vexo {
namespace detail {
namespace avx512 {

// ===========================================================================
// Kernels: 16 lanes (AVX-512)
//
// 512-bit registers of 16 floats, written with the compilers' vector
// extensions (AVX-512F alone). The group's lane operations work on each
// 128-bit quarter alike, as sse2::FourPoints does on its one register, so
// the code the batches share for every width (sse2/batch_lanes.hpp,
// sse2/culling.hpp) serves 16 lanes as it stands. The points stay in their
// registers as they lie in memory; only the group's transposes, its rows
// in place and the culling kernels' loads cross quarters, with two-source
// permutes (vpermt2ps: two a cycle on the machine measured, where a move
// of whole quarters, vshuff32x4, is one).
typedef float F16 __attribute__((vector_size(64)));
typedef int I16 __attribute__((vector_size(64)));

// ------------------------------ Lane operations
// The packed product, fenced as avx::term: the multiplication rounded on
// its own, never fused into the sum it feeds (AVX-512F has multiply-adds
// of its own, with -mfma or without).
VEXO_DETAIL_ABI inline F16 term(F16 a, F16 b) noexcept {
  F16 p = a * b;
  VEXO_DETAIL_OPAQUE_ANY(p);
  return p;
}
VEXO_DETAIL_ABI inline F16 splat(float f) noexcept {
  return F16{f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f};
}
// Lane k of the result is lane Index::of(k) of a (0..15) or of b (16..31),
// for each k of the list: one vpermt2ps, or a cheaper move where the
// indices allow one.
template <int... K>
struct LaneList {};
using AllLanes = LaneList<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>;
template <class Index, int... K>
VEXO_DETAIL_ABI inline F16 permute2(F16 a, F16 b, LaneList<K...>) noexcept {
  return __builtin_shufflevector(a, b, Index::of(K)...);
}
// Lane k gets float Float::at(k) (0..47) of the 48 in registers a, b, c:
// first the lanes whose float lies in a or b, then those from c.
template <class Float>
struct FromFirstTwo {
  static constexpr int of(int k) noexcept { return Float::at(k) < 32 ? Float::at(k) : 0; }
};
template <class Float>
struct ThenThird {
  static constexpr int of(int k) noexcept { return Float::at(k) < 32 ? k : Float::at(k) - 16; }
};
template <class Float>
VEXO_DETAIL_ABI inline F16 gather(F16 a, F16 b, F16 c) noexcept {
  return permute2<ThenThird<Float>>(permute2<FromFirstTwo<Float>>(a, b, AllLanes()), c, AllLanes());
}
// Two values of 8 volumes of Size floats each, side by side: value D of
// volume k in lane k, value D + 1 of volume k - 8 in lane k >= 8.
template <int Size, int D>
struct TwoValues {
  static constexpr int at(int k) noexcept { return k < 8 ? Size * k + D : Size * (k - 8) + D + 1; }
};
// Lanes 8H..8H + 7 of a, then the same of b: the value H of volumes 0..7
// (in a) and 8..15 (in b), from two TwoValues registers.
template <int H>
struct Halves {
  static constexpr int of(int k) noexcept { return k < 8 ? 8 * H + k : 16 + 8 * H + k - 8; }
};
// Sixteen records of four floats (spheres, quaternions) as four 64-byte
// loads hold them, record 4k + j in quarter j of register k, to one
// register for each of their four values, record e in lane e, and back.
// Two permutes of each pair of registers put two of the values of its
// eight records side by side (TwoValues), and one more of those of both
// pairs each value of the sixteen in its own register (Halves): eight
// two-source permutes each way.
VEXO_DETAIL_ABI inline void recordsToLanes(const F16 (&r)[4], F16& x, F16& y, F16& z,
                                           F16& w) noexcept {
  const F16 xy0to7 = permute2<FromFirstTwo<TwoValues<4, 0>>>(r[0], r[1], AllLanes());
  const F16 xy8to15 = permute2<FromFirstTwo<TwoValues<4, 0>>>(r[2], r[3], AllLanes());
  const F16 zw0to7 = permute2<FromFirstTwo<TwoValues<4, 2>>>(r[0], r[1], AllLanes());
  const F16 zw8to15 = permute2<FromFirstTwo<TwoValues<4, 2>>>(r[2], r[3], AllLanes());
  x = permute2<Halves<0>>(xy0to7, xy8to15, AllLanes());
  y = permute2<Halves<1>>(xy0to7, xy8to15, AllLanes());
  z = permute2<Halves<0>>(zw0to7, zw8to15, AllLanes());
  w = permute2<Halves<1>>(zw0to7, zw8to15, AllLanes());
}
// Back: Halves<H> of two values' registers is their records 8H..8H + 7 as
// TwoValues has them, and register k takes its records' four values, in
// order, from two of those.
template <int K>
struct Records {
  static constexpr int of(int l) noexcept {
    return (l % 4 < 2 ? 0 : 16) + (l % 4 % 2) * 8 + 4 * (K % 2) + l / 4;
  }
};
VEXO_DETAIL_ABI inline void lanesToRecords(F16 x, F16 y, F16 z, F16 w, F16 (&r)[4]) noexcept {
  const F16 xy0to7 = permute2<Halves<0>>(x, y, AllLanes());
  const F16 xy8to15 = permute2<Halves<1>>(x, y, AllLanes());
  const F16 zw0to7 = permute2<Halves<0>>(z, w, AllLanes());
  const F16 zw8to15 = permute2<Halves<1>>(z, w, AllLanes());
  r[0] = permute2<Records<0>>(xy0to7, zw0to7, AllLanes());
  r[1] = permute2<Records<1>>(xy0to7, zw0to7, AllLanes());
  r[2] = permute2<Records<2>>(xy8to15, zw8to15, AllLanes());
  r[3] = permute2<Records<3>>(xy8to15, zw8to15, AllLanes());
}
// The number of 12-byte points before the first 64-byte line boundary of
// an array of points, 0..15 (0 for an array not on a 4-byte boundary), so
// that the 16-lane groups from there on load whole lines: 64-byte loads
// across two lines cost the batches of a million points half as much time
// again.
// 12k = -p (mod 64) for p = the address mod 64, a multiple of 4: k is
// 11 * (-p / 4) mod 16, since 3 * 11 = 1 (mod 16).
VEXO_DETAIL_ABI inline std::size_t pointsBeforeLine(const vec3* p) noexcept {
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) % 64;
  if (offset % 4 != 0) return 0;
  return (11 * ((16 - offset / 4) % 16)) % 16;
}
// The same for 8-byte 2D points, 0..7 (0 for an array not on an 8-byte
// boundary).
VEXO_DETAIL_ABI inline std::size_t pointsBeforeLine(const vec2* p) noexcept {
  const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) % 64;
  if (offset % 8 != 0) return 0;
  return (64 - offset) % 64 / 8;
}
// 64 bytes from p. Through the empty asm, so that g++ keeps the register
// rather than reading the memory again for each permute that takes it (as
// that permute's memory operand): a line read three or four times over
// cost the batches of a million points half as much time again.
VEXO_DETAIL_ABI inline F16 load(const void* p) noexcept {
  F16 v;
  __builtin_memcpy(&v, p, sizeof v);
  VEXO_DETAIL_OPAQUE_ANY(v);
  return v;
}
VEXO_DETAIL_ABI inline void store(void* p, F16 v) noexcept { __builtin_memcpy(p, &v, sizeof v); }

struct VEXO_DETAIL_ABI SixteenPoints {
  using V = F16;
  static constexpr std::size_t kPoints = 16;
  static constexpr bool kPrefetch = false;  // see sse2::groups
  static V splat(float f) noexcept { return avx512::splat(f); }
  static V term(V a, V b) noexcept { return avx512::term(a, b); }
  // (a, b, c, d) in each quarter.
  static V lanes(float a, float b, float c, float d) noexcept {
    return V{a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d};
  }
  static V add(V a, V b) noexcept { return a + b; }
  static V subtract(V a, V b) noexcept { return a - b; }
  static V multiply(V a, V b) noexcept { return a * b; }
  static V divide(V a, V b) noexcept { return a / b; }
  // w where |w| > DEGENERACY_THRESHOLD, 1 elsewhere (NaN included), as
  // sse2::divisor.
  static V divisor(V w) noexcept {
    const V magnitude = reinterpret_cast<V>(reinterpret_cast<I16>(w) & 0x7FFFFFFF);
    return magnitude > splat(DEGENERACY_THRESHOLD) ? w : splat(1.0f);
  }
  // _mm512_shuffle_ps: lanes (L & 3, L >> 2 & 3) of a's quarter, then
  // (L >> 4 & 3, L >> 6 & 3) of b's, in each quarter.
  template <int L>
  static V shuffle(V a, V b) noexcept {
    constexpr int i = L & 3, j = (L >> 2) & 3, k = 16 + ((L >> 4) & 3), l = 16 + ((L >> 6) & 3);
    return __builtin_shufflevector(a, b, i, j, k, l, 4 + i, 4 + j, 4 + k, 4 + l, 8 + i, 8 + j,
                                   8 + k, 8 + l, 12 + i, 12 + j, 12 + k, 12 + l);
  }
  template <int L>
  static V permute(V a) noexcept {
    return shuffle<L>(a, a);
  }
  // As FourPoints, in each quarter.
  static V unpackLow(V a, V b) noexcept {
    return __builtin_shufflevector(a, b, 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
  }
  static V unpackHigh(V a, V b) noexcept {
    return __builtin_shufflevector(a, b, 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15,
                                   31);
  }
  static V lowPairs(V x, V y) noexcept { return shuffle<_MM_SHUFFLE(1, 0, 1, 0)>(x, y); }
  static V highPairs(V x, V y) noexcept { return shuffle<_MM_SHUFFLE(3, 2, 3, 2)>(x, y); }
  // As FourPoints: |v|, the mask of a < b, either mask, lanes cleared,
  // vexo::max's and vexo::min's rules, a mask's lanes as bits 0..15.
  static V magnitude(V v) noexcept {
    return reinterpret_cast<V>(reinterpret_cast<I16>(v) & 0x7FFFFFFF);
  }
  static V less(V a, V b) noexcept { return reinterpret_cast<V>(a < b); }
  static V either(V a, V b) noexcept {
    return reinterpret_cast<V>(reinterpret_cast<I16>(a) | reinterpret_cast<I16>(b));
  }
  static V clear(V mask, V v) noexcept {
    return reinterpret_cast<V>(~reinterpret_cast<I16>(mask) & reinterpret_cast<I16>(v));
  }
  static V larger(V a, V b) noexcept { return a < b ? b : a; }
  static V smaller(V a, V b) noexcept { return b < a ? b : a; }
  static unsigned bits(V mask) noexcept {
    return static_cast<unsigned short>(__builtin_ia32_cmpd512_mask(
        reinterpret_cast<I16>(mask), I16{}, 1, static_cast<unsigned short>(0xFFFF)));
  }
  // As FourPoints: the quiet mask of a == b, and a where a mask of whole
  // lanes is set, b elsewhere.
  static V equal(V a, V b) noexcept { return reinterpret_cast<V>(a == b); }
  static V select(V mask, V a, V b) noexcept {
    const I16 m = reinterpret_cast<I16>(mask);
    return reinterpret_cast<V>((m & reinterpret_cast<I16>(a)) | (~m & reinterpret_cast<I16>(b)));
  }
  // The 192 bytes of the sixteen points p[0..15] as they lie, 64 to a
  // register: float f of the 48 (coordinate f mod 3 of point f div 3) in
  // lane f mod 16 of register f div 16.
  static_assert(3 * sizeof(V) == kPoints * sizeof(vec3), "sixteen points");
  static void load(const vec3* p, V& a, V& b, V& c) noexcept {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p);
    a = avx512::load(bytes);
    b = avx512::load(bytes + 64);
    c = avx512::load(bytes + 128);
  }
  static void store(vec3* p, V a, V b, V c) noexcept {
    unsigned char* bytes = reinterpret_cast<unsigned char*>(p);
    avx512::store(bytes, a);
    avx512::store(bytes + 64, b);
    avx512::store(bytes + 128, c);
  }
  // Those registers to coordinate C of point k in lane k of register C, and
  // back, each register in two two-source permutes (vpermt2ps, see gather).
  // The lane operations stay within quarters; these cross them.
  template <int C>
  struct Coordinate {
    static constexpr int at(int k) noexcept { return 3 * k + C; }
  };
  template <int C>
  static V coordinate(V a, V b, V c) noexcept {
    return gather<Coordinate<C>>(a, b, c);
  }
  // Register R from the coordinates: lane l holds float f = 16R + l,
  // coordinate f mod 3 of point f div 3.
  template <int R>
  struct FromXY {
    static constexpr int of(int l) noexcept {
      return (16 * R + l) % 3 == 2 ? 0 : 16 * ((16 * R + l) % 3) + (16 * R + l) / 3;
    }
  };
  template <int R>
  struct ThenZ {
    static constexpr int of(int l) noexcept {
      return (16 * R + l) % 3 == 2 ? 16 + (16 * R + l) / 3 : l;
    }
  };
  template <int R>
  static V points(V x, V y, V z) noexcept {
    return permute2<ThenZ<R>>(permute2<FromXY<R>>(x, y, AllLanes()), z, AllLanes());
  }
  static void toLanes(V a, V b, V c, V& x, V& y, V& z) noexcept {
    x = coordinate<0>(a, b, c);
    y = coordinate<1>(a, b, c);
    z = coordinate<2>(a, b, c);
  }
  static void toPoints(V x, V y, V z, V& a, V& b, V& c) noexcept {
    a = points<0>(x, y, z);
    b = points<1>(x, y, z);
    c = points<2>(x, y, z);
  }
};

// frame batches
// The 16-lane group of the frame batches (see sse2::FourLanes): element
// 4h + l in lane l of quarter h, as SixteenPoints' toLanes puts point
// 4h + l.
struct VEXO_DETAIL_ABI SixteenLanes : SixteenPoints {
  // Quarter h from the 16 bytes at p + h*stride, and back.
  static V loadBlocks(const void* p, std::size_t stride) noexcept {
    const unsigned char* bytes = static_cast<const unsigned char*>(p);
    __m128 q[4];
    for (std::size_t h = 0; h < 4; ++h) __builtin_memcpy(&q[h], bytes + h * stride, sizeof q[h]);
    typedef float F8 __attribute__((vector_size(32)));
    const F8 low = __builtin_shufflevector(q[0], q[1], 0, 1, 2, 3, 4, 5, 6, 7);
    const F8 high = __builtin_shufflevector(q[2], q[3], 0, 1, 2, 3, 4, 5, 6, 7);
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  }
  static void storeBlocks(void* p, std::size_t stride, V v) noexcept {
    unsigned char* bytes = static_cast<unsigned char*>(p);
    const __m128 q[4] = {
        __builtin_shufflevector(v, v, 0, 1, 2, 3), __builtin_shufflevector(v, v, 4, 5, 6, 7),
        __builtin_shufflevector(v, v, 8, 9, 10, 11), __builtin_shufflevector(v, v, 12, 13, 14, 15)};
    for (std::size_t h = 0; h < 4; ++h) __builtin_memcpy(bytes + h * stride, &q[h], sizeof q[h]);
  }
  static V loadFloats(const float* p) noexcept { return avx512::load(p); }
  static void storeFloats(float* p, V v) noexcept { avx512::store(p, v); }
  static V keep(V mask, V v) noexcept {
    return reinterpret_cast<V>(reinterpret_cast<I16>(mask) & reinterpret_cast<I16>(v));
  }
  static V flip(V mask, V v) noexcept {
    return reinterpret_cast<V>(reinterpret_cast<I16>(v) ^
                               (reinterpret_cast<I16>(mask) & INT32_MIN));
  }
  // vsqrtps, correctly rounded as sqrtps: the compilers' builtins for it
  // differ, and the vector extensions have no square root.
  static V squareRoot(V v) noexcept {
    V r;
    __asm__("vsqrtps {%1, %0|%0, %1}" : "=v"(r) : "v"(v));
    return r;
  }
};

// Rows 0..2 where the points lie, as sse2::RowsInPlace does it in 128-bit
// blocks: lane l of register j holds coordinate (16j + l) mod 3 of point
// (16j + l) div 3, which is row (j + l) mod 3 of that point (16 is 1 mod
// 3). Each lane gets its point's x, y and z by one permute of its register
// and the next, and its row's elements from a register of constants;
// nothing is transposed and nothing moves on the way out. e[j][c] holds
// column c's elements for the rows of register j's lanes.
struct VEXO_DETAIL_ABI SixteenRowsInPlace {
  using V = F16;
  V e[3][4];
  // Element (j + l) mod 3 of column c in lane l, from the matrix's 16
  // floats in one register.
  template <int J, int C>
  struct Column {
    static constexpr int of(int l) noexcept { return 4 * C + (J + l) % 3; }
  };
  template <int J>
  void columns(F16 m) noexcept {
    e[J][0] = permute2<Column<J, 0>>(m, m, AllLanes());
    e[J][1] = permute2<Column<J, 1>>(m, m, AllLanes());
    e[J][2] = permute2<Column<J, 2>>(m, m, AllLanes());
    e[J][3] = permute2<Column<J, 3>>(m, m, AllLanes());
  }
  explicit SixteenRowsInPlace(const mat4& m) noexcept {
    static_assert(sizeof(mat4) == sizeof(F16), "sixteen floats");
    const F16 elements = load(&m);
    columns<0>(elements);
    columns<1>(elements);
    columns<2>(elements);
  }
  // Coordinate C of the point of each lane of register J: float 3p + C for
  // p = (16J + l) div 3, from the register lane 0's float lies in (first)
  // and the next.
  template <int J, int C>
  struct Pick {
    static constexpr int first = (3 * (16 * J / 3) + C) / 16;
    static constexpr int of(int l) noexcept { return 3 * ((16 * J + l) / 3) + C - 16 * first; }
  };
  template <int J, int C>
  static V pick(const V (&r)[3]) noexcept {
    constexpr int first = Pick<J, C>::first;
    return permute2<Pick<J, C>>(r[first], r[first < 2 ? first + 1 : first], AllLanes());
  }
  // The three terms of each lane's row, (e0*x + e1*y) + e2*z.
  V sum(int j, V x, V y, V z) const noexcept {
    return ((term(e[j][0], x) + term(e[j][1], y)) + term(e[j][2], z));
  }
  void terms(V& a, V& b, V& c) const noexcept {
    const V r[3] = {a, b, c};
    a = sum(0, pick<0, 0>(r), pick<0, 1>(r), pick<0, 2>(r));
    b = sum(1, pick<1, 0>(r), pick<1, 1>(r), pick<1, 2>(r));
    c = sum(2, pick<2, 0>(r), pick<2, 1>(r), pick<2, 2>(r));
  }
};

}  // namespace avx512
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_AVX512
