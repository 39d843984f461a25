/*
 * Turns WAV files into float samples and keeps each named sound in memory after its first use. A
 * lookup goes to the library first; a miss checks the name, resolves the path, makes sure it stays
 * within the sounds folder and only then reads the file. Bad names and unreadable files throw
 * `AudioError`. A clip enters the library only after it was read in full, so a failed name is
 * tried afresh next time.
 */
#include "engine/audio/audio_clip.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

#include "engine/core/paths.h"

namespace engine {
namespace {

// Game sounds are short; a file far larger than any of them is refused rather than read whole.
constexpr std::uintmax_t kMaxWavBytes = 64u << 20;

// Little-endian whatever the host's byte order: 44 AC 00 00 (hex) gives 44100.
uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

[[noreturn]] void Bad(const std::filesystem::path& file, const std::string& why) {
  throw AudioError(file.string() + ": " + why);
}

// Integer samples are divided by the size of their negative range: 16-bit -32768 gives -1 and
// 32767 just under 1. 8-bit samples are unsigned, with silence at 128. Float samples pass through
// unscaled.
float Sample(const unsigned char* p, int bits, bool isFloat) {
  if (isFloat) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  switch (bits) {
    case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16: return static_cast<float>(static_cast<int16_t>(U16(p))) / 32768.0f;
    case 24: {
      // The three bytes sit at the top of the word so that the shift back by 8 extends the sign:
      // FF FF FF becomes -256, then -1.
      int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                       static_cast<uint32_t>(p[2]) << 24);
      return static_cast<float>(v >> 8) / 8388608.0f;
    }
    default: return static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.0f;
  }
}

}  // namespace

AudioClip AudioClip::ReadWav(const std::filesystem::path& file, std::string name) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) Bad(file, "cannot read (" + ec.message() + ")");
  if (size > kMaxWavBytes) Bad(file, "larger than " + std::to_string(kMaxWavBytes >> 20) + " MiB");
  std::ifstream in(file, std::ios::binary);
  if (!in) Bad(file, "cannot open");
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    Bad(file, "cannot read");
  }
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    Bad(file, "not a WAV file (no RIFF/WAVE header)");
  }
  int format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const unsigned char* data = nullptr;
  size_t dataBytes = 0;
  // Unknown chunks are stepped over. Fewer than 8 bytes at the end cannot hold a chunk header and
  // are ignored.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const unsigned char* chunk = bytes.data() + at;
    const size_t length = U32(chunk + 4);
    const size_t body = at + 8;
    // The loop condition keeps `body` within the file, so this subtraction cannot wrap; a sum with
    // `length` could where size_t has 32 bits.
    if (length > bytes.size() - body) Bad(file, "chunk at byte " + std::to_string(at) + " runs past the end of the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16) Bad(file, "format chunk too short");
      format = U16(chunk + 8);
      channels = U16(chunk + 10);
      rate = U32(chunk + 12);
      bits = U16(chunk + 22);
      if (format == 0xFFFE && length >= 40) format = U16(chunk + 32);  // extensible: the sub-format's tag
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataBytes = length;
    }
    at = body + length + (length & 1);  // chunks are padded to even sizes
  }
  if (format == 0) Bad(file, "no format chunk");
  if (!data) Bad(file, "no data chunk");
  const bool isFloat = format == 3;
  if (format != 1 && !isFloat) Bad(file, "sample format " + std::to_string(format) + " (only PCM and float are read)");
  if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
    Bad(file, std::to_string(bits) + "-bit samples are not read");
  }
  if (channels < 1 || channels > 8) Bad(file, std::to_string(channels) + " channels");
  if (rate < 1000 || rate > 384000) Bad(file, "sample rate " + std::to_string(rate));

  AudioClip clip;
  clip.name_ = name.empty() ? file.stem().string() : std::move(name);
  clip.sampleRate_ = static_cast<int>(rate);
  clip.channels_ = channels;
  const size_t width = static_cast<size_t>(bits / 8);
  const size_t frameBytes = width * static_cast<size_t>(channels);
  // Whole frames only: 10 bytes of 16-bit stereo make 2 frames of 4 bytes, and the last 2 bytes
  // are dropped. The checks above keep the divisor above 0.
  const size_t frames = dataBytes / frameBytes;
  clip.samples_.resize(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < clip.samples_.size(); ++i) clip.samples_[i] = Sample(data + i * width, bits, isFloat);
  return clip;
}

namespace {

std::map<std::string, std::unique_ptr<AudioClip>, std::less<>>& Library() {
  static std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips;
  return clips;
}

// Plain names and sub-folders only: nothing that could point outside the sounds folder.
bool SafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  // Whole parts are compared, so "a..b" passes while "ui/../x" does not.
  for (const auto& part : std::filesystem::path(name)) {
    if (part == ".." || part == ".") return false;
  }
  return true;
}

}  // namespace

std::filesystem::path Sounds::Dir() { return Paths::ContentDir() / "sounds"; }

const AudioClip& Sounds::Get(std::string_view name) {
  auto& library = Library();
  if (auto it = library.find(name); it != library.end()) return *it->second;
  if (!SafeName(name)) throw AudioError("sound \"" + std::string(name) + "\": not a name inside " + Dir().string());
  const std::filesystem::path file = Dir() / (std::string(name) + ".wav");
  std::error_code ec;
  // A link inside the folder must not lead out of it either.
  const std::filesystem::path real = std::filesystem::weakly_canonical(file, ec);
  const std::filesystem::path root = std::filesystem::weakly_canonical(Dir(), ec);
  // Seen from /c/sounds, /c/x.wav becomes ../x.wav and is refused by its first part. An empty
  // result means there is no relative path; it is tested first because it has no first part to
  // read.
  const auto rel = real.lexically_relative(root);
  if (ec || rel.empty() || *rel.begin() == "..") {
    throw AudioError("sound \"" + std::string(name) + "\": leads out of " + Dir().string());
  }
  if (!std::filesystem::is_regular_file(real, ec)) {
    throw AudioError("sound \"" + std::string(name) + "\": no file " + file.string());
  }
  auto clip = std::make_unique<AudioClip>(AudioClip::ReadWav(real, std::string(name)));
  // Taken before the move. Only the pointer moves into the map, so the reference stays valid until
  // `Reset`.
  const AudioClip& ref = *clip;
  library.emplace(std::string(name), std::move(clip));
  return ref;
}

// Destroys every clip, so users of references from `Get`, and sources and voices that hold clip
// addresses, must be done with them first.
void Sounds::Reset() { Library().clear(); }

}  // namespace engine
