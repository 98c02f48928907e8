/*
 * Checks at compile time that the value types can be copied as raw bytes and hold no padding, and
 * generates no code. Each assertion pairs the two type traits with an exact size, so a virtual
 * function, an extra field or a stricter alignment that changes the size stops the build. The
 * sizes build on one another: vec3's 12 bytes carry into ray, plane, sphere, aabb and triangleHit,
 * and plane's 16 into frustum.
 */
namespace vexo {

// Plain values: the fields are the whole object, in declaration order.
static_assert(std::is_standard_layout<vec2>::value && std::is_trivially_copyable<vec2>::value &&
                  sizeof(vec2) == 8,
              "vec2 is two packed floats");
// Aligning vec3 to 16 bytes would round its size up to 16 and fail here; arrays of it keep a
// stride of 12.
static_assert(std::is_standard_layout<vec3>::value && std::is_trivially_copyable<vec3>::value &&
                  sizeof(vec3) == 12,
              "vec3 is three packed floats");
static_assert(std::is_standard_layout<vec4>::value && std::is_trivially_copyable<vec4>::value &&
                  sizeof(vec4) == 16,
              "vec4 is four packed floats");
// The private constructor and nested structs of mat4 take no space in the object; m is its sole
// data member.
static_assert(std::is_standard_layout<mat4>::value && std::is_trivially_copyable<mat4>::value &&
                  sizeof(mat4) == 64,
              "mat4 is sixteen packed floats");
static_assert(std::is_standard_layout<mat3>::value && std::is_trivially_copyable<mat3>::value &&
                  sizeof(mat3) == 36,
              "mat3 is nine packed floats");
static_assert(std::is_standard_layout<paddedVec3>::value &&
                  std::is_trivially_copyable<paddedVec3>::value && sizeof(paddedVec3) == 16,
              "paddedVec3 is four packed floats");
// Three columns of four floats, 3 * 4 * 4 = 48 bytes against mat3's 36, so the two are not
// interchangeable byte for byte.
static_assert(std::is_standard_layout<paddedMat3>::value &&
                  std::is_trivially_copyable<paddedMat3>::value && sizeof(paddedMat3) == 48,
              "paddedMat3 is twelve packed floats");
static_assert(std::is_standard_layout<quat>::value && std::is_trivially_copyable<quat>::value &&
                  sizeof(quat) == 16,
              "quat is four packed floats");
static_assert(std::is_standard_layout<ray>::value && std::is_trivially_copyable<ray>::value &&
                  sizeof(ray) == 24,
              "ray is two vec3");
static_assert(std::is_standard_layout<plane>::value && std::is_trivially_copyable<plane>::value &&
                  sizeof(plane) == 16,
              "plane is a vec3 and a float");
static_assert(std::is_standard_layout<sphere>::value && std::is_trivially_copyable<sphere>::value &&
                  sizeof(sphere) == 16,
              "sphere is a vec3 and a float");
static_assert(std::is_standard_layout<aabb>::value && std::is_trivially_copyable<aabb>::value &&
                  sizeof(aabb) == 24,
              "aabb is two vec3");
// Six planes of 16 bytes make 96, which leaves no room for a stored count or cached value.
static_assert(std::is_standard_layout<frustum>::value &&
                  std::is_trivially_copyable<frustum>::value && sizeof(frustum) == 96,
              "frustum is six planes");
static_assert(std::is_standard_layout<triangleHit>::value &&
                  std::is_trivially_copyable<triangleHit>::value && sizeof(triangleHit) == 16,
              "triangleHit is a float and a vec3");

}  // namespace vexo
