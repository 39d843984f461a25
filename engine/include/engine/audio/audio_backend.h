#pragma once
// Where sound goes. The process has one backend: a silent one until a front-end installs another
// (the desktop installs the SDL one). The silent backend plays nothing but keeps a record of every
// sound started, and tracks each voice's play time so that `IsPlaying` answers as a real device
// would.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class AudioClip;

/// How a voice sounds; may change while it plays.
struct VoiceSettings {
  /// 0..1.
  float volume = 1.0f;
  /// Playback speed and pitch factor (1 is as recorded); 0 or less holds the voice where it is.
  float pitch = 1.0f;
  bool loop = false;
  /// Silent, but it goes on playing (and ends) as it would aloud.
  bool mute = false;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// Starts `clip` from its beginning; returns the voice's id (never 0). The clip must outlive
  /// the voice (clips of `Sounds` live for the whole process).
  virtual uint64_t Start(const AudioClip& clip, const VoiceSettings& settings) = 0;
  virtual void Update(uint64_t voice, const VoiceSettings& settings) = 0;
  /// Stops a voice; an ended or unknown one is ignored.
  virtual void Stop(uint64_t voice) = 0;
  /// Started, not stopped, and (unless looping) not yet at its end.
  virtual bool IsPlaying(uint64_t voice) const = 0;
};

/// The backend of headless runs and tests.
class SilentAudioBackend final : public AudioBackend {
 public:
  /// One started sound.
  struct Played {
    std::string clip;
    VoiceSettings settings;
    /// Unscaled seconds since the runtime started, when it started.
    double at = 0;
  };

  /// `now` gives the time voices advance by; by default the current runtime's unscaled time.
  explicit SilentAudioBackend(std::function<double()> now = {});

  uint64_t Start(const AudioClip& clip, const VoiceSettings& settings) override;
  void Update(uint64_t voice, const VoiceSettings& settings) override;
  void Stop(uint64_t voice) override;
  bool IsPlaying(uint64_t voice) const override;

  /// Every sound started, oldest first.
  const std::vector<Played>& Record() const { return record_; }
  void ClearRecord() { record_.clear(); }

 private:
  struct Voice {
    const AudioClip* clip = nullptr;
    VoiceSettings settings;
    double position = 0;  // seconds into the clip
    double since = 0;     // time of the last update of `position`
  };
  void Advance(Voice& v) const;

  std::function<double()> now_;
  uint64_t nextId_ = 1;
  mutable std::unordered_map<uint64_t, Voice> voices_;
  std::vector<Played> record_;
};

/// The process's backend.
AudioBackend& Audio();
/// Installs a backend (nullptr: a new silent one). Sources playing on the old one go quiet.
void SetAudioBackend(std::unique_ptr<AudioBackend> backend);
/// The installed backend when it is the silent one, else nullptr.
SilentAudioBackend* SilentAudio();
/// Counts installations, so that a voice of an earlier backend is known as gone.
uint64_t AudioBackendGeneration();

}  // namespace engine
