/*
 * Checks the cannon from the ball's arrival to the shot, and its return to the start through reset
 * and load. A ball that enters glides to the load position and is hidden, the Shoot animation
 * starts, and after a timer the muzzle effect plays and the projectile is set free. Some tests go
 * the whole way, others call AnimEvent_OnShoot to fire at once. The scene is a small JSON text,
 * and time passes only through Frames, in steps of 1/60 s.
 */
#include "game/items/cannonball_controller.h"

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/animator.h"
#include "engine/render/particle_emitter.h"
#include "engine/scene_data/loader.h"
#include "engine/scene_data/registry.h"
#include "game/items/cannon_ball_breaker_controller.h"
#include "game/items/crashable_item.h"
#include "game/items/equipable_item.h"
#include "game/register_game.h"

namespace {

using engine::Vec3;
using game::CannonballController;

// A cannon at the origin that shoots along +x, its projectile in the barrel, two wall objects
// under one parent, a crashable crate in the line of fire, two balls and a handle to carry them.
constexpr const char* kCannonScene = R"({"nodes": [
  {"name": "Cannon", "tag": "CrashObj", "components": [
    {"type": "BoxCollider", "fields": {"size": [1, 1, 1], "isTrigger": true}},
    {"type": "Animator", "fields": {"states": [{"name": "Idle"}, {"name": "Shoot", "length": 0.6, "next": "Idle"}],
                                    "defaultState": "Idle"}},
    {"type": "CannonballController", "fields": {"pSystem": "#muzzle", "ballLoadPos": [0, 0.2, 0],
      "cannnonSpeed": 1000, "cannonAnimator": ".", "wallObjectTr": ["#brickA", "#brickB"],
      "breakerController": "#shot"}}],
   "children": [
     {"name": "Muzzle", "id": "muzzle", "position": [0.6, 0, 0], "components": [{"type": "ParticleEmitter"}]},
     {"name": "Shot", "id": "shot", "position": [0.2, 0, 0], "rotation": [0, 90, 0], "components": [
       {"type": "RigidBody", "fields": {"mass": 1, "isKinematic": true, "useGravity": true}},
       {"type": "SphereCollider", "fields": {"radius": 0.2, "isTrigger": true}},
       {"type": "CannonBallBreakerController"}]}]},
  {"name": "Bricks", "id": "bricks", "active": false, "children": [
    {"name": "A", "id": "brickA", "position": [3, 4, 0]},
    {"name": "B", "id": "brickB", "position": [3, 5, 0], "rotation": [0, 0, 10]}]},
  {"name": "Crate", "position": [4, 0, 0], "components": [
    {"type": "BoxCollider", "fields": {"size": [1, 3, 1]}},
    {"type": "MeshRenderer"},
    {"type": "CrashableItem", "fields": {"mRenderer": ".", "mCollider": "."}}]},
  {"name": "BallA", "tag": "Equipable", "position": [-4, 0, 0], "components": [
    {"type": "RigidBody", "fields": {"isKinematic": true}},
    {"type": "SphereCollider", "fields": {"radius": 0.3, "isTrigger": true}},
    {"type": "EquipableItem", "fields": {"followSpeed": 20, "followOffset": [0, -0.5, 0]}}]},
  {"name": "BallB", "tag": "Equipable", "position": [-4, 3, 0], "components": [
    {"type": "RigidBody", "fields": {"isKinematic": true}},
    {"type": "SphereCollider", "fields": {"radius": 0.3, "isTrigger": true}},
    {"type": "EquipableItem", "fields": {"followSpeed": 20, "followOffset": [0, -0.5, 0]}}]},
  {"name": "Handle", "tag": "DragPoint", "position": [-8, 0, 0], "components": [
    {"type": "RigidBody", "fields": {"isKinematic": true}},
    {"type": "SphereCollider", "fields": {"radius": 0.25}}]}
]})";

// Builds a runtime of its own for each test and keeps pointers to the parts that are checked. They
// last through a test because the cannon, ball and projectile are switched off and on rather than
// destroyed.
struct CannonFixture {
  engine::Runtime rt;
  // Bound to the runtime above it; members are initialised in the order they are declared, so `rt`
  // has to stay first.
  engine::Scene& s = rt.GetScene();
  CannonballController* cannon = nullptr;
  engine::Node* shot = nullptr;
  engine::RigidBody* shotBody = nullptr;
  engine::ParticleEmitter* muzzle = nullptr;
  engine::Animator* animator = nullptr;

  // The component types are registered before the scene is loaded, since the loader looks them up
  // by the names in the JSON.
  CannonFixture() {
    engine::ComponentRegistry& r = engine::ComponentRegistry::Global();
    engine::RegisterEngineComponents(r);
    game::RegisterGameComponents(r);
    engine::LoadScene(s, nlohmann::json::parse(kCannonScene), "cannon.json");
    cannon = s.Find("Cannon")->GetComponent<CannonballController>();
    shot = s.Find("Cannon/Shot");
    shotBody = shot->GetComponent<engine::RigidBody>();
    muzzle = s.Find("Cannon/Muzzle")->GetComponent<engine::ParticleEmitter>();
    animator = s.Find("Cannon")->GetComponent<engine::Animator>();
  }
  // Calls OnLevelINIT by hand on the cannon, both balls and the crate, as this small scene has no
  // level manager to do it.
  void Load() {
    cannon->OnLevelINIT();
    for (const char* b : {"BallA", "BallB"}) s.Find(b)->GetComponent<game::EquipableItem>()->OnLevelINIT();
    s.Find("Crate")->GetComponent<game::CrashableItem>()->OnLevelINIT();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.StepFrame(1.0f / 60);
  }
  // Carries a ball with the handle into the cannon's trigger.
  void Carry(const char* ballName) {
    engine::Node& ball = *s.Find(ballName);
    engine::Node& handle = *s.Find("Handle");
    // The handle is put right on the ball, so that the two touch and the ball is picked up within
    // the next frames.
    handle.SetPosition(ball.Position());
    Frames(2);
    // The ball follows at an offset of (0, -0.5, 0), so a handle at height 0.5 draws it to the
    // origin, the middle of the cannon's trigger.
    handle.SetPosition(Vec3(0, 0.5f, 0));
    Frames(40);
    handle.SetPosition({-8, 0, 0});
  }
  // A crash switches the crate's collider off and leaves its node, so the collider tells the
  // state.
  bool CrateIntact() const { return s.Find("Crate")->GetComponent<engine::BoxCollider>()->IsEnabled(); }
};

TEST(Cannon, ADeliveredBallGlidesInAndTheShotFollowsAfterTheTimer) {
  CannonFixture f;
  f.Load();
  engine::Node& ball = *f.s.Find("BallA");
  // Enters the ball directly instead of carrying it, so the glide starts at a known frame.
  f.cannon->OnInteractionEnter(ball);
  EXPECT_TRUE(f.cannon->isActivated);
  // Frames of 1/60 s: the glide ends after 0.5 s, the shot comes `shootTimer` (0.55 s) later.
  f.Frames(15);
  EXPECT_TRUE(ball.IsActiveSelf());
  const float halfWay = Vec3::Distance(ball.Position(), Vec3(0, 0.2f, 0));
  EXPECT_GT(halfWay, 0.01f);
  EXPECT_LT(halfWay, Vec3::Distance(Vec3(-4, 0, 0), Vec3(0, 0.2f, 0)));
  // 32 frames in all are 0.53 s, just past the end of the glide, so the animation runs while the
  // shot is still to come.
  f.Frames(17);
  EXPECT_FALSE(ball.IsActiveSelf());
  EXPECT_LT(Vec3::Distance(ball.Position(), Vec3(0, 0.2f, 0)), 1e-4f);
  EXPECT_TRUE(f.animator->IsInState("Shoot"));
  EXPECT_EQ(f.muzzle->PlayCount(), 0);
  EXPECT_TRUE(f.shotBody->IsKinematic());

  int frames = 0;
  // The limit of 120 frames ends the loop if no shot comes.
  while (f.muzzle->PlayCount() == 0 && frames < 120) {
    f.Frames(1);
    ++frames;
  }
  const float seconds = 32.0f / 60 + static_cast<float>(frames) / 60.0f;
  // 1.05 s are 63 frames, so about 31 are counted after the first 32; the tolerance is two and a
  // half frames.
  EXPECT_NEAR(seconds, 0.5f + 0.55f, 2.5f / 60);
  // Effect, shake and launch in one call: the projectile is free the same frame.
  EXPECT_FALSE(f.shotBody->IsKinematic());
  f.Frames(1);
  // A force of 1000 N on 1 kg for one step of 0.02 s: 20 m/s along its forward axis (+x).
  EXPECT_NEAR(f.shotBody->Velocity().x, 20, 0.5f);
}

TEST(Cannon, ALoadedCannonIgnoresASecondBallWhichStaysWhereItIs) {
  CannonFixture f;
  f.Load();
  f.Carry("BallA");
  ASSERT_TRUE(f.cannon->isActivated);
  f.Frames(90);
  ASSERT_EQ(f.muzzle->PlayCount(), 1);
  // Counted after the first shot, so that only a reaction to the second ball would change it.
  const int plays = f.animator->PlayCount();
  f.Carry("BallB");
  engine::Node& second = *f.s.Find("BallB");
  const Vec3 where = second.Position();
  f.Frames(120);
  EXPECT_TRUE(second.IsActiveSelf());
  EXPECT_LT(Vec3::Distance(second.Position(), where), 1e-5f);
  EXPECT_EQ(f.muzzle->PlayCount(), 1);
  EXPECT_EQ(f.animator->PlayCount(), plays);
}

TEST(Cannon, TheProjectileBreaksTheFirstCrashableAndVanishesElseItFlies) {
  CannonFixture f;
  f.Load();
  // Fires without a ball or a timer. The crate's near face is at x = 3.5, which a projectile at 20
  // m/s reaches in well under the 60 frames.
  f.cannon->AnimEvent_OnShoot();
  f.Frames(60);
  EXPECT_FALSE(f.CrateIntact());
  EXPECT_FALSE(f.shot->IsActiveSelf());

  CannonFixture g;
  g.Load();
  // With the crate gone nothing stops the projectile, so it has to pass x = 4, where the crate
  // stood, and stay active.
  g.s.Find("Crate")->SetActive(false);
  g.cannon->AnimEvent_OnShoot();
  g.Frames(60);
  EXPECT_TRUE(g.shot->IsActiveSelf());
  EXPECT_GT(g.shot->Position().x, 4);
  EXPECT_LT(g.shotBody->Velocity().y, -5);  // falling under gravity
}

TEST(Cannon, ResetRestoresWallsAndProjectileAndALoadArmsItAgain) {
  CannonFixture f;
  f.Load();
  engine::Node& bricks = *f.s.Find("Bricks");
  engine::Node& brickB = *f.s.Find("Bricks/B");
  bricks.SetActive(true);  // play brought the wall in and knocked it about
  brickB.SetLocalPosition({7, 1, 0});
  f.cannon->AnimEvent_OnShoot();
  f.Frames(60);
  ASSERT_FALSE(f.shot->IsActiveSelf());

  f.cannon->OnLevelRESET();
  EXPECT_FALSE(bricks.IsActiveSelf());
  // Back from (7, 1, 0) to the pose of the scene, with its turn of 10 degrees.
  EXPECT_EQ(brickB.LocalPosition(), Vec3(3, 5, 0));
  EXPECT_NEAR(brickB.LocalEulerAngles().z, 10, 1e-3f);
  EXPECT_FALSE(f.cannon->isActivated);
  EXPECT_TRUE(f.shotBody->IsKinematic());
  EXPECT_LT(Vec3::Distance(f.shot->LocalPosition(), Vec3(0.2f, 0, 0)), 1e-5f);
  EXPECT_FALSE(f.shot->IsActiveSelf());  // the next load switches it on

  // The wall poses are the first load's; the projectile's pose is taken at every load.
  brickB.SetLocalPosition({9, 9, 0});
  f.shot->SetLocalPosition({0.1f, 0, 0});
  // This second load leaves the brick's recorded pose alone, so (9, 9, 0) is dropped at the next
  // reset, but takes over the projectile's new (0.1, 0, 0).
  f.Load();
  EXPECT_TRUE(f.shot->IsActiveSelf());
  EXPECT_TRUE(f.shotBody->IsKinematic());
  f.cannon->OnLevelRESET();
  EXPECT_EQ(brickB.LocalPosition(), Vec3(3, 5, 0));
  EXPECT_LT(Vec3::Distance(f.shot->LocalPosition(), Vec3(0.1f, 0, 0)), 1e-5f);
}

TEST(Cannon, AResetBeforeTheShotCancelsIt) {
  // 10 frames are 0.17 s, inside the glide of 0.5 s; 45 are 0.75 s, between its end and the shot
  // at 1.05 s.
  for (int frames : {10, 45}) {  // gliding; aiming
    CannonFixture f;
    f.Load();
    engine::Node& ball = *f.s.Find("BallA");
    f.cannon->OnInteractionEnter(ball);
    f.Frames(frames);
    f.cannon->OnLevelRESET();
    f.s.Find("Cannon")->SetActive(false);  // the level's objects go off with the reset
    f.Frames(90);
    f.s.Find("Cannon")->SetActive(true);
    f.Load();
    // 90 frames are 1.5 s, longer than glide and timer together, so a leftover of the cancelled
    // shot would have shown by now.
    f.Frames(90);
    EXPECT_EQ(f.muzzle->PlayCount(), 0) << frames;
    EXPECT_TRUE(f.shotBody->IsKinematic()) << frames;
    EXPECT_FALSE(f.cannon->isActivated) << frames;
  }
}

}  // namespace
