// Renders a small 2D scene graph, a tank and a helicopter built of sprites
// placed by parent/child mat3 transforms, as one SVG page.
//
//   render_sprites [output file]
//
// Without a file the page goes to standard output.
#include <fstream>
#include <iostream>
#include <string>

#include "sprites.hpp"

int main(int argc, char** argv) {
  const std::string svg = sprites::page();
  if (argc < 2) {
    std::cout << svg;
    return std::cout ? 0 : 1;
  }
  std::ofstream out(argv[1]);
  out << svg;
  if (!out) {
    std::cerr << "render_sprites: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
