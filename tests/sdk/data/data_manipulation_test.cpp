/*
 * Checks the static calls that save, read and clear single values by key, with a cache kept beside
 * the store. A save normally writes both; a read first depends on whether the store holds the key,
 * and then on whether the cache does. Tests write to the store directly to make the two disagree,
 * and so prove which one answered. Row shows flushed data, while the store's own getters show
 * changes not flushed yet.
 */
#include "sdk/data/data_manipulation.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "sdk/data/data_test_support.h"

namespace sdk {
namespace {

using data_test::Data;
using engine::DateTime;
using engine::TimeSpan;

class DataManipulationTest : public data_test::DataTest {};

TEST_F(DataManipulationTest, EachTypeIsWrittenInItsKindAndText) {
  // For numbers the first flag adds to the stored number and the second saves as a default,
  // bypassing the cache.
  Data::Save("i", int32_t{-7}, false, false);
  Data::Save("f", 60.0f, false, false);
  Data::Save("l", int64_t{-5}, false, false);
  Data::Save("big", int64_t{9'000'000'000}, false, false);
  Data::Save("s", "a, b|c", false);
  Data::Save("b", true, false);
  Data::Save("d", DateTime::FromParts(2026, 12, 23, 15, 4, 5, 1234567), false);
  Data::Save("t1", TimeSpan::FromSeconds(90), false);
  // 26 hours, 3 minutes and 4 seconds, which is written with a day part as 1.02:03:04.
  Data::Save("t2", TimeSpan{(((24 + 2) * 3600LL) + int64_t{3} * 60 + 4) * TimeSpan::kTicksPerSecond}, false);

  EXPECT_EQ(Row("i"), "int|integer|-7");
  EXPECT_EQ(Row("f"), "float|real|60.0");
  // A long is stored as text even when it is small enough for an integer row.
  EXPECT_EQ(Row("l"), "text|text|'-5'");
  EXPECT_EQ(Row("big"), "text|text|'9000000000'");
  EXPECT_EQ(Row("s"), "text|text|'a, b|c'");
  EXPECT_EQ(Row("b"), "int|integer|1");
  EXPECT_EQ(Row("d"), "text|text|'12/23/2026 3:04:05 PM'");
  EXPECT_EQ(Row("t1"), "text|text|'00:01:30'");
  EXPECT_EQ(Row("t2"), "text|text|'1.02:03:04'");

  // A fresh process reads every one of them back (the date-time without its fraction).
  Restart();
  EXPECT_EQ(Data::GetData<int32_t>("i", 0), -7);
  EXPECT_EQ(Data::GetData<float>("f", 0), 60.0f);
  EXPECT_EQ(Data::GetData<int64_t>("l", 0), -5);
  EXPECT_EQ(Data::GetData<int64_t>("big", 0), 9'000'000'000);
  EXPECT_EQ(Data::GetData<std::string>("s", ""), "a, b|c");
  EXPECT_EQ(Data::GetData<bool>("b", false), true);
  EXPECT_EQ(Data::GetData<DateTime>("d", {}), DateTime::FromParts(2026, 12, 23, 15, 4, 5));
  EXPECT_EQ(Data::GetData<TimeSpan>("t2", {}).ticks, (26 * 3600LL + 184) * TimeSpan::kTicksPerSecond);
}

TEST_F(DataManipulationTest, GetDataFollowsTheFourCasesOfStoreAndCache) {
  // Held and cached: the cached value; the store is not read.
  Data::Save("k", int32_t{5}, false, false);
  Store().SetInt("k", 9);  // behind the cache's back
  EXPECT_EQ(Data::GetData<int32_t>("k", 0), 5);

  // Held, not cached: the stored value; nothing is registered.
  Restart();
  Store().SetInt("k", 9);
  EXPECT_EQ(Data::GetData<int32_t>("k", 1), 9);
  // A second, different stored value shows that the read before it did not fill the cache.
  Store().SetInt("k", 10);
  EXPECT_EQ(Data::GetData<int32_t>("k", 1), 10);

  // Not held, not cached: the default is registered.
  EXPECT_EQ(Data::GetData<int32_t>("absent", 3), 3);
  // The caller's default comes back, but the 3 registered first is not replaced, as the last read
  // shows.
  EXPECT_EQ(Data::GetData<int32_t>("absent", 4), 4);  // not held but cached: the caller's default
  Store().SetInt("absent", 8);
  EXPECT_EQ(Data::GetData<int32_t>("absent", 0), 3);  // held and cached: the registered default
}

TEST_F(DataManipulationTest, IncrementsAddTheStoredNumber) {
  Store().SetInt("i", 5);
  // 5 is in the store and not in the cache, so the sum 8 shows that the stored number is the one
  // added to; both places then hold 8.
  Data::Save("i", int32_t{3}, true, false);
  EXPECT_EQ(Store().GetInt("i"), 8);
  EXPECT_EQ(Data::GetData<int32_t>("i", 0), 8);

  Data::Save("f", 1.5f, true, false);  // an absent float counts as 0
  Data::Save("f", 1.25f, true, false);
  EXPECT_EQ(Data::GetData<float>("f", 0), 2.75f);

  Data::Save("l", int64_t{4}, true, false);  // an absent long counts as 0
  Data::Save("l", int64_t{-10}, true, false);
  EXPECT_EQ(Row("l"), "text|text|'-6'");
  EXPECT_EQ(Data::GetData<int64_t>("l", 0), -6);

  // Sums beyond the type stop at its limit, never wrapping round to the other sign.
  Store().SetInt("big", 2147483600);
  // 2147483600 + 50 would be 2147483650, above the largest int32_t, so the sum stops at
  // 2147483647.
  Data::Save("big", int32_t{50}, true, false);
  EXPECT_EQ(Row("big"), "int|integer|2147483647");
  Store().SetInt("low", -2147483600);
  Data::Save("low", int32_t{-50}, true, false);
  // The lowest int32_t, written as a subtraction because the literal 2147483648 does not fit an
  // int.
  EXPECT_EQ(Data::GetData<int32_t>("low", 0), -2147483647 - 1);
  Store().SetText("bigl", "9223372036854775800");
  Data::Save("bigl", int64_t{50}, true, false);
  EXPECT_EQ(Row("bigl"), "text|text|'9223372036854775807'");

  Store().SetText("bad", "twelve");
  Store().Save();
  // An increment needs a readable number, so bad text throws here, whereas a plain read would warn
  // and return the default. The stored text stays as it was.
  try {
    Data::Save("bad", int64_t{1}, true, false);
    FAIL() << "expected FormatError";
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("\"bad\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("twelve"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Store().GetText("bad"), "twelve");
}

TEST_F(DataManipulationTest, ASaveAsDefaultWritesTheStoreButNotTheCache) {
  Data::Save("k", int32_t{1}, false, false);
  // The store now holds 2 and the cache still 1. With the key in both, the read takes the cache,
  // so 1 comes back until a restart.
  Data::Save("k", int32_t{2}, false, true);
  EXPECT_EQ(Row("k"), "int|integer|2");
  EXPECT_EQ(Data::GetData<int32_t>("k", 0), 1);
}

TEST_F(DataManipulationTest, ClearKeepsTheCacheAndClearAllEmptiesIt) {
  Data::Save("k", int32_t{5}, false, false);
  Data::Clear("k");
  EXPECT_FALSE(Store().Has("k"));
  // The clear has changed the store in memory, but Row still sees the last flushed data.
  EXPECT_EQ(Row("k"), "int|integer|5") << "a clear is not flushed";
  // The store no longer holds the key, so the caller's 7 comes back although 5 is still cached.
  EXPECT_EQ(Data::GetData<int32_t>("k", 7), 7);
  // Putting the key back makes the cached value visible again: 5 is returned, not the 1 just
  // stored.
  Store().SetInt("k", 1);
  EXPECT_EQ(Data::GetData<int32_t>("k", 0), 5) << "the clear must not re-register the default";

  Data::ClearAll();
  EXPECT_FALSE(Store().Has("k"));
  EXPECT_EQ(Row("k"), "int|integer|5") << "a clear-all is not flushed";
  // Here the cache is empty as well, so this read registers 7, which then hides the 1 stored
  // below.
  EXPECT_EQ(Data::GetData<int32_t>("k", 7), 7);
  Store().SetInt("k", 1);
  EXPECT_EQ(Data::GetData<int32_t>("k", 0), 7) << "after ClearAll the first read registers the default";
}

TEST_F(DataManipulationTest, BoolsAreTrueOnlyForOne) {
  Store().SetInt("b", 2);
  // A stored 2 is a readable value meaning false, so the default true is not used. The read caches
  // nothing, which lets the next one see the new 1.
  EXPECT_FALSE(Data::GetData<bool>("b", true));
  Store().SetInt("b", 1);
  EXPECT_TRUE(Data::GetData<bool>("b", false));
}

TEST_F(DataManipulationTest, ADateTimeKeepsItsFractionOnlyInTheSameProcess) {
  const DateTime exact = DateTime::FromParts(2026, 12, 23, 15, 4, 5, 4321);
  Data::Save("d", exact, false);
  EXPECT_EQ(Data::GetData<DateTime>("d", {}), exact);
  Restart();
  EXPECT_EQ(Data::GetData<DateTime>("d", {}), DateTime::FromParts(2026, 12, 23, 15, 4, 5));
}

TEST_F(DataManipulationTest, UnreadableStoredValuesGiveTheDefaultWithAWarning) {
  struct Case {
    const char* key;
    engine::PrefValue stored;
    const char* shown;
  };
  const Case cases[] = {
      {"XP", std::string("lots"), "lots"},
      {"LastEnterTime", std::string("yesterday"), "yesterday"},
      {"Span", std::string("1:2:3:4"), "1:2:3:4"},
      {"AdsTime", int32_t{60}, "60"},  // written as an integer by something else
      {"Nickname", 1.5f, "1.5"},
  };
  // Set directly in the store, so the reads below cannot be answered by the cache.
  for (const Case& c : cases) Store().Set(c.key, c.stored);
  engine::LogCapture log;
  EXPECT_EQ(Data::GetData<int64_t>("XP", 3), 3);
  // Defaults other than zero, here and below, show that the caller's default came back and not an
  // empty value.
  EXPECT_EQ(Data::GetData<DateTime>("LastEnterTime", DateTime{42}), DateTime{42});
  EXPECT_EQ(Data::GetData<TimeSpan>("Span", TimeSpan{7}), TimeSpan{7});
  EXPECT_EQ(Data::GetData<float>("AdsTime", 30.0f), 30.0f);
  EXPECT_EQ(Data::GetData<std::string>("Nickname", "YOU"), "YOU");
  for (const Case& c : cases) {
    bool named = false;
    for (const auto& line : log.Lines()) {
      // Level, quoted key and stored value must all appear in the same line; spread over several
      // lines they would not count.
      named |= line.level == engine::LogLevel::Warning &&
               line.message.find(std::string("\"") + c.key + "\"") != std::string::npos &&
               line.message.find(c.shown) != std::string::npos;
    }
    EXPECT_TRUE(named) << "no warning naming " << c.key << " and " << c.shown;
  }
  EXPECT_EQ(Store().GetText("XP"), "lots") << "a failed read writes nothing";
}

TEST_F(DataManipulationTest, ACachedValueOfAnotherTypeIsAnInvalidCast) {
  Data::Save("k", int32_t{1}, false, false);
  try {
    // The cached int is not converted to text: asking for another type throws, and the message
    // names the key.
    Data::GetData<std::string>("k", "");
    FAIL() << "expected InvalidCastError";
  } catch (const InvalidCastError& e) {
    EXPECT_NE(std::string(e.what()).find("\"k\""), std::string::npos) << e.what();
  }
}

// The name comes back unchanged, so it can serve directly as a key.
TEST_F(DataManipulationTest, GetNameIsThePropertyName) { EXPECT_EQ(Data::GetName("GoldCount"), "GoldCount"); }

}  // namespace
}  // namespace sdk
