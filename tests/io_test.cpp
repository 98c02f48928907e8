// math3d_io.hpp: the text of each type.
#include "math3d_io.hpp"

#include <sstream>

#include "support.hpp"

namespace {

using namespace vexo;

template <typename T>
std::string Text(const T& value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

TEST(Io, VectorsAndQuaternions) {
  EXPECT_EQ(Text(vec2(1, 0.5f)), "(1, 0.5)");
  EXPECT_EQ(Text(vec2(-0.0f, 1e7f)), "(-0, 1e+07)");
  EXPECT_EQ(Text(vec3(1, 0.5f, -32)), "(1, 0.5, -32)");
  EXPECT_EQ(Text(vec4(vec3(1, 2, 3), 1)), "(1, 2, 3, 1)");
  // The stream's default format, as math3d_test writes its values.
  EXPECT_EQ(Text(vec3(std::cos(HALF_PI), 1e7f, 123456789.0f)),
            "(-4.37114e-08, 1e+07, 1.23457e+08)");
  EXPECT_EQ(Text(quat()), "(0, 0, 0, 1)");
}

TEST(Io, MatrixPrintsRowByRow) {
  EXPECT_EQ(Text(mat4::translate(10, 20, 30)),
            "[1, 0, 0, 10; 0, 1, 0, 20; 0, 0, 1, 30; 0, 0, 0, 1]");
  EXPECT_EQ(Text(mat4()), "[0, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0; 0, 0, 0, 0]");
  // mat3 the same way, three by three.
  EXPECT_EQ(Text(mat3::translate(10, -20) * mat3::scale(0.5f, 2)),
            "[0.5, 0, 10; 0, 2, -20; 0, 0, 1]");
  EXPECT_EQ(Text(mat3()), "[0, 0, 0; 0, 0, 0; 0, 0, 0]");
}

}  // namespace
