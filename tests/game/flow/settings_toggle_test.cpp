// The HUD's sound and vibration switches of the shipped scene, in the settings menu behind the
// settings button, tapped as a player taps them.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"
#include "game/flow/settings_toggle.h"
#include "sdk/data/data_model.h"
#include "sdk/services/analytics/analytics_test_support.h"
#include "support/game_scene.h"

namespace game {
namespace {

// Finds the settings button, the menu and the switches by their scene paths, so renaming or moving
// one of these nodes breaks the tests. Taps go through the pointer, one frame down and one frame
// up, and hit whatever lies at the middle of the control.
class SettingsToggleTest : public services_test::ServicesTest {
 protected:
  void Launch() {
    Rt().SetScreenSize(engine::kReferenceScreen);
    game_test::LoadShippedGame(Scene());
    Frames(2);
  }
  /// Taps the settings button: the menu with the switches opens (or closes).
  void OpenSettings() {
    engine::Node* button = Scene().Find("Canvas/HUD/Settings Button");
    ASSERT_NE(button, nullptr);
    TapAt(button->GetComponent<engine::UiRect>()->ScreenRectNow().Center());
  }
  // Returns a reference, and ASSERT needs a function that returns void, so EXPECT reports the
  // missing path here.
  SettingsToggle& Toggle(const char* path) {
    engine::Node* node = Scene().Find(path);
    EXPECT_NE(node, nullptr) << path;
    return *node->GetComponent<SettingsToggle>();
  }
  // The switch is hit by its place on the screen, so the menu has to be open first.
  void Tap(SettingsToggle& toggle) { TapAt(toggle.GetComponent<engine::UiRect>()->ScreenRectNow().Center()); }
  void TapAt(engine::Vec2 at) {
    Rt().GetInput().InjectPointerDown(at);
    Frames(1);
    Rt().GetInput().InjectPointerUp(at);
    Frames(1);
  }
  static std::string Label(const SettingsToggle& t) { return t.label->Text(); }
};

// Starts from both settings on and flips them one at a time, checking the other each time, so a
// switch bound to the wrong setting shows up.
TEST_F(SettingsToggleTest, EachSwitchFlipsItsOwnPersistentSettingAndShowsIt) {
  Launch();
  engine::Node* menu = Scene().Find("Canvas/HUD/Settings Menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->IsActiveSelf()) << "the switches wait behind the settings button";
  OpenSettings();
  ASSERT_TRUE(menu->IsActiveSelf());
  SettingsToggle& sound = Toggle("Canvas/HUD/Settings Menu/Sound Toggle");
  SettingsToggle& vibration = Toggle("Canvas/HUD/Settings Menu/Vibration Toggle");
  EXPECT_TRUE(sdk::DataModel::IsSoundOpen().Value());
  EXPECT_EQ(Label(sound), "SOUND ON");
  EXPECT_EQ(Label(vibration), "VIBRATION ON");
  // The colour is taken from the scene instead of written out, so a new palette does not break the
  // test; it only has to change when off and come back when on.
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

  OpenSettings();
  EXPECT_FALSE(menu->IsActiveSelf()) << "a second tap closes the menu";
  EXPECT_TRUE(sdk::DataModel::IsSoundOpen().Value()) << "closing the menu changes no setting";
}

TEST_F(SettingsToggleTest, ASwitchShowsTheStoredStateWhenTheSceneStarts) {
  // Stored before the scene loads, so the label must come from the setting and not from a tap.
  sdk::DataModel::IsSoundOpen().Value(false);
  Launch();
  OpenSettings();
  EXPECT_EQ(Label(Toggle("Canvas/HUD/Settings Menu/Sound Toggle")), "SOUND OFF");
  EXPECT_EQ(Label(Toggle("Canvas/HUD/Settings Menu/Vibration Toggle")), "VIBRATION ON");
}

}  // namespace
}  // namespace game
