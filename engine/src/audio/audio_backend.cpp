/*
 * Keeps track of playing sounds without making any, and holds the one backend that sounds are
 * played through. A silent voice is a position in its clip, brought up to date only when someone
 * asks about it or changes its settings, so nothing has to run each frame. Replacing the backend
 * raises a generation number, by which holders of voice ids can tell that their ids are stale.
 */
#include "engine/audio/audio_backend.h"

#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/core/runtime.h"

namespace engine {

SilentAudioBackend::SilentAudioBackend(std::function<double()> now) : now_(std::move(now)) {
  if (!now_) {
    now_ = [] {
      const Runtime* rt = Runtime::Current();
      return rt ? rt->GetTime().UnscaledTimeSinceStart() : 0.0;
    };
  }
}

void SilentAudioBackend::Advance(Voice& v) const {
  const double t = now_();
  // The position is in clip seconds: 0.5 s at pitch 2 moves it by 1.0. At pitch 0 or less it
  // holds, while `since` still moves on, so that the pause is not counted later.
  if (v.settings.pitch > 0) v.position += (t - v.since) * v.settings.pitch;
  v.since = t;
  const double length = v.clip->Length();
  if (v.settings.loop && length > 0) v.position = std::fmod(v.position, length);
}

uint64_t SilentAudioBackend::Start(const AudioClip& clip, const VoiceSettings& settings) {
  const uint64_t id = nextId_++;
  Voice v;
  // Only the address is kept, so the clip must outlive the voice.
  v.clip = &clip;
  v.settings = settings;
  v.since = now_();
  voices_[id] = v;
  record_.push_back({clip.Name(), settings, v.since});
  return id;
}

void SilentAudioBackend::Update(uint64_t voice, const VoiceSettings& settings) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  Advance(it->second);  // the time so far counts at the old pitch
  it->second.settings = settings;
}

void SilentAudioBackend::Stop(uint64_t voice) { voices_.erase(voice); }

bool SilentAudioBackend::IsPlaying(uint64_t voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return false;
  Advance(it->second);
  if (it->second.settings.loop) return true;
  if (it->second.position >= it->second.clip->Length()) {
    voices_.erase(it);
    return false;
  }
  return true;
}

namespace {

struct Installed {
  std::unique_ptr<AudioBackend> backend = std::make_unique<SilentAudioBackend>();
  uint64_t generation = 1;
};

Installed& Current() {
  static Installed installed;
  return installed;
}

}  // namespace

AudioBackend& Audio() { return *Current().backend; }

void SetAudioBackend(std::unique_ptr<AudioBackend> backend) {
  Installed& c = Current();
  c.backend = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
  ++c.generation;
}

SilentAudioBackend* SilentAudio() { return dynamic_cast<SilentAudioBackend*>(Current().backend.get()); }

uint64_t AudioBackendGeneration() { return Current().generation; }

}  // namespace engine
