namespace vexo {

// Projections. Each is right-handed, the camera looking down -Z: zNear
// and zFar are distances ahead of the camera, positive for perspective,
// and a point at depth -zNear (on the near plane) divides to the near
// value of its clipDepth, one at -zFar to the far value. The depth range is
// chosen per call; the four-argument perspective() is
// NEGATIVE_ONE_TO_ONE. Degenerate volumes (zFar == zNear, right == left,
// top == bottom, a tangent of 0) divide by zero by the IEEE rules, giving
// infinities or NaN elements; zNear <= 0 in a perspective gives a matrix
// whose depths are not those of a view volume, by the same formulas.

// ------------------------------ perspective
// Perspective projection. fovY: vertical field of view in radians;
// aspect: width over height. With t = tanf(fovY / 2):
//   at(0,0) = 1 / (aspect * t)                    product first, one division
//   at(1,1) = 1 / t
//   at(2,2) = -(zFar + zNear) / (zFar - zNear)
//   at(3,2) = -((zFar + zFar) * zNear) / (zFar - zNear)   doubling first
//   at(2,3) = -1, every other element (at(3,3) included) 0.
VEXO_DETAIL_ABI inline mat4 mat4::perspective(float fovY, float aspect, float zNear,
                                              float zFar) noexcept {
  return perspective(fovY, aspect, zNear, zFar, clipDepth::NEGATIVE_ONE_TO_ONE);
}

// The same for any depth range: at(0,0), at(1,1), at(2,3) as above, and
// with d = zFar - zNear the depth elements
//   NEGATIVE_ONE_TO_ONE  at(2,2) = -(zFar + zNear) / d
//                        at(3,2) = -((zFar + zFar) * zNear) / d
//   ZERO_TO_ONE          at(2,2) = -zFar / d,  at(3,2) = at(2,2) * zNear
//   ONE_TO_ZERO          at(2,2) = zNear / d,  at(3,2) = at(2,2) * zFar
// at(3,2) multiplies the rounded at(2,2), so the plane that lands on 0
// does so exactly (the near plane for ZERO_TO_ONE, the far plane for
// ONE_TO_ZERO: its two row terms are one rounded product and its
// negation); the plane that lands on +-1 comes within a few ulps.
VEXO_DETAIL_ABI inline mat4 mat4::perspective(float fovY, float aspect, float zNear, float zFar,
                                              clipDepth depth) noexcept {
  const float t = __builtin_tanf(fovY / 2.0f);
  const DepthRow z = perspectiveDepth(zNear, zFar, depth);
  return projection(1.0f / detail::mul(aspect, t), 1.0f / t, 0.0f, 0.0f, z.scale, z.offset);
}

// ------------------------------ perspectiveInfinite
// The limit of perspective(fovY, aspect, zNear, zFar, depth) as zFar
// grows without bound, with no infinity in the matrix and none needed as
// an argument: at(0,0), at(1,1), at(2,3) as in perspective(), and
//   NEGATIVE_ONE_TO_ONE  at(2,2) = -1,  at(3,2) = -(zNear + zNear)
//   ZERO_TO_ONE          at(2,2) = -1,  at(3,2) = -zNear
//   ONE_TO_ZERO          at(2,2) = 0,   at(3,2) = zNear
// A point at distance s ahead divides to (s - 2*zNear) / s, (s - zNear) / s
// or zNear / s: exactly -1, 0 or 1 on the near plane, then toward +1, 1 or
// 0 as s grows, reaching it only where the quotient rounds there. For
// ONE_TO_ZERO that is a single rounding, float's full precision at every
// distance.
VEXO_DETAIL_ABI inline mat4 mat4::perspectiveInfinite(float fovY, float aspect, float zNear,
                                                      clipDepth depth) noexcept {
  const float t = __builtin_tanf(fovY / 2.0f);
  float scale = -1.0f, offset = -(zNear + zNear);
  if (depth == clipDepth::ZERO_TO_ONE) {
    offset = -zNear;
  } else if (depth == clipDepth::ONE_TO_ZERO) {
    scale = 0.0f;
    offset = zNear;
  }
  return projection(1.0f / detail::mul(aspect, t), 1.0f / t, 0.0f, 0.0f, scale, offset);
}

// ------------------------------ ortho
// Orthographic projection of the box from (left, bottom, -zNear) to
// (right, top, -zFar); zNear may be 0 or negative (behind the camera).
//   at(0,0) = 2 / (right - left),  at(3,0) = -(right + left) / (right - left)
//   at(1,1) = 2 / (top - bottom),  at(3,1) = -(top + bottom) / (top - bottom)
// and with d = zFar - zNear
//   NEGATIVE_ONE_TO_ONE  at(2,2) = -2 / d,  at(3,2) = -(zFar + zNear) / d
//   ZERO_TO_ONE          at(2,2) = -1 / d,  at(3,2) = at(2,2) * zNear
//   ONE_TO_ZERO          at(2,2) = 1 / d,   at(3,2) = at(2,2) * zFar
// (the plane that lands on 0 exactly, as in perspective()); at(3,3) = 1,
// the rest 0, so w stays 1 and nothing is divided.
VEXO_DETAIL_ABI constexpr mat4 mat4::ortho(float left, float right, float bottom, float top,
                                           float zNear, float zFar, clipDepth depth) noexcept {
  const float width = right - left, height = top - bottom, d = zFar - zNear;
  float scale = -2.0f / d, offset = -(zFar + zNear) / d;
  if (depth == clipDepth::ZERO_TO_ONE) {
    scale = -1.0f / d;
    offset = detail::mul(scale, zNear);
  } else if (depth == clipDepth::ONE_TO_ZERO) {
    scale = 1.0f / d;
    offset = detail::mul(scale, zFar);
  }
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime()) return detail::sse2::ortho(left, right, bottom, top, scale, offset);
#endif
  // clang-format off
  return mat4(2.0f / width,            0.0f,                     0.0f,   0.0f,
              0.0f,                    2.0f / height,            0.0f,   0.0f,
              0.0f,                    0.0f,                     scale,  0.0f,
              -(right + left) / width, -(top + bottom) / height, offset, 1.0f);
  // clang-format on
}

// ------------------------------ frustum
// Off-centre perspective: the near plane's rectangle runs from (left,
// bottom) to (right, top) at distance zNear; the view direction need not
// pass through its centre (stereo eyes, tiled rendering, portals).
//   at(0,0) = (zNear + zNear) / (right - left)
//   at(1,1) = (zNear + zNear) / (top - bottom)
//   at(2,0) = (right + left) / (right - left)
//   at(2,1) = (top + bottom) / (top - bottom)
//   at(2,3) = -1, the depth elements of perspective(..., depth), the rest 0.
VEXO_DETAIL_ABI constexpr mat4 mat4::frustum(float left, float right, float bottom, float top,
                                             float zNear, float zFar, clipDepth depth) noexcept {
  const DepthRow z = perspectiveDepth(zNear, zFar, depth);
#if defined(VEXO_DETAIL_SSE2)
  if (detail::runtime())
    return detail::sse2::frustum(left, right, bottom, top, zNear, z.scale, z.offset);
#endif
  const float width = right - left, height = top - bottom;
  return projection((zNear + zNear) / width, (zNear + zNear) / height, (right + left) / width,
                    (top + bottom) / height, z.scale, z.offset);
}

VEXO_DETAIL_ABI constexpr mat4::DepthRow mat4::perspectiveDepth(float zNear, float zFar,
                                                                clipDepth depth) noexcept {
  const float d = zFar - zNear;
  if (depth == clipDepth::ZERO_TO_ONE) {
    const float scale = -zFar / d;
    return DepthRow{scale, detail::mul(scale, zNear)};
  }
  if (depth == clipDepth::ONE_TO_ZERO) {
    const float scale = zNear / d;
    return DepthRow{scale, detail::mul(scale, zFar)};
  }
  return DepthRow{-(zFar + zNear) / d, -detail::mul(zFar + zFar, zNear) / d};
}

// A perspective matrix: x and y scaled and sheared by z, w = -z.
VEXO_DETAIL_ABI constexpr mat4 mat4::projection(float sx, float sy, float cx, float cy, float scale,
                                                float offset) noexcept {
  // clang-format off
  return mat4(sx,   0.0f, 0.0f,   0.0f,
              0.0f, sy,   0.0f,   0.0f,
              cx,   cy,   scale,  -1.0f,
              0.0f, 0.0f, offset, 0.0f);
  // clang-format on
}

}  // namespace vexo
