// Everyday compositions written with vexo alone: an orbit camera, a parent
// and child with an inverse bind pose, and a quaternion animation uploaded
// as matrices. Each holds within the bounds the header states.
#include "support.hpp"

namespace {

using vexo::mat4;
using vexo::quat;
using vexo::vec3;
using vexo::vec4;
using vexo_test::SameBits;

TEST(Scene, OrbitCamera) {
  const vec3 target(1, 0.5f, -2);
  const float distance = 6;
  for (const float yaw : {0.0f, 0.7f, -2.4f}) {
    for (const float pitch : {0.0f, 0.4f, -1.1f}) {
      SCOPED_TRACE(yaw);
      SCOPED_TRACE(pitch);
      const mat4 orbit = mat4::translate(target) * mat4::rotateY(yaw) * mat4::rotateX(pitch);
      const vec3 eye = orbit.transformPoint(vec3(0, 0, distance));
      const mat4 view = mat4::lookAt(eye, target, vec3(0, 1, 0));
      // The target lies straight ahead, and the view is undone by its
      // affine inverse.
      EXPECT_TRUE(vexo::approxEqual(view.transformPoint(target), vec3(0, 0, -distance), 1e-5f));
      EXPECT_TRUE(vexo::approxEqual(view * view.invertedAffine(), mat4::identity(), 1e-5f));
    }
  }
}

TEST(Scene, SkinnedChildAtItsBindPoseAndAnimated) {
  const mat4 root = mat4::translate(1, 2, 3) * mat4::rotateY(0.3f);
  const mat4 bindLocal = mat4::translate(0, 1.5f, 0) * mat4::scale(2, 2, 2);
  const mat4 bindWorld = root * bindLocal;
  const mat4 inverseBind = bindWorld.invertedAffine();
  const vec3 vertex(0.25f, -0.5f, 1);  // in model space, skinned to the child
  // At the bind pose the skinning matrix is the identity.
  EXPECT_TRUE(vexo::approxEqual(bindWorld * inverseBind, mat4::identity(), 1e-5f));
  // Animated: the child turns about its own X axis by a quaternion slerped
  // between two keys, uploaded as a matrix.
  const quat key0 = quat::fromAxisAngle(vec3(1, 0, 0), 0.2f);
  const quat key1 = quat::fromAxisAngle(vec3(1, 0, 0), 1.4f);
  for (const float t : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(t);
    const quat turn = quat::slerp(key0, key1, t);
    const mat4 world = root * bindLocal * mat4::fromQuat(turn);
    const vec3 skinned = (world * inverseBind).transformPoint(vertex);
    // The same vertex placed by hand: into the child's bind space, turned,
    // and back out through the child and the root.
    const vec3 inChild = inverseBind.transformPoint(vertex);
    const vec3 byHand = root.transformPoint(bindLocal.transformPoint(turn.rotate(inChild)));
    EXPECT_TRUE(vexo::approxEqual(skinned, byHand, 1e-5f));
    // The uploaded matrix is column-major: column 3 of the world matrix is
    // where the child's origin lands.
    const vec4 origin = world * vec4(0, 0, 0, 1);
    EXPECT_TRUE(SameBits(
        vec4(world.data()[12], world.data()[13], world.data()[14], world.data()[15]), origin));
  }
}

}  // namespace
