#pragma once
// A component that plays one clip at a time on the process's audio backend. It stops when its node
// goes off or it is destroyed.

#include <cstdint>

#include "engine/audio/audio_backend.h"
#include "engine/core/component.h"

namespace engine {

class AudioClip;
class ComponentRegistry;

class AudioSource : public Component {
 public:
  const AudioClip* Clip() const { return clip_; }
  /// Changing the clip stops what plays.
  void SetClip(const AudioClip* clip);
  bool IsLooping() const { return settings_.loop; }
  void SetLoop(bool loop);
  /// 0..1 (clamped).
  float Volume() const { return settings_.volume; }
  void SetVolume(float volume);
  float Pitch() const { return settings_.pitch; }
  void SetPitch(float pitch);
  bool IsMuted() const { return settings_.mute; }
  void SetMute(bool mute);
  /// How much the pitch follows motion towards or away from the listener; 0 switches it off. Kept
  /// for scene data: the game's sounds are not placed in space, so no motion changes the pitch.
  float DopplerLevel() const { return dopplerLevel_; }
  void SetDopplerLevel(float level) { dopplerLevel_ = level; }
  /// Plays as soon as the component is created (scene data sets it; off by default).
  bool PlaysOnCreate() const { return playOnCreate_; }
  void SetPlayOnCreate(bool play) { playOnCreate_ = play; }

  /// Plays the clip from its start (what played before stops). Nothing without a clip.
  void Play();
  void Stop();
  bool IsPlaying() const;

  void OnCreate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  const AudioClip* clip_ = nullptr;
  VoiceSettings settings_;
  float dopplerLevel_ = 1.0f;
  bool playOnCreate_ = false;
  uint64_t generation_ = 0;  // of the backend the voice plays on
  uint64_t voice_ = 0;
  bool HasVoice() const;
};

/// Registers `AudioSource` for scene files ("clip" is a sound's name).
void RegisterAudioComponents(ComponentRegistry& registry);

}  // namespace engine
