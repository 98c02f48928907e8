namespace vexo {

// ===========================================================================
// Constants
//
// Each is the single-precision value of its formula, evaluated in single
// precision; the bit pattern is given for reference.

constexpr float PI = 3.14159265358979323846f;  // 0x40490FDB
constexpr float TWO_PI = 2.0f * PI;            // 0x40C90FDB
constexpr float HALF_PI = PI / 2.0f;           // 0x3FC90FDB
constexpr float DEG_TO_RAD = PI / 180.0f;      // 0x3C8EFA35
// 180 divided by the float PI: 0x42652EE0, one ulp below the float nearest
// to 180/pi.
constexpr float RAD_TO_DEG = 180.0f / PI;

// Lengths (and |w| in the perspective divide) not strictly above this are
// degenerate. 0x38D1B717: small enough for any real direction, large enough
// that dividing by it cannot overflow a component below about 3.4e34.
constexpr float DEGENERACY_THRESHOLD = 0.0001f;

// slerp blends linearly when the cosine of the angle between its inputs is
// strictly above this (0x3F7FDF3B, an angle below about 1.8 degrees): there
// sin(theta0) keeps too few bits to divide by.
constexpr float SLERP_LINEAR_THRESHOLD = 0.9995f;

// The depth range a projection maps the view volume into, chosen per call:
// the value, after the perspective divide, of a point on the near plane and
// of one on the far plane, and the window depth (what a depth buffer holds)
// that project() and unProject() pair with it.
//   NEGATIVE_ONE_TO_ONE  near -1, far +1; window depth (z + 1) * 0.5
//                        (OpenGL's default clip convention)
//   ZERO_TO_ONE          near 0, far 1; window depth z
//                        (Vulkan, Direct3D, Metal, WebGPU)
//   ONE_TO_ZERO          near 1, far 0; window depth z (reversed-Z, with the
//                        depth test GREATER: float's dense values near 0 go
//                        to the far distances, where 1/distance needs them)
// A value outside the three counts as NEGATIVE_ONE_TO_ONE.
enum class clipDepth { NEGATIVE_ONE_TO_ONE, ZERO_TO_ONE, ONE_TO_ZERO };

// The order of Euler angles, the three turns of angles (x, y, z) about the
// X, Y and Z axes: angles.x is always the turn about X, whatever the order.
// The order names the axes of the intrinsic turns in the order they are
// made, each about the axis as the turns before it have moved it, which is
// the order of the matrix product: YXZ is R = Ry(y) * Rx(x) * Rz(z), a
// yaw about Y, then a pitch about the yawed X, then a roll about the
// twice-turned Z (a Y-up camera, -Z forward), and the same rotation as the
// extrinsic turns about the fixed axes in the reverse order (Z, X, Y).
// Each turn is counter-clockwise seen from the tip of its axis, as rotateX,
// rotateY and rotateZ.
enum class eulerOrder { XYZ, XZY, YXZ, YZX, ZXY, ZYX };

// Degrees to radians: one multiplication by DEG_TO_RAD, so radians(90) is
// HALF_PI and radians(180) is PI, bit for bit.
VEXO_DETAIL_ABI constexpr float radians(float degrees) noexcept {
  return detail::mul(degrees, DEG_TO_RAD);
}

// Radians to degrees: one multiplication by RAD_TO_DEG, the other way; a
// round trip through radians() can differ from the start in the last bit.
VEXO_DETAIL_ABI constexpr float degrees(float radians) noexcept {
  return detail::mul(radians, RAD_TO_DEG);
}

}  // namespace vexo
