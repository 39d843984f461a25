/*
 * Checks sound from the bytes of a WAV file up to a playing component in a scene. Files built in
 * memory go through the clip reader and the lookup by name, then voices are started on a silent
 * backend whose clock the test moves by hand, and at last audio sources play through whichever
 * backend is set for the process. The sound cache and that backend are shared by all tests, so the
 * fixtures reset them before and after each one. Where SDL audio is built in, its backend is run
 * on a dummy driver too.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "engine/scene_data/loader.h"
#include "engine/scene_data/scene_data_test_support.h"
#ifdef ROPEBOWL_HAVE_SDL_AUDIO
#include "engine/audio/sdl_audio_backend.h"
#endif

namespace engine {
namespace {

// A WAV file as bytes: `format` 1 (PCM) or 3 (float), with the given sample bytes.
std::string Wav(int format, int channels, int rate, int bits, const std::string& data, bool withData = true) {
  // WAV numbers are stored low byte first: 8000 is 0x1F40 and becomes 40 1F 00 00.
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // The last fields are derived: mono 16-bit at 8000 Hz gives 16000 bytes a second and 2 bytes a
  // frame.
  std::string fmt = "fmt " + u32(16) + u16(uint16_t(format)) + u16(uint16_t(channels)) + u32(uint32_t(rate)) +
                    u32(uint32_t(rate * channels * bits / 8)) + u16(uint16_t(channels * bits / 8)) + u16(uint16_t(bits));
  // The size says 3 but the chunk takes 4 bytes, because chunks start at even offsets. A reader
  // that skips only 3 would look for the next chunk one byte too early.
  std::string body = "WAVE" + fmt + "LIST" + u32(3) + "abc" + std::string(1, '\0');  // an odd chunk, padded
  if (withData) body += "data" + u32(uint32_t(data.size())) + data;
  return "RIFF" + u32(uint32_t(body.size())) + body;
}

// Sounds are written below `sounds/`. Clips stay cached by name, so without the resets a test
// could get a clip that another test read from its own folder.
class AudioFiles : public testing::ContentFixture {
 public:
  std::filesystem::path Put(const std::string& name, const std::string& bytes) { return Write("sounds/" + name, bytes); }
  void SetUp() override { Sounds::Reset(); }
  void TearDown() override { Sounds::Reset(); }
};

TEST_F(AudioFiles, SampleFormatsReadToFloats) {
  // Low byte first again: 0x4000 is 16384, and 16384 / 32768 = 0.5.
  const std::string s16{char(0x00), char(0x40), char(0x00), char(0xC0)};  // 0.5, -0.5
  const AudioClip pcm16 = AudioClip::ReadWav(Put("a.wav", Wav(1, 1, 8000, 16, s16)));
  EXPECT_EQ(pcm16.SampleRate(), 8000);
  EXPECT_EQ(pcm16.Channels(), 1);
  ASSERT_EQ(pcm16.Samples().size(), 2u);
  EXPECT_FLOAT_EQ(pcm16.Samples()[0], 0.5f);
  EXPECT_FLOAT_EQ(pcm16.Samples()[1], -0.5f);
  EXPECT_DOUBLE_EQ(pcm16.Length(), 2.0 / 8000);

  // 8-bit samples are unsigned around 128: (192 - 128) / 128 = 0.5 and (64 - 128) / 128 = -0.5.
  // With two channels the two samples make one frame.
  const AudioClip pcm8 = AudioClip::ReadWav(Put("b.wav", Wav(1, 2, 11025, 8, std::string{char(192), char(64)})));
  EXPECT_EQ(pcm8.FrameCount(), 1u);
  EXPECT_FLOAT_EQ(pcm8.Samples()[0], 0.5f);
  EXPECT_FLOAT_EQ(pcm8.Samples()[1], -0.5f);

  // The top byte 0xC0 carries the sign. The value is -4194304 out of 8388608, so a reader that
  // does not extend the sign would get a positive number.
  const AudioClip pcm24 = AudioClip::ReadWav(Put("c.wav", Wav(1, 1, 48000, 24, std::string{char(0), char(0), char(0xC0)})));
  EXPECT_FLOAT_EQ(pcm24.Samples()[0], -0.5f);

  float f = 0.25f;
  std::string fbytes(4, '\0');
  std::memcpy(fbytes.data(), &f, 4);
  const AudioClip flt = AudioClip::ReadWav(Put("d.wav", Wav(3, 1, 44100, 32, fbytes)));
  EXPECT_FLOAT_EQ(flt.Samples()[0], 0.25f);
}

TEST_F(AudioFiles, BadFilesSayWhatIsWrong) {
  struct Case {
    std::string bytes;
    const char* message;
  };
  // The first 56 bytes of the last file are headers and the padded chunk, so cutting it at 58
  // leaves 2 of the 4 bytes that its data chunk promises.
  const Case cases[] = {
      {"hello", "not a WAV file"},
      {Wav(1, 1, 8000, 16, "", false), "no data chunk"},
      {Wav(2, 1, 8000, 16, "ab"), "sample format 2"},
      {Wav(1, 1, 8000, 12, "ab"), "12-bit samples"},
      {Wav(1, 0, 8000, 16, "ab"), "0 channels"},
      {Wav(1, 1, 8000, 16, "abcd").substr(0, 58), "runs past the end"},
  };
  for (const Case& c : cases) {
    const auto file = Put("bad.wav", c.bytes);
    try {
      AudioClip::ReadWav(file);
      ADD_FAILURE() << "read " << c.message;
    } catch (const AudioError& e) {
      // The message has to name the file as well as the fault.
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what() << " / " << c.message;
    }
  }
}

TEST_F(AudioFiles, SoundsAreFoundByNameInsideTheFolderOnly) {
  Put("ui/click.wav", Wav(1, 1, 8000, 16, "abcd"));
  // A readable file just outside the sound folder: if it is refused, that is because of where it
  // lies and not because of its content.
  Write("secret.wav", Wav(1, 1, 8000, 16, "abcd"));
  const AudioClip& click = Sounds::Get("ui/click");
  EXPECT_EQ(click.Name(), "ui/click");
  EXPECT_EQ(&Sounds::Get("ui/click"), &click);  // read once
  // Climbing out directly, an absolute path, climbing out through a folder that exists, an empty
  // name and a name with no file.
  for (const char* name : {"../secret", "/etc/passwd", "ui/../../secret", "", "missing"}) {
    EXPECT_THROW(Sounds::Get(name), AudioError) << name;
  }
  // The name looks harmless and the link lies inside the folder, but its target does not, so
  // checking the text of the name is not enough.
  std::filesystem::create_symlink(root / "secret.wav", root / "sounds" / "link.wav");
  EXPECT_THROW(Sounds::Get("link"), AudioError);
}

TEST(ShippedSounds, EveryClipReads) {
  // Reads the shipped files from the source tree and not from a fixture's folder. Subfolders are
  // not entered.
  const std::filesystem::path dir = std::filesystem::path(ROPEBOWL_SOURCE_DIR) / "content" / "sounds";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".wav") continue;
    const AudioClip clip = AudioClip::ReadWav(entry.path());
    EXPECT_GT(clip.Length(), 0.03) << entry.path();
    EXPECT_LT(clip.Length(), 2.0) << entry.path();
    float peak = 0;
    for (float s : clip.Samples()) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.05f) << entry.path();  // not silence
    ++count;
  }
  // Without this the test would pass on an empty folder.
  EXPECT_GE(count, 6);
}

class SilentBackend : public ::testing::Test {
 public:
  SilentBackend() {
    // 800 samples of 2 bytes each, at 8000 a second.
    std::string bytes(size_t{800} * 2, '\x10');  // 0.1 s at 8 kHz
    std::ofstream(file, std::ios::binary) << Wav(1, 1, 8000, 16, bytes);
    clip = AudioClip::ReadWav(file, "tone");
  }
  ~SilentBackend() override { std::filesystem::remove(file); }
  std::filesystem::path file = std::filesystem::temp_directory_path() / ("ropebowl-audio-tone-" + std::to_string(::getpid()) + ".wav");
  AudioClip clip;
  double now = 0;
  // The backend asks this function for the time, so a test moves time by assigning `now` and never
  // has to wait.
  SilentAudioBackend backend{[this] { return now; }};
};

TEST_F(SilentBackend, VoicesEndAfterTheirLengthAtTheirPitchAndLoopsDoNot) {
  const uint64_t plain = backend.Start(clip, {});
  // The settings are volume, pitch, loop and mute, in that order.
  const uint64_t fast = backend.Start(clip, {1.0f, 2.0f, false, false});
  const uint64_t loop = backend.Start(clip, {0.5f, 1.0f, true, true});
  now = 0.06;
  EXPECT_TRUE(backend.IsPlaying(plain));
  EXPECT_FALSE(backend.IsPlaying(fast));  // 0.06 s at twice the speed passes 0.1 s
  now = 0.11;
  EXPECT_FALSE(backend.IsPlaying(plain));
  EXPECT_TRUE(backend.IsPlaying(loop));
  now = 10;
  EXPECT_TRUE(backend.IsPlaying(loop));
  // A loop has no end of its own; only stopping it ends it.
  backend.Stop(loop);
  EXPECT_FALSE(backend.IsPlaying(loop));
  // The record keeps an entry for each start, including voices that have ended.
  ASSERT_EQ(backend.Record().size(), 3u);
  EXPECT_EQ(backend.Record()[1].clip, "tone");
  EXPECT_FLOAT_EQ(backend.Record()[1].settings.pitch, 2.0f);
  EXPECT_TRUE(backend.Record()[2].settings.mute);
  // A pitch change counts from when it happens.
  now = 0;
  const uint64_t v = backend.Start(clip, {});
  now = 0.05;
  // Half the clip is played by now, and the other 0.05 s takes 0.1 s at half speed, so the end
  // comes at 0.15 s. Applying the new pitch to the whole time would give 0.16 * 0.5 = 0.08 s and
  // leave the voice playing at the last check.
  backend.Update(v, {1.0f, 0.5f, false, false});
  now = 0.14;
  EXPECT_TRUE(backend.IsPlaying(v));  // 0.05 + 0.09 / 2 = 0.095 s in
  now = 0.16;
  EXPECT_FALSE(backend.IsPlaying(v));
}

class Sources : public AudioFiles {
 public:
  void SetUp() override {
    AudioFiles::SetUp();
    // Passing null puts a new silent backend in place, so each test starts with an empty record
    // and can count its starts exactly.
    SetAudioBackend(nullptr);
    Put("beep.wav", Wav(1, 1, 8000, 16, std::string(size_t{8000} * 2, '\x20')));  // 1 s
  }
  void TearDown() override {
    SetAudioBackend(nullptr);
    AudioFiles::TearDown();
  }
  Runtime rt;
};

TEST_F(Sources, PlayStartsFromTheTopVolumeChangesDoNotAndNodesGoingOffStop) {
  Scene& scene = rt.GetScene();
  Node& node = scene.CreateNode("speaker");
  auto& src = node.AddComponent<AudioSource>();
  scene.Build();
  src.Play();  // no clip: nothing
  EXPECT_FALSE(src.IsPlaying());
  src.SetClip(&Sounds::Get("beep"));
  src.SetLoop(true);
  src.Play();
  src.Play();
  EXPECT_TRUE(src.IsPlaying());
  src.SetVolume(0.5f);
  src.SetMute(true);
  // Only the two plays are recorded; the volume and mute changes go to the voice that is already
  // running.
  ASSERT_EQ(SilentAudio()->Record().size(), 2u);  // each play starts again; setting the volume does not
  EXPECT_FLOAT_EQ(src.Volume(), 0.5f);
  // Values above 1 are clamped here, while a scene file with such a volume is refused, as the next
  // test shows.
  src.SetVolume(3.0f);
  EXPECT_FLOAT_EQ(src.Volume(), 1.0f);
  node.SetActive(false);
  EXPECT_FALSE(src.IsPlaying());
  node.SetActive(true);
  src.Play();
  SetAudioBackend(nullptr);  // a new backend: the old voice is gone
  EXPECT_FALSE(src.IsPlaying());
  // Stopping must also be possible when the voice it belonged to is gone.
  src.Stop();
}

TEST_F(Sources, ScenesNameTheirClipsAndBadNamesAreRefusedWithThePointer) {
  const auto good = Write("scenes/a.json", R"({"nodes": [{"name": "s", "components": [{"type": "AudioSource",
      "fields": {"clip": "beep", "loop": true, "volume": 0.25, "pitch": 1.5, "dopplerLevel": 0, "playOnCreate": true}}]}]})");
  LoadScene(rt.GetScene(), good);
  auto* src = rt.GetScene().FindComponent<AudioSource>();
  ASSERT_NE(src, nullptr);
  // The same address, so the scene uses the cached clip and not a copy.
  EXPECT_EQ(src->Clip(), &Sounds::Get("beep"));
  EXPECT_TRUE(src->IsLooping());
  EXPECT_FLOAT_EQ(src->Pitch(), 1.5f);
  EXPECT_EQ(src->DopplerLevel(), 0.0f);
  EXPECT_TRUE(src->IsPlaying());  // plays on creation
  ASSERT_EQ(SilentAudio()->Record().size(), 1u);
  // The volume is already in the settings at the start, so the fields are set before the source
  // begins to play.
  EXPECT_FLOAT_EQ(SilentAudio()->Record()[0].settings.volume, 0.25f);

  // An unknown clip, a clip that is no string, a volume out of range and a path that leaves the
  // sound folder.
  for (const char* fields : {R"({"clip": "nope"})", R"({"clip": 3})", R"({"volume": 2})", R"({"clip": "../scenes/a"})"}) {
    // A new runtime for each case, so nothing from a load that failed halfway reaches the next
    // one.
    Runtime other;
    const auto bad = Write("scenes/b.json", std::string(R"({"nodes": [{"name": "s", "components": [{"type": "AudioSource", "fields": )") +
                                                fields + "}]}]}");
    try {
      LoadScene(other.GetScene(), bad);
      ADD_FAILURE() << fields;
    } catch (const SceneDataError& e) {
      EXPECT_NE(e.Pointer().find("/nodes/0/components/0/fields/"), std::string::npos) << e.what();
    }
  }
}

#ifdef ROPEBOWL_HAVE_SDL_AUDIO
TEST_F(SilentBackend, TheSdlBackendMixesOnTheDummyDriverAndEndsVoices) {
  // SDL reads this variable when audio is initialised, so it has to be set before the backend is
  // made.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::unique_ptr<SdlAudioBackend> sdl;
  try {
    sdl = std::make_unique<SdlAudioBackend>();
  } catch (const AudioError& e) {
    // A machine where the device cannot be opened skips the test and does not fail it.
    GTEST_SKIP() << e.what();
  }
  EXPECT_GT(sdl->DeviceRate(), 0);
  const uint64_t once = sdl->Start(clip, {});
  const uint64_t loop = sdl->Start(clip, {1.0f, 1.0f, true, false});
  EXPECT_TRUE(sdl->IsPlaying(once));
  // The device pulls samples on its own thread; the 0.1 s voice ends within a few seconds.
  for (int i = 0; i < 300 && sdl->IsPlaying(once); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(sdl->IsPlaying(once));
  // By now more than the clip's 0.1 s has been mixed, so the loop must have started over.
  EXPECT_TRUE(sdl->IsPlaying(loop));
  sdl->Update(loop, {0.2f, 0.5f, true, true});
  sdl->Stop(loop);
  EXPECT_FALSE(sdl->IsPlaying(loop));
}
#endif

}  // namespace
}  // namespace engine
