// The examples. The wireframe: where known corners of the cube land on the
// image. The sprites: the page is the committed docs/sprites.svg byte for
// byte in every build of the unit tests (each code path, both compilers,
// with and without optimisation), and the scene graph places children as a
// scene graph should. The camera path's picture as committed.
#include <fstream>
#include <sstream>

#include "../examples/camera_path.hpp"
#include "../examples/sprites.hpp"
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
  // clang-format off
  ExpectPixel(wireframe::project(kFront, wireframe::corner(7)), 200 + 200 / 9.0f, 200 - 200 / 9.0f);
  ExpectPixel(wireframe::project(kFront, wireframe::corner(4)), 200 - 200 / 9.0f, 200 + 200 / 9.0f);
  ExpectPixel(wireframe::project(kFront, wireframe::corner(3)), 200 + 200 / 11.0f, 200 - 200 / 11.0f);
  // clang-format on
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

namespace {

using vexo::mat3;
using vexo::vec2;

::testing::AssertionResult SamePixel(const vec2& got, const vec2& want) {
  const float g[2] = {got.x, got.y};
  const float w[2] = {want.x, want.y};
  return vexo_test::SameFloats(g, w);
}
// For what sinf and cosf decide in the last bits.
::testing::AssertionResult NearPixel(const vec2& got, const vec2& want) {
  const float g[2] = {got.x, got.y};
  const float w[2] = {want.x, want.y};
  return vexo_test::NearFloats(g, w, 1e-3f);
}

std::size_t NodeIndex(const sprites::Scene& scene, const std::string& name) {
  std::size_t i = 0;
  while (i < scene.nodes.size() && scene.nodes[i].name != name) ++i;
  return i;
}

const mat3 kView = sprites::view(32, 320);

TEST(Sprites, PageIsTheCommittedOne) {
  // After a change meant to alter the page:
  //   build/examples/render_sprites docs/sprites.svg
  std::ifstream in(VEXO_SOURCE_DIR "/docs/sprites.svg", std::ios::binary);
  std::ostringstream committed;
  committed << in.rdbuf();
  ASSERT_TRUE(in) << "cannot read docs/sprites.svg";
  EXPECT_EQ(sprites::page(), committed.str());
}

TEST(Sprites, ViewTurnsMetresIntoPixels) {
  // 32 pixels a metre, +Y up the page, the world's origin at its bottom left.
  const struct {
    vec2 world, pixel;
  } cases[] = {{{0, 0}, {0, 320}}, {{15, 10}, {480, 0}}, {{4.5f, 4}, {144, 192}}};
  for (const auto& c : cases) {
    EXPECT_TRUE(SamePixel(kView.transformPoint(c.world), c.pixel));
  }
  EXPECT_TRUE(SamePixel(kView.transformVector(vec2(1, 1)), vec2(32, -32)));
}

TEST(Sprites, ChildrenTurnWithTheirParentsButKeepTheirOwnSize) {
  const sprites::Scene scene = sprites::scene();
  const std::vector<mat3> placed = scene.placed(kView);
  const mat3& turret = placed.at(NodeIndex(scene, "turret"));
  const mat3& barrel = placed.at(NodeIndex(scene, "barrel"));
  // The hull's 30 degrees and the turret's -60 on it: 30 degrees below +X
  // on the page, 32 pixels for a metre.
  EXPECT_TRUE(NearPixel(barrel.transformVector(vec2(1, 0)), vec2(27.7128f, 16)));
  // The barrel sits 1.1 metres out from the turret's centre, not scaled by
  // the turret's size of 1.1.
  const vec2 centre = turret.transformPoint(vec2(0, 0));
  EXPECT_NEAR(vexo::distance(barrel.transformPoint(vec2(0, 0)), centre), 35.2f, 1e-3f);
}

}  // namespace
