// First-time hints of the shipped scene, as a new player meets them: the finger on the first level
// until the first grab, and one line per new kind of item, each shown once even after a restart.

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"
#include "game/flow/hint_controller.h"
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
