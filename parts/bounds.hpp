namespace vexo {

// ===========================================================================
// Planes and bounding volumes: plane, sphere, aabb, frustum
//
// Every volume is closed: a point on a plane, on a sphere's surface or on a
// box's face is in it. The culling tests answer "outside" only when the
// volume is outside in exact arithmetic on the given floats: each widens
// its comparison by a bound on the rounding of its own operations, stated
// with the test (culling.hpp). Volumes built from others (a transformed
// box or sphere) are widened alike, so that they enclose the exact image.

namespace detail {
// The relative width of those bounds, 2^-20 (16 units of 2^-24, the
// rounding unit): every bound below needs at most about 11 of them, and
// multiplying by a power of two is exact.
constexpr float kBoundScale = 1.0f / 1048576.0f;
// Their absolute floor, 2^-60 before the scale: far above what flushing
// a denormal product or sum to zero can lose, far below any distance a
// scene measures.
constexpr float kBoundFloor = 1.0f / static_cast<float>(1ull << 60);
}  // namespace detail

// ------------------------------ plane
// The points p with normal.dot(p) == offset, the convention of
// ray::intersectPlane. The normal may have any length; signedDistance is in
// units of it, and positive on the side the normal points to.
struct plane {
  vec3 normal;
  float offset;

  // The zero plane: normal (0, 0, 0), offset 0. Every point satisfies it;
  // as a frustum plane it culls nothing.
  VEXO_DETAIL_ABI constexpr plane() noexcept : normal(), offset(0.0f) {}
  VEXO_DETAIL_ABI constexpr plane(const vec3& n, float o) noexcept : normal(n), offset(o) {}

  // offset = normal.dot(point): the point lies on the plane up to that
  // dot product's rounding.
  VEXO_DETAIL_ABI static constexpr plane fromPointNormal(const vec3& point,
                                                         const vec3& normal) noexcept {
    return plane(normal, normal.dot(point));
  }
  // The plane through a, b, c: normal = (b - a).cross(c - a), not
  // normalized (its length is twice the triangle's area), so that a, b, c
  // run counter-clockwise seen from the side it points to; offset =
  // normal.dot(a). Collinear or coincident points give the zero normal where
  // that cross product rounds to zero (offset then 0 or -0), else a normal
  // as short as the rounding: normalized() makes either the zero plane.
  VEXO_DETAIL_ABI static constexpr plane fromPoints(const vec3& a, const vec3& b,
                                                    const vec3& c) noexcept {
    const vec3 n = (b - a).cross(c - a);
    return plane(n, n.dot(a));
  }
  // normal.dot(p) - offset: the distance from the plane for a unit normal.
  VEXO_DETAIL_ABI constexpr float signedDistance(const vec3& p) const noexcept {
    return normal.dot(p) - offset;
  }
  // The same plane with a unit normal: normal and offset each divided by
  // normal.length() (true divisions, as vec3::normalized). A length not
  // above DEGENERACY_THRESHOLD, or NaN, gives the zero plane and divides
  // nothing.
  VEXO_DETAIL_ABI plane normalized() const noexcept {
    const float len = normal.length();
    if (!(len > DEGENERACY_THRESHOLD)) return plane();
    return plane(normal / len, offset / len);
  }
};

// ------------------------------ sphere
// The points within `radius` of `centre`. A negative radius is the empty
// sphere.
struct sphere {
  vec3 centre;
  float radius;

  VEXO_DETAIL_ABI constexpr sphere() noexcept : centre(), radius(0.0f) {}
  VEXO_DETAIL_ABI constexpr sphere(const vec3& c, float r) noexcept : centre(c), radius(r) {}

  // transformed: culling.hpp.
  VEXO_DETAIL_ABI sphere transformed(const mat4& m) const noexcept;
};

// ------------------------------ aabb
// The axis-aligned box of the points p with min <= p <= max in every
// component. A box with min above max in some component is empty; empty()
// is the one that merges as the identity.
struct aabb {
  vec3 min;
  vec3 max;

  // The box holding only the origin, as vec3() is the zero vector.
  VEXO_DETAIL_ABI constexpr aabb() noexcept : min(), max() {}
  VEXO_DETAIL_ABI constexpr aabb(const vec3& lo, const vec3& hi) noexcept : min(lo), max(hi) {}

  // min (+inf, +inf, +inf), max (-inf, -inf, -inf): merged with anything it
  // gives that thing, bit for bit.
  VEXO_DETAIL_ABI static constexpr aabb empty() noexcept {
    return aabb(vec3(__builtin_inff(), __builtin_inff(), __builtin_inff()),
                vec3(-__builtin_inff(), -__builtin_inff(), -__builtin_inff()));
  }
  // min above max in some component. A NaN component is not above
  // anything: a box holding NaN is not empty.
  VEXO_DETAIL_ABI constexpr bool isEmpty() const noexcept {
    return min.x > max.x || min.y > max.y || min.z > max.z;
  }
  // The box and o together: vexo::min of the mins, vexo::max of the maxes,
  // component by component, so a NaN component of o is passed over and one
  // of this box is kept.
  VEXO_DETAIL_ABI constexpr aabb merged(const aabb& o) const noexcept {
    return aabb(vexo::min(min, o.min), vexo::max(max, o.max));
  }
  // The box and the point p: as merged(aabb(p, p)).
  VEXO_DETAIL_ABI constexpr aabb merged(const vec3& p) const noexcept {
    return aabb(vexo::min(min, p), vexo::max(max, p));
  }
  // empty() merged with points[0], then points[1], ...: the smallest box
  // holding them, exactly (no arithmetic). count 0 gives empty(), and
  // points is then not read (it may be null). A NaN coordinate is passed
  // over.
  VEXO_DETAIL_ABI static constexpr aabb fromPoints(const vec3* points, std::size_t count) noexcept {
    aabb box = empty();
    for (std::size_t i = 0; i < count; ++i) box = box.merged(points[i]);
    return box;
  }
  // (min + max) * 0.5, component by component: one rounded sum each (the
  // halving is exact above the denormals). The empty box gives NaN; a
  // sum beyond FLT_MAX gives infinity.
  VEXO_DETAIL_ABI constexpr vec3 centre() const noexcept { return (min + max) * 0.5f; }
  // (max - min) * 0.5, as centre(). The empty box gives -inf.
  VEXO_DETAIL_ABI constexpr vec3 halfExtents() const noexcept { return (max - min) * 0.5f; }
  // min <= p <= max in every component, exactly; a NaN coordinate is in no
  // box, and the empty box holds nothing.
  VEXO_DETAIL_ABI constexpr bool contains(const vec3& p) const noexcept {
    return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y && min.z <= p.z &&
           p.z <= max.z;
  }
  // The boxes share at least a point (touching counts): in every component
  // max(min, o.min) <= min(max, o.max), that is min <= o.max, o.min <= max,
  // min <= max and o.min <= o.max, exactly. An empty box meets nothing, not
  // even an infinite one; a NaN meets nothing.
  VEXO_DETAIL_ABI constexpr bool intersects(const aabb& o) const noexcept {
    return overlaps(min.x, max.x, o.min.x, o.max.x) && overlaps(min.y, max.y, o.min.y, o.max.y) &&
           overlaps(min.z, max.z, o.min.z, o.max.z);
  }

  // transformed: culling.hpp.
  VEXO_DETAIL_ABI constexpr aabb transformed(const mat4& m) const noexcept;

 private:
  VEXO_DETAIL_ABI static constexpr bool overlaps(float lo, float hi, float oLo,
                                                 float oHi) noexcept {
    return lo <= oHi && oLo <= hi && lo <= hi && oLo <= oHi;
  }
};

// ------------------------------ frustum
// The clip volume of a view-projection matrix as six planes, normals unit
// length and pointing inward, in the order left, right, bottom, top, near,
// far. A point is inside when its signed distance from every plane is
// >= 0. The default frustum has six zero planes and culls nothing.
struct frustum {
  plane planes[6];

  VEXO_DETAIL_ABI constexpr frustum() noexcept : planes() {}

  // fromMatrix, the tests and the batches: culling.hpp.
  VEXO_DETAIL_ABI static frustum fromMatrix(const mat4& viewProjection, clipDepth depth) noexcept;
  VEXO_DETAIL_ABI constexpr bool contains(const vec3& p) const noexcept;
  VEXO_DETAIL_ABI constexpr bool intersects(const sphere& s) const noexcept;
  VEXO_DETAIL_ABI constexpr bool intersects(const aabb& box) const noexcept;
  VEXO_DETAIL_ABI std::size_t cull(const sphere* spheres, std::size_t count,
                                   unsigned char* visible) const noexcept;
  VEXO_DETAIL_ABI std::size_t cull(const aabb* boxes, std::size_t count,
                                   unsigned char* visible) const noexcept;
  // Boxes each under its own matrix, as a frame's objects are.
  VEXO_DETAIL_ABI std::size_t cull(const aabb* boxes, const mat4* world, std::size_t count,
                                   unsigned char* visible) const noexcept;
};

namespace detail {
// |x|: the sign bit cleared.
VEXO_DETAIL_ABI constexpr float magnitude(float x) noexcept { return __builtin_fabsf(x); }
// The larger and the smaller of a and b by the rules of vexo::max and
// vexo::min (a < b ? b : a and b < a ? b : a), for values that only go on
// into sums, where which of two equal zeros or what a denormal is read as
// changes nothing.
VEXO_DETAIL_ABI constexpr float larger(float a, float b) noexcept { return a < b ? b : a; }
VEXO_DETAIL_ABI constexpr float smaller(float a, float b) noexcept { return b < a ? b : a; }

// The bound b = offset - (|offset| + 2^-60) * 2^-20 that a volume's
// distance from plane p must fall below for the volume to be outside it.
VEXO_DETAIL_ABI constexpr float cullBound(const plane& p) noexcept {
  return p.offset - mul(magnitude(p.offset) + kBoundFloor, kBoundScale);
}
// The planes of a frustum as the batches read them: the normals, and each
// plane's cullBound.
struct VEXO_DETAIL_ABI CullPlanes {
  float nx[6], ny[6], nz[6], b[6];
  explicit CullPlanes(const frustum& f) noexcept : nx(), ny(), nz(), b() {
    for (int k = 0; k < 6; ++k) {
      const plane& p = f.planes[k];
      nx[k] = p.normal.x;
      ny[k] = p.normal.y;
      nz[k] = p.normal.z;
      b[k] = cullBound(p);
    }
  }
};

}  // namespace detail

}  // namespace vexo
