/*
 * Turns changes in the scene into sounds by polling. `OnStart` takes a snapshot of the watched
 * emitter, node and component, and each late frame compares them with the last snapshot, takes a
 * new one and plays the cue if something happened. Direct calls to `Play` or `PlaySound` bypass
 * the snapshot and end in the same lookup by name.
 */
#include "game/flow/sound_trigger.h"

#include <array>
#include <string_view>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/particle_emitter.h"
#include "engine/scene_data/registry.h"
#include "sdk/data/helper.h"
#include "sdk/feedback/sound_manager.h"

namespace engine {
// The array size must match the number of entries when a vibration type is added.
template <>
struct EnumNames<sdk::VibrationType> {
  static constexpr std::array<std::pair<std::string_view, sdk::VibrationType>, 7> kValues{{
      {"Light", sdk::VibrationType::Light},
      {"Medium", sdk::VibrationType::Medium},
      {"Success", sdk::VibrationType::Success},
      {"Fail", sdk::VibrationType::Fail},
      {"Click", sdk::VibrationType::Click},
      {"Hard", sdk::VibrationType::Hard},
      {"MenuButton", sdk::VibrationType::MenuButton},
  }};
};
}  // namespace engine

namespace game {

// An unset target is stored as 0 or false.
void SoundTrigger::Remember() {
  emitterPlays_ = emitter ? emitter->PlayCount() : 0;
  wasActive_ = activates && activates->IsActiveInHierarchy();
  wasEnabled_ = disables && disables->IsActiveAndEnabled();
}

// Takes the starting state as the baseline, so a node that is already on makes no sound.
void SoundTrigger::OnStart() { Remember(); }

void SoundTrigger::OnLateFrame() {
  // A level reset switches things back without an event: only the changes towards the event sound.
  const bool played = emitter && emitter->PlayCount() > emitterPlays_;
  const bool cameOn = activates && activates->IsActiveInHierarchy() && !wasActive_;
  const bool wentOff = disables && !disables->IsActiveAndEnabled() && wasEnabled_;
  // Must come after the three comparisons, since it overwrites the values they use. Several events
  // in one frame give one sound: a play count going from 3 to 5 sounds once.
  Remember();
  if (played || cameOn || wentOff) Play();
}

void SoundTrigger::Play() { PlaySound(sound); }

// NOLINTNEXTLINE(performance-unnecessary-value-param): bound as a scene operation, whose text argument comes by value.
void SoundTrigger::PlaySound(std::string name) {
  sdk::SoundManager* manager = sdk::SoundManager::instance;
  if (!manager) return;
  // The cue is matched by `name`, but the manager is given that item's `soundName`. The first
  // match ends the search, so a later duplicate is never played.
  for (const sdk::SoundItem& item : manager->Sounds) {
    if (item.name == name) {
      ++plays_;
      manager->Play(item.soundName);
      // The sound manager's own switch does not silence the haptics: the player has one for each.
      if (vibration) sdk::Helper::Vibrate(*vibration);
      return;
    }
  }
  engine::Log::Warning("Sound trigger on \"" + GetNode().Path() + "\": the sound manager has no sound named \"" + name + "\"");
}

void RegisterSoundTrigger(engine::ComponentRegistry& registry) {
  registry.Register<SoundTrigger>("SoundTrigger")
      .Field("sound", &SoundTrigger::sound)
      .Field("emitter", &SoundTrigger::emitter)
      .Field("activates", &SoundTrigger::activates)
      .Field("disables", &SoundTrigger::disables)
      .Field("vibration", &SoundTrigger::vibration)
      .Operation("Play", &SoundTrigger::Play)
      .Operation("PlaySound", &SoundTrigger::PlaySound);
}

}  // namespace game
