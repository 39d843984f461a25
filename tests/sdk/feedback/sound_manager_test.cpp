/*
 * Checks SoundManager on a silent audio backend that records what would have been played. A test
 * makes the component, fills its item lists and then starts the scene, in that order, because the
 * manager creates the audio sources and first pitches when it starts. Plays depend on the saved
 * IsSoundOpen switch; the series variants also share one lock, _isReadyForNext, that reopens after
 * a given time. The last test loads the same items from scene JSON and checks where errors are
 * reported.
 */
#include "sdk/feedback/sound_manager.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "engine/scene_data/loader.h"
#include "engine/scene_data/registry.h"
#include "sdk/data/data_model.h"
#include "sdk/data/data_test_support.h"
#include "sdk/register_sdk.h"

namespace sdk {
namespace {

// The item holds a pointer to a clip kept by the sound registry, not a clip of its own.
SoundItem Item(WhichSound name, const char* clip, float volume = 1.0f) {
  SoundItem item;
  item.soundName = name;
  item.sound = &engine::Sounds::Get(clip);
  item.volume = volume;
  return item;
}

class SoundManagerTest : public data_test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Clears a backend left by an earlier test, so that Played counts from zero on the silent one.
    engine::SetAudioBackend(nullptr);
    node = &scene.CreateNode("Sound");
  }
  void TearDown() override {
    engine::SetAudioBackend(nullptr);
    DataTest::TearDown();
  }
  /// Builds the scene with the manager as configured so far.
  SoundManager& Start() {
    // Items must be in place by now: building the scene and running a frame starts the manager,
    // which gives them their sources.
    scene.Build();
    rt.StepFrame(dt);
    return *manager;
  }
  // A live view of the backend's record, not a copy, so it grows with later plays.
  const std::vector<engine::SilentAudioBackend::Played>& Played() { return engine::SilentAudio()->Record(); }
  void Step(float seconds) {
    // The margin keeps float rounding from adding an extra frame.
    for (float t = 0; t < seconds - 1e-4f; t += dt) rt.StepFrame(dt);
  }

  float dt = 0.05f;
  engine::Runtime rt;
  engine::Scene& scene = rt.GetScene();
  engine::Node* node = nullptr;
  SoundManager* manager = nullptr;
  // Separate from Start so that a test can fill the lists in between. The manager pointer is null
  // until this is called.
  void Make() { manager = &node->AddComponent<SoundManager>(); }
};

// Two entries in Sounds and one in talks give three sources on the manager's node, set up with
// clip, loop and volume but not playing.
TEST_F(SoundManagerTest, StartGivesEveryItemItsOwnSourceAndTheFirstManagerStays) {
  Make();
  manager->Sounds = {Item(WhichSound::Button, "button", 0.4f), Item(WhichSound::Success, "success")};
  manager->Sounds[0].isLoop = true;
  manager->talks = {Item(WhichSound::Talk, "pop")};
  Start();
  EXPECT_EQ(SoundManager::instance, manager);
  EXPECT_TRUE(node->KeepsOnSceneChange());
  EXPECT_EQ(node->GetComponents<engine::AudioSource>().size(), 3u);
  const engine::AudioSource& src = *manager->Sounds[0].soundSrc;
  EXPECT_EQ(src.Clip(), manager->Sounds[0].sound);
  EXPECT_TRUE(src.IsLooping());
  EXPECT_FLOAT_EQ(src.Volume(), 0.4f);
  EXPECT_EQ(src.DopplerLevel(), 0.0f);
  EXPECT_FALSE(src.IsPlaying());
  EXPECT_TRUE(Played().empty());
  // A second manager removes its own node.
  engine::Node& other = scene.CreateNode("Sound 2");
  // Added to a scene that is already running. One frame is enough for it to find the existing
  // instance and remove its whole node.
  other.AddComponent<SoundManager>();
  rt.StepFrame(dt);
  EXPECT_EQ(SoundManager::instance, manager);
  EXPECT_EQ(scene.Find("Sound 2"), nullptr);
}

TEST_F(SoundManagerTest, SoundSwitchedOffSilencesEverythingButStopAndMuteAcrossARestart) {
  DataModel::IsSoundOpen().Value(false);
  Store().Save();
  // The switch now has to come from the saved store and not from memory.
  Restart();
  Make();
  manager->Sounds = {Item(WhichSound::Button, "button")};
  manager->talks = {Item(WhichSound::Talk, "pop")};
  Start();
  manager->Play(WhichSound::Button);
  manager->PlaySeries(WhichSound::Button, -1, 1.0f);
  manager->PlayRandom(WhichSound::Talk);
  manager->PlayRandomSeries(WhichSound::Talk, 1.0f);
  EXPECT_TRUE(Played().empty());
  // The refused series calls did not close the lock, so sound can resume as soon as it is switched
  // on.
  EXPECT_TRUE(manager->_isReadyForNext);
  manager->MuteAll();
  EXPECT_TRUE(manager->Sounds[0].soundSrc->IsMuted());
  manager->UnMuteAll();
  EXPECT_FALSE(manager->Sounds[0].soundSrc->IsMuted());
  manager->Stop(WhichSound::Button);
  // Stop still looks up its item with sound off; the selection pointing at it shows that.
  EXPECT_EQ(manager->selectedSound, &manager->Sounds[0]);
}

// The lock closes at 0 s for 0.5 s. At 0.25 s both series calls are dropped while the plain play
// passes, which makes two records. At 0.55 s the lock is open, and the next series call closes it
// again.
TEST_F(SoundManagerTest, ASeriesDropsCallsWhileItsLockIsClosed) {
  Make();
  manager->Sounds = {Item(WhichSound::Button, "button"), Item(WhichSound::Woosh, "woosh")};
  manager->talks = {Item(WhichSound::Talk, "pop")};
  Start();
  manager->PlaySeries(WhichSound::Button, -1, 0.5f);
  Step(0.25f);
  manager->PlaySeries(WhichSound::Woosh, -1, 0.5f);  // dropped
  manager->PlayRandomSeries(WhichSound::Talk, 0.5f);  // the same lock: dropped
  manager->Play(WhichSound::Woosh);                   // plain plays ignore the lock
  ASSERT_EQ(Played().size(), 2u);
  EXPECT_EQ(Played()[1].clip, "woosh");
  Step(0.3f);
  EXPECT_TRUE(manager->_isReadyForNext);
  manager->PlayRandomSeries(WhichSound::Talk, 0.5f);
  ASSERT_EQ(Played().size(), 3u);
  EXPECT_EQ(Played()[2].clip, "pop");
  EXPECT_FALSE(manager->_isReadyForNext);
}

TEST_F(SoundManagerTest, AVolumeOnlySetsTheVolumeOfAPlayingLoop) {
  Make();
  manager->Sounds = {Item(WhichSound::Siren, "bar_fill", 0.9f)};
  manager->Sounds[0].isLoop = true;
  Start();
  manager->Play(WhichSound::Siren);
  // The loop is already running, so a call with a volume changes the running source and adds no
  // second record.
  manager->Play(WhichSound::Siren, 0.5f);
  const engine::AudioSource& src = *manager->Sounds[0].soundSrc;
  EXPECT_EQ(Played().size(), 1u);
  EXPECT_TRUE(src.IsPlaying());
  EXPECT_FLOAT_EQ(src.Volume(), 0.5f);
  // The next full play goes back to the item's own volume.
  manager->Play(WhichSound::Siren);
  EXPECT_FLOAT_EQ(src.Volume(), 0.9f);
  EXPECT_EQ(Played().size(), 2u);
}

// A falling item starts at pitchMin + pitchCount * pitchArtis, here 1 + 4 * 0.25 = 2, and steps
// down to pitchMin. A rising one starts at 1 and is capped at 1 + pitchCount * pitchArtis, or at 3
// if that is lower. The last two steps are equal to show that the pitch stays at its limit.
TEST_F(SoundManagerTest, PitchItemsStepOnEachPlayAndResetAfterAPause) {
  struct Case {
    bool down;
    float artis;
    int count;
    float min;
    // The pitch expected after each play in turn.
    std::vector<float> steps;
  };
  const Case cases[] = {
      {true, 0.25f, 4, 1.0f, {1.75f, 1.5f, 1.25f, 1.0f, 1.0f}},
      {false, 0.5f, 10, 2.0f, {1.5f, 2.0f, 2.5f, 3.0f, 3.0f}},  // the limit 3 holds before the cap 6
      {false, 0.25f, 2, 2.0f, {1.25f, 1.5f, 1.5f}},             // the cap 1.5
  };
  Make();
  for (const Case& c : cases) {
    SoundItem item = Item(WhichSound::Pos, "pop");
    item.isPitch = true;
    item.decreasePitch = c.down;
    item.pitchArtis = c.artis;
    item.pitchCount = c.count;
    item.pitchMin = c.min;
    item.timeForResetSequential = 0.5f;
    item.timeCheckBtwSequentials = 0.1f;
    manager->Sounds.push_back(item);
  }
  Start();
  EXPECT_FLOAT_EQ(manager->Sounds[0].pitch, 2.0f);
  for (size_t k = 0; k < manager->Sounds.size(); ++k) {
    SCOPED_TRACE(k);
    const Case& c = cases[k];
    SoundItem& item = manager->Sounds[k];
    const float start = item.pitch;
    for (float expected : c.steps) {
      // All three items have the same name, so the index chooses among them; -1 stands in the
      // volume's place and keeps the item's own. The step is taken before the sound starts, so the
      // source already plays at the new pitch.
      manager->Play(WhichSound::Pos, -1, static_cast<int>(k));
      EXPECT_FLOAT_EQ(item.pitch, expected);
      EXPECT_FLOAT_EQ(item.soundSrc->Pitch(), expected);
      Step(0.1f);
    }
    // 0.45 s after the last play, just short of the reset time. The first play was more than 0.5 s
    // ago, so the wait must count from the latest one.
    Step(0.35f);
    EXPECT_FLOAT_EQ(item.pitch, c.steps.back());
    Step(0.1f);
    EXPECT_FLOAT_EQ(item.pitch, start);  // 0.5 s after the last play
  }
  // A pitch item does not block the plays that follow it.
  const size_t before = Played().size();
  manager->Play(WhichSound::Pos, -1, 1);
  manager->Play(WhichSound::Pos, -1, 2);
  EXPECT_EQ(Played().size(), before + 2);
}

// MuteAll reaches the items in Sounds but not those in a random group such as ughs.
TEST_F(SoundManagerTest, MuteAllLeavesRandomGroupsAudibleAndRandomPlaysPickFromTheGroup) {
  Make();
  manager->Sounds = {Item(WhichSound::Button, "button")};
  manager->ughs = {Item(WhichSound::Ugh, "pop", 0.3f), Item(WhichSound::Ugh, "woosh", 0.3f)};
  Start();
  manager->MuteAll();
  std::set<std::string> picked;
  // With two clips picked evenly, 40 plays miss one of them about twice in 10^12 runs.
  for (int i = 0; i < 40; ++i) {
    manager->PlayRandom(WhichSound::Ugh);
    // After a random play, selectedSound points at the item that was picked.
    EXPECT_FALSE(manager->selectedSound->soundSrc->IsMuted());
    picked.insert(Played().back().clip);
  }
  EXPECT_EQ(picked, (std::set<std::string>{"pop", "woosh"}));
  EXPECT_FLOAT_EQ(Played().back().settings.volume, 0.3f);
  EXPECT_FALSE(Played().back().settings.mute);
  manager->PlayRandom(WhichSound::Button);  // not a random sound: nothing
  EXPECT_EQ(Played().size(), 40u);
}

TEST_F(SoundManagerTest, BadIndexesAndEmptyGroupsAreErrorsAndUnknownNamesDoNothing) {
  Make();
  manager->Sounds = {Item(WhichSound::Button, "button")};
  Start();
  // An index past the end throws, and so does a random pick from an empty group. A name that no
  // item carries is quietly ignored.
  EXPECT_THROW(manager->Play(WhichSound::Button, -1, 3), std::out_of_range);
  EXPECT_THROW(manager->PlaySeries(WhichSound::Button, 1, 0.5f), std::out_of_range);
  EXPECT_THROW(manager->PlayRandom(WhichSound::Talk), std::out_of_range);
  manager->Play(WhichSound::Rocket);
  manager->PlaySeries(WhichSound::Rocket, -1, 0.5f);
  manager->Stop(WhichSound::Rocket);
  EXPECT_TRUE(Played().empty());
  // Neither the throwing series call nor the one with an unknown name may leave the lock closed,
  // since no sound started.
  EXPECT_TRUE(manager->_isReadyForNext);
  // An index whose item has another name falls back to the name.
  manager->Play(WhichSound::Button, -1, 0);
  EXPECT_EQ(Played().size(), 1u);
}

TEST_F(SoundManagerTest, TheGameSceneFormatReadsSoundItems) {
  engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
  // The loader creates components by their type name, so the engine's and the SDK's types must be
  // registered before the document is loaded.
  engine::RegisterEngineComponents(registry);
  RegisterSdkComponents(registry);
  const nlohmann::json doc = nlohmann::json::parse(R"({"nodes": [{"name": "Sound", "components": [{"type": "SoundManager",
    "fields": {"Sounds": [{"name": "click", "soundName": "Button", "sound": "button", "volume": 0.7, "isPitch": true,
                           "decreasePitch": true, "pitchCount": 3, "pitchArtis": 0.25, "pitchMin": 1}],
               "talks": [{"soundName": "Talk", "sound": "pop"}]}}]}]})");
  engine::Runtime other;
  engine::LoadScene(other.GetScene(), doc, "sound.json");
  auto* m = other.GetScene().FindComponent<SoundManager>();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->Sounds.size(), 1u);
  EXPECT_EQ(m->Sounds[0].name, "click");
  // Computed, not read from the document: 1 + 3 * 0.25. Together with the source below, it shows
  // that the manager has started by the time LoadScene returns, without a frame being stepped.
  EXPECT_FLOAT_EQ(m->Sounds[0].pitch, 1.75f);
  EXPECT_NE(m->Sounds[0].soundSrc, nullptr);
  EXPECT_EQ(m->talks[0].soundName, WhichSound::Talk);

  struct Case {
    const char* item;
    // Where the error must point, relative to the component's fields.
    const char* pointer;
  };
  // In turn: an unknown enum name, an unknown clip, a volume above 1, a number given as text, and
  // a field that does not exist.
  const Case bad[] = {
      {R"({"soundName": "Beep"})", "/Sounds/0/soundName"},
      {R"({"sound": "nope"})", "/Sounds/0/sound"},
      {R"({"volume": 1.5})", "/Sounds/0/volume"},
      {R"({"pitchCount": "3"})", "/Sounds/0/pitchCount"},
      {R"({"colour": 1})", "/Sounds/0/colour"},
  };
  for (const Case& c : bad) {
    // A new runtime for each case, so nothing from a failed load reaches the next.
    engine::Runtime r;
    const auto d = nlohmann::json::parse(std::string(R"({"nodes": [{"name": "S", "components": [{"type": "SoundManager", "fields": {"Sounds": [)") +
                                         c.item + "]}}]}]}");
    // Caught by hand because the error's content is checked, which EXPECT_THROW alone would not
    // allow.
    try {
      engine::LoadScene(r.GetScene(), d, "sound.json");
      // Reached only if the bad item was accepted. It records a failure and lets the remaining
      // cases run.
      ADD_FAILURE() << c.item;
    } catch (const engine::SceneDataError& e) {
      // The full path leads from the document's root to the bad value, as in
      // /nodes/0/components/0/fields/Sounds/0/volume.
      EXPECT_EQ(e.Pointer(), std::string("/nodes/0/components/0/fields") + c.pointer) << e.what();
    }
  }
}

}  // namespace
}  // namespace sdk
