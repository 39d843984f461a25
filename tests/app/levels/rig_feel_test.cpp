// The feel of the shipped rig, played on the real game scene: a steady pull tears a rope only after
// the rope showed red, a torn bowl drops, a won bowl settles upright with its water, the HUD's
// restart button restarts without touching the play field, the fail panel says why, and the best
// stars of a level survive a restart of the game.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/command.h"
#include "app/runner/input_script.h"
#include "app/tools/levels_tool.h"
#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/rope.h"
#include "engine/render/drop_spawner.h"
#include "engine/store/pref_store.h"
#include "engine/ui/button.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"
#include "game/flow/level_controller.h"
#include "game/flow/level_manager.h"
#include "game/flow/ui_manager.h"
#include "game/rig/drag_mover_hidden_controller.h"
#include "game/rig/drag_mover_object.h"
#include "game/rig/finish_controller.h"
#include "game/rig/glass_character_controller.h"

namespace {

namespace fs = std::filesystem;
using engine::Vec3;

const fs::path kContent = fs::path(ROPEBOWL_SOURCE_DIR) / "content";

fs::path TempDir(const std::string& what) {
  return fs::temp_directory_path() / ("ropebowl-feel-" + std::to_string(::getpid()) + "-" + what);
}

// How red a handle's rope is drawn: 0 in its standard colour, 1 at its tear length.
float Redness(const game::DragMoverObject& h) {
  const float length = h.mRope->CurrentLength();
  return std::clamp((length - h.minLengthValue) / (h.tmpMaxLength - h.minLengthValue), 0.0f, 1.0f);
}

struct Pull {
  double firstRed = -1;
  double tore = -1;
};

// Grabs handle `index` 1.6 s after the load and moves the finger sideways away from the bowl at
// `speed` world units a second for `distance`, then holds it there; reports when a rope first
// showed red and when the rig tore.
Pull PullAway(app::LevelPlay& play, size_t index, float speed, float distance, double holdSeconds) {
  engine::Runtime& rt = play.Runtime();
  play.Seconds(1.6);
  game::GlassCharacterController* glass = game::GlassCharacterController::Instance;
  game::DragMoverObject* handle = glass->dragMoverObjects.at(index);
  engine::Camera* camera = engine::Camera::Main(rt.GetScene());
  auto screen = [&](Vec3 w) { return camera->WorldToScreenPoint(w).XY(); };
  const Vec3 start = handle->GetNode().Position();
  const Vec3 away{start.x < glass->GetNode().Position().x ? -1.0f : 1.0f, 0, 0};
  rt.GetInput().InjectPointerDown(screen(start));
  Pull pull;
  const double dt = app::LevelPlay::kFrameSeconds;
  for (double t = 0; t < distance / speed + holdSeconds && pull.tore < 0; t += dt) {
    const float travelled = std::min(distance, static_cast<float>(speed * t));
    rt.GetInput().InjectPointerMove(screen(start + away * travelled));
    play.Step();
    for (const game::DragMoverObject* h : glass->dragMoverObjects) {
      if (pull.firstRed < 0 && h->isActive && Redness(*h) > 0) pull.firstRed = t;
    }
    if (glass->isBroken) pull.tore = t;
  }
  return pull;
}

// The side handle with the open screen behind it: the one nearer its edge of the screen. A rig
// walking left along a ceiling has its left handle in front, where spikes, gates and crates stand
// in the way of a pull; the trailing one has only the edge of the screen beyond it.
size_t OuterSideHandle(const app::LevelPlay& play) {
  const std::vector<Vec3>& handles = play.Level()->handlePositions;
  return handles.size() > 1 && std::fabs(handles[1].x) > std::fabs(handles[0].x) ? 1 : 0;
}

TEST(RigFeel, ASteadyPullOfTheOuterSideHandleTearsItsRopeOnEveryLevelAfterVisibleRed) {
  const fs::path data = TempDir("steady");
  const int32_t levels = app::CountLevels(data);
  ASSERT_GE(levels, 4);
  for (int32_t level = 0; level < levels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    app::LevelPlay play(level, data);
    // A finger's steady pace: 3 units (about 320 pixels) a second, out to 10 units, then held.
    const Pull pull = PullAway(play, OuterSideHandle(play), 3, 10, 4);
    ASSERT_GE(pull.tore, 0) << "the rope tore";
    ASSERT_GE(pull.firstRed, 0);
    EXPECT_GE(pull.tore - pull.firstRed, 0.25) << "red showed long enough to back off";
    EXPECT_LE(pull.tore - pull.firstRed, 4.0) << "a steady pull tears within a few seconds of the first red";
    // The torn bowl drops from where it was, and the fail panel says why.
    game::GlassCharacterController* glass = game::GlassCharacterController::Instance;
    const float tornAt = glass->GetNode().Position().y;
    float highest = tornAt;
    for (int f = 0; f < 150; ++f) {
      play.Step();
      highest = std::max(highest, glass->GetNode().Position().y);
    }
    EXPECT_LT(highest, tornAt + 0.1f) << "the torn bowl never rises";
    const game::UIManager* ui = game::UIManager::Instance;
    ASSERT_TRUE(ui->failPanel->IsActiveInHierarchy());
    EXPECT_EQ(ui->failReasonText->Text(), "The rope tore");
  }
  fs::remove_all(data);
}

TEST(RigFeel, AFlickAtAFingersPaceShowsRedForAQuarterSecondBeforeAnyTear) {
  const fs::path data = TempDir("flick");
  // 3,000 pixels a second on the 1080 x 1920 screen is 28 world units a second.
  int tears = 0;
  for (const float distance : {3.0f, 5.0f, 8.0f}) {
    SCOPED_TRACE("flick of " + std::to_string(distance));
    app::LevelPlay play(0, data);
    const Pull pull = PullAway(play, 0, 28, distance, 2);
    if (pull.tore >= 0) {
      ++tears;
      ASSERT_GE(pull.firstRed, 0);
      EXPECT_GE(pull.tore - pull.firstRed, 0.25);
    }
  }
  EXPECT_GE(tears, 1) << "a flick far enough tears the rope";
  fs::remove_all(data);
}

TEST(RigFeel, AWonBowlSettlesUprightInTheZoneAndKeepsItsWater) {
  const fs::path data = TempDir("win");
  app::LevelPlay play(0, data);
  play.Play(app::LoadInputScript(app::SolutionPath(0)));
  for (int f = 0; f < 60 * 30 && !play.Won(); ++f) play.Step();
  ASSERT_TRUE(play.Won());
  const game::GlassCharacterController* glass = game::GlassCharacterController::Instance;
  const float kept = glass->liquidFillAmount;
  const Vec3 zone = game::FinishController::Instance->GetNode().Position();
  for (const double after : {1.0, 2.0}) {
    SCOPED_TRACE(std::to_string(after) + " s after the win");
    play.Seconds(1.0);
    const engine::Quat q = glass->GetNode().Rotation();
    const float rollDegrees = 2 * std::asin(std::min(1.0f, std::fabs(q.z))) * 57.29578f;
    EXPECT_LT(rollDegrees, 3.0f) << "upright";
    EXPECT_FLOAT_EQ(glass->liquidFillAmount, kept) << "no water poured out after the finish";
    EXPECT_LT(Vec3::Distance(glass->GetNode().Position(), {zone.x, zone.y, glass->GetNode().Position().z}), 0.5f)
        << "inside the finish zone";
  }
  EXPECT_TRUE(game::UIManager::Instance->successPanel->IsActiveInHierarchy());
  fs::remove_all(data);
}

TEST(RigFeel, TheRestartButtonRestartsTheLevelAndNeverGrabsAHandleUnderIt) {
  const fs::path data = TempDir("restart");
  app::LevelPlay play(0, data);
  play.Seconds(2.0);
  engine::Runtime& rt = play.Runtime();
  engine::Button* restart = engine::Button::FindVisibleBoundTo(rt.GetScene(), "RestartLevel");
  ASSERT_NE(restart, nullptr) << "the HUD shows a restart button";
  const game::LevelManager* manager = game::LevelManager::Instance;
  const int64_t loads = manager->LoadCount();
  // Put a handle right under the button, as a level might: a press on the button must not grab it.
  game::DragMoverObject* handle = game::GlassCharacterController::Instance->dragMoverObjects.at(0);
  const engine::Vec2 at = restart->GetNode().GetComponent<engine::UiRect>()->ScreenRectNow().Center();
  engine::Camera* camera = engine::Camera::Main(rt.GetScene());
  const Vec3 under = camera->ScreenToWorldPoint({at.x, at.y, 0});
  handle->GetNode().Parent()->SetPosition({under.x, under.y, 0});
  play.Step();
  rt.GetInput().InjectPointerDown(at);
  play.Step();
  EXPECT_FALSE(handle->myDragController->isFollowingMouse) << "the press stayed with the UI";
  EXPECT_EQ(manager->LoadCount(), loads);
  rt.GetInput().InjectPointerUp(at);
  play.Step();
  EXPECT_EQ(manager->LoadCount(), loads + 1) << "one tap restarted the level";
  EXPECT_EQ(manager->levelID, 0);
  fs::remove_all(data);
}

TEST(RigFeel, TheBestStarsOfALevelAreKeptAcrossRunsAndNeverLowered) {
  const fs::path data = TempDir("stars");
  fs::remove_all(data);
  fs::create_directories(data);
  auto run = [&](const fs::path& script, double seconds) {
    std::ostringstream out, err;
    const int code = app::RunCommand({"run", "--headless", "--data-dir", data.string(), "--content", kContent.string(),
                                      "--script", script.string(), "--seconds", std::to_string(seconds)},
                                     out, err);
    EXPECT_EQ(code, 0) << err.str();
    return code == 0 ? nlohmann::json::parse(out.str()) : nlohmann::json::object();
  };
  const nlohmann::json won = run(app::SolutionPath(0), 14);
  ASSERT_EQ(won["panel"], "success");
  const int stars = won["stars"].get<int>();
  EXPECT_GE(stars, 2) << "the shipped solution plays carefully";
  EXPECT_LE(stars, 3);
  {
    engine::PrefStore store(data / engine::PrefStore::kFileName);
    EXPECT_EQ(store.GetText("LevelStars"), std::to_string(stars));
  }
  // A second run of the same level, lost: the stars stay.
  const fs::path nothing = data / "idle.json";
  std::ofstream(nothing) << R"({"events": []})";
  const nlohmann::json again = run(nothing, 2);
  EXPECT_EQ(again["level_index"], 0);
  EXPECT_EQ(again["stars"], stars);
  fs::remove_all(data);
}

TEST(RigFeel, ARigThatLosesEveryRopeFailsAndOneThatKeepsARopePlaysOn) {
  const fs::path data = TempDir("ropes-lost");
  app::LevelPlay play(0, data);
  play.Seconds(2.0);
  game::GlassCharacterController* glass = game::GlassCharacterController::Instance;
  const game::UIManager* ui = game::UIManager::Instance;
  // Two handles lost as a trap takes them: the last rope still holds the bowl.
  for (size_t i = 0; i < 2; ++i) {
    glass->dragMoverObjects[i]->SevereRopeConnection();
    glass->OnHandleSevered();
  }
  play.Seconds(3.0);
  EXPECT_FALSE(ui->failPanel->IsActiveInHierarchy()) << "one rope left: the level plays on";
  EXPECT_TRUE(glass->dragMoverObjects[2]->isActive);
  glass->dragMoverObjects[2]->SevereRopeConnection();
  glass->OnHandleSevered();
  play.Seconds(2.1);
  ASSERT_TRUE(ui->failPanel->IsActiveInHierarchy()) << "no rope left: the level is lost";
  EXPECT_EQ(ui->failReasonText->Text(), "Every rope was lost");
  fs::remove_all(data);
}

TEST(RigFeel, ATrapShattersTheBowlIntoFlyingPiecesAndTheFailPanelSaysItBroke) {
  const fs::path data = TempDir("trap");
  app::LevelPlay play(3, data);  // Level Trap: spikes below the rig
  game::GlassCharacterController* glass = game::GlassCharacterController::Instance;
  // The side handles let go, then the top one lowers the bowl onto the spikes.
  nlohmann::json events = nlohmann::json::array(
      {{{"at", 1.6}, {"pointer", "down"}, {"world", {-3, 4}}}, {{"at", 1.7}, {"pointer", "up"}},
       {{"at", 1.85}, {"pointer", "down"}, {"world", {3, 4}}}, {{"at", 1.95}, {"pointer", "up"}},
       {{"at", 2.8}, {"pointer", "down"}, {"world", {0, 6}}}});
  for (int k = 1; k <= 40; ++k) {
    events.push_back({{"at", 2.8 + k / 30.0}, {"pointer", "move"}, {"world", {0.6 * k / 40, 6 - 4.0 * k / 40}}});
  }
  play.Play(app::ParseInputScript({{"events", events}}, "trap"));
  for (int f = 0; f < 60 * 6 && !glass->isBroken; ++f) play.Step();
  ASSERT_TRUE(glass->isBroken);
  std::vector<Vec3> before;
  for (const engine::Node* piece : glass->brokenItemsTransforms) before.push_back(piece->Position() - glass->GetNode().Position());
  play.Seconds(0.3);
  int apart = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const Vec3 now = glass->brokenItemsTransforms[i]->Position() - glass->GetNode().Position();
    apart += (now - before[i]).Length() > 0.2f ? 1 : 0;
  }
  EXPECT_GE(apart, 4) << "the pieces fly apart instead of falling as a whole bowl";
  EXPECT_FALSE(glass->realBowl->IsActiveSelf());
  EXPECT_GT(glass->dripSpawner->SpawnedCount(), 0) << "the water splashes out in drops";
  play.Seconds(2.0);
  EXPECT_EQ(game::UIManager::Instance->failReasonText->Text(), "The bowl broke");
  fs::remove_all(data);
}

}  // namespace
