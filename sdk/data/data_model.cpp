/*
 * Supplies the default of each persistent value, ties it to its name, and builds the set as one
 * object when it is first asked for. The accessors in the header go through Catalogue(), which
 * looks in the current run context for the owning pointer and fills it if it is null. IsCreated()
 * and Reset() act on that same pointer, so the three share no other state here. The small helpers
 * at the top produce the longer array defaults.
 */
#include "sdk/data/data_model.h"

#include "engine/core/clock.h"
#include "engine/core/run_context.h"
#include "engine/store/pref_store.h"

namespace sdk {
namespace {

// The first flag is on and the rest are off, so FirstTrue(10) gives ten flags with only index 0
// set. `count` must be at least 1, because index 0 is written without a check.
std::vector<bool> FirstTrue(size_t count) {
  std::vector<bool> v(count, false);
  v[0] = true;
  return v;
}

std::vector<bool> TrueThenFalse(size_t trueCount, size_t falseCount) {
  std::vector<bool> v(trueCount, true);
  // Growing keeps the existing flags and gives `false` to the appended ones only.
  // TrueThenFalse(30, 5) yields 35 flags: 0 to 29 true, 30 to 34 false.
  v.resize(trueCount + falseCount, false);
  return v;
}

std::vector<int32_t> AvatarCostDefaults() {
  std::vector<int32_t> v = {0, 50, 100, 150, 200};
  // The five listed costs grow to 5 + 25 = 30 entries, so indices 5 to 29 cost 250. The five
  // appended next make 35, the same length as the default of UnlockedAvatars; a change to one
  // length needs the same change in the other.
  v.resize(v.size() + 25, 250);
  v.insert(v.end(), {500, 500, 500, 1000, 1000});
  return v;
}

// The run's catalogue, created on first use.
struct RunCatalogue {
  // Null until the first Catalogue() call, and null again after Reset().
  std::unique_ptr<DataModel::Values> values;
};

// Hands out the owning pointer itself by reference, so that callers can test, fill or clear it in
// place.
std::unique_ptr<DataModel::Values>& Instance() { return engine::RunContext::Current().Get<RunCatalogue>().values; }

}  // namespace

// Members are initialised in the order the struct declares them, whatever the order here, so a new
// value belongs at the same position in both lists. Array defaults that describe the same items
// have matching shapes: InventoryStates and InventoryAmounts are both 3 rows of 10, UnlockedFrames
// and FrameCosts both have 11 entries. The three defaults taken from the clock are read while the
// catalogue is being built, whereas QuestLastEnter starts from a default-constructed date-time.
DataModel::Values::Values()
    : AdsStartsFrom(-1, GetName("AdsStartsFrom")),
      AdsLevelStep(-1, GetName("AdsLevelStep")),
      AdsTime(60.0f, GetName("AdsTime")),
      InLevelAds(0, GetName("InLevelAds")),
      IsAdActive(true, GetName("IsAdActive")),
      RateMeShowLevel(1, GetName("RateMeShowLevel")),
      RateboxAppearLevel(6, GetName("RateboxAppearLevel")),
      RateboxLaterHourCount(24, GetName("RateboxLaterHourCount")),
      IsVibrationOpen(true, GetName("IsVibrationOpen")),
      IsSoundOpen(true, GetName("IsSoundOpen")),
      LastEnterTime(engine::Clock::Now(), GetName("LastEnterTime")),
      NotiTargetHour(19, GetName("NotiTargetHour")),
      NotiCheckEveryHour(24, GetName("NotiCheckEveryHour")),
      AvatarIndex(0, GetName("AvatarIndex")),
      FrameIndex(0, GetName("FrameIndex")),
      RankIndex(0, GetName("RankIndex")),
      Nickname("YOU", GetName("Nickname")),
      LigSiram(0, GetName("LigSiram")),
      WhichLig(0, GetName("WhichLig")),
      LigLastEnter(engine::Clock::Now(), GetName("LigLastEnter")),
      LigChangeNameRange(engine::Clock::Now(), GetName("LigChangeNameRange")),
      IsLigCreated(false, GetName("IsLigCreated")),
      CurrentLevel(0, GetName("CurrentLevel")),
      CurrentCrimeLevel(0, GetName("CurrentCrimeLevel")),
      CurrentCaseLevel(0, GetName("CurrentCaseLevel")),
      CurrentCrimeUILevel(0, GetName("CurrentCrimeUILevel")),
      CrimeBoardUnlocked(false, GetName("CrimeBoardUnlocked")),
      CrimeBoardFinished(false, GetName("CrimeBoardFinished")),
      WatchedDiamondRewarded(0, GetName("WatchedDiamondRewarded")),
      CrimeBoardPayedCase(std::vector<bool>(5, false), GetName("CrimeBoardPayedCase")),
      RoadMapTutorialShowed(false, GetName("RoadMapTutorialShowed")),
      BorderCheckNumber(0, GetName("BorderCheckNumber")),
      SliderAvatarNumber(0, GetName("SliderAvatarNumber")),
      QuestioningNumber(0, GetName("QuestioningNumber")),
      XrayKabinNumber(0, GetName("XrayKabinNumber")),
      XrayBaggageLevelNumber(0, GetName("XrayBaggageLevelNumber")),
      PullOverLevel(0, GetName("PullOverLevel")),
      PlayedBonusLevelCount(0, GetName("PlayedBonusLevelCount")),
      AirportDizzyMeter(0, GetName("AirportDizzyMeter")),
      StreetCopLevelData(0, GetName("StreetCopLevelData")),
      CarTicketLevelData(0, GetName("CarTicketLevelData")),
      CarPlateSearchLevelData(0, GetName("CarPlateSearchLevelData")),
      StreetCopTutorialData(false, GetName("StreetCopTutorialData")),
      IsGasPedalTutorialActive(true, GetName("IsGasPedalTutorialActive")),
      GoldCount(0, GetName("GoldCount")),
      DiamondCount(0, GetName("DiamondCount")),
      XP(0, GetName("XP")),
      RankGiftVerilenler(FirstTrue(13), GetName("RankGiftVerilenler")),
      InventoryStates(std::vector<std::vector<bool>>(3, FirstTrue(10)), GetName("InventoryStates")),
      InventoryAmounts(std::vector<std::vector<int32_t>>(3, {0, 500, 1000, 1500, 2000, 100, 250, 2, 2, 3}),
                       GetName("InventoryAmounts")),
      CharacterSelectionEnded(false, GetName("CharacterSelectionEnded")),
      SelectedCharacter(0, GetName("SelectedCharacter")),
      SelectedCar(0, GetName("SelectedCar")),
      SelectedDog(0, GetName("SelectedDog")),
      UnlockedAvatars(TrueThenFalse(30, 5), GetName("UnlockedAvatars")),
      UnlockedFrames(TrueThenFalse(6, 5), GetName("UnlockedFrames")),
      FrameCosts({0, 50, 100, 150, 200, 250, 500, 500, 500, 1000, 1000}, GetName("FrameCosts")),
      AvatarCosts(AvatarCostDefaults(), GetName("AvatarCosts")),
      OwnedGameItems(std::vector<int32_t>(9, 0), GetName("OwnedGameItems")),
      QuestDatas({-1, -1, -1}, GetName("QuestDatas")),
      SelectedQuestIDs({-1, -1, -1}, GetName("SelectedQuestIDs")),
      VipQuestID(-1, GetName("VipQuestID")),
      StandartQuest_1(0, GetName("StandartQuest_1")),
      StandartQuest_2(1, GetName("StandartQuest_2")),
      VipQuest_1(0, GetName("VipQuest_1")),
      ClaimedQuestDiamond(0, GetName("ClaimedQuestDiamond")),
      QuestLastEnter(engine::DateTime{}, GetName("QuestLastEnter")),
      QuestTutorialShowed(false, GetName("QuestTutorialShowed")),
      QuestDayCounter(1, GetName("QuestDayCounter")),
      CompletedQuestAmount(0, GetName("CompletedQuestAmount")),
      PreviousDayIndex(-1, GetName("PreviousDayIndex")),
      UnlockedCharSkins(FirstTrue(15), GetName("UnlockedCharSkins")),
      UnlockedCarSkins(FirstTrue(15), GetName("UnlockedCarSkins")),
      UnlockedDogSkins(FirstTrue(15), GetName("UnlockedDogSkins")),
      LevelStars(std::vector<int32_t>{}, GetName("LevelStars")) {}

DataModel::Values& DataModel::Catalogue() {
  auto& values = Instance();
  // The pointer is set only after the constructor has finished. If that throws, the pointer stays
  // null and the next call tries again. For the same reason nothing the constructor runs may call
  // Catalogue(): it would still find null and start building another.
  if (!values) values = std::make_unique<Values>();
  return *values;
}

// Only looks at the pointer, so asking does not set off the creation and its writes to the store.
bool DataModel::IsCreated() { return Instance() != nullptr; }

void DataModel::Reset() {
  // The value objects go first, while the cache and the store they work with are still in place.
  // With no catalogue yet, this step does nothing.
  Instance().reset();
  ResetCache();
  engine::PrefStore::CloseDefault();
}

}  // namespace sdk
