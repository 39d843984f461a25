/*
 * Checks how arrays are stored as one joined text and read back, both through the static calls on
 * Data and through value objects bound to a key. Elements are joined with commas and rows with a
 * bar, without escaping, so some shapes do not survive the trip. An object and the cache share one
 * array, so a change made in place through either shows in the other. Tests that need the stored
 * text to be read plant it before construction or call Restart, which drops the cache.
 */
#include "sdk/data/brix_data_array.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "sdk/data/data_test_support.h"

namespace sdk {
namespace {

using data_test::Data;
using engine::DateTime;
using engine::TimeSpan;

class BrixDataArrayTest : public data_test::DataTest {
 protected:
  // Writes the text past the cache, so an object built afterwards finds a key that is stored but
  // not cached. The Save flushes it, which Row needs in order to see it.
  void Stored(const std::string& key, const std::string& text) {
    Store().SetText(key, text);
    Store().Save();
  }
};

TEST_F(BrixDataArrayTest, ArraysAreStoredAsJoinedTexts) {
  struct Case {
    const char* key;
    // A callable lets rows with different element types share one table.
    std::function<void()> save;
    const char* text;
  };
  const Case cases[] = {
      {"ints",
       [] {
         Data::Save("ints", std::make_shared<std::vector<int32_t>>(std::vector{1, 2, 3}), false);
       },
       "1,2,3"},
      {"bools",
       [] {
         Data::Save("bools", std::make_shared<std::vector<bool>>(std::vector{true, false, true}), false);
       },
       "1,0,1"},
      {"grid",
       [] {
         Data::Save("grid",
                    std::make_shared<std::vector<std::vector<int32_t>>>(std::vector<std::vector<int32_t>>{{1, 2}, {3}}),
                    false);
       },
       "1,2|3"},
      {"boolGrid",
       [] {
         Data::Save(
             "boolGrid",
             std::make_shared<std::vector<std::vector<bool>>>(std::vector<std::vector<bool>>{{true, false}, {false}}),
             false);
       },
       "1,0|0"},
      {"strings",
       [] {
         Data::Save("strings", std::make_shared<std::vector<std::string>>(std::vector<std::string>{"a", "b"}), false);
       },
       "a,b"},
      {"empty", [] { Data::Save("empty", std::make_shared<std::vector<int32_t>>(), false); }, ""},
      {"floats",
       [] {
         // Array floats are written in short form: 60.0f becomes 60, without a trailing fraction.
         Data::Save("floats", std::make_shared<std::vector<float>>(std::vector{0.1f, -2.5f, 60.0f}), false);
       },
       "0.1,-2.5,60"},
      {"times",
       [] {
         Data::Save("times", std::make_shared<std::vector<TimeSpan>>(std::vector{TimeSpan::FromSeconds(90)}), false);
       },
       "00:01:30"},
  };
  for (const Case& c : cases) {
    c.save();
    // Row gives the kind, the storage type and the quoted value. An empty array therefore still
    // has a row, holding empty text.
    EXPECT_EQ(Row(c.key), std::string("text|text|'") + c.text + "'") << c.key;
  }
}

TEST_F(BrixDataArrayTest, StoredTextsReadBackInAFreshProcess) {
  {
    // The inner block ends these objects before the restart, so the reads below can rely on
    // nothing but the store.
    BrixIntArray ints({}, "ints");
    ints.Value({1, 2, 3});
    BrixIntArray empty({9}, "empty");
    empty.Value({});
    BrixStringArray oneEmpty({}, "oneEmpty");
    // One empty string joins to the same empty text as no strings at all, so it reads back as an
    // empty array.
    oneEmpty.Value({""});
    BrixStringArray comma({}, "comma");
    // The comma inside the element is not escaped, so this one string comes back as two.
    comma.Value({"a,b"});
    BrixString2DArray rows({}, "rows");
    // Joins to "a,b|". The empty second row reads back as a row with one empty string, unlike an
    // empty row of numbers.
    rows.Value({{"a", "b"}, {}});
    BrixInt2DArray intRows({}, "intRows");
    intRows.Value({{1}, {}, {2, 3}});
    BrixDateTimeArray dates({}, "dates");
    dates.Value({DateTime::FromParts(2026, 12, 23, 15, 4, 5), DateTime{}});
    BrixFloat2DArray floats({}, "floats");
    // The smallest and the largest positive float: the text must carry enough digits for both to
    // return exactly.
    floats.Value({{0.1f}, {1e-45f, 3.4028235e38f}});
    BrixInt2DArray oneEmptyRow({}, "oneEmptyRow");
    // A single empty row adds no bar, so its text is the same as that of an array without rows.
    oneEmptyRow.Value({{}});
  }
  EXPECT_EQ(Row("rows"), "text|text|'a,b|'");
  EXPECT_EQ(Row("oneEmptyRow"), "text|text|''");
  Restart();
  using Strings = std::vector<std::string>;
  EXPECT_EQ(BrixIntArray({}, "ints").Value(), (std::vector{1, 2, 3}));
  // The reading default is empty too, so the value alone could not show that the key was really
  // stored.
  EXPECT_TRUE(Store().Has("empty"));
  EXPECT_TRUE(BrixIntArray({}, "empty").Value().empty());
  EXPECT_TRUE(BrixStringArray({}, "oneEmpty").Value().empty());
  EXPECT_EQ(BrixStringArray({}, "comma").Value(), (Strings{"a", "b"}));
  EXPECT_EQ(BrixString2DArray({}, "rows").Value(), (std::vector<Strings>{{"a", "b"}, {""}}));
  // A number row that was written empty reads back empty.
  EXPECT_EQ(BrixInt2DArray({}, "intRows").Value(), (std::vector<std::vector<int32_t>>{{1}, {}, {2, 3}}));
  EXPECT_EQ(BrixDateTimeArray({}, "dates").Value(),
            (std::vector{DateTime::FromParts(2026, 12, 23, 15, 4, 5), DateTime{}}));
  EXPECT_EQ(BrixFloat2DArray({}, "floats").Value(), (std::vector<std::vector<float>>{{0.1f}, {1e-45f, 3.4028235e38f}}));
  EXPECT_TRUE(BrixInt2DArray({}, "oneEmptyRow").Value().empty()) << "one empty row is stored as no rows";
}

TEST_F(BrixDataArrayTest, AShorterStoredArrayIsExtendedAndWrittenALongerOneStaysWhole) {
  Stored("short", "5,6");
  Stored("long", "5,6,7,8");
  // Two elements are stored and the default has three: indexes 0 and 1 keep 5 and 6, index 2 takes
  // the default's 0, and the completed array is written back at once.
  BrixIntArray shorter({0, 0, 0}, "short");
  EXPECT_EQ(shorter.Value(), (std::vector{5, 6, 0}));
  EXPECT_EQ(Row("short"), "text|text|'5,6,0'");
  EXPECT_EQ(shorter.Shared(), Data::GetData("short", SharedArray<int32_t>())) << "the save shares the array";

  BrixIntArray longer({0, 0, 0}, "long");
  EXPECT_EQ(longer.Value(), (std::vector{5, 6, 7, 8}));
  EXPECT_EQ(Row("long"), "text|text|'5,6,7,8'");
}

TEST_F(BrixDataArrayTest, AFirstRunRegistersTheDefaultItselfAndWritesNothing) {
  BrixBoolArray flags({true, false, false}, "flags");
  // Unlike a single value, an array writes no row on construction; the default is merely
  // registered in the cache.
  EXPECT_FALSE(Store().Has("flags"));
  EXPECT_EQ(Row("flags"), std::nullopt);
  EXPECT_EQ(flags.Value(), (std::vector{true, false, false}));

  // The cache holds the very array of the object: a change in place shows through both ways.
  Data::SaveAtIndex("flags", true, 2);
  EXPECT_TRUE(flags[2]);
  EXPECT_EQ(Row("flags"), "text|text|'1,0,1'");
  // Index 0 is already true, so the save that follows changes nothing itself; the new 1 in the
  // middle of the text comes from this line.
  flags.Value()[1] = true;
  Data::SaveAtIndex("flags", true, 0);  // saves the whole shared array, with the change made in place
  EXPECT_EQ(Row("flags"), "text|text|'1,1,1'");
}

TEST_F(BrixDataArrayTest, SaveAtIndexChangesOnlyElementsInsideTheArray) {
  BrixIntArray costs({1, 2, 3}, "costs");
  Data::SaveAtIndex("costs", int32_t{9}, 3);  // at the length: nothing happens
  EXPECT_EQ(Row("costs"), std::nullopt);
  EXPECT_EQ(costs.Value().size(), 3u);
  Data::SaveAtIndex("costs", int32_t{9}, 1);
  EXPECT_EQ(costs[1], 9);
  EXPECT_EQ(Row("costs"), "text|text|'1,9,3'");

  // An unknown key, a wrong element type and a negative index each have their own error, whereas
  // an index at the length is silently ignored.
  EXPECT_THROW(Data::SaveAtIndex("nothing", int32_t{1}, 0), MissingKeyError);
  EXPECT_THROW(Data::SaveAtIndex("costs", "text", 0), InvalidCastError);
  EXPECT_THROW(Data::SaveAtIndex("costs", int32_t{1}, -1), IndexError);
}

TEST_F(BrixDataArrayTest, SavingAMissingArrayIsANullReferenceAndWritesNothing) {
  Stored("costs", "1,2");
  // The null is refused before the store or the cache is touched.
  EXPECT_THROW(Data::Save("costs", SharedArray<int32_t>(), false), NullReferenceError);
  EXPECT_THROW(Data::Save("costs", SharedArray2D<int32_t>(), false), NullReferenceError);
  EXPECT_EQ(Row("costs"), "text|text|'1,2'");
  // With a null default, a result of two elements can only come from the stored text.
  const auto read = Data::GetData("costs", SharedArray<int32_t>());
  ASSERT_NE(read, nullptr) << "the missing array was cached";
  EXPECT_EQ(read->size(), 2u);
}

TEST_F(BrixDataArrayTest, SetsBeyondTheEndAppendAndReadsOutsideThrow) {
  BrixIntArray values({1, 2, 3}, "values");
  // An index past the end appends one element and does not pad: 7 lands at index 3, not 10.
  values.Item(10, 7);
  EXPECT_EQ(values.Value(), (std::vector{1, 2, 3, 7}));
  EXPECT_EQ(Row("values"), "text|text|'1,2,3,7'");
  values.Item(0, 5);
  values.Add(8);
  EXPECT_EQ(Row("values"), "text|text|'5,2,3,7,8'");
  EXPECT_EQ(static_cast<std::vector<int32_t>&>(values).size(), 5u);
  EXPECT_THROW(values.Item(5), IndexError);
  EXPECT_THROW(values.Item(-1), IndexError);
  // Setting at a negative index throws; only indexes past the end append.
  EXPECT_THROW(values.Item(-1, 0), IndexError);
}

TEST_F(BrixDataArrayTest, ValueSetTakesACopy) {
  BrixLongArray values({}, "values");
  std::vector<int64_t> given = {1, 2};
  values.Value(given);
  // Changing the caller's vector afterwards must not reach the object.
  given[0] = 99;
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(Row("values"), "text|text|'1,2'");
}

TEST_F(BrixDataArrayTest, A2DArrayTakesTheDefaultsShapeWhenSomethingIsMissing) {
  Stored("grid", "5|6,7|8");
  // The stored rows are 5, then 6 and 7, then 8. Row 0 lacks its second element, so the result
  // takes the default's two by two shape: 5 is joined by the default 1, and the third row is
  // dropped.
  BrixInt2DArray grid({{1, 1}, {1, 1}}, "grid");
  EXPECT_EQ(grid.Value(), (std::vector<std::vector<int32_t>>{{5, 1}, {6, 7}}));
  EXPECT_EQ(Row("grid"), "text|text|'5,1|6,7'");

  Stored("kept", "5,6,7|8,9|1");
  // The stored text covers every position of the default, so the extra elements and the extra row
  // are kept.
  BrixInt2DArray kept({{1, 1}, {1, 1}}, "kept");
  EXPECT_EQ(kept.Value(), (std::vector<std::vector<int32_t>>{{5, 6, 7}, {8, 9}, {1}}));
  EXPECT_EQ(Row("kept"), "text|text|'5,6,7|8,9|1'");

  // Once something is missing, stored rows longer than the default's are cut to its shape.
  Stored("cut", "5,6,7|8");
  // Row 1 lacks its second element. That one gap brings the whole array to the default's shape, so
  // the 7 in row 0 is lost as well.
  BrixInt2DArray cut({{1, 1}, {1, 1}}, "cut");
  EXPECT_EQ(cut.Value(), (std::vector<std::vector<int32_t>>{{5, 6}, {8, 1}}));
  EXPECT_EQ(Row("cut"), "text|text|'5,6|8,1'");

  Stored("fewer", "2,2");
  // A missing row is taken whole from the default, at its own length. The comparison is with
  // int32_t rows, so the elements of this type are 32 bits wide.
  BrixLong2DArray fewer({{1, 1}, {1, 1, 1}}, "fewer");
  EXPECT_EQ(fewer.Value(), (std::vector<std::vector<int32_t>>{{2, 2}, {1, 1, 1}}));
  EXPECT_EQ(Row("fewer"), "text|text|'2,2|1,1,1'");
}

TEST_F(BrixDataArrayTest, A2DArrayChangesInPlaceAndSaves) {
  BrixBool2DArray states({{true, false}, {false}}, "states");
  EXPECT_EQ(Row("states"), std::nullopt);
  states.Item(1, 0, true);
  EXPECT_EQ(Row("states"), "text|text|'1,0|1'");
  // Replaces the whole row, which may change its length; row 0 now has one element, so column 1
  // throws below.
  states.Item(0, std::vector<bool>{false});
  EXPECT_EQ(Row("states"), "text|text|'0|1'");
  EXPECT_TRUE(states.Item(1, 0));
  EXPECT_EQ(states.Item(0).size(), 1u);
  // Setting outside a two-dimensional array throws, where the one-dimensional kind would append
  // past the end.
  EXPECT_THROW(states.Item(2, 0, true), IndexError);
  EXPECT_THROW(states.Item(0, 1), IndexError);
  EXPECT_THROW(states.Item(-1), IndexError);
}

TEST_F(BrixDataArrayTest, AnUnreadableStoredArrayLeavesTheDefaultAndTheText) {
  Stored("costs", "1,x,3");
  // Capturing must start before construction, because the constructor reads the text and gives the
  // warning.
  engine::LogCapture log;
  BrixIntArray costs({0, 0, 0}, "costs");
  // One bad element rejects the whole array; the readable 1 and 3 are not merged into the default.
  EXPECT_EQ(costs.Value(), (std::vector{0, 0, 0}));
  EXPECT_TRUE(log.Contains("\"costs\"", engine::LogLevel::Warning));
  EXPECT_TRUE(log.Contains("1,x,3", engine::LogLevel::Warning));
  EXPECT_EQ(Row("costs"), "text|text|'1,x,3'");
}

}  // namespace
}  // namespace sdk
