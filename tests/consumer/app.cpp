// A program outside the vexo tree, built by run.sh with each of the README's
// snippets: uses the library and its stream output.
#include <iostream>

#include "math3d.hpp"
#include "math3d_io.hpp"

int main() {
  const vexo::mat4 m = vexo::mat4::translate(1, 2, 3);
  const vexo::vec3 p = m.transformPoint(vexo::vec3(1, 1, 1));
  std::cout << p << " " << m.data()[12] << "\n";
  return p.x == 2 && p.y == 3 && p.z == 4 ? 0 : 1;
}
