// The shipped scene's sound cues: what the player hears and feels at a level's start, on a button,
// at the win, when the rope tears and when the bowl breaks (the silent backend records every sound,
// the haptics stand-in every pattern).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/ui/button.h"
#include "game/flow/game_manager.h"
#include "game/flow/sound_trigger.h"
#include "game/rig/glass_character_controller.h"
#include "platform/haptics/haptics.h"
#include "sdk/data/data_model.h"
#include "sdk/services/analytics/analytics_test_support.h"
#include "support/game_scene.h"

namespace game {
namespace {

class SoundTriggerTest : public services_test::ServicesTest {
 protected:
  void Launch() {
    engine::SetAudioBackend(nullptr);
    platform::ResetHaptics();
    game_test::LoadShippedGame(Scene());
    Frames(120);  // the fill is over: the level plays
  }
  /// The clips started since the last call.
  std::vector<std::string> Heard() {
    std::vector<std::string> clips;
    for (const auto& p : engine::SilentAudio()->Record()) clips.push_back(p.clip);
    engine::SilentAudio()->ClearRecord();
    return clips;
  }
  /// The haptic patterns played since the last call.
  static std::vector<platform::HapticPattern> Felt() {
    std::vector<platform::HapticPattern> felt = platform::RecordedHaptics();
    platform::ResetHaptics();
    return felt;
  }
  static bool Has(const std::vector<std::string>& clips, const std::string& part) {
    for (const std::string& c : clips)
      if (c.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SoundTriggerTest, ALevelStartsQuietlyAndAWinAButtonAndABreakEachSoundOnce) {
  Launch();
  ASSERT_NE(engine::SilentAudio(), nullptr);
  EXPECT_TRUE(Heard().empty()) << "loading a level, hiding ropes and filling the bowl make no sound";
  EXPECT_TRUE(Felt().empty());

  // The win: the finish zone lets its confetti fly, as it does when the hold timer fills.
  engine::Node* confetti = Scene().Find("Finish Zone/Confetti");
  ASSERT_NE(confetti, nullptr);
  confetti->SetActive(true);
  Frames(1);
  EXPECT_TRUE(Has(Heard(), "success"));
  EXPECT_EQ(Felt(), std::vector{platform::HapticPattern::Success});
  GameManager::Instance->OnLevelSuccess();
  Frames(120);
  EXPECT_FALSE(Has(Heard(), "success")) << "the confetti sounds once";
  // The panel's button plays the click.
  engine::Button* claim = engine::Button::FindVisibleBoundTo(Scene(), "Button_OnSuccessClaim");
  ASSERT_NE(claim, nullptr);
  claim->Click();
  Frames(2);
  EXPECT_TRUE(Has(Heard(), "button"));
  EXPECT_EQ(Felt(), std::vector{platform::HapticPattern::LightImpact}) << "a click";

  Frames(120);  // the next level has filled
  Heard();
  Felt();
  GlassCharacterController::Instance->SevereRopeConnections();
  Frames(2);
  EXPECT_TRUE(Has(Heard(), "woosh")) << "a torn rope";
  const std::vector<platform::HapticPattern> torn = Felt();
  EXPECT_FALSE(torn.empty());
  EXPECT_EQ(std::count(torn.begin(), torn.end(), platform::HapticPattern::HeavyImpact), static_cast<long>(torn.size()));

  GlassCharacterController::Instance->BreakGlass();
  Frames(2);
  const std::vector<std::string> broken = Heard();
  EXPECT_TRUE(Has(broken, "pop")) << "the bowl's pieces";
  EXPECT_EQ(std::count_if(broken.begin(), broken.end(), [](const std::string& c) { return c.find("pop") != std::string::npos; }), 1);
  EXPECT_EQ(Felt(), std::vector{platform::HapticPattern::Failure});

  // With the player's vibration switch off a click still sounds and no longer shakes.
  sdk::DataModel::IsVibrationOpen().Value(false);
  engine::Node* cues = Scene().Find("Sound Cues");
  ASSERT_NE(cues, nullptr);
  cues->GetComponent<SoundTrigger>()->PlaySound("button");
  EXPECT_TRUE(Has(Heard(), "button"));
  EXPECT_TRUE(Felt().empty());
}

}  // namespace
}  // namespace game
