/*
 * Checks the catalogue of saved values against the store file on disk. The fixture supplies a
 * fresh folder and a fixed clock; a test then changes values through the catalogue or directly in
 * the store, drops the in-memory state with Restart, and reads the rows back through a separate
 * raw database reader. The cases run from a first use, over later runs and short arrays, to a file
 * that is not a database. Direct store edits must be saved before the first catalogue access,
 * since that access loads the stored values.
 */
#include "sdk/data/data_model.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "sdk/data/data_test_support.h"

namespace sdk {
namespace {

using data_test::Data;
using engine::DateTime;

class DataModelTest : public data_test::DataTest {
 protected:
  // The clock is fixed before a test first touches the catalogue, because several date defaults
  // are taken from the current time at creation. The base SetUp only resets the model, so no
  // default is computed before this point.
  void SetUp() override {
    DataTest::SetUp();
    engine::Clock::Fix(kNow);
  }
  void TearDown() override {
    engine::Clock::UseRealTime();
    DataTest::TearDown();
  }
  // The last argument is 500 ticks of 100 ns. The stored text stops at whole seconds, so the rows
  // below read 3:04:05 PM.
  static inline const DateTime kNow = DateTime::FromParts(2026, 12, 23, 15, 4, 5, 500);
};

// Every single value of the catalogue, in the order of creation, as a first run stores it.
struct Single {
  const char* key;
  // Kind, SQLite type and quoted value. Booleans are stored as integers, so a true default appears
  // as "int|integer|1", while dates and XP are text.
  const char* row;
};
// Both the order and the length are compared with the file. A new single value in the catalogue
// needs an entry here at the place where it is created.
const Single kSingles[] = {
    {"AdsStartsFrom", "int|integer|-1"},
    {"AdsLevelStep", "int|integer|-1"},
    {"AdsTime", "float|real|60.0"},
    {"InLevelAds", "int|integer|0"},
    {"IsAdActive", "int|integer|1"},
    {"RateMeShowLevel", "int|integer|1"},
    {"RateboxAppearLevel", "int|integer|6"},
    {"RateboxLaterHourCount", "int|integer|24"},
    {"IsVibrationOpen", "int|integer|1"},
    {"IsSoundOpen", "int|integer|1"},
    {"LastEnterTime", "text|text|'12/23/2026 3:04:05 PM'"},
    {"NotiTargetHour", "int|integer|19"},
    {"NotiCheckEveryHour", "int|integer|24"},
    {"AvatarIndex", "int|integer|0"},
    {"FrameIndex", "int|integer|0"},
    {"RankIndex", "int|integer|0"},
    {"Nickname", "text|text|'YOU'"},
    {"LigSiram", "int|integer|0"},
    {"WhichLig", "int|integer|0"},
    {"LigLastEnter", "text|text|'12/23/2026 3:04:05 PM'"},
    {"LigChangeNameRange", "text|text|'12/23/2026 3:04:05 PM'"},
    {"IsLigCreated", "int|integer|0"},
    {"CurrentLevel", "int|integer|0"},
    {"CurrentCrimeLevel", "int|integer|0"},
    {"CurrentCaseLevel", "int|integer|0"},
    {"CurrentCrimeUILevel", "int|integer|0"},
    {"CrimeBoardUnlocked", "int|integer|0"},
    {"CrimeBoardFinished", "int|integer|0"},
    {"WatchedDiamondRewarded", "int|integer|0"},
    {"RoadMapTutorialShowed", "int|integer|0"},
    {"BorderCheckNumber", "int|integer|0"},
    {"SliderAvatarNumber", "int|integer|0"},
    {"QuestioningNumber", "int|integer|0"},
    {"XrayKabinNumber", "int|integer|0"},
    {"XrayBaggageLevelNumber", "int|integer|0"},
    {"PullOverLevel", "int|integer|0"},
    {"PlayedBonusLevelCount", "int|integer|0"},
    {"AirportDizzyMeter", "int|integer|0"},
    {"StreetCopLevelData", "int|integer|0"},
    {"CarTicketLevelData", "int|integer|0"},
    {"CarPlateSearchLevelData", "int|integer|0"},
    {"StreetCopTutorialData", "int|integer|0"},
    {"IsGasPedalTutorialActive", "int|integer|1"},
    {"GoldCount", "int|integer|0"},
    {"DiamondCount", "int|integer|0"},
    {"XP", "text|text|'0'"},
    {"CharacterSelectionEnded", "int|integer|0"},
    {"SelectedCharacter", "int|integer|0"},
    {"SelectedCar", "int|integer|0"},
    {"SelectedDog", "int|integer|0"},
    {"VipQuestID", "int|integer|-1"},
    {"StandartQuest_1", "int|integer|0"},
    {"StandartQuest_2", "int|integer|1"},
    {"VipQuest_1", "int|integer|0"},
    {"ClaimedQuestDiamond", "int|integer|0"},
    {"QuestLastEnter", "text|text|'1/1/0001 12:00:00 AM'"},
    {"QuestTutorialShowed", "int|integer|0"},
    {"QuestDayCounter", "int|integer|1"},
    {"CompletedQuestAmount", "int|integer|0"},
    {"PreviousDayIndex", "int|integer|-1"},
};

// Reading one value is enough to create the whole catalogue and write its single values.
TEST_F(DataModelTest, AFirstUseStoresEverySingleValueWithItsDefaultInOrderAndNoArray) {
  EXPECT_FALSE(DataModel::IsCreated());
  EXPECT_EQ(DataModel::CurrentLevel().Value(), 0);
  EXPECT_TRUE(DataModel::IsCreated());

  store_test::RawDb raw(File());
  for (const Single& s : kSingles) EXPECT_EQ(raw.Row(s.key), s.row) << s.key;
  // With each listed key already found, an equal count proves that nothing else was written, array
  // keys included.
  EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs"), std::to_string(std::size(kSingles))) << "no array key";

  // Each value was its own committed save, so the file's row order is the order of creation.
  std::string expected, separator;
  // The separator is empty on the first pass, so the list starts without a comma, as group_concat
  // produces it.
  for (const Single& s : kSingles) {
    expected += separator + s.key;
    separator = ",";
  }
  EXPECT_EQ(raw.Text("SELECT group_concat(key) FROM (SELECT key FROM prefs ORDER BY rowid)"), expected);
}

// The stored values differ from the defaults (7 against 0, 0 against 1), so a default written over
// them would show in both the value and the row.
TEST_F(DataModelTest, ALaterRunKeepsStoredValues) {
  DataModel::Catalogue();
  Restart();
  Store().SetInt("CurrentLevel", 7);
  Store().SetInt("IsSoundOpen", 0);
  Store().SetText("LastEnterTime", "1/2/2025 8:00:00 AM");
  Store().Save();
  // The clock moves on after the save. If creation replaced LastEnterTime with the current time,
  // the checks would find 2027 instead of 2025.
  engine::Clock::Fix(DateTime::FromParts(2027, 1, 1));

  EXPECT_EQ(DataModel::CurrentLevel().Value(), 7);
  EXPECT_FALSE(DataModel::IsSoundOpen().Value());
  EXPECT_EQ(DataModel::LastEnterTime().Value(), DateTime::FromParts(2025, 1, 2, 8, 0, 0));
  EXPECT_EQ(Row("CurrentLevel"), "int|integer|7");
  EXPECT_EQ(Row("IsSoundOpen"), "int|integer|0");
  EXPECT_EQ(Row("LastEnterTime"), "text|text|'1/2/2025 8:00:00 AM'");
}

// Eight costs are stored where the default has eleven. The missing indexes 8 to 10 come from the
// same places in the default: 500, 1000, 1000. The row is checked straight after the read, so
// loading alone must save the longer array.
TEST_F(DataModelTest, AShortStoredFrameCostsIsExtendedWithTheLastDefaultsAndWrittenBack) {
  Store().SetText("FrameCosts", "0,50,100,150,200,250,500,500");
  Store().Save();
  const std::vector<int32_t> expected = {0, 50, 100, 150, 200, 250, 500, 500, 500, 1000, 1000};
  EXPECT_EQ(DataModel::FrameCosts().Value(), expected);
  EXPECT_EQ(Row("FrameCosts"), "text|text|'0,50,100,150,200,250,500,500,500,1000,1000'");
  Restart();
  EXPECT_EQ(DataModel::FrameCosts().Value(), expected);
}

// Sizes are checked in full and the long arrays at the indexes where their value changes. Avatars
// 0 to 29 start unlocked and 30 is the first locked one, which is also where the cost goes from
// 250 to 500.
TEST_F(DataModelTest, ArrayDefaultsHaveTheirShapesAndAreWrittenAtTheFirstChange) {
  const auto& c = DataModel::Catalogue();
  EXPECT_EQ(c.CrimeBoardPayedCase.Value(), std::vector<bool>(5, false));
  EXPECT_EQ(c.RankGiftVerilenler.Value().size(), 13u);
  EXPECT_TRUE(c.RankGiftVerilenler[0]);
  EXPECT_FALSE(c.RankGiftVerilenler[12]);
  EXPECT_EQ(c.UnlockedAvatars.Value().size(), 35u);
  EXPECT_TRUE(c.UnlockedAvatars[29]);
  EXPECT_FALSE(c.UnlockedAvatars[30]);
  EXPECT_EQ(c.UnlockedFrames.Value(),
            (std::vector<bool>{true, true, true, true, true, true, false, false, false, false, false}));
  EXPECT_EQ(c.AvatarCosts.Value().size(), 35u);
  EXPECT_EQ(c.AvatarCosts[5], 250);
  EXPECT_EQ(c.AvatarCosts[29], 250);
  EXPECT_EQ(c.AvatarCosts[30], 500);
  EXPECT_EQ(c.AvatarCosts[34], 1000);
  EXPECT_EQ(c.OwnedGameItems.Value(), std::vector<int32_t>(9, 0));
  EXPECT_EQ(c.QuestDatas.Value(), (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_EQ(c.SelectedQuestIDs.Value(), (std::vector<int32_t>{-1, -1, -1}));
  // The three skin arrays share one shape: 15 entries with the first unlocked. Pointers let one
  // loop cover them without copying.
  for (const auto* skins : {&c.UnlockedCharSkins, &c.UnlockedCarSkins, &c.UnlockedDogSkins}) {
    EXPECT_EQ(skins->Value().size(), 15u);
    EXPECT_TRUE((*skins)[0]);
    EXPECT_FALSE((*skins)[14]);
  }
  EXPECT_EQ(c.InventoryStates.Value().size(), 3u);
  for (const auto& row : c.InventoryStates.Value())
    EXPECT_EQ(row, (std::vector<bool>{true, false, false, false, false, false, false, false, false, false}));

  // The saved text puts commas between elements and a bar between rows, here three rows of ten.
  DataModel::InventoryAmounts().Item(0, 0, 0);  // a change writes the whole value
  EXPECT_EQ(Row("InventoryAmounts"),
            "text|text|'0,500,1000,1500,2000,100,250,2,2,3|0,500,1000,1500,2000,100,250,2,2,3|"
            "0,500,1000,1500,2000,100,250,2,2,3'");
  // Changing the single element 1 from 50 to 60 writes all eleven costs, since the array is one
  // text value under one key.
  DataModel::FrameCosts().Item(1, 60);
  EXPECT_EQ(Row("FrameCosts"), "text|text|'0,60,100,150,200,250,500,500,500,1000,1000'");
}

// The save by key must work on the same array object that the catalogue hands out. Index 7 is set
// in place and index 8 by key; the row then holds both. With a separate copy in the cache, index 7
// would be saved as 0 and frames[8] would still read false.
TEST_F(DataModelTest, TheCacheSharesTheCataloguesArrays) {
  auto& frames = DataModel::UnlockedFrames();
  frames.Value()[7] = true;  // in place, not yet saved
  Data::SaveAtIndex("UnlockedFrames", true, 8);
  EXPECT_TRUE(frames[8]);
  EXPECT_EQ(Row("UnlockedFrames"), "text|text|'1,1,1,1,1,1,0,1,1,0,0'");
}

// Adds to the current value and writes the sum, as play does. From defaults of 0, the next run
// must find level 1 and 50 gold.
TEST_F(DataModelTest, ProgressValuesForTheRunnersSummary) {
  DataModel::CurrentLevel().Value(DataModel::CurrentLevel().Value() + 1);
  DataModel::GoldCount().Value(DataModel::GoldCount().Value() + 50);
  Restart();
  EXPECT_EQ(DataModel::CurrentLevel().Value(), 1);
  EXPECT_EQ(DataModel::GoldCount().Value(), 50);
}

TEST_F(DataModelTest, ACorruptStoreIsKeptAsideAndTheCatalogueStartsFresh) {
  // Drops the store and catalogue before the file is replaced, so the next access has to open the
  // new content.
  Restart();
  store_test::WriteFile(File(), std::string(3000, '#'));
  engine::LogCapture log;
  // This first access meets the bad file. It must still return the default, with the problem
  // reported in the log.
  EXPECT_EQ(DataModel::CurrentLevel().Value(), 0);
  EXPECT_TRUE(log.Contains("moved it to", engine::LogLevel::Error));
  bool kept = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    // The kept file's name has a varying tail, so only the start is matched; rfind with position 0
    // is a starts-with test. Comparing the content proves that the old bytes were moved unchanged.
    kept |= entry.path().filename().string().rfind("prefs.unreadable-", 0) == 0 &&
            store_test::ReadFile(entry.path()) == std::string(3000, '#');
  }
  EXPECT_TRUE(kept);
  // A default row in the regular file shows that a new, working store took its place.
  EXPECT_EQ(Row("Nickname"), "text|text|'YOU'");
}

}  // namespace
}  // namespace sdk
