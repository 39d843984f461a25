// The HUD's sound and vibration switches of the shipped scene, tapped as a player taps them.

#include <gtest/gtest.h>

#include "engine/scene_data/loader.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"
#include "game/flow/settings_toggle.h"
#include "game/register_game.h"
#include "sdk/register_sdk.h"
#include "sdk/data/data_model.h"
#include "sdk/services/analytics/analytics_test_support.h"

namespace game {
namespace {

class SettingsToggleTest : public services_test::ServicesTest {
 protected:
  void Launch() {
    Rt().SetScreenSize(engine::kReferenceScreen);
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    engine::RegisterEngineComponents(registry);
    sdk::RegisterSdkComponents(registry);
    RegisterGameComponents(registry);
    engine::LoadScene(Scene(), engine::ScenePath("game"));
    Frames(2);
  }
  SettingsToggle& Toggle(const char* path) {
    engine::Node* node = Scene().Find(path);
    EXPECT_NE(node, nullptr) << path;
    return *node->GetComponent<SettingsToggle>();
  }
  void Tap(SettingsToggle& toggle) {
    const engine::Vec2 at = toggle.GetComponent<engine::UiRect>()->ScreenRectNow().Center();
    Rt().GetInput().InjectPointerDown(at);
    Frames(1);
    Rt().GetInput().InjectPointerUp(at);
    Frames(1);
  }
  static std::string Label(const SettingsToggle& t) { return t.label->Text(); }
};

TEST_F(SettingsToggleTest, EachSwitchFlipsItsOwnPersistentSettingAndShowsIt) {
  Launch();
  SettingsToggle& sound = Toggle("Canvas/HUD/Sound Toggle");
  SettingsToggle& vibration = Toggle("Canvas/HUD/Vibration Toggle");
  EXPECT_TRUE(sdk::DataModel::IsSoundOpen().Value());
  EXPECT_EQ(Label(sound), "SOUND ON");
  EXPECT_EQ(Label(vibration), "VIBRATION ON");
  const engine::Color on = sound.icon->GetColor();

  Tap(sound);
  EXPECT_FALSE(sdk::DataModel::IsSoundOpen().Value());
  EXPECT_TRUE(sdk::DataModel::IsVibrationOpen().Value()) << "the other switch stays";
  EXPECT_EQ(Label(sound), "SOUND OFF");
  EXPECT_FALSE(sound.icon->GetColor() == on);
  EXPECT_EQ(Label(vibration), "VIBRATION ON");

  Tap(vibration);
  EXPECT_FALSE(sdk::DataModel::IsVibrationOpen().Value());
  EXPECT_EQ(Label(vibration), "VIBRATION OFF");

  Tap(sound);
  EXPECT_TRUE(sdk::DataModel::IsSoundOpen().Value());
  EXPECT_EQ(Label(sound), "SOUND ON");
  EXPECT_TRUE(sound.icon->GetColor() == on);
}

TEST_F(SettingsToggleTest, ASwitchShowsTheStoredStateWhenTheSceneStarts) {
  sdk::DataModel::IsSoundOpen().Value(false);
  Launch();
  EXPECT_EQ(Label(Toggle("Canvas/HUD/Sound Toggle")), "SOUND OFF");
  EXPECT_EQ(Label(Toggle("Canvas/HUD/Vibration Toggle")), "VIBRATION ON");
}

}  // namespace
}  // namespace game
