#pragma once
// Sound clips: WAV files read into memory as float samples. Clips of the game live in the content
// folder's `sounds/` and are found by name ("pop" is `sounds/pop.wav`); each is read once and kept
// for the whole process, so a `const AudioClip*` stays valid everywhere (the audio thread too).

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A sound file that cannot be used: which file or name, and why.
class AudioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AudioClip {
 public:
  /// Reads a WAV file: PCM of 8, 16, 24 or 32 bits or 32-bit float, 1 to 8 channels. Throws
  /// `AudioError` naming the file and the fault.
  static AudioClip ReadWav(const std::filesystem::path& file, std::string name = {});

  const std::string& Name() const { return name_; }
  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  /// Interleaved samples in -1..1.
  const std::vector<float>& Samples() const { return samples_; }
  /// Sample frames (one sample per channel each).
  size_t FrameCount() const { return channels_ > 0 ? samples_.size() / static_cast<size_t>(channels_) : 0; }
  /// Seconds at pitch 1.
  double Length() const { return sampleRate_ > 0 ? static_cast<double>(FrameCount()) / sampleRate_ : 0.0; }

 private:
  std::string name_;
  int sampleRate_ = 0;
  int channels_ = 0;
  std::vector<float> samples_;
};

/// The clips of `Paths::ContentDir() / "sounds"`.
class Sounds {
 public:
  /// The folder.
  static std::filesystem::path Dir();
  /// The clip `name` (`name` + ".wav" in the folder), read on first use and kept. Throws
  /// `AudioError` for a missing or bad file, and for a name that would lead out of the folder.
  static const AudioClip& Get(std::string_view name);
  /// Forgets every clip read so far. Only for tests that switch content folders: pointers to
  /// clips read before become invalid.
  static void Reset();
};

}  // namespace engine
