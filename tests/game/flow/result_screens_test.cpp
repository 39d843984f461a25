// The result panels of the shipped game scene, pressed with the pointer as a player presses them,
// over the simulated ad network: what each button pays and advances, which ad it asks for and
// what reaches the store and events.jsonl.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/store/pref_store.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/swing.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"
#include "game/flow/end_screen_controller.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_controller.h"
#include "game/rig/finish_controller.h"
#include "game/rig/glass_character_controller.h"
#include "game/flow/level_manager.h"
#include "game/flow/multiply_manager.h"
#include "game/flow/ui_manager.h"
#include "sdk/services/analytics/analytics_test_support.h"
#include "support/game_scene.h"

namespace game {
namespace {

using platform::EventParams;

// Plays the result panels by injected pointer input and checks each outcome from three sides: the
// live labels and panels, the analytics events that were delivered, and the store file opened
// afresh. The helpers use ASSERT, which only leaves the helper itself, so a test goes on after a
// failed Launch, Win or Tap.
class ResultScreensTest : public services_test::ServicesTest {
 protected:
  /// The shipped scene on the reference screen, run until the ads are loaded.
  void Launch(int32_t counter = 0, bool earnReward = true) {
    // The profile is set before the scene loads, so that the network starts with it. Its 0.5 s
    // start and 1.0 s load add up to 1.5 s, which the 120 frames at the end of Launch have to
    // cover; raise them together.
    platform::ads::AdProfile profile;
    profile.initSeconds = 0.5;
    profile.loadSeconds = 1.0;
    profile.closeAfterSeconds = 2.0;
    profile.earnReward = earnReward;
    platform::ads::SetAdProfile(profile);
    // Written before the load, because the scene picks its first level from the counter. A value
    // changed after Launch needs ResetLevel and LoadLevel to reach the screen.
    sdk::DataModel::CurrentLevel().Value(counter);
    Rt().SetScreenSize(engine::kReferenceScreen);
    game_test::LoadShippedGame(Scene());
    // The managers' Instance pointers are read right below, so the scene gets one frame to start
    // first.
    Frames(1);
    ASSERT_NE(LevelManager::Instance, nullptr);
    ASSERT_NE(UIManager::Instance, nullptr);
    // The tests take counters modulo Levels(), so an empty level list has to stop here.
    ASSERT_GT(Levels(), 0);
    Frames(120);  // the ad network starts and loads
  }
  int Levels() const { return static_cast<int>(LevelManager::Instance->levelControllers.size()); }
  UIManager& Ui() const { return *UIManager::Instance; }
  void Win() {
    GameManager::Instance->OnLevelSuccess();
    // The success panel comes up with a delay, unlike the fail panel in Lose, which is there after
    // one frame.
    Frames(91);
    ASSERT_TRUE(Ui().successPanel->IsActiveInHierarchy());
  }
  void Lose() {
    GameManager::Instance->OnLevelFailed();
    Frames(1);
    ASSERT_TRUE(Ui().failPanel->IsActiveInHierarchy());
  }
  /// A tap in the middle of the visible button bound to `operation`: down, a frame, up, a frame.
  void Tap(const std::string& operation) {
    // Searches by the bound operation and not by node name, and only among visible buttons, so the
    // panel that holds the button has to be up before the tap.
    engine::Button* button = engine::Button::FindVisibleBoundTo(Scene(), operation);
    ASSERT_NE(button, nullptr) << operation;
    // The point is worked out once, before the press, so that down and up land on the same spot
    // even if the button moves in between.
    const engine::Vec2 at = button->GetComponent<engine::UiRect>()->ScreenRectNow().Center();
    Rt().GetInput().InjectPointerDown(at);
    Frames(1);
    EXPECT_TRUE(engine::EventSystem::Of(Scene()).IsPointerOverControl());
    Rt().GetInput().InjectPointerUp(at);
    Frames(1);
  }
  /// Stops the arrow where it is and points it at `multiplier`.
  void PointArrowAt(int32_t multiplier) {
    engine::Swing* swing = Scene().FindComponent<engine::Swing>();
    ASSERT_NE(swing, nullptr);
    // The swing goes off first; left running, it would move the arrow on and replace the
    // multiplier in a later frame.
    swing->SetEnabled(false);
    MultiplyManager::Instance->SetToX(multiplier);
  }
  // Picks the events called `name` out of what event-analytics received and keeps their order, so
  // a test can check how many there were as well as what they carried.
  std::vector<platform::DeliveredEvent> Events(std::string_view name) {
    std::vector<platform::DeliveredEvent> out;
    for (auto& e : DeliveredBy("event-analytics")) {
      if (e.name == name) out.push_back(std::move(e));
    }
    return out;
  }
  // A missing parameter reads as "(none)", so a comparison fails with a readable message instead
  // of following a null pointer.
  static std::string Text(const EventParams& p, std::string_view name) {
    const platform::EventValue* v = p.Find(name);
    return v ? v->ToText() : "(none)";
  }
  /// What the store file holds now, read through a connection of its own.
  int32_t Stored(const char* key) const {
    // A second connection sees only what has reached the file, so a value that the game holds in
    // memory alone does not pass.
    engine::PrefStore store(dir_.path() / engine::PrefStore::kFileName);
    const engine::PrefValue* v = store.Find(key);
    // -1 tells a key that was never written from a stored 0. A value of another type makes
    // std::get throw.
    return v ? std::get<int32_t>(*v) : -1;
  }
  int32_t Counter() const { return Stored("CurrentLevel"); }
  int32_t Gold() const { return Stored("GoldCount"); }
};

TEST_F(ResultScreensTest, ClaimWithAnInterstitialPaysFiftyAndLoadsTheNextLevelWhenTheAdCloses) {
  Launch(0);
  sdk::DataModel::AdsTime().Value(0);  // an interstitial is due at every opportunity
  Win();
  Tap("Button_OnSuccessClaim");
  // Read before the ad closes: the event belongs to the showing of the ad, not to its result.
  const auto shows = Events("AdShow");
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(Text(shows[0].params, "context"), "success_multiply");
  EXPECT_EQ(Text(shows[0].params, "reward"), "coin");
  EXPECT_EQ(Text(shows[0].params, "ad_type"), "interstitial");
  // While the ad is up nothing has moved on.
  EXPECT_EQ(Counter(), 0);
  EXPECT_EQ(Gold(), 0);
  EXPECT_TRUE(Ui().successPanel->IsActiveInHierarchy());

  Frames(150);  // the viewer closes the ad after 2 s
  EXPECT_EQ(Counter(), 1);
  EXPECT_EQ(Gold(), 50);
  // The modulo keeps the check right for any number of levels; with a single one, level 0 simply
  // loads again.
  EXPECT_EQ(LevelManager::Instance->levelID, 1 % Levels());
  EXPECT_FALSE(Ui().successPanel->IsActiveInHierarchy());
  // The label counts from one, so counter 1 reads as level 2.
  EXPECT_EQ(Ui().levelText->Text(), "LEVEL 2");
  EXPECT_EQ(Ui().coinText->Text(), "50");
  const auto changes = Events("ResourceChange");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].params, (EventParams{{"resource_name", "coin"},
                                            {"change_amount", 50},
                                            {"balance", 50},
                                            {"context", "level_success_ui"}}));
}

// The counter runs on past the number of levels and only the level index wraps. With 10 levels the
// claim takes the counter from 9 to 10, the index becomes 10 % 10 = 0 and the label reads "LEVEL
// 11".
TEST_F(ResultScreensTest, ClaimOnTheLastLevelWrapsToTheFirstAndShowsTheCounter) {
  Launch(0);
  const int32_t last = Levels() - 1;
  sdk::DataModel::CurrentLevel().Value(last);
  sdk::DataModel::GoldCount().Value(120);
  // Launch has already loaded level 0, so the new counter needs a reset and a load to bring the
  // last level up.
  LevelManager::Instance->ResetLevel();
  LevelManager::Instance->LoadLevel();
  Win();
  Tap("Button_OnSuccessClaim");  // no interstitial due: the claim goes through at once
  EXPECT_EQ(Counter(), last + 1);
  EXPECT_EQ(LevelManager::Instance->levelID, 0);
  EXPECT_EQ(Ui().levelText->Text(), "LEVEL " + std::to_string(last + 2));
  // 120 coins plus the 50 of a plain claim.
  EXPECT_EQ(Gold(), 170);
  EXPECT_EQ(Ui().coinText->Text(), "170");
  EXPECT_TRUE(Events("AdShow").empty());
}

TEST_F(ResultScreensTest, CountersAndCoinsAtTheLimitOfAnIntStopThereInsteadOfWrapping) {
  constexpr int32_t kMax = 2147483647;
  Launch(0);
  sdk::DataModel::CurrentLevel().Value(kMax);
  // Leaves room for 47 coins, so a payment of 50 cannot fit whole.
  sdk::DataModel::GoldCount().Value(2147483600);
  LevelManager::Instance->ResetLevel();
  LevelManager::Instance->LoadLevel();
  // The label is one above the counter and so one above the largest int; it comes out positive
  // only if the sum is made in a wider type.
  EXPECT_EQ(Ui().levelText->Text(), "LEVEL 2147483648");
  // Starts before the claim, since both warnings are written while it is carried out.
  engine::LogCapture log;
  Win();
  Tap("Button_OnSuccessClaim");
  EXPECT_EQ(Counter(), kMax);
  EXPECT_EQ(Gold(), kMax);
  EXPECT_EQ(Ui().coinText->Text(), "2147483647");
  EXPECT_EQ(Ui().levelText->Text(), "LEVEL 2147483648");
  EXPECT_TRUE(log.Contains("\"GoldCount\" is at 2147483600 and cannot take 50 more", engine::LogLevel::Warning));
  EXPECT_TRUE(log.Contains("\"CurrentLevel\" is at 2147483647 and cannot take 1 more", engine::LogLevel::Warning));
  // The record says what was paid, so that the changes add up to the balance.
  const auto changes = Events("ResourceChange");
  ASSERT_EQ(changes.size(), 1u);
  // 2147483600 + 47 = 2147483647: the event carries the part that was paid, not the 50 that were
  // asked for.
  EXPECT_EQ(Text(changes[0].params, "change_amount"), "47");
  EXPECT_EQ(Text(changes[0].params, "balance"), "2147483647");

  // A multiplier that a scene sets past any sense pays at most what fits.
  Win();
  // 1 << 30 is 1073741824; five times that is 5368709120, more than an int holds, so the amount
  // stops at kMax. With -5 it stops at the other end.
  MultiplyManager::Instance->endGameAmount = 1 << 30;
  PointArrowAt(5);
  EXPECT_EQ(MultiplyManager::Instance->CurrentMultiplyAmount(), kMax);
  EXPECT_EQ(MultiplyManager::Instance->moneyText->Text(), "2147483647");
  MultiplyManager::Instance->SetToX(-5);
  // The smallest int is written as -kMax - 1 because 2147483648 by itself is no int literal.
  EXPECT_EQ(MultiplyManager::Instance->CurrentMultiplyAmount(), -kMax - 1);
  // The skip key stops at the limit too.
  Rt().GetInput().InjectKeyDown(engine::Key::Z);
  Frames(1);
  EXPECT_EQ(Counter(), kMax);
}

// The amount is worked out when the reward arrives, not at the tap: 10 + 50 * 3 = 160, where the
// x2 of the tap would have given 110.
TEST_F(ResultScreensTest, MultiplyWithACompletedRewardedAdPaysWhatTheArrowShowsWhenTheRewardArrives) {
  Launch(2);
  sdk::DataModel::GoldCount().Value(10);
  Win();
  PointArrowAt(2);
  Tap("Button_OnSuccessMultiply");
  const auto shows = Events("AdShow");
  ASSERT_EQ(shows.size(), 1u);
  // The claim's interstitial carries the same context, so ad_type is what tells the two apart.
  EXPECT_EQ(Text(shows[0].params, "context"), "success_multiply");
  EXPECT_EQ(Text(shows[0].params, "ad_type"), "video");
  // The arrow moves on to x3 while the ad plays: the reward reads it when it arrives.
  MultiplyManager::Instance->SetToX(3);
  EXPECT_EQ(Counter(), 2);
  Frames(150);
  EXPECT_EQ(Counter(), 3);
  EXPECT_EQ(Gold(), 160);
  EXPECT_EQ(Ui().coinText->Text(), "160");
  EXPECT_EQ(LevelManager::Instance->levelID, 3 % Levels());
  EXPECT_FALSE(Ui().successPanel->IsActiveInHierarchy());
  const auto changes = Events("ResourceChange");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].params, (EventParams{{"resource_name", "coin"},
                                            {"change_amount", 150},
                                            {"balance", 160},
                                            {"context", "level_success_ui"}}));
}

TEST_F(ResultScreensTest, ARewardedAdThatIsNotCompletedLeavesCounterCoinsAndPanelsAsTheyWere) {
  Launch(1, /*earnReward=*/false);
  Win();
  // Taken after the win, so that a load set off by the button would show as a difference.
  const int64_t loads = LevelManager::Instance->LoadCount();
  Tap("Button_OnSuccessMultiply");
  Frames(150);
  EXPECT_EQ(Counter(), 1);
  EXPECT_EQ(Gold(), 0);
  EXPECT_TRUE(Ui().successPanel->IsActiveInHierarchy());
  EXPECT_EQ(LevelManager::Instance->LoadCount(), loads);
  // The ad was shown; only its reward is missing, and without it neither the level nor the coins
  // move.
  EXPECT_EQ(Events("AdShow").size(), 1u);
  EXPECT_TRUE(Events("ResourceChange").empty());

  // The same on the fail panel's skip.
  LevelManager::Instance->ResetLevel();
  // The success panel is still up from the first half, so the level is started anew before it is
  // lost.
  LevelManager::Instance->LoadLevel();
  Lose();
  Tap("Button_OnFailSkip");
  Frames(150);
  EXPECT_EQ(Counter(), 1);
  EXPECT_TRUE(Ui().failPanel->IsActiveInHierarchy());
}

TEST_F(ResultScreensTest, RetryReloadsTheSameLevelWithoutCoins) {
  Launch(1);
  sdk::DataModel::GoldCount().Value(30);
  Lose();
  const int64_t loads = LevelManager::Instance->LoadCount();
  Tap("Button_OnFailRetry");
  // The level index and the counter stay the same on a retry, so the load count is what proves
  // that a reload took place.
  EXPECT_EQ(LevelManager::Instance->LoadCount(), loads + 1);
  EXPECT_EQ(LevelManager::Instance->levelID, 1 % Levels());
  EXPECT_EQ(Counter(), 1);
  EXPECT_EQ(Gold(), 30);
  EXPECT_FALSE(Ui().failPanel->IsActiveInHierarchy());
  EXPECT_EQ(LevelManager::Instance->game_context, 1);
  EXPECT_TRUE(Events("ResourceChange").empty());
}

TEST_F(ResultScreensTest, SkipWithACompletedRewardedAdAdvancesWithoutCoins) {
  Launch(1);
  Lose();
  Tap("Button_OnFailSkip");
  const auto shows = Events("AdShow");
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(Text(shows[0].params, "context"), "level_fail");
  EXPECT_EQ(Text(shows[0].params, "reward"), "replay");
  EXPECT_EQ(Text(shows[0].params, "ad_type"), "video");
  Frames(150);
  // The skip moves the counter from 1 to 2 as a win would, but pays nothing and so sends no
  // ResourceChange.
  EXPECT_EQ(Counter(), 2);
  EXPECT_EQ(Gold(), 0);
  EXPECT_EQ(LevelManager::Instance->levelID, 2 % Levels());
  EXPECT_FALSE(Ui().failPanel->IsActiveInHierarchy());
  EXPECT_TRUE(Events("ResourceChange").empty());
}

// Samples the bar on each of 120 frames and compares the labels with the multiplier of that same
// frame, so a label that lags behind fails. Comparing whole sets demands that 2, 3 and 5 all turn
// up and that nothing else does.
TEST_F(ResultScreensTest, TheSwingingArrowOffersTwoThreeAndFiveTimesTheBase) {
  Launch(0);
  Win();
  MultiplyManager& bar = *MultiplyManager::Instance;
  std::set<int32_t> seen;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    seen.insert(bar.currentXMultiply);
    ASSERT_EQ(bar.amountText->Text(), "GET " + std::to_string(50 * bar.currentXMultiply));
    ASSERT_EQ(bar.moneyText->Text(), std::to_string(50 * bar.currentXMultiply));
  }
  EXPECT_EQ(seen, (std::set<int32_t>{2, 3, 5}));
}

TEST_F(ResultScreensTest, SetToXColoursTheArrowOnlyForTwoThreeAndFive) {
  Launch(0);
  Win();
  MultiplyManager& bar = *MultiplyManager::Instance;
  PointArrowAt(5);
  EXPECT_EQ(bar.arrow->GetColor(), bar.ColorX5);
  // 4 has no colour of its own: the amount follows, 50 * 4 = 200, while the arrow keeps the colour
  // of the x5 before it.
  bar.SetToX(4);
  EXPECT_EQ(bar.currentXMultiply, 4);
  EXPECT_EQ(bar.CurrentMultiplyAmount(), 200);
  EXPECT_EQ(bar.amountText->Text(), "GET 200");
  EXPECT_EQ(bar.moneyText->Text(), "200");
  EXPECT_EQ(bar.arrow->GetColor(), bar.ColorX5);
  bar.SetToX(2);
  EXPECT_EQ(bar.arrow->GetColor(), bar.ColorX2);
}

TEST_F(ResultScreensTest, EveryShippedLevelPlacesTheGlassAndTheFinishZoneWhereItSays) {
  Launch(0);
  for (int i = 0; i < Levels(); ++i) {
    SCOPED_TRACE(i);
    sdk::DataModel::CurrentLevel().Value(i);
    LevelManager::Instance->ResetLevel();
    LevelManager::Instance->LoadLevel();
    // The counter stays below Levels() here, so it is also the index of the loaded level.
    const LevelController& level = *LevelManager::Instance->levelControllers[static_cast<size_t>(i)];
    EXPECT_TRUE(level.GetNode().IsActiveSelf());
    ASSERT_NE(FinishController::Instance, nullptr);
    // Checked before a frame has run, so the finish zone has to be in place when LoadLevel
    // returns; the glass gets its frames further down.
    EXPECT_LT(engine::Vec3::Distance(FinishController::Instance->GetNode().Position(), level.finishHolderPos), 1e-4f);
    Frames(4);  // the glass takes its start pose over three frames and waits for its fill
    ASSERT_NE(GlassCharacterController::Instance, nullptr);
    EXPECT_LT(engine::Vec3::Distance(GlassCharacterController::Instance->GetNode().Position(), level.charPosition),
              1e-3f);
  }
}

TEST_F(ResultScreensTest, TheEndScreenShowsItsItemHolderAndSetsAHundredAsTheBase) {
  Launch(3);
  EndScreenController& end = *EndScreenController::Instance;
  // Not set in the scene: the first child of its node, taken on the first frame.
  ASSERT_NE(end.itemHolder, nullptr);
  EXPECT_EQ(end.itemHolder, &end.GetNode().Child(0));
  EXPECT_FALSE(end.itemHolder->IsActiveSelf());
  // Called directly, without playing to the end. It moves the counter from 3 to 4 and raises the
  // base that the multiplier works on from 50 to 100.
  end.OnLevelEnd();
  EXPECT_EQ(end.moneyText->Text(), "100");
  EXPECT_EQ(Counter(), 4);
  EXPECT_EQ(MultiplyManager::Instance->endGameAmount, 100);
  EXPECT_TRUE(end.itemHolder->IsActiveSelf());
  end.SetItemHolder(false);
  EXPECT_FALSE(end.itemHolder->IsActiveSelf());
}

}  // namespace
}  // namespace game
