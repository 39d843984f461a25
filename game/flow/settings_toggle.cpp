/*
 * Connects a switch in the HUD to one of two stored settings. Reads and writes both go through
 * `Value()`, so the component keeps no copy of the state.
 */
#include "game/flow/settings_toggle.h"

#include "engine/scene_data/registry.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "sdk/data/data_model.h"

namespace engine {

// Gives the enum the texts by which scene data names its values.
template <>
struct EnumNames<game::SettingKind> {
  static constexpr std::array<std::pair<std::string_view, game::SettingKind>, 2> kValues{
      {{"Sound", game::SettingKind::Sound}, {"Vibration", game::SettingKind::Vibration}}};
};

}  // namespace engine

namespace game {

// Returns a reference, so that `Toggle` writes to the stored setting itself.
sdk::BrixBool& SettingsToggle::Value() const {
  return setting == SettingKind::Sound ? sdk::DataModel::IsSoundOpen() : sdk::DataModel::IsVibrationOpen();
}

bool SettingsToggle::IsOn() const { return Value().Value(); }

// The refresh has to follow the write, as it reads the setting back.
void SettingsToggle::Toggle() {
  Value().Value(!Value().Value());
  Refresh();
}

// Label and icon are each optional; vibration switched off reads "VIBRATION OFF".
void SettingsToggle::Refresh() {
  const bool on = IsOn();
  if (label) label->SetText(std::string(setting == SettingKind::Sound ? "SOUND" : "VIBRATION") + (on ? " ON" : " OFF"));
  if (icon) icon->SetColor(on ? onColor : offColor);
}

void RegisterSettingsToggle(engine::ComponentRegistry& registry) {
  registry.Register<SettingsToggle>("SettingsToggle")
      .Field("setting", &SettingsToggle::setting)
      .Field("label", &SettingsToggle::label)
      .Field("icon", &SettingsToggle::icon)
      .Field("onColor", &SettingsToggle::onColor)
      .Field("offColor", &SettingsToggle::offColor)
      .Operation("Toggle", &SettingsToggle::Toggle);
}

}  // namespace game
