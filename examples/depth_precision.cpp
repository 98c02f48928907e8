// Writes docs/depth-precision.svg: how far apart two neighbouring depths
// of a float depth buffer are, in world units, against the distance from
// the camera, for the three depth ranges (-1..1, 0..1 and reversed 1..0),
// near 0.1 and far 1000.
//
//   depth_precision [output file]     (standard output without one)
//
// Each depth is what vexo's own perspective() gives for a point at that
// distance straight ahead, after the divide: a float in the depth range's
// own coordinate. The next float toward the far plane's value is the next
// depth the range can tell apart; the distance it stands for comes from
// inverting the projection in double precision. -1..1 is rounded twice,
// to a float after the divide and again to the window depth (z + 1)*0.5
// the buffer stores, so its next depth is the larger of the two steps:
// near the far plane it spends its floats as 0..1 does, and near the
// camera, where 0..1 has the dense floats next to 0, its depths come from
// floats next to -1 and are far coarser. perspective()'s depth row does not depend on the field of
// view, so tanf plays no part, and the picture is the same on every build
// (its coordinates are rounded to a tenth of a pixel).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "math3d.hpp"

namespace {

constexpr double kNear = 0.1, kFar = 1000.0;

// The depth, after the divide, of a point at `distance` ahead.
float depthAt(const vexo::mat4& projection, float distance) {
  return projection.transformPoint(vexo::vec3(0.0f, 0.0f, -distance)).z;
}

// The distance whose exact depth after the divide is z, the projection
// inverted in double precision.
double distanceAt(vexo::clipDepth depth, double z) {
  const double n = kNear, f = kFar;
  switch (depth) {
    case vexo::clipDepth::ZERO_TO_ONE:
      return f * n / (f - z * (f - n));
    case vexo::clipDepth::ONE_TO_ZERO:
      return f * n / (n + z * (f - n));
    default:
      return 2.0 * f * n / ((f + n) - z * (f - n));
  }
}

// The world distance between the depth of `distance` and the next depth
// the buffer can hold toward the far plane's.
double spacing(const vexo::mat4& projection, vexo::clipDepth depth, float distance) {
  const float z = depthAt(projection, distance);
  if (depth == vexo::clipDepth::NEGATIVE_ONE_TO_ONE) {
    const float w = (z + 1.0f) * 0.5f;
    const float byWindow = std::nextafter(w, 1.0f);
    const float byDivide = (std::nextafter(z, 1.0f) + 1.0f) * 0.5f;
    const float next = byDivide > byWindow ? byDivide : byWindow;
    const double nextZ = 2.0 * static_cast<double>(next) - 1.0;
    const double z2 = 2.0 * static_cast<double>(w) - 1.0;
    return std::fabs(distanceAt(depth, nextZ) - distanceAt(depth, z2));
  }
  const float far = depth == vexo::clipDepth::ONE_TO_ZERO ? 0.0f : 1.0f;
  const float next = std::nextafter(z, far);
  return std::fabs(distanceAt(depth, static_cast<double>(next)) -
                   distanceAt(depth, static_cast<double>(z)));
}

// Plot area and logarithmic axes: distance 0.1..1000, spacing 1e-9..1e3.
constexpr double kLeft = 70, kTop = 40, kWidth = 560, kHeight = 360;
constexpr double kMinX = -1, kMaxX = 3, kMinY = -9, kMaxY = 3;
double px(double distance) {
  return kLeft + (std::log10(distance) - kMinX) / (kMaxX - kMinX) * kWidth;
}
double py(double gap) {
  const double y = std::log10(gap);
  const double clamped = y < kMinY ? kMinY : y > kMaxY ? kMaxY : y;
  return kTop + (kMaxY - clamped) / (kMaxY - kMinY) * kHeight;
}
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  struct Range {
    vexo::clipDepth depth;
    const char* name;
    const char* colour;
    const char* dashes;
  };
  // -1..1 last and dashed: it lies on 0..1 beyond a few times near.
  const Range ranges[] = {
      {vexo::clipDepth::ZERO_TO_ONE, "0..1 (Vulkan, Direct3D, Metal)", "#2471a3", "none"},
      {vexo::clipDepth::ONE_TO_ZERO, "1..0 reversed-Z", "#1e8449", "none"},
      {vexo::clipDepth::NEGATIVE_ONE_TO_ONE, "-1..1 (OpenGL default)", "#c0392b", "6 4"}};
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"660\" height=\"470\" "
         "font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<rect width=\"660\" height=\"470\" fill=\"white\"/>\n"
      << "<text x=\"330\" y=\"22\" text-anchor=\"middle\" font-size=\"14\">Distance between "
         "neighbouring float depths, near 0.1, far 1000</text>\n";
  for (int e = static_cast<int>(kMinX); e <= static_cast<int>(kMaxX); ++e) {
    const double x = px(std::pow(10.0, e));
    svg << "<line x1=\"" << number(x) << "\" y1=\"" << number(kTop) << "\" x2=\"" << number(x)
        << "\" y2=\"" << number(kTop + kHeight) << "\" stroke=\"#ddd\"/>\n"
        << "<text x=\"" << number(x) << "\" y=\"" << number(kTop + kHeight + 16)
        << "\" text-anchor=\"middle\">1e" << e << "</text>\n";
  }
  for (int e = static_cast<int>(kMinY); e <= static_cast<int>(kMaxY); e += 2) {
    const double y = py(std::pow(10.0, e));
    svg << "<line x1=\"" << number(kLeft) << "\" y1=\"" << number(y) << "\" x2=\""
        << number(kLeft + kWidth) << "\" y2=\"" << number(y) << "\" stroke=\"#ddd\"/>\n"
        << "<text x=\"" << number(kLeft - 6) << "\" y=\"" << number(y + 4)
        << "\" text-anchor=\"end\">1e" << e << "</text>\n";
  }
  svg << "<text x=\"350\" y=\"" << number(kTop + kHeight + 36)
      << "\" text-anchor=\"middle\">distance from the camera (world units)</text>\n"
      << "<text transform=\"translate(18 220) rotate(-90)\" text-anchor=\"middle\">depth "
         "step (world units)</text>\n";
  int legend = 0;
  for (const Range& range : ranges) {
    const vexo::mat4 projection =
        vexo::mat4::perspective(vexo::radians(60.0f), 1.0f, static_cast<float>(kNear),
                                static_cast<float>(kFar), range.depth);
    svg << "<polyline fill=\"none\" stroke=\"" << range.colour
        << "\" stroke-width=\"2\" stroke-dasharray=\"" << range.dashes << "\" points=\"";
    // 200 distances spaced evenly in log10 between near and far, the
    // planes themselves left out (the far plane's depth has no next float
    // toward itself).
    for (int i = 0; i < 200; ++i) {
      const double d = std::pow(10.0, kMinX + (kMaxX - kMinX) * (i + 0.5) / 200.0);
      const double gap = spacing(projection, range.depth, static_cast<float>(d));
      svg << (i ? " " : "") << number(px(d)) << "," << number(py(gap));
    }
    svg << "\"/>\n";
    const double ly = kTop + 16 + 18 * legend++;
    svg << "<line x1=\"" << number(kLeft + 14) << "\" y1=\"" << number(ly) << "\" x2=\""
        << number(kLeft + 40) << "\" y2=\"" << number(ly) << "\" stroke=\"" << range.colour
        << "\" stroke-width=\"2\" stroke-dasharray=\"" << range.dashes << "\"/>\n"
        << "<text x=\"" << number(kLeft + 46) << "\" y=\"" << number(ly + 4) << "\">" << range.name
        << "</text>\n";
  }
  svg << "</svg>\n";
  if (argc > 1) {
    std::ofstream out(argv[1]);
    out << svg.str();
    if (!out) {
      std::cerr << "depth_precision: cannot write " << argv[1] << "\n";
      return 1;
    }
  } else {
    std::cout << svg.str();
  }
  return 0;
}
