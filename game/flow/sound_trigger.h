#pragma once
// Plays one of the sound manager's sounds when something happens in the scene, so that scene data
// binds sounds to events without the game code calling the sound manager: when a particle emitter
// starts a play (a cannon's muzzle flash, the finish's confetti), when a node comes on (the broken
// bowl's pieces), when a component goes off (a rope's connection as the rope tears), or when a
// bound operation calls `Play` (a button's click). A cue may also shake the phone: its `vibration`
// goes to the haptics with each sound it plays (the player's vibration switch still decides).

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "sdk/feedback/vibration_type.h"

namespace engine {
class ComponentRegistry;
class Node;
class ParticleEmitter;
}  // namespace engine

namespace game {

class SoundTrigger : public engine::Component {
 public:
  /// The `name` of an item of the sound manager's `Sounds` ("button", "success", "explosion").
  std::string sound;
  /// Each new play of this emitter sounds once.
  engine::ParticleEmitter* emitter = nullptr;
  /// This node coming on (in the hierarchy) sounds once.
  engine::Node* activates = nullptr;
  /// This component going off sounds once.
  engine::Component* disables = nullptr;
  /// The haptic pattern that goes with each sound of this cue; none by default.
  std::optional<sdk::VibrationType> vibration;

  /// Plays `sound` now (bound to button clicks and other action lists).
  void Play();
  /// Plays the named item now, with this cue's vibration.
  void PlaySound(std::string name);
  /// Sounds played by this trigger so far.
  int Plays() const { return plays_; }

  void OnStart() override;
  void OnLateFrame() override;

 private:
  void Remember();
  int emitterPlays_ = 0;
  bool wasActive_ = false;
  bool wasEnabled_ = false;
  int plays_ = 0;
};

/// Registers "SoundTrigger": fields `sound`, `emitter`, `activates`, `disables`, `vibration` (a
/// `VibrationType` by name); operations "Play" and "PlaySound" (text).
void RegisterSoundTrigger(engine::ComponentRegistry& registry);

}  // namespace game
