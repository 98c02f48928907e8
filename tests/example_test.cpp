// The examples: where known corners of the wireframe cube land on the
// image, and the camera path's picture as committed.
#include "../examples/camera_path.hpp"
#include "../examples/wireframe.hpp"

#include <fstream>
#include <iterator>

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

// The README's picture is what the example draws, byte for byte, on every
// code path and compiler the tests are built with (see camerapath::tenths
// for why the C library's trigonometry does not move it).
TEST(CameraPath, DrawsTheCommittedSvg) {
  const char* const committed = VEXO_SOURCE_DIR "/docs/camera-path.svg";
  std::ifstream in(committed, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << committed;
  const std::string want{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string got = camerapath::render();
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  EXPECT_TRUE(got == want) << "first difference at byte " << at << ": drawn \""
                           << got.substr(at, 40) << "\", committed \"" << want.substr(at, 40)
                           << "\"; build/examples/camera_path docs/camera-path.svg redraws it";
}

}  // namespace
