// mat4: storage, builders, operator*, transformPoint and the batches.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "support.hpp"

#if defined(__has_include)
#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <sys/mman.h>
#include <unistd.h>
#define VEXO_TEST_GUARD_PAGE 1
#endif
#endif

namespace {

using vexo::mat4;
using vexo::vec3;
using vexo::vec4;
using namespace vexo_test;

const std::uint32_t kNegZero = 0x80000000;
const std::uint32_t kOne = 0x3F800000;

mat4 MatBits(const std::uint32_t (&bits)[16]) {
  mat4 m;
  for (int i = 0; i < 16; ++i) m.m[i] = FromBits(bits[i]);
  return m;
}

// `count` default-constructed objects whose last byte is followed by a page
// that can be neither read nor written, so any access past the end faults
// at once. Without mmap, ordinary storage: tests still run, unguarded.
template <class T>
class BeforeGuardPage {
 public:
  explicit BeforeGuardPage(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
#if defined(VEXO_TEST_GUARD_PAGE)
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    size_ = (bytes + page - 1) / page * page + page;
    void* base = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) std::abort();
    base_ = static_cast<unsigned char*>(base);
    if (mprotect(base_ + size_ - page, page, PROT_NONE) != 0) std::abort();
    data_ = reinterpret_cast<T*>(base_ + size_ - page - bytes);
    for (std::size_t i = 0; i < count; ++i) ::new (static_cast<void*>(data_ + i)) T();
#else
    plain_.reset(new T[count]);
    data_ = plain_.get();
    (void)bytes;
#endif
  }
  ~BeforeGuardPage() {
#if defined(VEXO_TEST_GUARD_PAGE)
    munmap(base_, size_);
#endif
  }
  BeforeGuardPage(const BeforeGuardPage&) = delete;
  BeforeGuardPage& operator=(const BeforeGuardPage&) = delete;
  T* data() const { return data_; }

 private:
  T* data_;
#if defined(VEXO_TEST_GUARD_PAGE)
  unsigned char* base_;
  std::size_t size_;
#else
  std::unique_ptr<T[]> plain_;
#endif
};

TEST(Mat4, DefaultIsZeroEvenOverUsedMemory) {
  alignas(mat4) unsigned char storage[sizeof(mat4)];
  std::memset(storage, 0xA5, sizeof storage);
  const mat4* m = ::new (static_cast<void*>(storage)) mat4();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Bits(m->m[i]), 0u) << "element " << i;
  // w comes out 0, so nothing is divided.
  EXPECT_TRUE(SameBits(m->transformPoint(vec3(1, 2, 3)), vec3(0, 0, 0)));
}

TEST(Mat4, AtIsColumnThenRow) {
  mat4 m;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) m.at(c, r) = static_cast<float>(10 * c + r);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(m.m[i], static_cast<float>(10 * (i / 4) + i % 4)) << "m[" << i << "]";
  const mat4& cm = m;
  EXPECT_EQ(&cm.at(3, 2), &m.m[14]);
  EXPECT_EQ(cm.data(), &m.m[0]);
}

struct BuilderCase {
  const char* name;
  mat4 got;
  std::uint32_t want[16];  // column-major
};

TEST(Mat4, BuildersElementByElement) {
  const BuilderCase cases[] = {
      {"identity", mat4::identity(), {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne}},
      {"translate(x, y, z)",
       mat4::translate(10, 20, 30),
       {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, 0x41200000, 0x41A00000, 0x41F00000, kOne}},
      {"translate(vec3)",
       mat4::translate(vec3(10, 20, 30)),
       {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, 0x41200000, 0x41A00000, 0x41F00000, kOne}},
      {"scale",
       mat4::scale(vec3(2, 3, -0.0f)),
       {0x40000000, 0, 0, 0, 0, 0x40400000, 0, 0, 0, 0, kNegZero, 0, 0, 0, 0, kOne}},
      // tan(pi/4) rounds to 1; at(2,2) = -100.1/99.9, at(3,2) = -20/99.9,
      // m[11] = -1 and m[15] = 0.
      {"perspective 90 deg, 0.1..100",
       mat4::perspective(vexo::radians(90), 1, 0.1f, 100),
       {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, 0xBF80419A, 0xBF800000, 0, 0, 0xBE4D0148, 0}},
      {"perspective 90 deg, 1..3",
       mat4::perspective(vexo::radians(90), 1, 1, 3),
       {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, 0xC0000000, 0xBF800000, 0, 0, 0xC0400000, 0}},
      // r.eye and u.eye are +0, so their negations are -0.
      {"lookAt down -Z",
       mat4::lookAt(vec3(0, 0, 5), vec3(0, 0, 0), vec3(0, 1, 0)),
       {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, kNegZero, kNegZero, 0xC0A00000, kOne}},
      // Degenerate: eye on the target leaves every axis zero, no NaN.
      {"lookAt eye == target",
       mat4::lookAt(vec3(1, 2, 3), vec3(1, 2, 3), vec3(0, 1, 0)),
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kNegZero, kNegZero, kNegZero, kOne}},
      // Degenerate: up parallel to the view direction zeroes rows 0 and 1.
      {"lookAt up parallel",
       mat4::lookAt(vec3(0, 0, 5), vec3(0, 0, 0), vec3(0, 0, 1)),
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kOne, 0, kNegZero, kNegZero, 0xC0A00000, kOne}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.got, MatBits(c.want)));
  }
}

TEST(Mat4, RotateYPlacesCosineAndSine) {
  for (const float a : {vexo::HALF_PI, 0.3f, -2.0f, vexo::PI}) {
    SCOPED_TRACE(a);
    const float c = std::cos(a), s = std::sin(a);
    const std::uint32_t o = 0;
    const std::uint32_t want[16] = {Bits(c), o, Bits(-s), o, o, kOne, o, o,
                                    Bits(s), o, Bits(c),  o, o, o,    o, kOne};
    EXPECT_TRUE(SameBits(mat4::rotateY(a), MatBits(want)));
  }
}

TEST(Mat4, RotateYTurnsXTowardMinusZ) {
  const mat4 r = mat4::rotateY(vexo::HALF_PI);
  EXPECT_TRUE(Near(r.transformPoint(vec3(1, 0, 0)), vec3(0, 0, -1), 1e-7f));
  EXPECT_TRUE(Near(r.transformPoint(vec3(0, 0, 1)), vec3(1, 0, 0), 1e-7f));
  EXPECT_TRUE(SameBits(r.transformPoint(vec3(1, 0, 0)).z, -1.0f));
}

TEST(Mat4, RotateXAndRotateZPlaceCosineAndSine) {
  for (const float a : {vexo::HALF_PI, 0.3f, -2.0f, vexo::PI}) {
    SCOPED_TRACE(a);
    const std::uint32_t c = Bits(std::cos(a)), s = Bits(std::sin(a)), ns = Bits(-std::sin(a)),
                        o = 0;
    const std::uint32_t x[16] = {kOne, o, o, o, o, c, s, o, o, ns, c, o, o, o, o, kOne};
    const std::uint32_t z[16] = {c, s, o, o, ns, c, o, o, o, o, kOne, o, o, o, o, kOne};
    EXPECT_TRUE(SameBits(mat4::rotateX(a), MatBits(x)));
    EXPECT_TRUE(SameBits(mat4::rotateZ(a), MatBits(z)));
  }
}

// Counter-clockwise seen from the tip of the axis: a quarter turn about +X
// takes +Y to +Z, about +Z takes +X to +Y, about (1, 1, 1) by a third of a
// turn takes +X to +Y.
TEST(Mat4, RotationsTurnCounterClockwise) {
  const float q = vexo::HALF_PI;
  EXPECT_TRUE(Near(mat4::rotateX(q).transformPoint(vec3(0, 1, 0)), vec3(0, 0, 1), 1e-7f));
  EXPECT_TRUE(Near(mat4::rotateX(q).transformPoint(vec3(0, 0, 1)), vec3(0, -1, 0), 1e-7f));
  EXPECT_TRUE(Near(mat4::rotateZ(q).transformPoint(vec3(1, 0, 0)), vec3(0, 1, 0), 1e-7f));
  EXPECT_TRUE(Near(mat4::rotateZ(q).transformPoint(vec3(0, 1, 0)), vec3(-1, 0, 0), 1e-7f));
  const mat4 third = mat4::rotate(vec3(1, 1, 1), vexo::TWO_PI / 3);
  EXPECT_TRUE(Near(third.transformPoint(vec3(1, 0, 0)), vec3(0, 1, 0), 1e-6f));
  EXPECT_TRUE(Near(third.transformPoint(vec3(0, 1, 0)), vec3(0, 0, 1), 1e-6f));
}

// On a coordinate axis rotate's diagonal is 1 + c*0 and 0 + c*1, and each
// off-diagonal element +0 plus or minus s or a zero: the single-axis
// builders' bits, whatever cosf and sinf return.
TEST(Mat4, RotateAboutCoordinateAxesIsTheSingleAxisBuilder) {
  for (const float a : {0.3f, -2.0f, vexo::HALF_PI, vexo::PI, 4.0f, 1e-6f}) {
    for (const float k : {1.0f, 3.0f, kAboveThreshold, 1e18f}) {
      SCOPED_TRACE(::testing::Message() << "angle " << a << ", length " << k);
      EXPECT_TRUE(SameBits(mat4::rotate(vec3(k, 0, 0), a), mat4::rotateX(a)));
      EXPECT_TRUE(SameBits(mat4::rotate(vec3(0, k, 0), a), mat4::rotateY(a)));
      EXPECT_TRUE(SameBits(mat4::rotate(vec3(0, 0, k), a), mat4::rotateZ(a)));
    }
  }
}

TEST(Mat4, RotateAboutADegenerateAxisIsTheIdentity) {
  const vec3 axes[] = {
      {0, 0, 0}, {kThreshold, 0, 0}, {0, -kThreshold, 0}, {5e-5f, 5e-5f, 5e-5f}, {kNaN, 1, 0}};
  for (const vec3& axis : axes) {
    SCOPED_TRACE(::testing::Message() << axis.x << ", " << axis.y << ", " << axis.z);
    EXPECT_TRUE(SameBits(mat4::rotate(axis, 0.3f), mat4::identity()));
  }
}

TEST(Mat4, RotateAgreesWithTheQuaternion) {
  const vec3 axis(0.3f, -1.2f, 2.0f);
  for (const float a : {0.3f, -2.0f, vexo::PI, 5.0f}) {
    SCOPED_TRACE(a);
    const mat4 r = mat4::rotate(axis, a);
    // Scaling the axis by 4 is exact in every step of its normalization.
    EXPECT_TRUE(SameBits(mat4::rotate(vec3(1.2f, -4.8f, 8.0f), a), r));
    const vexo::quat q = vexo::quat::fromAxisAngle(axis, a);
    for (const vec3& v : {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(0.6f, -0.8f, 0.5f)})
      EXPECT_TRUE(Near(r.transformPoint(v), q.rotate(v), 1e-6f));
  }
}

TEST(Mat4, FromQuatTable) {
  using vexo::quat;
  const std::uint32_t o = 0, m1 = 0xBF800000, n = 0x7FC00000;
  const BuilderCase cases[] = {
      {"identity",
       mat4::fromQuat(quat()),
       {kOne, o, o, o, o, kOne, o, o, o, o, kOne, o, o, o, o, kOne}},
      {"half turn about X",
       mat4::fromQuat(quat(1, 0, 0, 0)),
       {kOne, o, o, o, o, m1, o, o, o, o, m1, o, o, o, o, kOne}},
      {"half turn about Y",
       mat4::fromQuat(quat(0, 1, 0, 0)),
       {m1, o, o, o, o, kOne, o, o, o, o, m1, o, o, o, o, kOne}},
      {"half turn about Z",
       mat4::fromQuat(quat(0, 0, 1, 0)),
       {m1, o, o, o, o, m1, o, o, o, o, kOne, o, o, o, o, kOne}},
      // A third of a turn about (1, 1, 1): X to Y, Y to Z, Z to X.
      {"third turn",
       mat4::fromQuat(quat(0.5f, 0.5f, 0.5f, 0.5f)),
       {o, kOne, o, o, o, o, kOne, o, kOne, o, o, o, o, o, o, kOne}},
      {"-q, the same turn",
       mat4::fromQuat(quat(-0.5f, -0.5f, -0.5f, -0.5f)),
       {o, kOne, o, o, o, o, kOne, o, kOne, o, o, o, o, o, o, kOne}},
      // A unit quaternion for which 1 - 2y*y - 2z*z in steps, the
      // homogeneous (w*w + x*x) - (y*y + z*z), or a fused product change
      // some element.
      {"rounding",
       mat4::fromQuat(QuatBits(0xBE96A2F7, 0xBF154684, 0x3E810F85, 0xBF36CCCC)),
       {0x3E458570, 0xBC8A3E00, 0xBF7B27BA, o, 0x3F33FEA0, 0x3F3325FD, 0x3E013B22, o, 0x3F2F367A,
        0xBF36D1F2, 0x3E165FF8, o, o, o, o, kOne}},
      // Not normalized: length L = sqrt(2) gives 2 times the half turn
      // about (1, 1, 0) / L, plus (1 - 2) on the diagonal.
      {"length sqrt(2)",
       mat4::fromQuat(quat(1, 1, 0, 0)),
       {m1, 0x40000000, o, o, 0x40000000, m1, o, o, o, o, 0xC0400000, o, o, o, o, kOne}},
      {"length 2, no turn",
       mat4::fromQuat(quat(0, 0, 0, 2)),
       {kOne, o, o, o, o, kOne, o, o, o, o, kOne, o, o, o, o, kOne}},
      {"zero",
       mat4::fromQuat(quat(0, 0, 0, 0)),
       {kOne, o, o, o, o, kOne, o, o, o, o, kOne, o, o, o, o, kOne}},
      // No turn, zeros of both signs: each element off the diagonal is twice
      // a sum or difference of two zero products, -0 where it is -0 + -0 or
      // -0 - +0: here s10 and s21 (differences), then s01 and s20 (sums).
      {"signed zeros, differences",
       mat4::fromQuat(quat(0, -0.0f, 0, 1)),
       {kOne, o, o, o, kNegZero, kOne, o, o, o, kNegZero, kOne, o, o, o, o, kOne}},
      {"signed zeros, sums",
       mat4::fromQuat(quat(0, -0.0f, -0.0f, 1)),
       {kOne, kNegZero, o, o, o, kOne, o, o, kNegZero, o, kOne, o, o, o, o, kOne}},
      // Row and column 3 are the identity's whatever q holds.
      {"NaN",
       mat4::fromQuat(quat(kNaN, kNaN, kNaN, kNaN)),
       {n, n, n, o, n, n, n, o, n, n, n, o, o, o, o, kOne}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.got, MatBits(c.want)));
  }
}

// Where sinf and cosf decide the last bits: the matrix of a quaternion
// against rotate and the single-axis builders, element by element, and
// against quat::rotate, point by point, all within 1e-6.
TEST(Mat4, FromQuatAgreesWithTheOtherRotations) {
  using vexo::quat;
  const vec3 axes[] = {{0.3f, -1.2f, 2.0f}, {1, 1, 1}, {-4, 0.5f, 0}};
  for (const float a : {0.3f, -2.0f, vexo::HALF_PI, vexo::PI, 5.0f}) {
    SCOPED_TRACE(a);
    for (const vec3& axis : axes) {
      SCOPED_TRACE(::testing::Message() << axis.x << ", " << axis.y << ", " << axis.z);
      const quat q = quat::fromAxisAngle(axis, a);
      const mat4 m = mat4::fromQuat(q);
      EXPECT_TRUE(NearFloats(m.m, mat4::rotate(axis, a).m, 1e-6f));
      for (const vec3& v : {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(0.6f, -0.8f, 0.5f)})
        EXPECT_TRUE(Near(m.transformPoint(v), q.rotate(v), 1e-6f));
    }
    EXPECT_TRUE(NearFloats(mat4::fromQuat(quat::fromAxisAngle(vec3(1, 0, 0), a)).m,
                           mat4::rotateX(a).m, 1e-6f));
    EXPECT_TRUE(NearFloats(mat4::fromQuat(quat::fromAxisAngle(vec3(0, 1, 0), a)).m,
                           mat4::rotateY(a).m, 1e-6f));
    EXPECT_TRUE(NearFloats(mat4::fromQuat(quat::fromAxisAngle(vec3(0, 0, 1), a)).m,
                           mat4::rotateZ(a).m, 1e-6f));
  }
}

TEST(Mat4, PerspectiveMapsNearToMinusOneAndFarToPlusOne) {
  // Exact where every quotient is: near 1, far 3.
  const mat4 p = mat4::perspective(vexo::radians(90), 1, 1, 3);
  EXPECT_TRUE(SameBits(p.transformPoint(vec3(0, 0, -1)), vec3(0, 0, -1)));
  EXPECT_TRUE(SameBits(p.transformPoint(vec3(0, 0, -3)), vec3(0, 0, 1)));
  EXPECT_TRUE(SameBits((p * vec4(0, 0, -1, 1)).w, 1.0f));
  // A typical camera, within the rounding of tanf.
  const mat4 cam = mat4::perspective(vexo::radians(60), 16.0f / 9.0f, 0.1f, 100);
  EXPECT_TRUE(Near(cam.transformPoint(vec3(0, 0, -0.1f)), vec3(0, 0, -1), 1e-6f));
  EXPECT_TRUE(Near(cam.transformPoint(vec3(0, 0, -100)), vec3(0, 0, 1), 1e-6f));
  // The edges of the field of view land on the edges of clip space.
  const float edge = std::tan(vexo::radians(30));
  EXPECT_NEAR(cam.transformPoint(vec3(0, edge, -1)).y, 1.0f, 1e-6f);
  EXPECT_NEAR(cam.transformPoint(vec3(edge * 16.0f / 9.0f, 0, -1)).x, 1.0f, 1e-6f);
}

TEST(Mat4, PerspectiveWithEqualPlanesDividesByZero) {
  const mat4 p = mat4::perspective(vexo::radians(90), 1, 2, 2);
  EXPECT_TRUE(SameBits(p.at(2, 2), -kInf));
  EXPECT_TRUE(SameBits(p.at(3, 2), -kInf));
}

TEST(Mat4, LookAtMapsEyeToOriginAndTargetOntoMinusZ) {
  const vec3 eye(3, 2, 5), target(1, -1, 0);
  const mat4 v = mat4::lookAt(eye, target, vec3(0, 1, 0));
  // Each row's sum repeats the dot product in column 3, so it cancels exactly.
  EXPECT_TRUE(SameBits(v.transformPoint(eye), vec3(0, 0, 0)));
  const float distance = (eye - target).length();
  EXPECT_TRUE(Near(v.transformPoint(target), vec3(0, 0, -distance), 1e-6f));
  // Right-handed: the camera's right is +X, its up +Y.
  const mat4 front = mat4::lookAt(vec3(0, 0, 5), vec3(0, 0, 0), vec3(0, 1, 0));
  EXPECT_TRUE(SameBits(front.transformPoint(vec3(1, 2, 0)), vec3(1, 2, -5)));
}

// Inputs chosen so that every other order of the row sums, and a fused
// multiply-add, changes some component.
struct RowSumCase {
  std::uint32_t m[16];
  std::uint32_t v[4];
  std::uint32_t product[4];
  std::uint32_t point[3];  // transformPoint of (v.x, v.y, v.z)
};
const RowSumCase kRowSums[] = {
    // clang-format off
    // clang-format off
    // clang-format off
    {{0xBE205AB7, 0x40C487A7, 0x3AB93A3E, 0x406C213C, 0xBD470518, 0x3FF859FB,
      0xBAB75E81, 0xBEF74360, 0x3B06E724, 0x3F9F1713, 0x3E9A20D9, 0xBFF68551,
      0xBB1BA7BF, 0x3A95D93A, 0xC046E716, 0x3C13765B},
     {0x3CEE3478, 0xBD707B26, 0xBFD15765, 0xC02BFE32},
     {0x3AAC6E0C, 0xBFFC4DEA, 0x40FB838D, 0x4050B8FD},
     {0xBB140CBC, 0xBF18D726, 0xBF8BDF71}},
    // clang-format on
    {{0x3D004350, 0xBCB7801F, 0xBB188D58, 0x3E9D2EAD, 0xBAE9F2AE, 0x3C716F7C, 0x3AD88BF9,
      0x3EA2EDC7, 0x3F587AAE, 0xBC30F994, 0xBDF1214E, 0xBCF0E8AC, 0x3C5B0B47, 0xBA881E4E,
      0x3B391D14, 0x3F1B467E},
     {0x3C2D0184, 0x3D650007, 0x3BAA357E, 0xBD63E50C},
     {0x3B7E3F05, 0x3A1A67AA, 0xBA37BFF9, 0xBC52D046},
     {0x3CEAEC48, 0xBA53F192, 0x3B6E3C97}},
    // clang-format on
    {{0xBC86B014, 0xBE7F3E06, 0x40CC1D5B, 0xBD653519, 0x3F5C8099, 0xBE2162B5, 0x3C7AF97A,
      0xBB9E0822, 0x3C5F83B6, 0x3B3B866D, 0xBA8A5AE7, 0xBAAF94FD, 0xBAF44B3A, 0xBC708A40,
      0x3BD3249F, 0xBD365825},
     {0x3F80D8C2, 0x40C7C994, 0xC09F2D3B, 0xBB60C344},
     {0x40A96227, 0xBF9FE157, 0x40D0B14D, 0xBDA31162},
     {0xC22A4948, 0x4122AF85, 0xC2521651}},
    // clang-format on
};

TEST(Mat4, RowSumsInOrder) {
  for (const auto& c : kRowSums) {
    const mat4 m = MatBits(c.m);
    const vec4 v = Vec4Bits(c.v[0], c.v[1], c.v[2], c.v[3]);
    EXPECT_TRUE(SameBits(m * v, Vec4Bits(c.product[0], c.product[1], c.product[2], c.product[3])));
    EXPECT_TRUE(SameBits(m.transformPoint(vec3(v.x, v.y, v.z)),
                         Vec3Bits(c.point[0], c.point[1], c.point[2])));
  }
}

TEST(Mat4, TransformPointDividesOnlyWhenWIsAboveThreshold) {
  mat4 m = mat4::identity();
  m.at(3, 3) = 0;  // w = 0: undivided
  EXPECT_TRUE(SameBits(m.transformPoint(vec3(1, 2, 3)), vec3(1, 2, 3)));
  m.at(3, 3) = -kThreshold;
  EXPECT_TRUE(SameBits(m.transformPoint(vec3(1, 2, 3)), vec3(1, 2, 3)));
  m.at(3, 3) = -2;
  EXPECT_TRUE(SameBits(m.transformPoint(vec3(1, 2, 3)), vec3(-0.5f, -1, -1.5f)));
  m.at(3, 3) = 7;  // true divisions, not a reciprocal
  EXPECT_TRUE(
      SameBits(m.transformPoint(vec3(3, 5, 10)), Vec3Bits(0x3EDB6DB7, 0x3F36DB6E, 0x3FB6DB6E)));
}

TEST(Mat4, TransformPointsMatchesTransformPoint) {
  // The matrix, the input and the output each end right before a guard
  // page, so a read or write past the end of any of them crashes the test.
  const BeforeGuardPage<mat4> matrix(1);
  mat4& m = *matrix.data();
  m = MatBits(kRowSums[0].m);
  // The batch works on groups of 8 or 4 points (as many as the vector unit
  // holds) and finishes one by one, and every point must keep its own
  // coordinates through the regrouping. Batches of 21, 16 and 12 points end
  // with a single point, a full group of 8 or 4, and a group of 4 after one
  // of 8.
  vec3 points[21] = {{1, 2, 3},
                     {-0.0f, kNaN, kInf},
                     {0.3f, -1.7f, 2.9f},
                     Vec3Bits(kRowSums[1].v[0], kRowSums[1].v[1], kRowSums[1].v[2])};
  for (int i = 4; i < 21; ++i) {
    const float f = static_cast<float>(i);
    points[i] = vec3(f * 0.37f - 3.0f, 2.0f - f * 0.11f, f * f * 0.013f);
  }
  const std::size_t kBatches[] = {21, 16, 12};
  for (const std::size_t n : kBatches) {
    SCOPED_TRACE(n);
    const BeforeGuardPage<vec3> in(n), out(n), inPlace(n);
    std::copy(points, points + n, in.data());
    // at(3,3), the last term of every point's w (the matrix's bottom row is
    // not affine, so no point's w is the value itself: the threshold cases
    // are TransformPointsAffineTable's).
    for (const float corner : {1.0f, 0.0f, -kThreshold, 7.0f}) {
      SCOPED_TRACE(corner);
      m.at(3, 3) = corner;
      std::copy(points, points + n, inPlace.data());
      m.transformPoints(in.data(), out.data(), n);
      m.transformPoints(inPlace.data(), inPlace.data(), n);
      for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SameBits(out.data()[i], m.transformPoint(points[i])));
        EXPECT_TRUE(SameBits(inPlace.data()[i], m.transformPoint(points[i])));
      }
    }
  }
}

// Points for the batches: kRowSums[0]'s (whose row sums tell every other
// order apart), signed zeros, an infinity and NaN, a huge coordinate, and
// distinct ordinary values, so that a point moved to another lane shows.
void BatchPoints(vec3 (&points)[21]) {
  points[0] = Vec3Bits(kRowSums[0].v[0], kRowSums[0].v[1], kRowSums[0].v[2]);
  points[1] = vec3(-0.0f, -0.0f, -0.0f);
  points[2] = vec3(kInf, 1, 2);
  points[3] = vec3(0.5f, kNaN, -1);
  points[4] = vec3(3e38f, -0.0f, 1);
  points[5] = vec3(0, 0, 0);
  for (int i = 6; i < 21; ++i) {
    const float f = static_cast<float>(i);
    points[i] = vec3(f * 0.37f - 3.0f, 2.0f - f * 0.11f, f * f * 0.013f);
  }
}

// A bottom row of +-0, +-0, +-0, 1 in any mix of signs gives w = 1 (NaN for
// the infinite and NaN points), and the batch then multiplies by 1 where
// transformPoint divides by 1: the bits must be the same. Any other bottom
// row must be divided by: each near miss below changes w, so a batch that
// took it for affine would come out undivided. Whether the batch recognises
// a row shows only in its speed (a row it misses still divides by w = 1),
// so the recognition is checked by itself. The rows (0, 0, 0, +-threshold)
// give every finite point w exactly at the threshold, in every lane of the
// groups of 8 and 4 and in the last points: not above it, so undivided, as
// transformPoint leaves them; a batch that divided at the threshold would
// make them 10^4 times larger.
TEST(Mat4, TransformPointsAffineTable) {
  struct BottomRow {
    float row[4];
    bool affine;
  };
  std::vector<BottomRow> rows;
  for (int signs = 0; signs < 8; ++signs) {
    const auto zero = [&](int bit) { return (signs & bit) != 0 ? -0.0f : 0.0f; };
    rows.push_back({{zero(1), zero(2), zero(4), 1}, true});
  }
  const float tiny = FromBits(0x3A800000);  // 2^-10
  const BottomRow nearMisses[] = {
      // clang-format off
      {{tiny, 0, 0, 1}, false},  {{0, -tiny, 0, 1}, false},
      {{0, 0, tiny, 1}, false},  {{FromBits(1), 0, 0, 1}, false},  // w = 1 + 2^-149 * 3e38
      {{0, 0, 0, FromBits(0x3F800001)}, false}, {{0, 0, 0, -1}, false},
      {{0, 0, 0, 0}, false},     {{kNaN, 0, 0, 1}, false},
      {{0, 0, 0, kThreshold}, false}, {{0, 0, 0, -kThreshold}, false},
      // clang-format on
  };
  rows.insert(rows.end(), std::begin(nearMisses), std::end(nearMisses));
  vec3 points[21];
  BatchPoints(points);
  for (const BottomRow& r : rows) {
    SCOPED_TRACE(::testing::Message() << "bottom row " << Show(r.row[0]) << ", " << Show(r.row[1])
                                      << ", " << Show(r.row[2]) << ", " << Show(r.row[3]));
    mat4 m = MatBits(kRowSums[0].m);
    for (int c = 0; c < 4; ++c) m.at(c, 3) = r.row[c];
    EXPECT_EQ(vexo::detail::affineBottomRow(m.m), r.affine);
    EXPECT_TRUE(BatchGivesSingleBits(
        points, [&](const vec3* in, vec3* out, std::size_t n) { m.transformPoints(in, out, n); },
        [&](const vec3& p) { return m.transformPoint(p); }));
  }
  // Through a translation the infinite point keeps its infinity where the
  // row has a 1 for it, and is NaN (0 * inf) elsewhere, as the divide gives.
  const mat4 t = mat4::translate(1, 2, 3);
  vec3 out[1];
  t.transformPoints(&points[2], out, 1);
  EXPECT_TRUE(SameBits(out[0], vec3(kInf, kNaN, kNaN)));
}

// The batch of directions: the three terms of each row, as transformVector.
// Column 3 holds NaN in one matrix, which no result may see; the identity
// keeps the -0 point's signs, which a fourth term at(3,r)*0 would turn +0.
TEST(Mat4, TransformVectorsTable) {
  const mat4 matrices[] = {MatBits(kRowSums[1].m), mat4::identity(), mat4::translate(kNaN, kInf, 1),
                           mat4::perspective(vexo::radians(90), 1, 1, 3)};
  vec3 points[21];
  BatchPoints(points);
  for (const mat4& m : matrices) {
    SCOPED_TRACE(&m - matrices);
    EXPECT_TRUE(BatchGivesSingleBits(
        points, [&](const vec3* in, vec3* out, std::size_t n) { m.transformVectors(in, out, n); },
        [&](const vec3& v) { return m.transformVector(v); }));
  }
  vec3 out[1];
  mat4::identity().transformVectors(&points[1], out, 1);
  EXPECT_TRUE(SameBits(out[0], vec3(-0.0f, -0.0f, -0.0f)));
}

TEST(Mat4, FromColumnsColumnAndRowKeepEveryElement) {
  // clang-format off
  const vec4 c0(1, -0.0f, kNaN, kInf), c1(2, 3, 4, 5), c2(-6, 7, -8, 9),
      c3(10, 11, 12, -0.0f);
  const mat4 m = mat4::fromColumns(c0, c1, c2, c3);
  const std::uint32_t want[16] = {kOne,       kNegZero,   0x7FC00000, 0x7F800000,
                                  0x40000000, 0x40400000, 0x40800000, 0x40A00000,
                                  0xC0C00000, 0x40E00000, 0xC1000000, 0x41100000,
                                  0x41200000, 0x41300000, 0x41400000, kNegZero};
  // clang-format on
  EXPECT_TRUE(SameBits(m, MatBits(want)));
  const vec4 columns[4] = {c0, c1, c2, c3};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(SameBits(m.column(c), columns[c]));
  }
  // Row r reads element r of each column, as they stand.
  const vec4 rows[4] = {vec4(1, 2, -6, 10), vec4(-0.0f, 3, 7, 11), vec4(kNaN, 4, -8, 12),
                        vec4(kInf, 5, 9, -0.0f)};
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_TRUE(SameBits(m.row(r), rows[r]));
  }
}

// a is kRowSums[0]'s matrix and b's columns are the vectors of kRowSums[0],
// [1] and [2] and (0.75, -5, 0, 1): column 0 of a * b is kRowSums[0]'s
// product, whose inputs tell every other order of the row sums, and a
// fused product, apart.
TEST(Mat4, ProductColumnIsMatrixTimesColumn) {
  const mat4 a = MatBits(kRowSums[0].m);
  const auto column = [](const std::uint32_t(&v)[4]) { return Vec4Bits(v[0], v[1], v[2], v[3]); };
  const mat4 b = mat4::fromColumns(column(kRowSums[0].v), column(kRowSums[1].v),
                                   column(kRowSums[2].v), vec4(0.75f, -5, 0, 1));
  const std::uint32_t want[16] = {0x3AAC6E0C, 0xBFFC4DEA, 0x40FB838D, 0x4050B8FD,
                                  0xBB8A84B0, 0x3E380869, 0x3E329A30, 0x3ABEA357,
                                  0xBEF143D3, 0x4141D048, 0xBFBF3D99, 0x4124767E,
                                  0x3DFC276C, 0xC0A3015F, 0xC046631D, 0x40A61B3F};
  const mat4 ab = a * b;
  EXPECT_TRUE(SameBits(ab, MatBits(want)));
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    EXPECT_TRUE(SameBits(ab.column(j), a * b.column(j)));
  }
}

// The vector unit computes the product's columns side by side, each in a
// lane of its own: kRowSums[0]'s vector, whose row sums tell every other
// order apart, in each column of b in turn, and sums of -0 products in all
// sixteen elements (a zero that starts a sum, or one added to it, would
// make them +0).
TEST(Mat4, ProductSumsInOrderInEveryColumn) {
  const mat4 a = MatBits(kRowSums[0].m);
  const std::uint32_t(&v)[4] = kRowSums[0].v;
  const std::uint32_t(&p)[4] = kRowSums[0].product;
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    mat4 b = mat4::identity();
    for (int r = 0; r < 4; ++r) b.at(j, r) = FromBits(v[r]);
    EXPECT_TRUE(SameBits((a * b).column(j), Vec4Bits(p[0], p[1], p[2], p[3])));
  }
  mat4 negativeZeros;
  for (float& e : negativeZeros.m) e = -0.0f;
  EXPECT_TRUE(SameBits(mat4::identity() * negativeZeros, negativeZeros));
}

TEST(Mat4, ProductAppliesTheRightFactorFirst) {
  // Scale, then move: the translation stays as it is. The other way round
  // scales it to (2, 8, 24).
  const std::uint32_t two = 0x40000000, four = 0x40800000, eight = 0x41000000;
  const std::uint32_t scaleFirst[16] = {two, 0, 0,     0, 0,    four, 0,          0,
                                        0,   0, eight, 0, kOne, two,  0x40400000, kOne};
  const std::uint32_t moveFirst[16] = {two, 0, 0,     0, 0,   four,  0,          0,
                                       0,   0, eight, 0, two, eight, 0x41C00000, kOne};
  const mat4 t = mat4::translate(1, 2, 3), s = mat4::scale(2, 4, 8);
  EXPECT_TRUE(SameBits(t * s, MatBits(scaleFirst)));
  EXPECT_TRUE(SameBits(s * t, MatBits(moveFirst)));
  EXPECT_TRUE(SameBits((t * s).transformPoint(vec3(1, 1, 1)), vec3(3, 6, 11)));
}

TEST(Mat4, TransposedSwapsColumnsAndRows) {
  const mat4 m = MatBits(kRowSums[2].m);
  mat4 withSpecials = m;
  withSpecials.at(1, 3) = -0.0f;
  withSpecials.at(3, 0) = kNaN;
  for (const mat4& a : {m, withSpecials}) {
    const mat4 t = a.transposed();
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(SameBits(t.at(c, r), a.at(r, c))) << "at(" << c << ", " << r << ")";
  }
}

struct VectorCase {
  const char* name;
  mat4 m;
  vec3 v, want;
};

TEST(Mat4, TransformVectorTable) {
  const VectorCase cases[] = {
      // Every other order of the three terms, a fused product, or adding
      // column 3 changes some component.
      {"row sums in order", MatBits(kRowSums[1].m),
       Vec3Bits(kRowSums[1].v[0], kRowSums[1].v[1], kRowSums[1].v[2]),
       Vec3Bits(0x3B977F62, 0x3A0B4215, 0xBA0E8D5F)},
      // Each row is (-0 + -0) + -0; a fourth term at(3,r)*0 = +0 would make
      // it +0.
      {"signed zeros kept", mat4::identity(), vec3(-0.0f, -0.0f, -0.0f), vec3(-0.0f, -0.0f, -0.0f)},
      {"no translation", mat4::translate(5, -6, 7), vec3(1, 2, -3), vec3(1, 2, -3)},
      // at(2,2) = -2 and at(2,3) = -1: transformPoint would add at(3,2) = -3
      // to z and divide by w = 2, giving (0.5, 0.5, 0.5).
      {"no divide", mat4::perspective(vexo::radians(90), 1, 1, 3), vec3(1, 1, -2), vec3(1, 1, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBits(c.m.transformVector(c.v), c.want));
  }
}

}  // namespace
