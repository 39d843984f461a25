/*
 * Checks single values bound to a key. Construction writes a row at once, with the stored value if
 * there is one and the default otherwise. Reading looks the key up again, so objects of one key
 * see each other's writes, while the text form shows the object's own copy. That copy is also the
 * fallback once the key is gone.
 */
#include "sdk/data/brix_data.h"

#include <gtest/gtest.h>

#include "sdk/data/data_test_support.h"

namespace sdk {
namespace {

using engine::DateTime;
using engine::TimeSpan;

// Arrays have their own value classes: a single value of an array type does not build.
static_assert(!kIsElement<std::vector<int32_t>>);
static_assert(!kIsElement<SharedArray<int32_t>>);
// Among the floating types float is accepted and double is not.
static_assert(!kIsElement<double>);
static_assert(kIsElement<int32_t> && kIsElement<int64_t> && kIsElement<float> && kIsElement<std::string> &&
              kIsElement<bool> && kIsElement<DateTime> && kIsElement<TimeSpan>);

class BrixDataTest : public data_test::DataTest {};

TEST_F(BrixDataTest, ConstructionWritesTheDefaultOrTheStoredValueBack) {
  {
    BrixInt level(0, "CurrentLevel");
    EXPECT_EQ(Row("CurrentLevel"), "int|integer|0");
    EXPECT_EQ(level.Key(), "CurrentLevel");
    EXPECT_EQ(level.Type(), ElementType::Int);
  }
  Restart();
  // Set after the restart, so the constructor meets a stored value that is not cached; it must win
  // over the default 0.
  Store().SetInt("CurrentLevel", 7);
  Store().Save();
  BrixInt level(0, "CurrentLevel");
  EXPECT_EQ(level.Value(), 7);
  EXPECT_EQ(Row("CurrentLevel"), "int|integer|7");
}

TEST_F(BrixDataTest, ValuesOfEveryTypeSurviveARestart) {
  const DateTime when = DateTime::FromParts(2026, 12, 23, 15, 4, 5);
  {
    BrixInt i(0, "i");
    BrixFloat f(0, "f");
    BrixLong l(0, "l");
    BrixString s("", "s");
    BrixBool b(false, "b");
    BrixDateTime d({}, "d");
    BrixTimeSpan t({}, "t");
    i.Value(-3);
    f.Value(0.1f);
    // Needs 41 bits, so a cut to 32 bits would show.
    l.Value(int64_t{1} << 40);
    s.Value("hello, world");
    b.Value(true);
    d.Value(when);
    t.Value(TimeSpan::FromSeconds(-1.5));
  }
  Restart();
  EXPECT_EQ(BrixInt(0, "i").Value(), -3);
  EXPECT_EQ(BrixFloat(0, "f").Value(), 0.1f);
  EXPECT_EQ(BrixLong(0, "l").Value(), int64_t{1} << 40);
  EXPECT_EQ(BrixString("", "s").Value(), "hello, world");
  EXPECT_EQ(BrixBool(false, "b").Value(), true);
  EXPECT_EQ(BrixDateTime({}, "d").Value(), when);
  EXPECT_EQ(BrixTimeSpan({}, "t").Value(), TimeSpan::FromSeconds(-1.5));
}

TEST_F(BrixDataTest, TwoObjectsOfOneKeySeeEachOthersWritesButShowTheirOwnText) {
  BrixInt first(1, "Shared");
  BrixInt second(2, "Shared");  // reads the 1 the first one wrote
  EXPECT_EQ(second.Value(), 1);
  first.Value(10);
  EXPECT_EQ(second.Value(), 10);
  EXPECT_EQ(static_cast<int32_t>(second), 10);
  EXPECT_EQ(first.ToString(), "10");
  // The second object's own copy is the 1 it read when built; the first one's write does not
  // update it.
  EXPECT_EQ(second.ToString(), "1");
}

TEST_F(BrixDataTest, SaveItWritesWithoutChangingTheObjectsOwnValue) {
  BrixBool sound(true, "IsSoundOpen");
  // Writes the key but leaves the object's copy, so the value reads false while the text still
  // says True.
  sound.SaveIt(false);
  EXPECT_FALSE(sound.Value());
  EXPECT_EQ(sound.ToString(), "True");
  EXPECT_EQ(Row("IsSoundOpen"), "int|integer|0");
}

TEST_F(BrixDataTest, AfterTheKeyIsDeletedTheValueIsTheObjectsOwn) {
  BrixString name("YOU", "Nickname");
  name.Value("Ada");
  // With the key gone from the store, the read falls back to the object's own copy, which the
  // assignment set to "Ada".
  DataManipulation::Clear("Nickname");
  EXPECT_EQ(name.Value(), "Ada");
  DataManipulation::ClearAll();
  EXPECT_EQ(name.Value(), "Ada");
  name.Value("Bob");  // writes the key again
  EXPECT_EQ(Row("Nickname"), "text|text|'Bob'");
}

TEST_F(BrixDataTest, ADateTimeValueKeepsItsFractionInMemoryOnly) {
  const DateTime exact = DateTime::FromParts(2026, 12, 23, 15, 4, 5, 1234567);
  {
    BrixDateTime when(exact, "LastEnterTime");
    EXPECT_EQ(when.Value(), exact);
    EXPECT_EQ(when.ToString(), "12/23/2026 3:04:05 PM");
  }
  Restart();
  // The stored text ends at whole seconds, so the fraction is lost once the cache is.
  EXPECT_EQ(BrixDateTime({}, "LastEnterTime").Value(), DateTime::FromParts(2026, 12, 23, 15, 4, 5));
}

}  // namespace
}  // namespace sdk
