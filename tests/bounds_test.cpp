// Planes, spheres and boxes: building them, merging boxes, and the closed
// containment and overlap tests.
#include <cmath>
#include <cstdint>

#include "support.hpp"

namespace {

using vexo::aabb;
using vexo::plane;
using vexo::vec3;
using namespace vexo_test;

::testing::AssertionResult SameBits(const plane& got, const plane& want) {
  const float g[4] = {got.normal.x, got.normal.y, got.normal.z, got.offset};
  const float w[4] = {want.normal.x, want.normal.y, want.normal.z, want.offset};
  return SameFloats(g, w);
}
::testing::AssertionResult SameBits(const aabb& got, const aabb& want) {
  const float g[6] = {got.min.x, got.min.y, got.min.z, got.max.x, got.max.y, got.max.z};
  const float w[6] = {want.min.x, want.min.y, want.min.z, want.max.x, want.max.y, want.max.z};
  return SameFloats(g, w);
}
using vexo_test::SameBits;

// ------------------------------ plane

// The normal is (b - a) x (c - a): a, b, c counter-clockwise seen from
// where it points, its length twice the area; the offset is its dot product
// with a. The last row's vertices are not representable sums of each
// other: its offset differs from the normal's dot product with b and with
// c, and its normal from the cross product (c - b) x (a - b) of the same
// triangle, in every component.
TEST(Plane, FromPointsRightHandNormalAndOffset) {
  struct Case {
    vec3 a, b, c;
    plane want;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {{1, 1, 1}, 1}},
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {{-1, -1, -1}, -1}},
      // The unit square at z = 5, counter-clockwise from above: +z, area 1/2.
      {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {{0, 0, 1}, 5}},
      {{0, 0, 5}, {2, 0, 5}, {2, 3, 5}, {{0, 0, 6}, 30}},
      // Collinear and coincident points: the zero normal.
      {{1, 2, 3}, {2, 4, 6}, {3, 6, 9}, {{0, 0, 0}, 0}},
      {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {{0, 0, 0}, 0}},
      {Vec3Bits(0xBEF2ABF0, 0x403C29AA, 0x3F3310B8),
       Vec3Bits(0x40414E04, 0xBFFF9F7A, 0xBFD93586),
       Vec3Bits(0x3F92596C, 0x4017E510, 0xBFAD961A),
       {Vec3Bits(0x410CA6F6, 0x4053AA5D, 0x40C02642), FromBits(0x411C1D10)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.a.x));
    EXPECT_TRUE(SameBits(plane::fromPoints(c.a, c.b, c.c), c.want));
    EXPECT_TRUE(SameBits(plane::fromPointNormal(c.a, c.want.normal), c.want));
  }
  const Case& last = cases[6];
  const vec3 n = last.want.normal;
  const vec3 other = (last.a - last.b).cross(last.c - last.b) * -1.0f;
  EXPECT_NE(Bits(n.dot(last.b)), Bits(last.want.offset));
  EXPECT_NE(Bits(n.dot(last.c)), Bits(last.want.offset));
  EXPECT_NE(Bits(other.x), Bits(n.x));
  EXPECT_NE(Bits(other.y), Bits(n.y));
  EXPECT_NE(Bits(other.z), Bits(n.z));
  // Coincident points and collinear ones normalize to the zero plane.
  EXPECT_TRUE(
      SameBits(plane::fromPoints(cases[4].a, cases[4].b, cases[4].c).normalized(), plane()));
}

// normal.dot(p) - offset: the dot product's own order, then the offset. The
// fixture's bits change with the offset taken before the last product or
// with the first, with the products summed from z, and with the last
// product fused into its sum.
TEST(Plane, SignedDistanceOrder) {
  const plane p(Vec3Bits(0xBD258030, 0x3F110DE8, 0xBF637EBD), FromBits(0x405EB4E2));
  const vec3 q = Vec3Bits(0x401B3DBD, 0xBFFBB54E, 0xC111A166);
  const float want = FromBits(0x40595E7E);
  EXPECT_TRUE(SameBits(p.signedDistance(q), want));
  const float x = vexo::product(p.normal.x, q.x), y = vexo::product(p.normal.y, q.y),
              z = vexo::product(p.normal.z, q.z);
  EXPECT_NE(Bits((x + y) + (z - p.offset)), Bits(want));
  EXPECT_NE(Bits(((x - p.offset) + y) + z), Bits(want));
  EXPECT_NE(Bits(((z + y) + x) - p.offset), Bits(want));
  EXPECT_NE(Bits(std::fma(p.normal.z, q.z, x + y) - p.offset), Bits(want));
  // Positive on the side the normal points to, in units of its length.
  const plane up(vec3(0, 0, 2), 6);  // z = 3
  EXPECT_TRUE(SameBits(up.signedDistance(vec3(7, -1, 4)), 2.0f));
  EXPECT_TRUE(SameBits(up.signedDistance(vec3(7, -1, 3)), 0.0f));
  EXPECT_TRUE(SameBits(up.signedDistance(vec3(7, -1, 1)), -4.0f));
}

// A length strictly above DEGENERACY_THRESHOLD divides, one at it or below
// it, or NaN, gives the zero plane. The division is a true one: for the
// last row each of the four quotients differs from the product with the
// length's reciprocal.
TEST(Plane, NormalizedThresholdAndDivision) {
  ASSERT_TRUE(SameBits(vec3(kThreshold, 0, 0).length(), kThreshold));
  ASSERT_TRUE(SameBits(vec3(0, kAboveThreshold, 0).length(), kAboveThreshold));
  struct Case {
    plane in, want;
  };
  const Case cases[] = {
      {{{kThreshold, 0, 0}, 1}, {}},
      {{{0, 0, -kThreshold}, -3}, {}},
      {{{0, kAboveThreshold, 0}, kAboveThreshold}, {{0, 1, 0}, 1}},
      {{{0, 0, -kAboveThreshold}, 2}, {{0, 0, -1}, 2 / kAboveThreshold}},
      {{{0, 0, 0}, 5}, {}},
      {{{kNaN, 1, 1}, 5}, {}},
      {{{3, 4, 12}, -26}, {{3.0f / 13, 4.0f / 13, 12.0f / 13}, -2}},
      {{Vec3Bits(0x401D1AF4, 0x3FDF4E6E, 0x3E94F608), FromBits(0x410C0A98)},
       {Vec3Bits(0x3F4FB3FA, 0x3F139CCD, 0x3DC4EF94), FromBits(0x403924BB)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.in.offset));
    EXPECT_TRUE(SameBits(c.in.normalized(), c.want));
  }
  const plane& in = cases[7].in;
  const plane& want = cases[7].want;
  const float len = in.normal.length();
  const float reciprocal = 1.0f / len;
  EXPECT_NE(Bits(vexo::product(in.normal.x, reciprocal)), Bits(want.normal.x));
  EXPECT_NE(Bits(vexo::product(in.normal.y, reciprocal)), Bits(want.normal.y));
  EXPECT_NE(Bits(vexo::product(in.normal.z, reciprocal)), Bits(want.normal.z));
  EXPECT_NE(Bits(vexo::product(in.offset, reciprocal)), Bits(want.offset));
}

// ------------------------------ aabb

// empty() merged with a box, on either side, or with a point gives that
// box or point bit for bit: signed zeros, infinities and denormals
// included.
TEST(Aabb, EmptyMergesAsTheIdentity) {
  const float denormal = FromBits(0x00000001);
  const aabb boxes[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{-0.0f, 0, -0.0f}, {-0.0f, 0, 0}},
      {{-denormal, denormal, -1}, {denormal, 2 * denormal, 1}},
      {{-kInf, -3, 1e-30f}, {kInf, kInf, 1e30f}},
      {{-kInf, -kInf, -kInf}, {-kInf, -kInf, -kInf}},
      {{kInf, kInf, kInf}, {kInf, kInf, kInf}},
      {{1, 2, 3}, {-1, 5, 4}},  // empty in x, not empty()
  };
  const aabb none = aabb::empty();
  EXPECT_TRUE(SameBits(none, aabb(vec3(kInf, kInf, kInf), vec3(-kInf, -kInf, -kInf))));
  EXPECT_TRUE(none.isEmpty());
  EXPECT_TRUE(SameBits(none.merged(none), none));
  for (const aabb& b : boxes) {
    SCOPED_TRACE(Show(b.min.x));
    EXPECT_TRUE(SameBits(none.merged(b), b));
    EXPECT_TRUE(SameBits(b.merged(none), b));
    EXPECT_TRUE(SameBits(none.merged(b.min), aabb(b.min, b.min)));
    EXPECT_TRUE(SameBits(none.merged(b.max), aabb(b.max, b.max)));
  }
}

// A NaN component of the argument is passed over, one of the box itself is
// kept.
TEST(Aabb, MergedPassesOverTheArgumentsNaN) {
  const aabb box({-1, -2, -3}, {1, 2, 3});
  const aabb withNaN({kNaN, -5, -3}, {1, 2, kNaN});
  EXPECT_TRUE(SameBits(box.merged(withNaN), aabb({-1, -5, -3}, {1, 2, 3})));
  EXPECT_TRUE(SameBits(withNaN.merged(box), aabb({kNaN, -5, -3}, {1, 2, kNaN})));
  EXPECT_TRUE(SameBits(box.merged(vec3(kNaN, 7, kNaN)), aabb({-1, -2, -3}, {1, 7, 3})));
  EXPECT_TRUE(SameBits(aabb::empty().merged(vec3(kNaN, 0, 0)), aabb({kInf, 0, 0}, {-kInf, 0, 0})));
}

// count 0 gives empty() without reading the pointer; otherwise the
// smallest box of the points exactly, NaN coordinates passed over.
TEST(Aabb, FromPoints) {
  EXPECT_TRUE(SameBits(aabb::fromPoints(nullptr, 0), aabb::empty()));
  const vec3 points[] = {{3, -0.0f, 1}, {-2, 0, kNaN}, {kNaN, 5, -4}, {1, FromBits(0x80000001), 2}};
  EXPECT_TRUE(SameBits(aabb::fromPoints(points, 0), aabb::empty()));
  EXPECT_TRUE(SameBits(aabb::fromPoints(points, 1), aabb(points[0], points[0])));
  EXPECT_TRUE(
      SameBits(aabb::fromPoints(points, 4), aabb({-2, FromBits(0x80000001), -4}, {3, 5, 2})));
  // A coordinate that is NaN in every point leaves that axis empty.
  const vec3 nan[] = {{kNaN, 1, 2}, {kNaN, 3, 4}};
  const aabb b = aabb::fromPoints(nan, 2);
  EXPECT_TRUE(SameBits(b, aabb({kInf, 1, 2}, {-kInf, 3, 4})));
  EXPECT_TRUE(b.isEmpty());
}

TEST(Aabb, IsEmpty) {
  struct Case {
    aabb box;
    bool empty;
  };
  const Case cases[] = {
      {aabb(), false},
      {{{1, 1, 1}, {1, 1, 1}}, false},
      {{{0, 0, 0}, {-0.0f, -0.0f, -0.0f}}, false},
      {{{1, 0, 0}, {0, 1, 1}}, true},
      {{{0, 0, std::nextafter(1.0f, 2.0f)}, {1, 1, 1}}, true},
      {{{kNaN, 0, 0}, {-1, 1, 1}}, false},  // NaN is above nothing
      {{{kNaN, 2, 0}, {1, 1, 1}}, true},
      {{{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.box.min.z));
    EXPECT_EQ(c.box.isEmpty(), c.empty);
  }
}

// (min + max) * 0.5 and (max - min) * 0.5: one rounding each.
TEST(Aabb, CentreAndHalfExtents) {
  const aabb b({1, -3, FromBits(0x3F800001)}, {2, 5, 2});
  EXPECT_TRUE(SameBits(b.centre(), vec3(1.5f, 1, FromBits(0x3FC00000))));
  EXPECT_TRUE(SameBits(b.halfExtents(), vec3(0.5f, 4, FromBits(0x3EFFFFFE))));
  const vec3 c = aabb::empty().centre();
  EXPECT_TRUE(std::isnan(c.x) && std::isnan(c.y) && std::isnan(c.z));
  EXPECT_TRUE(SameBits(aabb::empty().halfExtents(), vec3(-kInf, -kInf, -kInf)));
  const float big = 3e38f;
  EXPECT_TRUE(SameBits(aabb({big, 0, 0}, {big, 0, 0}).centre(), vec3(kInf, 0, 0)));
}

// Closed: faces, edges and corners are in the box; one float beyond is not;
// a NaN coordinate is in no box; the empty box holds nothing, not even an
// infinity.
TEST(Aabb, ContainsIsClosed) {
  const aabb b({-1, 0, 2}, {1, 3, 2});  // flat in z
  const float below = std::nextafter(-1.0f, -2.0f), above = std::nextafter(1.0f, 2.0f);
  struct Case {
    vec3 p;
    bool in;
  };
  const Case cases[] = {
      {{0, 1, 2}, true},      {{-1, 0, 2}, true},
      {{1, 3, 2}, true},      {{1, 1.5f, 2}, true},
      {{below, 1, 2}, false}, {{above, 1, 2}, false},
      {{0, -0.0f, 2}, true},  {{0, 1, std::nextafter(2.0f, 3.0f)}, false},
      {{kNaN, 1, 2}, false},  {{0, kNaN, 2}, false},
      {{0, 1, kInf}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.p.x) + " " + Show(c.p.y) + " " + Show(c.p.z));
    EXPECT_EQ(b.contains(c.p), c.in);
  }
  for (const vec3& p : {vec3(0, 0, 0), vec3(kInf, kInf, kInf), vec3(-kInf, -kInf, -kInf)}) {
    EXPECT_FALSE(aabb::empty().contains(p));
    EXPECT_FALSE(aabb({1, 0, 0}, {0, 1, 1}).contains(p));
  }
  const aabb all({-kInf, -kInf, -kInf}, {kInf, kInf, kInf});
  EXPECT_TRUE(all.contains(vec3(kInf, -kInf, 0)));
}

// Touching counts, a face, an edge or a corner; one float of gap does not;
// a NaN bound meets nothing, and neither does empty().
TEST(Aabb, IntersectsIsClosed) {
  const aabb b({0, 0, 0}, {1, 1, 1});
  const float gap = std::nextafter(1.0f, 2.0f);
  struct Case {
    aabb other;
    bool meets;
  };
  const Case cases[] = {
      {{{0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f}}, true},  // inside
      {{{-1, -1, -1}, {2, 2, 2}}, true},                    // around
      {{{1, 0, 0}, {2, 1, 1}}, true},                       // a face
      {{{1, 1, 0}, {2, 2, 1}}, true},                       // an edge
      {{{1, 1, 1}, {2, 2, 2}}, true},                       // a corner
      {{{-1, -1, -1}, {-0.0f, -0.0f, -0.0f}}, true},        // a corner at -0
      {{{gap, 0, 0}, {2, 1, 1}}, false},
      {{{0, gap, 0}, {1, 2, 1}}, false},
      {{{0, 0, -2}, {1, 1, std::nextafter(0.0f, -1.0f)}}, false},
      {{{kNaN, 0, 0}, {1, 1, 1}}, false},
      {aabb::empty(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.other.min.x) + " " + Show(c.other.min.y));
    EXPECT_EQ(b.intersects(c.other), c.meets);
    EXPECT_EQ(c.other.intersects(b), c.meets);
  }
  EXPECT_FALSE(aabb::empty().intersects(aabb::empty()));
  // An empty box has no point to share, even with a box around it: the
  // per-axis overlap alone would accept both of these.
  const aabb all({-kInf, -kInf, -kInf}, {kInf, kInf, kInf});
  const aabb inverted({1, 0, 0}, {0, 1, 1});
  const aabb around({-10, -10, -10}, {10, 10, 10});
  for (const aabb& empty : {aabb::empty(), inverted}) {
    EXPECT_FALSE(empty.intersects(all));
    EXPECT_FALSE(all.intersects(empty));
    EXPECT_FALSE(empty.intersects(around));
    EXPECT_FALSE(around.intersects(empty));
  }
}

}  // namespace
