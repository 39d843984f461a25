/*
 * Plays named sounds through one audio source per sound item, all added to the node of a single
 * manager that survives scene changes. A play request checks the sound setting, finds an item by
 * name, index or random group, remembers it as the selected one and drives its source. Items
 * marked for pitch move one step per play and return to their start pitch after a pause. The
 * series calls share one gate that a timer reopens. The end of the code reads sound items from
 * scene data and registers the manager's lists, which must be filled before OnCreate gives each
 * item its source.
 */
#include "sdk/feedback/sound_manager.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene.h"
#include "engine/scene_data/member_codec.h"
#include "engine/scene_data/registry.h"
#include "sdk/data/data_model.h"
#include "sdk/feedback/timer.h"

namespace sdk {


// The source sits on the manager's own node and the item keeps a plain pointer to it. Until this
// has run the pointer is not set here, which is why the play paths test it.
void SoundManager::SetUpItem(SoundItem& item) {
  auto& src = GetNode().AddComponent<engine::AudioSource>();
  src.SetPlayOnCreate(false);
  src.SetClip(item.sound);
  src.SetLoop(item.isLoop);
  src.SetVolume(item.volume);
  src.SetDopplerLevel(0);
  item.soundSrc = &src;
  item.pitch = item.StartPitch();  // the source's own pitch stays 1 until a stepped play
}

void SoundManager::OnCreate() {
  // A second manager destroys its node and returns before adding any source, so the first one
  // stays in use.
  if (instance && instance != this) {
    GetScene().Destroy(GetNode());
    return;
  }
  instance = this;
  GetNode().SetKeepOnSceneChange(true);
  for (SoundItem& item : Sounds) SetUpItem(item);
  _isReadyForNext = true;
  birisiSeride = false;
  seridekiMusaitMi = false;
  // Items of the random groups need sources of their own, since they are not part of Sounds.
  for (auto* group : {&talks, &attacks, &badLaughs, &bodySearches, &carStops, &maleNos, &sprays, &ughs}) {
    for (SoundItem& item : *group) SetUpItem(item);
  }
}

void SoundManager::OnDestroy() {
  // A rejected duplicate must not clear the pointer to the manager in use.
  if (instance == this) instance = nullptr;
}

// The selected item is tried first, so a choice made by index wins over the first item of the same
// name. It may also belong to a random group, which the loop does not search: after PlayRandom,
// Stop with the same sound reaches the item just played. The selection is an address inside a
// vector, so the lists must not be resized while it is held.
SoundItem* SoundManager::Find(WhichSound sound) {
  if (selectedSound && selectedSound->soundName == sound) return selectedSound;
  for (SoundItem& item : Sounds) {
    if (item.soundName == sound) {
      selectedSound = &item;
      return selectedSound;
    }
  }
  return nullptr;
}

// Throws for an index outside the list, so callers test for -1, their mark for "no index", before
// they come here.
SoundItem& SoundManager::AtIndex(int soundIndex, const char* operation) {
  if (soundIndex < 0 || static_cast<size_t>(soundIndex) >= Sounds.size()) {
    throw std::out_of_range(std::string("SoundManager.") + operation + ": sound index " + std::to_string(soundIndex) +
                            " is outside Sounds (" + std::to_string(Sounds.size()) + " items)");
  }
  return Sounds[static_cast<size_t>(soundIndex)];
}

// Null means that the sound has no random group; the random plays then do nothing.
std::vector<SoundItem>* SoundManager::GroupOf(WhichSound sound) {
  switch (sound) {
    case WhichSound::Talk: return &talks;
    case WhichSound::BadLaugh: return &badLaughs;
    case WhichSound::Attack: return &attacks;
    case WhichSound::BodySearch: return &bodySearches;
    case WhichSound::CarStop: return &carStops;
    case WhichSound::MaleNo: return &maleNos;
    case WhichSound::Spray: return &sprays;
    case WhichSound::Ugh: return &ughs;
    default: return nullptr;
  }
}

// An empty group must be refused first: size() - 1 would wrap to a huge upper bound. Picks are
// independent, so the same item can come twice in a row.
SoundItem& SoundManager::PickRandom(std::vector<SoundItem>& group, WhichSound sound) {
  if (group.empty()) {
    throw std::out_of_range("SoundManager: the random group of sound " + std::to_string(static_cast<int>(sound)) +
                            " has no items");
  }
  std::uniform_int_distribution<size_t> pick(0, group.size() - 1);
  return group[pick(random_)];
}

void SoundManager::StepPitch(SoundItem& item) {
  if (item.decreasePitch) {
    item.pitch -= item.pitchArtis;
    // Falling from 1 with pitchArtis 0.2 and pitchMin 0.5 gives 0.8, 0.6, then 0.5 instead of 0.4.
    if (!(item.pitch > item.pitchMin)) item.pitch = item.pitchMin;
  } else {
    item.pitch += item.pitchArtis;
    // The cap is pitchCount steps above 1: with pitchArtis 0.1 and pitchCount 5 the pitch rises
    // 1.1, 1.2 and so on, and then stays at 1.5.
    const float cap = item.pitchArtis * static_cast<float>(item.pitchCount) + 1.0f;
    if (item.pitch >= cap) {
      item.pitch = cap;
    } else if (item.pitch >= 3.0f) {
      item.pitch = 3.0f;
    }
  }
  if (item.soundSrc) item.soundSrc->SetPitch(item.pitch);
}

// Pitch items do not block later plays: each play of a pitch item steps its pitch, as the item's
// settings describe, and other sounds keep playing normally after it.
void SoundManager::Play(WhichSound sound, float volume, int soundIndex) {
  if (!DataModel::IsSoundOpen().Value()) return;
  if (soundIndex != -1) {
    SoundItem& item = AtIndex(soundIndex, "Play");
    // The index counts only if that item carries the requested name; otherwise the lookup below
    // decides.
    if (item.soundName == sound) selectedSound = &item;
  }
  SoundItem* item = Find(sound);
  if (!item) return;
  if (item->isPitch) {
    // Each request restarts the pause, so the pitch goes back only after timeForResetSequential
    // seconds without another one. The reset changes the item's value; the source takes it up at
    // the next step.
    StopRoutine(item->corForResetSequential);
    item->corForResetSequential = StartRoutine(Timer::RunAfter(item->timeForResetSequential, [this] {
      // Whatever item is selected when the pause is over goes back to its start pitch.
      if (selectedSound) selectedSound->pitch = selectedSound->StartPitch();
    }));
  }
  // Any volume other than -1 only adjusts the source and starts nothing. The next plain play sets
  // the item's own volume again.
  if (volume != -1) {
    if (item->soundSrc) item->soundSrc->SetVolume(volume);
    return;
  }
  if (item->isPitch) {
    StopRoutine(item->corForSequential);
    // The step comes before the sound starts, so the first play after a reset is already one step
    // off: 1.1 for an item rising from 1 by 0.1.
    StepPitch(*item);
    item->corForSequential = StartRoutine(Timer::RunAfter(item->timeCheckBtwSequentials, std::function<void()>{}));
  }
  if (!item->soundSrc) return;
  item->soundSrc->SetVolume(item->volume);
  item->soundSrc->Stop();
  item->soundSrc->Play();
}

void SoundManager::PlaySeries(WhichSound sound, int soundIndex, float duration) {
  // The gate is one flag for all sounds and for both series calls. With a duration of 0.1, calls
  // at 0, 0.05 and 0.12 s play at 0 and 0.12. Plain plays neither test nor close it.
  if (!DataModel::IsSoundOpen().Value() || !_isReadyForNext) return;
  SoundItem* item = nullptr;
  if (soundIndex != -1) {
    SoundItem& at = AtIndex(soundIndex, "PlaySeries");
    if (at.soundName == sound) {
      selectedSound = &at;
      item = &at;
    }
  }
  if (!item) item = Find(sound);
  if (!item) return;
  // Closed only once an item is found, so a request for an unknown sound does not hold up the next
  // one.
  _isReadyForNext = false;
  if (item->soundSrc) item->soundSrc->Play();
  StartRoutine(Timer::RunAfter(duration, [this](int) { _isReadyForNext = true; }, soundIndex));
}

void SoundManager::Stop(WhichSound sound) {
  if (SoundItem* item = Find(sound); item && item->soundSrc) item->soundSrc->Stop();
}

void SoundManager::MuteAll() {
  for (SoundItem& item : Sounds) {
    if (item.soundSrc) item.soundSrc->SetMute(true);
  }
}

void SoundManager::UnMuteAll() {
  for (SoundItem& item : Sounds) {
    if (item.soundSrc) item.soundSrc->SetMute(false);
  }
}

void SoundManager::PlayRandom(WhichSound sound) {
  std::vector<SoundItem>* group = GroupOf(sound);
  if (!group || !DataModel::IsSoundOpen().Value()) return;
  // Keeping the pick as the selected sound lets a later lookup by the same name find it.
  selectedSound = &PickRandom(*group, sound);
  if (!selectedSound->soundSrc) return;
  selectedSound->soundSrc->SetVolume(selectedSound->volume);
  selectedSound->soundSrc->Stop();
  selectedSound->soundSrc->Play();
}

void SoundManager::PlayRandomSeries(WhichSound sound, float duration) {
  std::vector<SoundItem>* group = GroupOf(sound);
  // The gate is tested before the pick, so a dropped call leaves the selected sound unchanged.
  if (!group || !DataModel::IsSoundOpen().Value() || !_isReadyForNext) return;
  selectedSound = &PickRandom(*group, sound);
  _isReadyForNext = false;
  if (selectedSound->soundSrc) selectedSound->soundSrc->Play();
  StartRoutine(Timer::RunAfter(duration, [this] { _isReadyForNext = true; }));
}

}  // namespace sdk

namespace engine {

template <>
struct EnumNames<sdk::WhichSound> {
  using W = sdk::WhichSound;
  // The texts are the names by which scene data refers to sounds, so changing one breaks data that
  // uses it. The size must equal the number of entries: too small does not compile, too large
  // leaves entries with an empty name.
  static constexpr std::array<std::pair<std::string_view, W>, 47> kValues{{
      {"Button", W::Button},       {"CollectMal", W::CollectMal}, {"Kanirtma", W::Kanirtma},
      {"Grinder", W::Grinder},     {"Ufo", W::Ufo},               {"Success", W::Success},
      {"Leaderboard", W::Leaderboard}, {"AlkolMetreSonucs", W::AlkolMetreSonucs}, {"BarFill", W::BarFill},
      {"Blow", W::Blow},           {"JopAttack", W::JopAttack},   {"Kelepce", W::Kelepce},
      {"MaleBicak", W::MaleBicak}, {"Pos", W::Pos},               {"PullOver", W::PullOver},
      {"Swipe", W::Swipe},         {"Taser", W::Taser},           {"Telsiz", W::Telsiz},
      {"Siren", W::Siren},         {"CarCrash", W::CarCrash},     {"Helicopter", W::Helicopter},
      {"Rocket", W::Rocket},       {"Tekme", W::Tekme},           {"Explosion", W::Explosion},
      {"FindItem", W::FindItem},   {"Cut", W::Cut},               {"Xray", W::Xray},
      {"Attack1", W::Attack1},     {"Attack2", W::Attack2},       {"Attack3", W::Attack3},
      {"Chase1", W::Chase1},       {"Chase2", W::Chase2},         {"Chase3", W::Chase3},
      {"Camera", W::Camera},       {"Brush", W::Brush},           {"CarCrash2", W::CarCrash2},
      {"Chalk", W::Chalk},         {"Gas", W::Gas},               {"Woosh", W::Woosh},
      {"Talk", W::Talk},           {"BadLaugh", W::BadLaugh},     {"Attack", W::Attack},
      {"BodySearch", W::BodySearch}, {"CarStop", W::CarStop},     {"MaleNo", W::MaleNo},
      {"Spray", W::Spray},         {"Ugh", W::Ugh},
  }};
};

/// {"soundName": "Button", "sound": "pop", "volume": 0.8, ...}: the scene-data members of a sound
/// item; missing ones keep their defaults.
template <>
struct FieldCodec<sdk::SoundItem> {
  static void Read(const nlohmann::json& j, sdk::SoundItem& out, LoadContext& ctx) {
    if (!j.is_object()) ctx.Fail("a sound item object such as {\"soundName\": \"Button\", \"sound\": \"pop\"}");
    // Each member read below must be listed here too, or data that uses it is reported as unknown.
    static constexpr std::array<std::string_view, 14> kMembers{
        "name",  "soundName",  "sound",      "timeForResetSequential", "timeCheckBtwSequentials", "isLoop",  "isPitch",
        "decreasePitch", "increasePitch", "volume", "pitchCount", "pitchArtis", "pitch", "pitchMin"};
    for (const auto& [key, value] : j.items()) {
      // Keys that begin with two slashes pass as comments; other unknown keys are reported, so a
      // misspelt member does not silently keep its default.
      bool known = key.rfind("//", 0) == 0;
      for (std::string_view m : kMembers) known = known || key == m;
      if (!known) ctx.Fail("a sound item member (name, soundName, sound, volume, isLoop, isPitch, ...)", "/" + key);
    }
    ReadMember(j, "name", out.name, ctx);
    ReadMember(j, "soundName", out.soundName, ctx);
    if (j.contains("sound")) {
      const nlohmann::json& s = j["sound"];
      // Null is accepted and, like a missing member, leaves the clip as it was.
      if (!s.is_null() && !s.is_string()) ctx.Fail("the name of a sound in sounds/", "/sound");
      if (s.is_string()) {
        try {
          out.sound = &Sounds::Get(s.get<std::string>());
        } catch (const AudioError& e) {
          // A clip that cannot be loaded is reported at its place in the scene data instead of as
          // a bare audio error.
          ctx.Fail(std::string("a readable sound: ") + e.what(), "/sound");
        }
      }
    }
    ReadMember(j, "timeForResetSequential", out.timeForResetSequential, ctx);
    ReadMember(j, "timeCheckBtwSequentials", out.timeCheckBtwSequentials, ctx);
    ReadMember(j, "isLoop", out.isLoop, ctx);
    ReadMember(j, "isPitch", out.isPitch, ctx);
    ReadMember(j, "decreasePitch", out.decreasePitch, ctx);
    ReadMember(j, "increasePitch", out.increasePitch, ctx);
    ReadMember(j, "volume", out.volume, ctx);
    // Runs after the read, and so covers the default as well when the member is missing.
    if (out.volume < 0 || out.volume > 1) ctx.Fail("a volume from 0 to 1", "/volume");
    ReadMember(j, "pitchCount", out.pitchCount, ctx);
    ReadMember(j, "pitchArtis", out.pitchArtis, ctx);
    ReadMember(j, "pitch", out.pitch, ctx);
    ReadMember(j, "pitchMin", out.pitchMin, ctx);
  }
};

}  // namespace engine

namespace sdk {

// Ties each key in scene data to the list it fills. It stands below the two specializations
// because a template specialization must be declared before its first use. A new random group
// needs a line here, a case in GroupOf and a place in the loop of OnCreate.
void RegisterFeedbackComponents(engine::ComponentRegistry& registry) {
  registry.Register<SoundManager>("SoundManager")
      .Field("Sounds", &SoundManager::Sounds)
      .Field("talks", &SoundManager::talks)
      .Field("attacks", &SoundManager::attacks)
      .Field("badLaughs", &SoundManager::badLaughs)
      .Field("bodySearches", &SoundManager::bodySearches)
      .Field("carStops", &SoundManager::carStops)
      .Field("maleNos", &SoundManager::maleNos)
      .Field("sprays", &SoundManager::sprays)
      .Field("ughs", &SoundManager::ughs);
}

}  // namespace sdk
