// A wireframe renderer in a page: a unit cube seen through lookAt and
// perspective, turned by a quaternion, drawn with the world axes into SVG.
#ifndef VEXO_EXAMPLES_WIREFRAME_HPP
#define VEXO_EXAMPLES_WIREFRAME_HPP

#include <sstream>
#include <string>

#include "math3d.hpp"

namespace wireframe {

struct Camera {
  vexo::vec3 eye, target, up;
  float fovY;         // radians
  int width, height;  // pixels
};

// Image position of a point: x to the right, y down, origin at the top left.
struct Pixel {
  float x, y;
};

// World to view (lookAt), view to clip (perspective, near 0.1, far 100),
// divide, then normalized device coordinates -1..1 to pixels. NDC +Y is up,
// SVG y is down, hence the flip.
inline Pixel project(const Camera& camera, const vexo::vec3& world) {
  using vexo::mat4;
  const mat4 view = mat4::lookAt(camera.eye, camera.target, camera.up);
  const float aspect = static_cast<float>(camera.width) / static_cast<float>(camera.height);
  const mat4 projection = mat4::perspective(camera.fovY, aspect, 0.1f, 100.0f);
  const vexo::vec3 ndc = projection.transformPoint(view.transformPoint(world));
  return Pixel{(ndc.x + 1.0f) * 0.5f * static_cast<float>(camera.width),
               (1.0f - ndc.y) * 0.5f * static_cast<float>(camera.height)};
}

// The eight corners of the cube of edge 1 centred at the origin; corner i
// has x = +0.5 when bit 0 of i is set, y when bit 1 is, z when bit 2 is.
inline vexo::vec3 corner(int i) {
  return vexo::vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
}

// The cube turned by `orientation`, and the world axes X (red), Y (green)
// and Z (blue), as an SVG document.
inline std::string render(const Camera& camera, const vexo::quat& orientation,
                          const std::string& caption) {
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << camera.width << "\" height=\""
      << camera.height << "\" viewBox=\"0 0 " << camera.width << ' ' << camera.height << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  const auto line = [&](const vexo::vec3& a, const vexo::vec3& b, const char* color,
                        const char* cls) {
    const Pixel p = project(camera, a), q = project(camera, b);
    svg << "<line class=\"" << cls << "\" x1=\"" << p.x << "\" y1=\"" << p.y << "\" x2=\"" << q.x
        << "\" y2=\"" << q.y << "\" stroke=\"" << color
        << "\" stroke-width=\"2\" stroke-linecap=\"round\"/>\n";
  };
  const vexo::vec3 origin(0, 0, 0);
  const struct {
    vexo::vec3 end;
    const char* color;
    const char* name;
  } axes[] = {
      {{1.5f, 0, 0}, "red", "X"}, {{0, 1.5f, 0}, "green", "Y"}, {{0, 0, 1.5f}, "blue", "Z"}};
  for (const auto& axis : axes) {
    line(origin, axis.end, axis.color, "axis");
    const Pixel label = project(camera, axis.end);
    svg << "<text x=\"" << label.x + 4 << "\" y=\"" << label.y - 4 << "\" fill=\"" << axis.color
        << "\" font-family=\"sans-serif\" font-size=\"16\">+" << axis.name << "</text>\n";
  }
  // Edges join corners that differ in exactly one bit.
  for (int i = 0; i < 8; ++i) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      if (i & bit) continue;
      line(orientation.rotate(corner(i)), orientation.rotate(corner(i | bit)), "#333", "edge");
    }
  }
  svg << "<text x=\"8\" y=\"" << camera.height - 10
      << "\" font-family=\"sans-serif\" font-size=\"13\" fill=\"#555\">" << caption
      << "</text>\n</svg>\n";
  return svg.str();
}

}  // namespace wireframe

#endif  // VEXO_EXAMPLES_WIREFRAME_HPP
