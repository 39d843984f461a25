/*
 * Mixes any number of playing clips into one stereo float stream on SDL's audio thread. Start,
 * Update, Stop and IsPlaying only edit or read the voice list under the mixer's mutex; the
 * callback takes the same mutex, reads each clip through its stored pointer and advances the
 * voices. A finished voice leaves the list during mixing, so presence in the list is what counts
 * as playing.
 */
#include "engine/audio/sdl_audio_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

// Shared with the audio thread: every member below `lock` is guarded by it.
struct SdlAudioBackend::Mixer {
  struct Voice {
    uint64_t id = 0;
    const AudioClip* clip = nullptr;
    VoiceSettings settings;
    double position = 0;  // in clip frames
  };

  // `device` and `rate` are set before playback is unpaused, so the callback reads `rate` without
  // needing the lock for it.
  SDL_AudioDeviceID device = 0;
  int rate = 48000;
  std::mutex lock;
  std::vector<Voice> voices;
  uint64_t nextId = 1;

  static void Callback(void* self, Uint8* stream, int len) {
    // SDL gives the length in bytes; a stereo float frame takes 8, so 8192 bytes are 1024 frames.
    static_cast<Mixer*>(self)->Mix(reinterpret_cast<float*>(stream), static_cast<size_t>(len) / (2 * sizeof(float)));
  }

  void Mix(float* out, size_t frames) {
    std::fill(out, out + frames * 2, 0.0f);
    std::lock_guard<std::mutex> guard(lock);
    for (Voice& v : voices) {
      const AudioClip& clip = *v.clip;
      const size_t count = clip.FrameCount();
      const int ch = clip.Channels();
      const std::vector<float>& s = clip.Samples();
      // Clip frames per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz device steps
      // 0.91875. A negative pitch counts as 0, which holds the position.
      const double step = std::max(0.0f, v.settings.pitch) * static_cast<double>(clip.SampleRate()) / static_cast<double>(rate);
      const float gain = v.settings.mute ? 0.0f : v.settings.volume;
      for (size_t f = 0; f < frames && count > 0; ++f) {
        if (v.position >= static_cast<double>(count)) {
          if (!v.settings.loop) break;
          // Keeps the overshoot so that the loop stays in time: 100.5 in a 100-frame clip becomes
          // 0.5.
          v.position = std::fmod(v.position, static_cast<double>(count));
        }
        // Linear interpolation between neighbouring frames.
        const size_t i = static_cast<size_t>(v.position);
        // The last frame blends into the first when looping, otherwise into itself, so the read
        // stays inside the clip.
        const size_t j = i + 1 < count ? i + 1 : (v.settings.loop ? 0 : i);
        const float frac = static_cast<float>(v.position - static_cast<double>(i));
        const float left = s[i * ch] + (s[j * ch] - s[i * ch]) * frac;
        // Mono goes to both sides; channels beyond the second are not heard.
        const float right = ch > 1 ? s[i * ch + 1] + (s[j * ch + 1] - s[i * ch + 1]) * frac : left;
        out[2 * f] += left * gain;
        out[2 * f + 1] += right * gain;
        v.position += step;
      }
    }
    std::erase_if(voices, [](const Voice& v) {
      return !v.settings.loop && v.position >= static_cast<double>(v.clip->FrameCount());
    });
    // Clamped only after all voices are summed, since loud ones together can pass full scale.
    for (size_t k = 0; k < frames * 2; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
  }
};

SdlAudioBackend::SdlAudioBackend() : mixer_(std::make_unique<Mixer>()) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw AudioError(std::string("audio: SDL cannot start: ") + SDL_GetError());
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &Mixer::Callback;
  want.userdata = mixer_.get();
  SDL_AudioSpec have{};
  mixer_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (mixer_->device == 0) {
    // Copied before SDL shuts down, as later SDL calls may replace the message. The destructor
    // does not run when the constructor throws, hence the cleanup here.
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw AudioError("audio: no output device: " + why);
  }
  mixer_->rate = have.freq;
  SDL_PauseAudioDevice(mixer_->device, 0);
}

SdlAudioBackend::~SdlAudioBackend() {
  // Must come before `mixer_` is freed, because the callback holds a raw pointer to it.
  SDL_CloseAudioDevice(mixer_->device);  // waits for a running callback
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

uint64_t SdlAudioBackend::Start(const AudioClip& clip, const VoiceSettings& settings) {
  std::lock_guard<std::mutex> guard(mixer_->lock);
  const uint64_t id = mixer_->nextId++;
  mixer_->voices.push_back({id, &clip, settings, 0.0});
  return id;
}

void SdlAudioBackend::Update(uint64_t voice, const VoiceSettings& settings) {
  std::lock_guard<std::mutex> guard(mixer_->lock);
  for (auto& v : mixer_->voices) {
    // The position is left alone, so a change of volume or pitch does not restart the sound.
    if (v.id == voice) v.settings = settings;
  }
}

void SdlAudioBackend::Stop(uint64_t voice) {
  std::lock_guard<std::mutex> guard(mixer_->lock);
  std::erase_if(mixer_->voices, [voice](const Mixer::Voice& v) { return v.id == voice; });
}

bool SdlAudioBackend::IsPlaying(uint64_t voice) const {
  std::lock_guard<std::mutex> guard(mixer_->lock);
  return std::any_of(mixer_->voices.begin(), mixer_->voices.end(), [voice](const Mixer::Voice& v) { return v.id == voice; });
}

int SdlAudioBackend::DeviceRate() const { return mixer_->rate; }
const char* SdlAudioBackend::DriverName() const { return SDL_GetCurrentAudioDriver(); }

}  // namespace engine
