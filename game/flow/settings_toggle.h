#pragma once
// A HUD switch for one of the player's persistent settings: sound (`IsSoundOpen`) or vibration
// (`IsVibrationOpen`). A button binds `Toggle`; the switch shows the setting's state in its label
// ("SOUND ON" / "SOUND OFF") and in its image's colour.

#include <string>

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {
class ComponentRegistry;
class Image;
class TextLabel;
}  // namespace engine

namespace sdk {
class BrixBool;
}

namespace game {

enum class SettingKind { Sound, Vibration };

class SettingsToggle : public engine::Component {
 public:
  SettingKind setting = SettingKind::Sound;
  engine::TextLabel* label = nullptr;
  engine::Image* icon = nullptr;
  engine::Color onColor{0.3f, 0.78f, 0.4f, 1};
  engine::Color offColor{0.55f, 0.55f, 0.6f, 1};

  /// Flips the setting (saved at once) and shows its new state.
  void Toggle();
  /// Whether the setting is on now.
  bool IsOn() const;
  /// Shows the setting's state: label text and icon colour.
  void Refresh();

  void OnEnable() override { Refresh(); }

 private:
  sdk::BrixBool& Value() const;
};

/// Registers "SettingsToggle": fields `setting` ("Sound" or "Vibration"), `label`, `icon`,
/// `onColor`, `offColor`; operation "Toggle".
void RegisterSettingsToggle(engine::ComponentRegistry& registry);

}  // namespace game
