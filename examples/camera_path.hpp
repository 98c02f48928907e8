// A camera path through five keys, seen from above, as SVG: the positions
// by catmullRom, the orientations once by slerp from key to key and once by
// squad, the camera's forward axis drawn at regular steps for each.
#ifndef VEXO_EXAMPLES_CAMERA_PATH_HPP
#define VEXO_EXAMPLES_CAMERA_PATH_HPP

#include <iomanip>
#include <sstream>
#include <string>

#include "math3d.hpp"

namespace camerapath {

// A key: where the camera is, and where it looks as a heading (degrees
// about +Y, 0 along -Z, positive to the left) with a slight downward pitch.
struct Key {
  vexo::vec3 position;
  float heading;
};

// A zig-zag from left to right, the heading swinging back and forth by 50
// to 120 degrees from key to key: slerp turns at a constant rate within a
// segment, so its rate of turn jumps at every key; squad's changes
// smoothly.
constexpr int kKeys = 5;
const Key kPath[kKeys] = {{vexo::vec3(-3.25f, 1.5f, 2.0f), -90.0f},
                          {vexo::vec3(-1.5f, 1.5f, -1.5f), -20.0f},
                          {vexo::vec3(0.0f, 1.5f, 1.5f), -140.0f},
                          {vexo::vec3(1.5f, 1.5f, -1.5f), -40.0f},
                          {vexo::vec3(3.25f, 1.5f, 2.0f), -90.0f}};

// Yaw about Y, then a pitch of 15 degrees down about the turned X.
inline vexo::quat orientation(int key) {
  const vexo::vec3 angles(vexo::radians(-15.0f), vexo::radians(kPath[key].heading), 0.0f);
  return vexo::quat::fromEuler(angles, vexo::eulerOrder::YXZ);
}

// Key k, the end keys standing in for the neighbours they lack.
inline int clamped(int k) { return k < 0 ? 0 : k >= kKeys ? kKeys - 1 : k; }

// Segment s runs from key s (t = 0) to key s + 1 (t = 1). catmullRom needs
// the keys on both sides: at the ends the end key is repeated, so the path
// leaves the first key toward the second at half their difference.
inline vexo::vec3 position(int s, float t) {
  return vexo::catmullRom(kPath[clamped(s - 1)].position, kPath[s].position, kPath[s + 1].position,
                          kPath[clamped(s + 2)].position, t);
}

inline vexo::quat slerped(int s, float t) {
  return vexo::quat::slerp(orientation(s), orientation(s + 1), t);
}

// squad's control point at key k from its neighbours, each end key passed
// as its own missing neighbour.
inline vexo::quat control(int k) {
  return vexo::quat::squadControl(orientation(clamped(k - 1)), orientation(k),
                                  orientation(clamped(k + 1)));
}
inline vexo::quat squadded(int s, float t) {
  return vexo::quat::squad(orientation(s), control(s), control(s + 1), orientation(s + 1), t);
}

// The picture: two panels 360 pixels wide, seen from above, world +X to
// the right and +Z down the image, 40 pixels a unit. A panel's pixel of
// world point p is origin + p * 40, read from x and z: vexo's arithmetic,
// which no build fuses into multiply-adds, so every build rounds alike.
struct Panel {
  vexo::vec3 origin;  // the pixel of the world origin, in x and z
  vexo::quat (*turn)(int segment, float t);
  const char* color;
  const char* caption;
};
// The origins' thousandths of a pixel are chosen: see tenths().
const Panel kPanels[] = {
    {vexo::vec3(180.012f, 0, 160.046f), slerped, "#d95f02",
     "slerp from key to key: the turn jumps at each key"},
    {vexo::vec3(540.012f, 0, 160.046f), squadded, "#1b6fb5", "squad: the turn changes smoothly"}};

inline vexo::vec3 pixel(const Panel& panel, const vexo::vec3& p) {
  return panel.origin + p * 40.0f;
}

// The tip of the forward axis (1.2 long) of the camera at t on segment s.
inline vexo::vec3 tip(const Panel& panel, int s, float t) {
  return position(s, t) + panel.turn(s, t).rotate(vexo::vec3(0, 0, -1)) * 1.2f;
}

// A coordinate to a tenth of a pixel. The tips' last bits are the C
// library's (its sinf, cosf, acosf, atan2f, expf and logf, under slerp,
// squad and fromEuler), not vexo's: with each of those calls moved by up
// to 2 ulps at random, 3000 trials moved no tip by more than 1.2e-4
// pixels. The origins put every tip at least 1e-3 pixels from a rounding
// boundary of the tenths, so the file is the same whatever C library
// computes them (the keys and the path are vexo's arithmetic alone, the
// same bits on every build).
inline std::string tenths(float v) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(1) << v;
  return out.str();
}
inline std::string point(const vexo::vec3& pixel) {
  return tenths(pixel.x) + "," + tenths(pixel.z);
}

constexpr int kSteps = 8;   // forward axes drawn per segment
constexpr int kTrace = 32;  // points per segment of the path and of the tips' trace

inline std::string render() {
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"340\" "
         "viewBox=\"0 0 720 340\" font-family=\"sans-serif\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  for (const Panel& panel : kPanels) {
    std::string path, trace;
    for (int s = 0; s < kKeys - 1; ++s) {
      for (int i = s == 0 ? 0 : 1; i <= kTrace; ++i) {
        const float t = static_cast<float>(i) / kTrace;
        path += point(pixel(panel, position(s, t))) + " ";
        trace += point(pixel(panel, tip(panel, s, t))) + " ";
      }
    }
    svg << "<polyline points=\"" << path << "\" fill=\"none\" stroke=\"#999\"/>\n"
        << "<polyline points=\"" << trace << "\" fill=\"none\" stroke=\"" << panel.color
        << "\" stroke-opacity=\"0.5\"/>\n";
    for (int s = 0; s < kKeys - 1; ++s) {
      for (int i = s == 0 ? 0 : 1; i <= kSteps; ++i) {
        const float t = static_cast<float>(i) / kSteps;
        const vexo::vec3 from = pixel(panel, position(s, t)), to = pixel(panel, tip(panel, s, t));
        svg << "<line x1=\"" << tenths(from.x) << "\" y1=\"" << tenths(from.z) << "\" x2=\""
            << tenths(to.x) << "\" y2=\"" << tenths(to.z) << "\" stroke=\"" << panel.color
            << "\" stroke-width=\"" << (i == 0 || i == kSteps ? "3" : "1.5")  // thicker at keys
            << "\"/>\n";
      }
    }
    for (const Key& key : kPath) {
      const vexo::vec3 at = pixel(panel, key.position);
      svg << "<circle cx=\"" << tenths(at.x) << "\" cy=\"" << tenths(at.z)
          << "\" r=\"4\" fill=\"#333\"/>\n";
    }
    svg << "<text x=\"" << tenths(panel.origin.x - 168) << "\" y=\"325\" font-size=\"13\" "
        << "fill=\"#333\">" << panel.caption << "</text>\n";
  }
  svg << "<line x1=\"360\" y1=\"10\" x2=\"360\" y2=\"330\" stroke=\"#ccc\"/>\n</svg>\n";
  return svg.str();
}

}  // namespace camerapath

#endif  // VEXO_EXAMPLES_CAMERA_PATH_HPP
