// First-time hints of the shipped scene, as a new player meets them: the finger on the first level
// until the first grab, and one line per new kind of item, each shown once even after a restart.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"
#include "game/flow/hint_controller.h"
#include "game/flow/level_manager.h"
#include "sdk/data/brix_data.h"
#include "sdk/data/data_model.h"
#include "sdk/services/analytics/analytics_test_support.h"
#include "support/game_scene.h"

namespace game {
namespace {

class HintControllerTest : public services_test::ServicesTest {
 protected:
  void Launch(int32_t level) {
    sdk::DataModel::CurrentLevel().Value(level);
    Rt().SetScreenSize(engine::kReferenceScreen);
    game_test::LoadShippedGame(Scene());
    Frames(2);
  }
  HintController& Hints() { return *Scene().Find("Canvas/HUD/Hints")->GetComponent<HintController>(); }
  engine::Node& Finger() { return *Scene().Find("Canvas/HUD/Hint Finger"); }
  /// The hint line on screen, or "" when none shows.
  std::string Line() {
    engine::Node* banner = Scene().Find("Canvas/HUD/Hint");
    if (!banner->IsActiveInHierarchy()) return "";
    return banner->GetComponentInChildren<engine::TextLabel>()->Text();
  }
  engine::Vec2 OnScreen(const char* path) {
    engine::Node* node = Scene().Find(path);
    EXPECT_NE(node, nullptr) << path;
    if (!node) return {};
    return engine::Camera::Main(Scene())->WorldToScreenPoint(node->Position()).XY();
  }
  engine::Vec2 FingerTip() {
    const engine::ScreenRect r = Finger().GetComponent<engine::UiRect>()->ScreenRectNow();
    return {r.min.x + r.Size().x * 0.49f, r.min.y + r.Size().y * 0.96f};
  }
  void Reload() {
    Rt().GetInput().InjectKeyDown(engine::Key::R);
    Frames(1);
  }
  static constexpr int kFill = 80;  // frames from a load until play has started (1.25 s), and a little
};

TEST_F(HintControllerTest, AFingerShowsADragFromTheTopHandleUntilTheFirstGrabAndNeverAgain) {
  Launch(0);
  EXPECT_FALSE(Finger().IsActiveSelf()) << "nothing while the bowl fills";
  Frames(kFill);
  ASSERT_TRUE(Finger().IsActiveSelf());
  EXPECT_EQ(Line(), "Drag a handle to move the bowl");
  const engine::Vec2 handle = OnScreen("Rig/Handle Top/Handle");
  EXPECT_LT(engine::Vec2::Distance(FingerTip(), handle), 60) << "the finger starts on the top handle";
  // Half way through its drag it has moved away from the handle, down and to the right.
  Frames(40);
  const engine::Vec2 dragged = FingerTip();
  EXPECT_GT(dragged.x, handle.x + 50);
  EXPECT_LT(dragged.y, handle.y - 50);

  Rt().GetInput().InjectPointerDown(handle);
  Frames(3);
  EXPECT_FALSE(Finger().IsActiveSelf()) << "the first grab ends the finger's hint";
  EXPECT_TRUE(Hints().WasShown(HintController::kDragKey));
  Rt().GetInput().InjectPointerUp(handle);
  Frames(2);

  Reload();
  Frames(kFill);
  EXPECT_FALSE(Finger().IsActiveSelf()) << "a player who has grabbed a handle is not shown again";
}

TEST_F(HintControllerTest, EachNewKindOfItemGetsItsLineOnceEvenAfterARestart) {
  sdk::BrixString("", "ShownHints").Value(",drag,");
  Launch(1);  // the level with the first walls
  Frames(kFill);
  EXPECT_FALSE(Finger().IsActiveSelf());
  EXPECT_EQ(Line(), "Stick a handle to a dark wall");
  // Both walls are one kind: the next line is the next kind's, once the first has had its time.
  Frames(static_cast<int>(Hints().hintSeconds * 60) + 2);
  EXPECT_EQ(Line(), "Hold the bowl in the green ring to win");
  Frames(static_cast<int>(Hints().hintSeconds * 60) + 2);
  EXPECT_EQ(Line(), "");
  EXPECT_TRUE(Hints().Pending().empty());

  // The game starts again (the store is what stays): the level shows no line any more.
  Reload();
  Frames(kFill);
  EXPECT_EQ(Line(), "");
  EXPECT_EQ(sdk::BrixString("", "ShownHints").Value(), ",drag,wall,finish,");
}

TEST_F(HintControllerTest, APlayerWhoStartsFurtherOnGetsTheLevelsHintsAndNoFingerAndGrabsThere) {
  Launch(1);  // a fresh store, on the level with the first walls
  Frames(kFill);
  EXPECT_FALSE(Finger().IsActiveSelf()) << "the finger belongs to the first level";
  EXPECT_EQ(Line(), "Stick a handle to a dark wall");
  EXPECT_FALSE(Hints().WasShown(HintController::kDragKey));

  const engine::Vec2 handle = OnScreen("Rig/Handle Top/Handle");
  Rt().GetInput().InjectPointerDown(handle);
  Frames(3);
  EXPECT_TRUE(Hints().WasShown(HintController::kDragKey)) << "the first grab counts on any level";
  EXPECT_EQ(Line(), "Stick a handle to a dark wall") << "and leaves the level's line up";
  Rt().GetInput().InjectPointerUp(handle);
  Frames(2);

  sdk::DataModel::CurrentLevel().Value(0);
  Reload();
  Frames(kFill);
  EXPECT_FALSE(Finger().IsActiveSelf()) << "a player who has grabbed is not shown the drag on the first level";
}

// A level opened straight away on a fresh store has every earlier kind unseen: its own new kind
// comes first, then the older ones, newest first. Levels are named, not numbered, so that the
// table holds when levels are added or moved.
struct FirstHintCase {
  const char* level;
  std::vector<std::string> lines;  // in the order shown
  friend void PrintTo(const FirstHintCase& c, std::ostream* os) { *os << c.level; }
};

class HintOrderTest : public HintControllerTest, public ::testing::WithParamInterface<FirstHintCase> {};

TEST_P(HintOrderTest, ALevelOpenedOnAFreshStoreShowsItsOwnNewKindFirst) {
  const FirstHintCase& c = GetParam();
  Rt().SetScreenSize(engine::kReferenceScreen);
  game_test::LoadShippedGame(Scene());
  const engine::Node* levels = Scene().Find("Level Manager");
  ASSERT_NE(levels, nullptr);
  int32_t index = -1;
  for (size_t i = 0; i < levels->ChildCount(); ++i) {
    if (levels->Child(i).Name() == c.level) index = static_cast<int32_t>(i);
  }
  ASSERT_GE(index, 1) << c.level << ": no such level after the first";
  sdk::DataModel::CurrentLevel().Value(index);
  Frames(2 + kFill);
  ASSERT_EQ(LevelManager::Instance->levelID, index);
  for (const std::string& line : c.lines) {
    EXPECT_EQ(Line(), line) << c.level;
    Frames(static_cast<int>(Hints().hintSeconds * 60) + 2);
  }
  EXPECT_EQ(Line(), "") << c.level << ": no more lines than the table's";
}

INSTANTIATE_TEST_SUITE_P(
    Levels, HintOrderTest,
    ::testing::Values(
        FirstHintCase{"Level Walls", {"Stick a handle to a dark wall", "Hold the bowl in the green ring to win"}},
        FirstHintCase{"Crate",
                      {"Carry the ball into the crate to break it", "Stick a handle to a dark wall",
                       "Hold the bowl in the green ring to win"}},
        FirstHintCase{"Cannon",
                      {"Carry the ball into the cannon to fire it", "Carry the ball into the crate to break it",
                       "Stick a handle to a dark wall", "Hold the bowl in the green ring to win"}},
        FirstHintCase{"Trap Door",
                      {"Touch the switch with a handle to open the gate", "Stick a handle to a dark wall",
                       "Hold the bowl in the green ring to win"}}),
    [](const ::testing::TestParamInfo<FirstHintCase>& info) {
      std::string name = info.param.level;
      std::erase(name, ' ');
      return name;
    });

// What the controller keeps from a level's start goes with the component: a replaced part is the
// one used from the next frame on, a removed item's hint is dropped, and nothing freed is read.
TEST_F(HintControllerTest, APartReplacedOrAnItemRemovedDuringPlayIsNeverUsedAfterItGoes) {
  Launch(0);
  Frames(kFill);
  ASSERT_TRUE(Finger().IsActiveSelf());
  Scene().Destroy(*Finger().GetComponent<engine::UiRect>());
  Frames(1);
  auto& rect = Finger().AddComponent<engine::UiRect>();
  rect.position = {-1000, -1000};
  Frames(2);
  const engine::Vec2 placed = rect.position;
  EXPECT_NE(placed, engine::Vec2(-1000, -1000)) << "the new rectangle places the finger";
  Frames(30);
  EXPECT_NE(rect.position, placed) << "and moves it with the drag";

  // On a level with two unseen kinds, the second kind's only item goes while the first one's line shows.
  sdk::BrixString("", "ShownHints").Value(",drag,");
  sdk::DataModel::CurrentLevel().Value(1);
  Reload();
  Frames(kFill);
  ASSERT_EQ(Line(), "Stick a handle to a dark wall");
  ASSERT_EQ(Hints().Pending().size(), 1u);
  Scene().Destroy(*const_cast<ItemHint*>(Hints().Pending().front()));
  Frames(1);
  EXPECT_TRUE(Hints().Pending().empty());
  Frames(static_cast<int>(Hints().hintSeconds * 60) + 2);
  EXPECT_EQ(Line(), "") << "no line for an item that is gone";
  EXPECT_FALSE(Hints().WasShown("finish"));
}

TEST_F(HintControllerTest, AHintLineGoesWhenTheLevelEnds) {
  sdk::BrixString("", "ShownHints").Value(",drag,");
  Launch(1);
  Frames(kFill);
  ASSERT_NE(Line(), "");
  Scene().Find("Canvas/Fail Panel")->SetActive(true);
  Frames(1);
  EXPECT_EQ(Line(), "") << "a result panel hides the hint";
}

}  // namespace
}  // namespace game
