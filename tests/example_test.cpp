// The wireframe example: where known corners of the cube land on the image.
#include "../examples/wireframe.hpp"

#include "support.hpp"

namespace {

using vexo::quat;
using vexo::vec3;
using wireframe::Camera;
using wireframe::Pixel;

// Camera on +Z looking at the origin, 90 degree field of view, square image:
// a point (x, y, -d) in view space lands at 200 * (1 + x/d, 1 - y/d).
const Camera kFront{vec3(0, 0, 5), vec3(0, 0, 0), vec3(0, 1, 0), vexo::radians(90), 400, 400};

void ExpectPixel(const Pixel& got, float x, float y) {
  EXPECT_NEAR(got.x, x, 1e-3f);
  EXPECT_NEAR(got.y, y, 1e-3f);
}

TEST(Wireframe, CornersLandWhereTheProjectionPutsThem) {
  // Front corners at depth 4.5, back corners at 5.5; +Y is up on the image.
  ExpectPixel(wireframe::project(kFront, wireframe::corner(7)), 200 + 200 / 9.0f, 200 - 200 / 9.0f);
  ExpectPixel(wireframe::project(kFront, wireframe::corner(4)), 200 - 200 / 9.0f, 200 + 200 / 9.0f);
  ExpectPixel(wireframe::project(kFront, wireframe::corner(3)), 200 + 200 / 11.0f, 200 - 200 / 11.0f);
}

TEST(Wireframe, QuarterTurnAboutYTakesFrontRightToBackRight) {
  // (0.5, 0.5, 0.5) turned +90 degrees about Y is (0.5, 0.5, -0.5).
  const quat q = quat::fromAxisAngle(vec3(0, 1, 0), vexo::HALF_PI);
  ExpectPixel(wireframe::project(kFront, q.rotate(wireframe::corner(7))), 200 + 200 / 11.0f,
              200 - 200 / 11.0f);
}

TEST(Wireframe, SvgHasTwelveEdgesAndThreeColouredAxes) {
  const std::string svg = wireframe::render(kFront, quat(), "test");
  std::size_t edges = 0;
  for (std::size_t at = svg.find("class=\"edge\""); at != std::string::npos;
       at = svg.find("class=\"edge\"", at + 1)) {
    ++edges;
  }
  EXPECT_EQ(edges, 12u);
  for (const char* color : {"stroke=\"red\"", "stroke=\"green\"", "stroke=\"blue\""}) {
    EXPECT_NE(svg.find(color), std::string::npos) << color;
  }
}

}  // namespace
