/*
 * Checks which node is told of a pointer press and release, by injecting events at the screen
 * points of chosen world positions. Each test builds its scene, injects events, runs physics steps
 * and compares the one log that the listening nodes share.
 */
#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "physics_test_support.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using physics_test::EventLog;
using physics_test::Rig;

struct PointerRig {
  Rig rig;
  std::vector<std::string> log;
  engine::Camera* camera = nullptr;

  PointerRig() {
    auto& cam = rig.Node("camera", {0, 0, -10});
    cam.SetTag("MainCamera");
    camera = &cam.AddComponent<engine::Camera>();
  }
  Vec2 ScreenOf(Vec3 world) const {
    const Vec3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
};

TEST(PointerCalls, DownGoesToTheFirstSolidColliderUnderThePointerAndUpToTheSameNode) {
  PointerRig p;
  auto& front = p.rig.Box("front", {0, 0, 0}, {1, 1, 1});
  auto& back = p.rig.Box("back", {0, 0, 3}, {1, 1, 1});
  auto& zone = p.rig.Box("zone", {0, 0, -2}, {3, 3, 1}, true);  // a trigger in front takes nothing
  for (auto* n : {&front, &back, &zone}) n->AddComponent<EventLog>(&p.log);
  p.rig.scene.Build();
  auto& input = p.rig.rt.GetInput();
  input.InjectPointerDown(p.ScreenOf({0, 0, 0}));
  p.rig.Steps(1);
  EXPECT_EQ(p.log, std::vector<std::string>{"front: pointer down"});
  // At (3, 3) the pointer is clear of all three boxes: front ends at 0.5 on each axis, the zone at
  // 1.5. The up can reach front only because its press is remembered.
  input.InjectPointerMove(p.ScreenOf({3, 3, 0}));
  p.rig.Steps(1);
  input.InjectPointerUp(p.ScreenOf({3, 3, 0}));  // released away from it
  p.rig.Steps(1);
  EXPECT_EQ(p.log, (std::vector<std::string>{"front: pointer down", "front: pointer up"}));
}

TEST(PointerCalls, APressOnNothingCallsNobody) {
  PointerRig p;
  auto& box = p.rig.Box("box", {0, 0, 0}, {1, 1, 1});
  box.AddComponent<EventLog>(&p.log);
  p.rig.scene.Build();
  auto& input = p.rig.rt.GetInput();
  input.InjectPointerDown(p.ScreenOf({2, 0, 0}));
  p.rig.Steps(1);
  // The release lands on the box, but the box got no down, so it gets no up.
  input.InjectPointerMove(p.ScreenOf({0, 0, 0}));
  input.InjectPointerUp(p.ScreenOf({0, 0, 0}));
  p.rig.Steps(1);
  EXPECT_TRUE(p.log.empty());
}

}  // namespace
