// The items in the shipped levels of the game scene, played headless as the autoplay plays them:
// the failures that each item kind must not have, seen in the level that uses it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "app/runner/input_script.h"
#include "app/tools/levels_tool.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "game/flow/level_controller.h"
#include "game/flow/level_manager.h"
#include "game/items/cannon_ball_breaker_controller.h"
#include "game/items/cannonball_controller.h"
#include "game/items/crashable_item.h"
#include "game/items/equipable_item.h"
#include "game/items/trap_door_lock_controller.h"

namespace {

using engine::Vec3;

std::filesystem::path DataDir() {
  return std::filesystem::temp_directory_path() / ("ropebowl-item-levels-" + std::to_string(::getpid()));
}

// The child index of the level named `name` in the game scene.
int32_t LevelIndex(const std::string& name) {
  app::LevelPlay probe(0, DataDir());
  const game::LevelManager* manager = game::LevelManager::Instance;
  for (size_t i = 0; manager && i < manager->levelControllers.size(); ++i) {
    if (manager->levelControllers[i]->GetNode().Name() == name) return static_cast<int32_t>(i);
  }
  ADD_FAILURE() << "the game scene has no level named " << name;
  return 0;
}

// A finger's drag at a player's pace: down at `from`, along the points, a short hold, up.
void Drag(app::InputScript& script, double at, std::initializer_list<Vec3> points, double speed = 2.5) {
  auto event = [&](app::ScriptEvent::Kind kind, double t, Vec3 p) {
    app::ScriptEvent e;
    e.kind = kind;
    e.at = t;
    e.position = p;
    e.world = true;
    e.where = "test drag";
    script.events.push_back(e);
  };
  const Vec3* prev = points.begin();
  event(app::ScriptEvent::Kind::PointerDown, at, *prev);
  double t = at + 0.05;
  for (const Vec3* p = prev + 1; p != points.end(); prev = p++) {
    const int steps = std::max(1, static_cast<int>(Vec3::Distance(*prev, *p) / speed * 30));
    for (int i = 1; i <= steps; ++i) {
      event(app::ScriptEvent::Kind::PointerMove, t + i / 30.0, *prev + (*p - *prev) * (static_cast<float>(i) / static_cast<float>(steps)));
    }
    t += steps / 30.0;
  }
  app::ScriptEvent up;
  up.kind = app::ScriptEvent::Kind::PointerUp;
  up.at = t + 0.4;
  up.where = "test drag";
  script.events.push_back(up);
}

template <class T>
T& ItemOf(app::LevelPlay& play, const char* name) {
  engine::Node* node = play.Level()->GetNode().Find(name);
  EXPECT_NE(node, nullptr) << name;
  T* item = node ? node->GetComponent<T>() : nullptr;
  EXPECT_NE(item, nullptr) << name;
  return *item;
}

constexpr float kCeiling = 4.6f;  // where a finger holds a handle against the ceiling of the item levels

// Where a ceiling level stands: the offset of its top handle from (-2.4, 4.25), the start of the
// test drags below.
Vec3 Offset(app::LevelPlay& play) {
  const std::vector<Vec3>& handles = play.Level()->handlePositions;
  return handles.size() > 2 ? handles[2] - Vec3{-2.4f, 4.25f, 0} : Vec3::Zero();
}

// Started at a level, the game's first load has the glass where the scene put it, (0, 1), for
// a frame before the level places it; there it must touch nothing (Siege's near crate stands
// there, and a trap there would break the glass before play).
TEST(ItemLevels, TheGlassTouchesNothingUntilItStandsAtTheLevelsStart) {
  for (const char* name : {"Siege", "Crate and Gate", "Level Carry"}) {
    SCOPED_TRACE(name);
    app::LevelPlay play(LevelIndex(name), DataDir());
    const Vec3 start = play.Level()->charPosition;
    engine::Node* glass = play.Runtime().GetScene().Find("Rig/Glass");
    ASSERT_NE(glass, nullptr);
    bool placed = false;
    for (int frame = 0; frame < 90; ++frame) {
      const bool touching = glass->GetComponent<engine::Collider>()->IsEnabled();
      const bool atStart = Vec3::Distance(glass->Position(), start) < 0.3f;
      EXPECT_TRUE(!touching || atStart || placed) << "frame " << frame << ": the glass collides at (" << glass->Position().x
                                                  << ", " << glass->Position().y << ")";
      placed = placed || (touching && atStart);
      play.Step();
    }
    EXPECT_TRUE(placed) << "the glass was placed at its start and collides there";
  }
}

// A level whose ball or spiked ball lies against a crate, or in a cannon's mouth, is played out
// before a finger touches it: every item starts whole, every cannon unloaded and every gate shut.
TEST(ItemLevels, EveryLevelStartsWithItsItemsUntouched) {
  int32_t levels = 1;
  for (int32_t index = 0; index < levels; ++index) {
    SCOPED_TRACE("level index " + std::to_string(index));
    app::LevelPlay play(index, DataDir());
    levels = static_cast<int32_t>(game::LevelManager::Instance->levelControllers.size());
    play.Seconds(2.5);  // the fill and a second of play without a finger
    const engine::Node& level = play.Level()->GetNode();
    for (const auto* crate : level.GetComponentsInChildren<game::CrashableItem>()) {
      EXPECT_FALSE(crate->isActivated) << crate->GetNode().Name() << " of " << level.Name() << " broke by itself";
    }
    for (const auto* cannon : level.GetComponentsInChildren<game::CannonballController>()) {
      EXPECT_FALSE(cannon->isActivated) << cannon->GetNode().Name() << " of " << level.Name() << " loaded itself";
    }
    for (const auto* lock : level.GetComponentsInChildren<game::TrapDoorLockController>()) {
      EXPECT_FALSE(lock->currentLockState) << lock->GetNode().Name() << " of " << level.Name() << " opened by itself";
    }
    EXPECT_FALSE(play.Lost()) << level.Name();
  }
  EXPECT_GE(levels, 24);
}

TEST(ItemLevels, ALoadedCannonIgnoresASecondBallWhichStaysWhereItIs) {
  app::LevelPlay play(LevelIndex("Siege"), DataDir());
  auto& cannon = ItemOf<game::CannonballController>(play, "Cannon");
  auto& first = ItemOf<game::EquipableItem>(play, "Cannon Ball");
  auto& second = ItemOf<game::EquipableItem>(play, "Second Ball");
  const engine::ParticleEmitter& muzzle = *cannon.GetNode().Find("Muzzle")->GetComponent<engine::ParticleEmitter>();
  app::InputScript script;
  // The top handle takes the first ball into the cannon's mouth, up to the right handle, and goes
  // back; the right handle picks up the second ball on its right, carries it clear of the mouth
  // and then into it as well.
  const Vec3 d = Offset(play);
  Drag(script, 1.6, {d + Vec3{-2.4f, 4.25f, 0}, d + Vec3{-2.4f, kCeiling, 0}, d + Vec3{-0.7f, kCeiling, 0}});
  Drag(script, 5.5, {d + Vec3{-1.3f, 4.25f, 0}, d + Vec3{-1.3f, kCeiling, 0}, d + Vec3{-2.4f, kCeiling, 0}});
  Drag(script, 7.5, {d + Vec3{-0.8f, 4.25f, 0}, d + Vec3{-0.8f, kCeiling, 0}, d + Vec3{0.8f, kCeiling, 0},
                     d + Vec3{0.8f, kCeiling, 0}, d + Vec3{-1.0f, kCeiling, 0}});
  play.Play(script);
  play.Seconds(5.4);
  ASSERT_TRUE(cannon.isActivated);
  EXPECT_FALSE(first.GetNode().IsActiveSelf());
  EXPECT_EQ(muzzle.PlayCount(), 1);
  play.Seconds(4.5);
  ASSERT_FALSE(second.isFollowing);
  EXPECT_FALSE(second.mCollider->IsEnabled());  // handed over, and refused
  const Vec3 where = second.GetNode().Position();
  EXPECT_LT(Vec3::Distance(where, cannon.GetNode().Position()), 1.2f);
  play.Seconds(3);
  EXPECT_TRUE(second.GetNode().IsActiveSelf());
  EXPECT_LT(Vec3::Distance(second.GetNode().Position(), where), 1e-4f);
  EXPECT_EQ(muzzle.PlayCount(), 1);
}

TEST(ItemLevels, ACrashedCrateIsWholeAgainAfterAReloadAndTheLevelPlaysAgain) {
  const int32_t index = LevelIndex("Crate");
  app::LevelPlay play(index, DataDir());
  auto& crate = ItemOf<game::CrashableItem>(play, "Crate");
  auto& ball = ItemOf<game::EquipableItem>(play, "Cannon Ball");
  const Vec3 ballStart = ball.GetNode().LocalPosition();
  play.Play(app::LoadInputScript(app::SolutionPath(index)));
  for (int i = 0; i < 600 && crate.mCollider->IsEnabled(); ++i) play.Step();
  ASSERT_FALSE(crate.mCollider->IsEnabled()) << "the solution never broke the crate";
  EXPECT_FALSE(crate.mRenderer->IsEnabled());
  EXPECT_TRUE(crate.activeOnCrashObj->IsActiveSelf());

  // The development key R tears the level down and loads it again.
  play.Runtime().GetInput().InjectKeyDown(engine::Key::R);
  play.Play(app::LoadInputScript(app::SolutionPath(index)));
  play.Step();
  EXPECT_TRUE(crate.mCollider->IsEnabled());
  EXPECT_TRUE(crate.mRenderer->IsEnabled());
  EXPECT_FALSE(crate.activeOnCrashObj->IsActiveSelf());
  EXPECT_TRUE(crate.unActiveOnCrashObj->IsActiveSelf());
  EXPECT_FALSE(crate.isActivated);
  EXPECT_TRUE(ball.GetNode().IsActiveSelf());
  EXPECT_FALSE(ball.isFollowing);
  EXPECT_LT(Vec3::Distance(ball.GetNode().LocalPosition(), ballStart), 1e-4f);

  // From the reload the solution wins again: it breaks the crate once more on its way.
  for (int i = 0; i < 60 * 40 && !play.Won() && !play.Lost(); ++i) play.Step();
  EXPECT_TRUE(play.Won());
  EXPECT_FALSE(crate.mCollider->IsEnabled());
}

TEST(ItemLevels, TheCannonsResetPutsTheFallenPiecesBackAndHidesThem) {
  const int32_t index = LevelIndex("Cannon");
  app::LevelPlay play(index, DataDir());
  auto& cannon = ItemOf<game::CannonballController>(play, "Cannon");
  auto& crate = ItemOf<game::CrashableItem>(play, "Crate");
  ASSERT_EQ(cannon.wallObjectTr.size(), 3u);
  std::vector<Vec3> start;
  for (const engine::Node* piece : cannon.wallObjectTr) start.push_back(piece->LocalPosition());
  play.Play(app::LoadInputScript(app::SolutionPath(index)));
  for (int i = 0; i < 900 && crate.mCollider->IsEnabled(); ++i) play.Step();
  ASSERT_FALSE(crate.mCollider->IsEnabled()) << "the shot never broke the crate";
  play.Seconds(1);
  engine::Node& broken = *crate.activeOnCrashObj;
  EXPECT_TRUE(broken.IsActiveSelf());
  EXPECT_GT(Vec3::Distance(cannon.wallObjectTr[0]->LocalPosition(), start[0]), 0.05f);  // it fell

  play.Runtime().GetInput().InjectKeyDown(engine::Key::R);
  play.Step();
  EXPECT_FALSE(broken.IsActiveSelf());
  for (size_t i = 0; i < start.size(); ++i) {
    EXPECT_LT(Vec3::Distance(cannon.wallObjectTr[i]->LocalPosition(), start[i]), 1e-4f) << i;
  }
  EXPECT_FALSE(cannon.isActivated);
  EXPECT_TRUE(cannon.breakerController->GetNode().IsActiveSelf());
}

TEST(ItemLevels, ASwitchHitTwiceClosesTheGateAgain) {
  app::LevelPlay play(LevelIndex("Trap Door"), DataDir());
  auto& lock = ItemOf<game::TrapDoorLockController>(play, "Trap Door Lock");
  engine::Node& top = *lock.moveItemLeft;
  engine::Node& bottom = *lock.moveItemRight;
  const Vec3 topClosed = top.LocalPosition(), bottomClosed = bottom.LocalPosition();
  app::InputScript script;
  const Vec3 d = Offset(play);
  const Vec3 rest = d + Vec3{-3.8f, 4.25f, 0}, up = d + Vec3{-3.8f, kCeiling, 0}, inSwitch = d + Vec3{-4.7f, kCeiling, 0};
  Drag(script, 1.6, {rest, up, inSwitch, inSwitch, up}, 2.0);
  Drag(script, 5.0, {rest, up, inSwitch, inSwitch, up}, 2.0);
  // Then the right handle tries to pass the gate along the ceiling.
  Drag(script, 9.0, {d + Vec3{-0.8f, 4.25f, 0}, d + Vec3{-0.8f, kCeiling, 0}, d + Vec3{2.5f, kCeiling, 0}});
  play.Play(script);

  play.Seconds(4.5);
  EXPECT_TRUE(lock.currentLockState);
  EXPECT_TRUE(lock.greenRef->IsActiveSelf());
  EXPECT_LT(Vec3::Distance(top.LocalPosition(), lock.leftFinalPos), 0.05f);
  EXPECT_LT(Vec3::Distance(bottom.LocalPosition(), lock.rightFinalPos), 0.05f);

  play.Seconds(4);
  EXPECT_FALSE(lock.currentLockState);
  EXPECT_TRUE(lock.redRef->IsActiveSelf());
  EXPECT_FALSE(lock.greenRef->IsActiveSelf());
  EXPECT_LT(Vec3::Distance(top.LocalPosition(), topClosed), 0.05f);
  EXPECT_LT(Vec3::Distance(bottom.LocalPosition(), bottomClosed), 0.05f);

  play.Seconds(4);
  const engine::Node& right = *play.Runtime().GetScene().Find("Rig/Handle Right/Handle");
  EXPECT_LT(right.Position().x, top.Position().x - 0.2f);  // the closed gate stopped it
}

}  // namespace
