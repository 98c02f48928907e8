// 8 lanes: fromQuat.
#if defined(VEXO_DETAIL_AVX)
namespace vexo {
namespace detail {
namespace avx {

// ------------------------------ fromQuat
// The scalar formula's products and sums three lanes at a time, then blends
// put them in their columns. Every register holds the same four lanes in
// both halves: an 8-lane operation costs what a 4-lane one does, and the
// copy lets one blend fill columns 0 and 1 at once. With (x, y, z, w) the
// lanes of q:
//   p = (x, y, z, 0) squared = (xx, yy, zz, 0),
//   r = (xy, yz, zx, ww) and t = (zw, xw, yw, ww), zx being xz bit for bit
//     (a product does not depend on the order of its factors),
//   d = (yy + zz, xx + zz, xx + yy, 0 + 0), and the diagonal
//     (1, 1, 1, 0) - (d + d), +0 in lane 3,
//   r + t = (s01, s12, s20) and r - t = (s10, s21, s02), each doubled.
// Lane 3 of every column is the diagonal's +0; column 3 is a constant.
VEXO_DETAIL_ABI inline mat4 fromQuat(const quat& q) noexcept {
  const F8 v = bothHalves(&q.x);
  const F8 v0 = blend<0x88>(v, splat(0.0f));
  const F8 p = term(v0, v0);
  const F8 r = term(v, permute<_MM_SHUFFLE(3, 0, 2, 1)>(v));
  const F8 t = term(permute<_MM_SHUFFLE(3, 1, 0, 2)>(v), splat(q.w));
  const F8 d = permute<_MM_SHUFFLE(3, 0, 0, 1)>(p) + permute<_MM_SHUFFLE(3, 1, 2, 2)>(p);
  const F8 diagonal = F8{1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f} - (d + d);
  const F8 sum = r + t, difference = r - t;
  // (s20, s01, s12) and (s10, s21, s02), doubled: lane i of the first goes
  // to column i + 2 and of the second to column i + 1, modulo 3.
  const F8 sums = permute<_MM_SHUFFLE(3, 1, 0, 2)>(sum + sum);
  const F8 differences = difference + difference;
  mat4 out;
  // (1 - (d00 + d00), s01 + s01, s02 + s02, 0 |
  //  s10 + s10, 1 - (d11 + d11), s12 + s12, 0)
  store(out.m, blend<0x14>(blend<0x42>(diagonal, sums), differences));
  // (s20 + s20, s21 + s21, 1 - (d22 + d22), 0)
  const F8 column2 = blend<0x02>(blend<0x01>(diagonal, sums), differences);
  _mm_storeu_ps(out.m + 8, __builtin_shufflevector(column2, column2, 0, 1, 2, 3));
  _mm_storeu_ps(out.m + 12, _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
  return out;
}

}  // namespace avx
}  // namespace detail
}  // namespace vexo
#endif  // VEXO_DETAIL_AVX
