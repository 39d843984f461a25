#pragma once
// Named sound effects of the service layer. Sounds are scene data: a list of items, each with a
// clip, a `WhichSound` name, a volume and optional looping and pitch stepping, plus eight groups of
// variants played at random. Callers name the sound; the manager finds the item, remembers it as
// the selected one and plays it on the item's own audio source. Nothing plays while the player has
// switched sound off (`IsSoundOpen`). Reach the live manager through `SoundManager::instance`.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/run_value.h"

namespace engine {
class AudioClip;
class AudioSource;
class ComponentRegistry;
}  // namespace engine

namespace sdk {

enum class WhichSound : int32_t {
  Button = 0, CollectMal = 1, Kanirtma = 2, Grinder = 3, Ufo = 4, Success = 5, Leaderboard = 6,
  AlkolMetreSonucs = 7, BarFill = 8, Blow = 9, JopAttack = 10, Kelepce = 11, MaleBicak = 12, Pos = 13,
  PullOver = 14, Swipe = 15, Taser = 16, Telsiz = 17, Siren = 18, CarCrash = 19, Helicopter = 20,
  Rocket = 21, Tekme = 22, Explosion = 23, FindItem = 24, Cut = 25, Xray = 26, Attack1 = 27, Attack2 = 28,
  Attack3 = 29, Chase1 = 30, Chase2 = 31, Chase3 = 32, Camera = 33, Brush = 34, CarCrash2 = 35, Chalk = 36,
  Gas = 37, Woosh = 38, Talk = 39, BadLaugh = 40, Attack = 41, BodySearch = 42, CarStop = 43, MaleNo = 44,
  Spray = 45, Ugh = 46,
};

/// One configured sound. All fields but the audio source and the two timers are scene data.
struct SoundItem {
  /// A label; nothing reads it.
  std::string name;
  WhichSound soundName = WhichSound::Button;
  const engine::AudioClip* sound = nullptr;
  /// Made for this item when the manager starts.
  engine::AudioSource* soundSrc = nullptr;
  /// Seconds after the last play at which a pitch item's pitch returns to its start.
  float timeForResetSequential = 0;
  /// Seconds of the between-plays timer of a pitch item (restarted at each stepped play).
  float timeCheckBtwSequentials = 0;
  bool isLoop = false;
  /// Steps the pitch at each play.
  bool isPitch = false;
  /// Steps downwards; upwards when false.
  bool decreasePitch = false;
  /// Not read: the direction follows `decreasePitch` alone.
  bool increasePitch = false;
  /// 0..1.
  float volume = 1;
  /// Steps that set the start pitch (downwards) or the cap (upwards).
  int32_t pitchCount = 0;
  engine::RoutineHandle corForSequential;
  engine::RoutineHandle corForResetSequential;
  float pitchArtis = 0.2f;
  /// The current pitch.
  float pitch = 1;
  /// The lowest pitch when stepping downwards.
  float pitchMin = 2.0f;

  /// `pitchArtis` × `pitchCount` + 1 when stepping downwards, else 1.
  float StartPitch() const { return decreasePitch ? pitchArtis * static_cast<float>(pitchCount) + 1.0f : 1.0f; }
};

class SoundManager : public engine::Component {
 public:
  /// The live manager, or nullptr.
  static constexpr engine::RunValue<SoundManager*, struct SoundManagerInstance> instance{};

  std::vector<SoundItem> Sounds;
  std::vector<SoundItem> talks, attacks, badLaughs, bodySearches, carStops, maleNos, sprays, ughs;
  /// The item played or stopped last (into one of the lists above); nullptr at start.
  SoundItem* selectedSound = nullptr;
  /// Cleared at start; nothing reads them.
  bool birisiSeride = false;
  bool seridekiMusaitMi = false;
  /// The series lock: a series sound may start.
  bool _isReadyForNext = true;

  /// Plays the item named `sound` from its start; with `volume` other than -1 only sets its volume.
  /// `soundIndex` other than -1 picks the item at that index of `Sounds` when it has the name
  /// (`std::out_of_range` outside the list).
  void Play(WhichSound sound, float volume = -1, int soundIndex = -1);
  /// Plays the item when the series lock is open, then closes the lock for `duration` seconds.
  void PlaySeries(WhichSound sound, int soundIndex, float duration);
  void Stop(WhichSound sound);
  /// Mute or unmute the sources of `Sounds` (the random groups are left alone).
  void MuteAll();
  void UnMuteAll();
  /// Plays a random item of the sound's group (`Talk`, `BadLaugh`, `Attack`, `BodySearch`,
  /// `CarStop`, `MaleNo`, `Spray`, `Ugh`); other names play nothing. `std::out_of_range` for an
  /// empty group.
  void PlayRandom(WhichSound sound);
  void PlayRandomSeries(WhichSound sound, float duration);

  /// The group of a random sound, or nullptr.
  std::vector<SoundItem>* GroupOf(WhichSound sound);

  void OnCreate() override;
  void OnDestroy() override;

 private:
  void SetUpItem(SoundItem& item);
  SoundItem* Find(WhichSound sound);
  SoundItem& AtIndex(int soundIndex, const char* operation);
  SoundItem& PickRandom(std::vector<SoundItem>& group, WhichSound sound);
  void StepPitch(SoundItem& item);

  std::mt19937 random_{std::random_device{}()};
};

/// Registers `SoundManager` for scene files.
void RegisterFeedbackComponents(engine::ComponentRegistry& registry);

}  // namespace sdk
