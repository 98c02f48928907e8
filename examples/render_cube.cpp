// Renders a unit cube turning a third of a turn about the (1, 1, 0) axis,
// interpolated with quat::slerp, into one SVG file per frame.
//
//   render_cube [output directory] [frames]
//
// Right-handed, camera looking down its -Z: with the camera above and to the
// right of +Z, +X points right, +Y up and +Z toward the viewer.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "wireframe.hpp"

int main(int argc, char** argv) {
  const std::string directory = argc > 1 ? argv[1] : ".";
  const int frames = argc > 2 ? std::atoi(argv[2]) : 8;
  if (frames < 2) {
    std::cerr << "render_cube: frames must be at least 2\n";
    return 2;
  }
  const wireframe::Camera camera{vexo::vec3(2.5f, 2.0f, 4.0f),
                                 vexo::vec3(0, 0, 0),
                                 vexo::vec3(0, 1, 0),
                                 vexo::radians(50),
                                 480,
                                 360};
  const vexo::quat start;
  const vexo::quat end = vexo::quat::fromAxisAngle(vexo::vec3(1, 1, 0), vexo::TWO_PI / 3.0f);
  for (int f = 0; f < frames; ++f) {
    const float t = static_cast<float>(f) / static_cast<float>(frames - 1);
    char name[32];
    std::snprintf(name, sizeof name, "cube_%02d.svg", f);
    char caption[96];
    std::snprintf(caption, sizeof caption,
                  "frame %d of %d: slerp t = %.2f toward 120 deg about (1, 1, 0)", f + 1, frames,
                  static_cast<double>(t));
    std::ofstream out(directory + "/" + name);
    out << wireframe::render(camera, vexo::quat::slerp(start, end, t), caption);
    if (!out) {
      std::cerr << "render_cube: cannot write " << directory << "/" << name << "\n";
      return 1;
    }
  }
  std::cout << "wrote " << frames << " frames to " << directory << "\n";
  return 0;
}
