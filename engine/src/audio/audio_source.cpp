/*
 * Plays one clip at a time through the current audio backend and lets scene files set it up.
 * Settings are kept here and pushed to the backend while a voice is live; a change made before
 * `Play` is picked up when the voice starts. Disabling or destroying the component stops its
 * voice. Scene fields go through the same setters as code does.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_clip.h"
#include "engine/math/scalar.h"
#include "engine/scene_data/field_codec.h"
#include "engine/scene_data/registry.h"

namespace engine {

// An id counts only for the backend that issued it. After `SetAudioBackend` the generations
// differ, so the old id is neither updated nor stopped on a new backend, where it could name
// another voice.
bool AudioSource::HasVoice() const { return voice_ != 0 && generation_ == AudioBackendGeneration(); }

void AudioSource::SetClip(const AudioClip* clip) {
  // Setting the same clip again leaves it playing; a different one stops the voice and does not
  // start the new clip.
  if (clip == clip_) return;
  Stop();
  clip_ = clip;
}

void AudioSource::SetLoop(bool loop) {
  settings_.loop = loop;
  if (HasVoice()) Audio().Update(voice_, settings_);
}

void AudioSource::SetVolume(float volume) {
  settings_.volume = math::Clamp01(volume);
  if (HasVoice()) Audio().Update(voice_, settings_);
}

void AudioSource::SetPitch(float pitch) {
  settings_.pitch = pitch;
  if (HasVoice()) Audio().Update(voice_, settings_);
}

void AudioSource::SetMute(bool mute) {
  settings_.mute = mute;
  if (HasVoice()) Audio().Update(voice_, settings_);
}

void AudioSource::Play() {
  // Ends the earlier voice first, because `voice_` holds a single id and the old voice could not
  // be stopped once it is overwritten. Without a clip, `Play` thus acts as `Stop`.
  Stop();
  if (!clip_) return;
  voice_ = Audio().Start(*clip_, settings_);
  generation_ = AudioBackendGeneration();
}

void AudioSource::Stop() {
  if (HasVoice()) Audio().Stop(voice_);
  voice_ = 0;
}

bool AudioSource::IsPlaying() const { return HasVoice() && Audio().IsPlaying(voice_); }

void AudioSource::OnCreate() {
  if (playOnCreate_) Play();
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

/// A sound's name in the content folder's `sounds/`.
template <>
struct FieldCodec<const AudioClip*> {
  static void Read(const nlohmann::json& j, const AudioClip*& out, LoadContext& ctx) {
    if (j.is_null()) {
      out = nullptr;
      return;
    }
    if (!j.is_string()) ctx.Fail("the name of a sound in sounds/ (\"pop\" for sounds/pop.wav)");
    try {
      // The library owns the clip; the source keeps only its address.
      out = &Sounds::Get(j.get<std::string>());
    } catch (const AudioError& e) {
      ctx.Fail(std::string("a readable sound: ") + e.what());
    }
  }
};

namespace {

// A field read with its own codec and handed to a setter (the setters keep the voice in step).
template <class V>
std::function<void(AudioSource&, const nlohmann::json&, LoadContext&)> Through(void (AudioSource::*set)(V)) {
  return [set](AudioSource& s, const nlohmann::json& j, LoadContext& ctx) {
    V v{};
    FieldCodec<V>::Read(j, v, ctx);
    (s.*set)(v);
  };
}

}  // namespace

void RegisterAudioComponents(ComponentRegistry& registry) {
  registry.Register<AudioSource>("AudioSource")
      .Field("clip", Through(&AudioSource::SetClip))
      .Field("loop", Through(&AudioSource::SetLoop))
      .Field("volume", std::function<void(AudioSource&, const nlohmann::json&, LoadContext&)>(
                           [](AudioSource& s, const nlohmann::json& j, LoadContext& ctx) {
                             float v = 0;
                             FieldCodec<float>::Read(j, v, ctx);
                             // Checked before the setter, which would silently clamp 1.5 to 1.
                             if (v < 0 || v > 1) ctx.Fail("a volume from 0 to 1");
                             s.SetVolume(v);
                           }))
      .Field("pitch", Through(&AudioSource::SetPitch))
      .Field("mute", Through(&AudioSource::SetMute))
      .Field("dopplerLevel", Through(&AudioSource::SetDopplerLevel))
      .Field("playOnCreate", Through(&AudioSource::SetPlayOnCreate));
}

}  // namespace engine
