#pragma once
// The one catalogue of persistent values shared by the game and the service layer. Each value is
// bound to the preference key that equals its name. The whole catalogue is created at its first
// use, in the order below; creating a single value writes it to the store, so that first use leaves
// every single value's key in the store. Arrays are written only when their stored array is shorter
// than their default, or at their first change.

#include <memory>

#include "sdk/data/brix_data.h"
#include "sdk/data/brix_data_array.h"

namespace sdk {

class DataModel : public DataManipulation {
 public:
  /// Every value, in the order of creation.
  struct Values {
    Values();
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;

    BrixInt AdsStartsFrom;
    BrixInt AdsLevelStep;
    BrixFloat AdsTime;
    BrixInt InLevelAds;
    BrixBool IsAdActive;
    BrixInt RateMeShowLevel;
    BrixInt RateboxAppearLevel;
    BrixInt RateboxLaterHourCount;
    BrixBool IsVibrationOpen;
    BrixBool IsSoundOpen;
    BrixDateTime LastEnterTime;
    BrixInt NotiTargetHour;
    BrixInt NotiCheckEveryHour;
    BrixInt AvatarIndex;
    BrixInt FrameIndex;
    BrixInt RankIndex;
    BrixString Nickname;
    BrixInt LigSiram;
    BrixInt WhichLig;
    BrixDateTime LigLastEnter;
    BrixDateTime LigChangeNameRange;
    BrixBool IsLigCreated;
    BrixInt CurrentLevel;
    BrixInt CurrentCrimeLevel;
    BrixInt CurrentCaseLevel;
    BrixInt CurrentCrimeUILevel;
    BrixBool CrimeBoardUnlocked;
    BrixBool CrimeBoardFinished;
    BrixInt WatchedDiamondRewarded;
    BrixBoolArray CrimeBoardPayedCase;
    BrixBool RoadMapTutorialShowed;
    BrixInt BorderCheckNumber;
    BrixInt SliderAvatarNumber;
    BrixInt QuestioningNumber;
    BrixInt XrayKabinNumber;
    BrixInt XrayBaggageLevelNumber;
    BrixInt PullOverLevel;
    BrixInt PlayedBonusLevelCount;
    BrixInt AirportDizzyMeter;
    BrixInt StreetCopLevelData;
    BrixInt CarTicketLevelData;
    BrixInt CarPlateSearchLevelData;
    BrixBool StreetCopTutorialData;
    BrixBool IsGasPedalTutorialActive;
    BrixInt GoldCount;
    BrixInt DiamondCount;
    BrixLong XP;
    BrixBoolArray RankGiftVerilenler;
    BrixBool2DArray InventoryStates;
    BrixInt2DArray InventoryAmounts;
    BrixBool CharacterSelectionEnded;
    BrixInt SelectedCharacter;
    BrixInt SelectedCar;
    BrixInt SelectedDog;
    BrixBoolArray UnlockedAvatars;
    BrixBoolArray UnlockedFrames;
    BrixIntArray FrameCosts;
    BrixIntArray AvatarCosts;
    BrixIntArray OwnedGameItems;
    BrixIntArray QuestDatas;
    BrixIntArray SelectedQuestIDs;
    BrixInt VipQuestID;
    BrixInt StandartQuest_1;
    BrixInt StandartQuest_2;
    BrixInt VipQuest_1;
    BrixInt ClaimedQuestDiamond;
    BrixDateTime QuestLastEnter;
    BrixBool QuestTutorialShowed;
    BrixInt QuestDayCounter;
    BrixInt CompletedQuestAmount;
    BrixInt PreviousDayIndex;
    BrixBoolArray UnlockedCharSkins;
    BrixBoolArray UnlockedCarSkins;
    BrixBoolArray UnlockedDogSkins;
    /// The best stars won per level, by level index (0: not won yet).
    BrixIntArray LevelStars;
  };

  /// The catalogue, created at the first call.
  static Values& Catalogue();
  /// True once the catalogue was created in this run.
  static bool IsCreated();

  /// Starts over as a new process would: drops the catalogue and the cached values and closes the
  /// run's store, so that the next use creates a fresh catalogue against the store of the data
  /// folder in force then. Earlier references to values must not be used after it. For tests and tools.
  static void Reset();

  static BrixInt& AdsStartsFrom() { return Catalogue().AdsStartsFrom; }
  static BrixInt& AdsLevelStep() { return Catalogue().AdsLevelStep; }
  static BrixFloat& AdsTime() { return Catalogue().AdsTime; }
  static BrixInt& InLevelAds() { return Catalogue().InLevelAds; }
  static BrixBool& IsAdActive() { return Catalogue().IsAdActive; }
  static BrixInt& RateMeShowLevel() { return Catalogue().RateMeShowLevel; }
  static BrixInt& RateboxAppearLevel() { return Catalogue().RateboxAppearLevel; }
  static BrixInt& RateboxLaterHourCount() { return Catalogue().RateboxLaterHourCount; }
  static BrixBool& IsVibrationOpen() { return Catalogue().IsVibrationOpen; }
  static BrixBool& IsSoundOpen() { return Catalogue().IsSoundOpen; }
  static BrixDateTime& LastEnterTime() { return Catalogue().LastEnterTime; }
  static BrixInt& NotiTargetHour() { return Catalogue().NotiTargetHour; }
  static BrixInt& NotiCheckEveryHour() { return Catalogue().NotiCheckEveryHour; }
  static BrixInt& AvatarIndex() { return Catalogue().AvatarIndex; }
  static BrixInt& FrameIndex() { return Catalogue().FrameIndex; }
  static BrixInt& RankIndex() { return Catalogue().RankIndex; }
  static BrixString& Nickname() { return Catalogue().Nickname; }
  static BrixInt& LigSiram() { return Catalogue().LigSiram; }
  static BrixInt& WhichLig() { return Catalogue().WhichLig; }
  static BrixDateTime& LigLastEnter() { return Catalogue().LigLastEnter; }
  static BrixDateTime& LigChangeNameRange() { return Catalogue().LigChangeNameRange; }
  static BrixBool& IsLigCreated() { return Catalogue().IsLigCreated; }
  /// The level counter, from 0 (`CurrentLevel().Value()`).
  static BrixInt& CurrentLevel() { return Catalogue().CurrentLevel; }
  static BrixInt& CurrentCrimeLevel() { return Catalogue().CurrentCrimeLevel; }
  static BrixInt& CurrentCaseLevel() { return Catalogue().CurrentCaseLevel; }
  static BrixInt& CurrentCrimeUILevel() { return Catalogue().CurrentCrimeUILevel; }
  static BrixBool& CrimeBoardUnlocked() { return Catalogue().CrimeBoardUnlocked; }
  static BrixBool& CrimeBoardFinished() { return Catalogue().CrimeBoardFinished; }
  static BrixInt& WatchedDiamondRewarded() { return Catalogue().WatchedDiamondRewarded; }
  static BrixBoolArray& CrimeBoardPayedCase() { return Catalogue().CrimeBoardPayedCase; }
  static BrixBool& RoadMapTutorialShowed() { return Catalogue().RoadMapTutorialShowed; }
  static BrixInt& BorderCheckNumber() { return Catalogue().BorderCheckNumber; }
  static BrixInt& SliderAvatarNumber() { return Catalogue().SliderAvatarNumber; }
  static BrixInt& QuestioningNumber() { return Catalogue().QuestioningNumber; }
  static BrixInt& XrayKabinNumber() { return Catalogue().XrayKabinNumber; }
  static BrixInt& XrayBaggageLevelNumber() { return Catalogue().XrayBaggageLevelNumber; }
  static BrixInt& PullOverLevel() { return Catalogue().PullOverLevel; }
  static BrixInt& PlayedBonusLevelCount() { return Catalogue().PlayedBonusLevelCount; }
  static BrixInt& AirportDizzyMeter() { return Catalogue().AirportDizzyMeter; }
  static BrixInt& StreetCopLevelData() { return Catalogue().StreetCopLevelData; }
  static BrixInt& CarTicketLevelData() { return Catalogue().CarTicketLevelData; }
  static BrixInt& CarPlateSearchLevelData() { return Catalogue().CarPlateSearchLevelData; }
  static BrixBool& StreetCopTutorialData() { return Catalogue().StreetCopTutorialData; }
  static BrixBool& IsGasPedalTutorialActive() { return Catalogue().IsGasPedalTutorialActive; }
  /// The coin count (`GoldCount().Value()`).
  static BrixInt& GoldCount() { return Catalogue().GoldCount; }
  static BrixInt& DiamondCount() { return Catalogue().DiamondCount; }
  static BrixLong& XP() { return Catalogue().XP; }
  static BrixBoolArray& RankGiftVerilenler() { return Catalogue().RankGiftVerilenler; }
  static BrixBool2DArray& InventoryStates() { return Catalogue().InventoryStates; }
  static BrixInt2DArray& InventoryAmounts() { return Catalogue().InventoryAmounts; }
  static BrixBool& CharacterSelectionEnded() { return Catalogue().CharacterSelectionEnded; }
  static BrixInt& SelectedCharacter() { return Catalogue().SelectedCharacter; }
  static BrixInt& SelectedCar() { return Catalogue().SelectedCar; }
  static BrixInt& SelectedDog() { return Catalogue().SelectedDog; }
  static BrixBoolArray& UnlockedAvatars() { return Catalogue().UnlockedAvatars; }
  static BrixBoolArray& UnlockedFrames() { return Catalogue().UnlockedFrames; }
  static BrixIntArray& FrameCosts() { return Catalogue().FrameCosts; }
  static BrixIntArray& AvatarCosts() { return Catalogue().AvatarCosts; }
  static BrixIntArray& OwnedGameItems() { return Catalogue().OwnedGameItems; }
  static BrixIntArray& QuestDatas() { return Catalogue().QuestDatas; }
  static BrixIntArray& SelectedQuestIDs() { return Catalogue().SelectedQuestIDs; }
  static BrixInt& VipQuestID() { return Catalogue().VipQuestID; }
  static BrixInt& StandartQuest_1() { return Catalogue().StandartQuest_1; }
  static BrixInt& StandartQuest_2() { return Catalogue().StandartQuest_2; }
  static BrixInt& VipQuest_1() { return Catalogue().VipQuest_1; }
  static BrixInt& ClaimedQuestDiamond() { return Catalogue().ClaimedQuestDiamond; }
  static BrixDateTime& QuestLastEnter() { return Catalogue().QuestLastEnter; }
  static BrixBool& QuestTutorialShowed() { return Catalogue().QuestTutorialShowed; }
  static BrixInt& QuestDayCounter() { return Catalogue().QuestDayCounter; }
  static BrixInt& CompletedQuestAmount() { return Catalogue().CompletedQuestAmount; }
  static BrixInt& PreviousDayIndex() { return Catalogue().PreviousDayIndex; }
  static BrixBoolArray& UnlockedCharSkins() { return Catalogue().UnlockedCharSkins; }
  static BrixBoolArray& UnlockedCarSkins() { return Catalogue().UnlockedCarSkins; }
  static BrixBoolArray& UnlockedDogSkins() { return Catalogue().UnlockedDogSkins; }
  /// The best stars per level index; shorter than the level list until every level was won once.
  static BrixIntArray& LevelStars() { return Catalogue().LevelStars; }
};

}  // namespace sdk
