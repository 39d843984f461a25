#pragma once
// The desktop's audio backend: an SDL2 audio device (48 kHz stereo float) whose callback mixes the
// playing voices. Built into the `ropebowl_audio_sdl` library where SDL2 is found (the macro
// ROPEBOWL_HAVE_SDL_AUDIO is then defined for its users). Install it once the window is open:
//
//   engine::SetAudioBackend(std::make_unique<engine::SdlAudioBackend>());
//
// Without a sound card it still runs on SDL's "dummy" driver (SDL_AUDIODRIVER=dummy).

#include <cstdint>
#include <memory>

#include "engine/audio/audio_backend.h"

namespace engine {

class SdlAudioBackend final : public AudioBackend {
 public:
  /// Opens the default output device. Throws `AudioError` with SDL's reason when there is none.
  SdlAudioBackend();
  ~SdlAudioBackend() override;
  SdlAudioBackend(const SdlAudioBackend&) = delete;
  SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

  uint64_t Start(const AudioClip& clip, const VoiceSettings& settings) override;
  void Update(uint64_t voice, const VoiceSettings& settings) override;
  void Stop(uint64_t voice) override;
  bool IsPlaying(uint64_t voice) const override;

  /// The device's sample rate and the driver's name, as opened.
  int DeviceRate() const;
  const char* DriverName() const;

  struct Mixer;

 private:
  std::unique_ptr<Mixer> mixer_;
};

}  // namespace engine
