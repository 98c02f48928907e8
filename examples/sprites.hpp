// A 2D scene graph in a page: sprites placed by parent/child mat3
// transforms, seen from above, drawn into SVG. The world is in metres with
// +Y up, so a positive angle turns counter-clockwise on the page too; the
// view turns metres into SVG pixels (+Y down, origin at the top left).
#ifndef VEXO_EXAMPLES_SPRITES_HPP
#define VEXO_EXAMPLES_SPRITES_HPP

#include <cstddef>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "math3d.hpp"

namespace sprites {

using vexo::mat3;
using vexo::vec2;

// One sprite of the graph.
struct Node {
  const char* name;
  int parent;  // an earlier node, or -1 for one placed in the world
  // Places the node in its parent's coordinates, and its children with it.
  mat3 local;
  // Scales the node's own outline only: a long hull does not stretch its
  // turret.
  vec2 size;
  std::vector<vec2> outline;
  const char* fill;
};

struct Scene {
  std::vector<Node> nodes;
  int gun = -1;  // the node whose line of fire is drawn along its +X

  // The new node's index, for its children.
  int add(int parent, const char* name, const mat3& local, vec2 size,
          const std::vector<vec2>& outline, const char* fill) {
    nodes.push_back(Node{name, parent, local, size, outline, fill});
    return static_cast<int>(nodes.size()) - 1;
  }

  // For each node, the matrix from its coordinates to the view's: its
  // parent's matrix times its own, so that its own transform applies first
  // and its parent's after.
  std::vector<mat3> placed(const mat3& view) const {
    std::vector<mat3> out;
    for (const Node& n : nodes) {
      out.push_back((n.parent < 0 ? view : out[static_cast<std::size_t>(n.parent)]) * n.local);
    }
    return out;
  }
};

// A tank with its turret turned on the hull, and a helicopter whose rotor
// turns on its body, three blades a third of a turn apart.
inline Scene scene() {
  using vexo::radians;
  // The sheet: each shape's outline in its own units, facing +X, about the
  // point its sprite turns on.
  const std::vector<vec2> box = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  const std::vector<vec2> hexagon = {{0.5f, 0},  {0.25f, 0.433f},   {-0.25f, 0.433f},
                                     {-0.5f, 0}, {-0.25f, -0.433f}, {0.25f, -0.433f}};
  const std::vector<vec2> blade = {{0, -0.3f}, {0.2f, -0.5f}, {1, -0.2f},
                                   {1, 0.2f},  {0.2f, 0.5f},  {0, 0.3f}};  // root at 0

  Scene s;
  const int hull = s.add(-1, "hull", mat3::translate(4.5f, 4) * mat3::rotate(radians(30)),
                         vec2(2.4f, 1.4f), box, "#6b8e23");
  s.add(hull, "track-left", mat3::translate(0, 0.8f), vec2(2.6f, 0.4f), box, "#333");
  s.add(hull, "track-right", mat3::translate(0, -0.8f), vec2(2.6f, 0.4f), box, "#333");
  const int turret = s.add(hull, "turret", mat3::translate(-0.2f, 0) * mat3::rotate(radians(-60)),
                           vec2(1.1f, 1.1f), hexagon, "#556b2f");
  s.gun = s.add(turret, "barrel", mat3::translate(1.1f, 0), vec2(1.4f, 0.2f), box, "#333");

  const int body = s.add(-1, "body", mat3::translate(11, 5.5f) * mat3::rotate(radians(-20)),
                         vec2(2.4f, 1.3f), hexagon, "#4682b4");
  s.add(body, "tail", mat3::translate(-2.1f, 0), vec2(2.2f, 0.3f), box, "#4682b4");
  const int rotor = s.add(body, "rotor", mat3::translate(0.2f, 0) * mat3::rotate(radians(15)),
                          vec2(0.4f, 0.4f), hexagon, "#222");
  const char* blades[] = {"blade-1", "blade-2", "blade-3"};
  for (int k = 0; k < 3; ++k) {
    s.add(rotor, blades[k], mat3::rotate(static_cast<float>(k) * vexo::TWO_PI / 3.0f),
          vec2(2.6f, 0.3f), blade, "#aaa");
  }
  return s;
}

// World metres (+Y up, origin at the bottom left) to SVG pixels on a page
// `height` pixels tall.
inline mat3 view(float pixelsPerMetre, int height) {
  return mat3::translate(0, static_cast<float>(height)) *
         mat3::scale(pixelsPerMetre, -pixelsPerMetre);
}

// A coordinate to a tenth of a pixel. Every step here is exact in vexo, the
// same bits on every target, but for mat3::rotate's sinf and cosf: their
// last bit may differ from one C library to another, and between a call and
// the compiler's own value when it folds a constant angle. Tenths hide
// that with room to spare: each sine and cosine of this scene could be 64
// ulps off and the page would not change. (Quarter turns are no way out:
// the float nearest a quarter turn is not one, and its cosf is -4.37e-8.)
inline std::string px(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
  return text;
}

// The scene as an SVG document: each sprite's outline, a dot at each node's
// origin (the point it turns on), and the gun's line of fire, 3 metres on
// from its muzzle at (0.7, 0).
inline std::string render(const Scene& scene, const mat3& view, int width, int height,
                          const std::string& caption) {
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  const std::vector<mat3> placed = scene.placed(view);
  for (std::size_t i = 0; i < scene.nodes.size(); ++i) {
    const Node& node = scene.nodes[i];
    std::vector<vec2> corners(node.outline.size());
    (placed[i] * mat3::scale(node.size))
        .transformPoints(node.outline.data(), corners.data(), corners.size());
    svg << "<polygon id=\"" << node.name << "\" points=\"";
    const char* separator = "";
    for (const vec2& c : corners) {
      svg << separator << px(c.x) << ',' << px(c.y);
      separator = " ";
    }
    svg << "\" fill=\"" << node.fill << "\" stroke=\"black\" stroke-width=\"1\"/>\n";
  }
  for (const mat3& m : placed) {
    const vec2 origin = m.transformPoint(vec2(0, 0));
    svg << "<circle cx=\"" << px(origin.x) << "\" cy=\"" << px(origin.y)
        << "\" r=\"2.5\" fill=\"red\"/>\n";
  }
  if (scene.gun >= 0) {
    // A direction takes the rotations and scales but not the translations.
    const mat3& gun = placed[static_cast<std::size_t>(scene.gun)];
    const vec2 muzzle = gun.transformPoint(vec2(0.7f, 0));
    const vec2 end = muzzle + gun.transformVector(vec2(3, 0));
    svg << "<line x1=\"" << px(muzzle.x) << "\" y1=\"" << px(muzzle.y) << "\" x2=\"" << px(end.x)
        << "\" y2=\"" << px(end.y)
        << "\" stroke=\"#b22222\" stroke-width=\"2\" stroke-dasharray=\"6 4\"/>\n";
  }
  svg << "<text x=\"8\" y=\"" << height - 10
      << "\" font-family=\"sans-serif\" font-size=\"13\" fill=\"#555\">" << caption
      << "</text>\n</svg>\n";
  return svg.str();
}

// The page render_sprites writes: 15 x 10 metres at 32 pixels a metre.
inline std::string page() {
  const int width = 480, height = 320;
  return render(scene(), view(32, height), width, height,
                "each sprite placed by parent * local; red dots: node origins");
}

}  // namespace sprites

#endif  // VEXO_EXAMPLES_SPRITES_HPP
