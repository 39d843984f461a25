/*
 * Checks the camera's conversions between world, screen and clip space, and the choice of a
 * scene's main camera. The conversion tests share a fixture with an 800 by 600 screen and a camera
 * 10 units behind the origin, and compare the methods with numbers worked out by hand and with
 * each other. The main camera tests change tags, active states and components and ask again after
 * each change, since the answer has to follow at once, except for destruction, which waits for the
 * end of the frame.
 */
#include "engine/camera/camera.h"

#include <gtest/gtest.h>

#include "engine/core/runtime.h"

namespace engine {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Members are built in the order they are declared, and each needs the one before it. An unrotated
// camera looks along +z, so a point at z = 0 has depth 10.
struct CameraFixture : ::testing::Test {
  Runtime rt{RuntimeDef{.screenSize = {800, 600}}};
  Scene& scene = rt.GetScene();
  Node& node = scene.CreateNode("Cam");
  Camera& cam = node.AddComponent<Camera>();
  CameraFixture() { node.SetLocalPosition({0, 0, -10}); }
};

TEST_F(CameraFixture, PerspectiveMapsCentreAndEdgesOfTheScreen) {
  cam.SetFieldOfView(90);  // half height at depth d is d
  ExpectNear(cam.WorldToScreenPoint({0, 0, 0}), {400, 300, 10});
  ExpectNear(cam.WorldToScreenPoint({0, 10, 0}), {400, 600, 10});  // top edge: y up
  // The half width at depth 10 is 10 * 800 / 600, about 13.33, which puts this point in the lower
  // left corner. The third number returned is the depth in world units.
  ExpectNear(cam.WorldToScreenPoint({-10 * 800.0f / 600, -10, 0}), {0, 0, 10});
  // The way back: at depth 5 the upper right corner is 6.67 to the right and 5 up, at z = -10 + 5.
  ExpectNear(cam.ScreenToWorldPoint({800, 600, 5}), {5 * 800.0f / 600, 5, -5});
  EXPECT_NEAR(cam.WorldToScreenPoint({0, 0, -20}).z, -10.0f, 1e-4f);  // behind: negative depth
}

TEST_F(CameraFixture, ScreenAndWorldConversionsRoundTripForBothProjections) {
  // Turned about all three axes, so that a mixed-up axis or rotation order cannot cancel out.
  node.SetLocalEulerAngles({20, 35, 10});
  node.SetLocalPosition({3, -2, 7});
  for (Projection p : {Projection::Perspective, Projection::Orthographic}) {
    cam.SetProjection(p);
    for (Vec3 screen : {Vec3{0, 0, 1}, Vec3{123, 456, 17.5f}, Vec3{800, 600, 3}}) {
      SCOPED_TRACE(p == Projection::Perspective ? "perspective" : "orthographic");
      // The tolerance is wider because the numbers are pixels up to 800, where float rounding is
      // larger.
      ExpectNear(cam.WorldToScreenPoint(cam.ScreenToWorldPoint(screen)), screen, 2e-2f);
    }
  }
}

TEST_F(CameraFixture, RayPassesThroughTheScreenPointAtEveryDepth) {
  node.SetLocalEulerAngles({0, 30, 0});
  for (Projection p : {Projection::Perspective, Projection::Orthographic}) {
    cam.SetProjection(p);
    const Ray ray = cam.ScreenPointToRay({600, 100});
    EXPECT_NEAR(ray.direction.Length(), 1.0f, 1e-5f);
    // The ray starts on the near plane and not at the camera's position.
    ExpectNear(ray.origin, cam.ScreenToWorldPoint({600, 100, cam.NearClip()}));
    for (float along : {1.0f, 25.0f}) {
      const Vec3 s = cam.WorldToScreenPoint(ray.GetPoint(along));
      EXPECT_NEAR(s.x, 600, 0.05f);
      EXPECT_NEAR(s.y, 100, 0.05f);
    }
  }
  cam.SetProjection(Projection::Orthographic);
  // Orthographic rays are parallel to the view direction, even from a corner of the screen.
  ExpectNear(cam.ScreenPointToRay({0, 0}).direction, node.Forward());
}

TEST_F(CameraFixture, ViewProjectionAgreesWithWorldToScreen) {
  node.SetLocalEulerAngles({-15, 40, 5});
  const Vec3 world{1.5f, 2, 4};
  for (Projection p : {Projection::Perspective, Projection::Orthographic}) {
    cam.SetProjection(p);
    const Vec3 ndc = (cam.ProjectionMatrix() * cam.ViewMatrix()).MultiplyPoint(world);
    const Vec3 screen = cam.WorldToScreenPoint(world);
    // Clip space runs from -1 to 1, so x = -1 becomes pixel 0, 0 becomes 400 and 1 becomes 800.
    EXPECT_NEAR((ndc.x + 1) * 400, screen.x, 0.05f);
    EXPECT_NEAR((ndc.y + 1) * 300, screen.y, 0.05f);
    EXPECT_GT(ndc.z, -1.0f);
    EXPECT_LT(ndc.z, 1.0f);
  }
  // The near plane maps to depth -1, the far plane to +1.
  cam.SetProjection(Projection::Perspective);
  const Mat4 vp = cam.ProjectionMatrix() * cam.ViewMatrix();
  EXPECT_NEAR(vp.MultiplyPoint(cam.ScreenToWorldPoint({10, 10, cam.NearClip()})).z, -1.0f, 1e-3f);
  EXPECT_NEAR(vp.MultiplyPoint(cam.ScreenToWorldPoint({10, 10, cam.FarClip()})).z, 1.0f, 1e-3f);
}

TEST(CameraMain, PrefersTheTaggedCameraAndSkipsDisabledOnes) {
  Runtime rt;
  Scene& s = rt.GetScene();
  EXPECT_EQ(Camera::Main(s), nullptr);
  Camera& plain = s.CreateNode("Plain").AddComponent<Camera>();
  Node& taggedNode = s.CreateNode("Tagged");
  taggedNode.SetTag("MainCamera");
  Camera& tagged = taggedNode.AddComponent<Camera>();
  s.Build();
  // The tag wins although the other camera was made first.
  EXPECT_EQ(Camera::Main(s), &tagged);
  tagged.SetEnabled(false);
  EXPECT_EQ(Camera::Main(s), &plain);
  tagged.SetEnabled(true);
  // A camera drops out through its node as well as through its own switch, and the untagged one
  // takes over each time.
  taggedNode.SetActive(false);
  EXPECT_EQ(Camera::Main(s), &plain);
  plain.SetEnabled(false);
  EXPECT_EQ(Camera::Main(s), nullptr);
}

TEST(CameraMain, FindsATaggedCameraDeepInTheTreeAfterUntaggedOnesButNotUnderAnInactiveNode) {
  Runtime rt;
  Scene& s = rt.GetScene();
  Node& rig = s.CreateNode("Rig");
  Camera& first = rig.CreateChild("Plain").AddComponent<Camera>();
  Node& hidden = rig.CreateChild("Hidden");
  Node& hiddenTagged = hidden.CreateChild("Tagged");
  hiddenTagged.SetTag("MainCamera");
  Camera& underHidden = hiddenTagged.AddComponent<Camera>();
  Node& deep = s.CreateNode("World").CreateChild("Far").CreateChild("Tagged");
  deep.SetTag("MainCamera");
  Camera& deepTagged = deep.AddComponent<Camera>();
  s.Build();
  // `Rig` comes before `World`, so its whole subtree is searched first, however deep the tagged
  // camera lies.
  EXPECT_EQ(Camera::Main(s), &underHidden);  // the first tagged one, depth first
  hidden.SetActive(false);
  EXPECT_EQ(Camera::Main(s), &deepTagged);
  deepTagged.SetEnabled(false);
  // With no usable tagged camera left, the first enabled untagged one is returned.
  EXPECT_EQ(Camera::Main(s), &first);
}

TEST(CameraMain, FollowsCamerasAddedDestroyedAndRetaggedWhilePlayGoesOn) {
  Runtime rt;
  Scene& s = rt.GetScene();
  Node& world = s.CreateNode("World");
  Camera& plain = world.CreateChild("Plain").AddComponent<Camera>();
  s.Build();
  rt.StepFrame(1.0f / 60);
  ASSERT_EQ(Camera::Main(s), &plain);

  // A tagged camera made during play, on a root after the others, wins at once.
  Node& late = s.CreateNode("Late");
  late.SetTag("MainCamera");
  Camera& tagged = late.AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(s), &tagged);
  // An untagged camera on an earlier root is the fallback only: the tagged one still wins.
  Camera& earlier = world.AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(s), &tagged);
  // Changing the tag counts immediately, with no frame in between.
  late.SetTag("Untagged");
  EXPECT_EQ(Camera::Main(s), &earlier) << "without the tag, the first enabled camera depth first";
  late.SetTag("MainCamera");

  // Destroyed at the end of the frame: until then it still answers, afterwards it is never returned.
  s.Destroy(late);
  EXPECT_EQ(Camera::Main(s), &tagged);
  rt.StepFrame(1.0f / 60);
  EXPECT_EQ(Camera::Main(s), &earlier);
  s.Destroy(earlier);
  rt.StepFrame(1.0f / 60);
  EXPECT_EQ(Camera::Main(s), &plain) << "a destroyed camera component goes, its node stays";
  // Switching off the parent also takes out the camera on its child, and that was the last one.
  world.SetActive(false);
  EXPECT_EQ(Camera::Main(s), nullptr);
}

}  // namespace
}  // namespace engine
