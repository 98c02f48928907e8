// Draws a camera path through five keys, seen from above, into one SVG
// file (the README's docs/camera-path.svg): positions by catmullRom, the
// forward axis turned by slerp from key to key in one panel and by squad
// in the other.
//
//   camera_path [output file]
#include <fstream>
#include <iostream>
#include <string>

#include "camera_path.hpp"

int main(int argc, char** argv) {
  const std::string file = argc > 1 ? argv[1] : "camera-path.svg";
  std::ofstream out(file);
  out << camerapath::render();
  if (!out) {
    std::cerr << "camera_path: cannot write " << file << "\n";
    return 1;
  }
  std::cout << "wrote " << file << "\n";
  return 0;
}
