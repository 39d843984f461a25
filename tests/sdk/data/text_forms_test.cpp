/*
 * Checks the text forms in which dates, time spans and floats are written and read, and the loose
 * conversions in Helper built around such texts. Tables run both ways, so what one function writes
 * the other must read back to the same value. Bad input is reported in two ways: the Parse
 * functions return an empty optional, while Helper's number and date conversions throw
 * FormatError.
 */
#include "sdk/data/text_forms.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "sdk/data/data_errors.h"
#include "sdk/data/helper.h"

namespace sdk {
namespace {

using engine::DateTime;
using engine::TimeSpan;

TEST(DateTimeText, IsTheEnUsGeneralFormAndReadsBack) {
  struct Case {
    DateTime value;
    const char* text;
  };
  // The rows cover the turns of the 12-hour clock (hour 0 is 12 AM, hour 12 is 12 PM), a leap day,
  // and the first and last dates. Month, day and hour have no leading zero; minutes and seconds
  // do.
  const Case cases[] = {
      {DateTime::FromParts(2026, 12, 23, 15, 4, 5), "12/23/2026 3:04:05 PM"},
      {DateTime::FromParts(2026, 1, 2, 0, 0, 0), "1/2/2026 12:00:00 AM"},
      {DateTime::FromParts(2026, 1, 2, 12, 30, 0), "1/2/2026 12:30:00 PM"},
      {DateTime::FromParts(2024, 2, 29, 23, 59, 59), "2/29/2024 11:59:59 PM"},
      {DateTime{}, "1/1/0001 12:00:00 AM"},
      {DateTime::FromParts(9999, 12, 31, 23, 59, 59), "12/31/9999 11:59:59 PM"},
  };
  // The round trip is exact because these values have whole seconds.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDateTime(c.value), c.text);
    EXPECT_EQ(ParseDateTime(c.text), c.value) << c.text;
  }
  // The fraction of a second is not written.
  EXPECT_EQ(FormatDateTime(DateTime::FromParts(2026, 12, 23, 15, 4, 5, 1234567)), "12/23/2026 3:04:05 PM");
}

// A date alone means midnight, outer spaces and the case of "pm" do not matter, and a time without
// AM or PM is on the 24-hour clock. In the ISO form the fraction counts: .5 is 5,000,000 ticks.
TEST(DateTimeText, ReadsOtherCommonFormsAndRefusesNonsense) {
  EXPECT_EQ(ParseDateTime("12/23/2026"), DateTime::FromParts(2026, 12, 23));
  EXPECT_EQ(ParseDateTime(" 12/23/2026 3:04 pm "), DateTime::FromParts(2026, 12, 23, 15, 4, 0));
  EXPECT_EQ(ParseDateTime("12/23/2026 15:04:05"), DateTime::FromParts(2026, 12, 23, 15, 4, 5));
  EXPECT_EQ(ParseDateTime("2026-12-23T15:04:05.5"), DateTime::FromParts(2026, 12, 23, 15, 4, 5, 5'000'000));
  EXPECT_EQ(ParseDateTime("2026-12-23"), DateTime::FromParts(2026, 12, 23));
  // Among these are a 29 February outside a leap year, and the hours 13 and 0 next to PM or AM,
  // where 1 to 12 is required.
  for (const char* bad :
       {"", "abc", "13/1/2026", "2/30/2026", "2/29/2025", "1/1/2026 13:00:00 PM", "1/1/2026 0:00:00 AM",
        "1/1/2026 10:61:00", "1/1/2026 x", "1/1/0", "12/23/2026 3:04:05 PMX"}) {
    EXPECT_FALSE(ParseDateTime(bad).has_value()) << bad;
  }
}

TEST(TimeSpanText, IsTheConstantFormAndReadsBack) {
  struct Case {
    int64_t ticks;
    const char* text;
  };
  const int64_t s = TimeSpan::kTicksPerSecond;
  // Days appear only when not zero, and the fraction takes seven digits when present. 26 h 3 min 4
  // s becomes "1.02:03:04". The smallest value ends in 8 where the largest ends in 7: its
  // magnitude does not fit in a signed 64-bit integer, so simply negating it would overflow.
  const Case cases[] = {
      {90 * s, "00:01:30"},
      {((24 + 2) * 3600 + 3 * 60 + 4) * s, "1.02:03:04"},
      {0, "00:00:00"},
      {-90 * s, "-00:01:30"},
      {5 * s + 1, "00:00:05.0000001"},
      {-(int64_t{3} * 86400 * s + 1234567), "-3.00:00:00.1234567"},
      {std::numeric_limits<int64_t>::max(), "10675199.02:48:05.4775807"},
      {std::numeric_limits<int64_t>::min(), "-10675199.02:48:05.4775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTimeSpan(TimeSpan{c.ticks}), c.text);
    const auto read = ParseTimeSpan(c.text);
    ASSERT_TRUE(read.has_value()) << c.text;
    EXPECT_EQ(read->ticks, c.ticks) << c.text;
  }
  // A lone number counts days, and two parts are hours and minutes, so "01:30" is 90 minutes.
  EXPECT_EQ(ParseTimeSpan("2")->ticks, int64_t{2} * 86400 * s);
  EXPECT_EQ(ParseTimeSpan("01:30")->ticks, int64_t{90} * 60 * s);
  EXPECT_EQ(ParseTimeSpan("00:00:01.5")->ticks, s * 3 / 2);
  // Hours end at 23 and minutes and seconds at 59; a day prefix needs a time after it, and an
  // eighth fraction digit is refused.
  for (const char* bad : {"", "-", "1:", "24:00:00", "00:60:00", "00:00:60", "1.2", "00:00:00.12345678", "a"}) {
    EXPECT_FALSE(ParseTimeSpan(bad).has_value()) << bad;
  }
}

TEST(FloatText, IsTheShortestTextThatReadsBackToTheSameBits) {
  EXPECT_EQ(FormatFloat(60.0f), "60");
  EXPECT_EQ(FormatFloat(0.1f), "0.1");
  EXPECT_EQ(FormatFloat(-2.5f), "-2.5");
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced. Raw bit
  // patterns spread the values over the whole range of exponents.
  std::mt19937 random(7);
  for (int i = 0; i < 200000; ++i) {
    uint32_t bits = static_cast<uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    // The text of a NaN does not carry its payload bits, so a bit comparison makes no sense for
    // it.
    if (std::isnan(value)) continue;
    const std::string text = FormatFloat(value);
    const auto read = ParseFloat(text);
    ASSERT_TRUE(read.has_value()) << text;
    // Comparing bits is stricter than ==, which would accept 0 for -0.
    ASSERT_EQ(std::bit_cast<uint32_t>(*read), std::bit_cast<uint32_t>(value)) << text;
  }
  EXPECT_FALSE(ParseFloat("1,5").has_value());
  EXPECT_FALSE(ParseFloat("").has_value());
}

TEST(Helper, ToIntToBoolAndToDateTime) {
  EXPECT_EQ(Helper::ToInt(true), 1);
  EXPECT_EQ(Helper::ToInt(false), 0);
  EXPECT_EQ(Helper::ToInt(std::string("-42")), -42);
  EXPECT_EQ(Helper::ToInt(3.5), 0);  // neither a bool nor a text
  EXPECT_THROW(Helper::ToInt("4x"), FormatError);
  // Well-formed digits, but above the 32-bit maximum of 2147483647.
  EXPECT_THROW(Helper::ToInt("99999999999"), FormatError);

  // Of the integers tried, 1 alone is true. Text is compared with "true" regardless of case, and
  // other text gives false instead of an error; a float is never looked at as a number.
  EXPECT_TRUE(Helper::ToBool(1));
  EXPECT_FALSE(Helper::ToBool(2));
  EXPECT_FALSE(Helper::ToBool(-1));
  EXPECT_TRUE(Helper::ToBool("TrUe"));
  EXPECT_FALSE(Helper::ToBool("yes"));
  EXPECT_FALSE(Helper::ToBool(1.0f));

  EXPECT_EQ(Helper::ToDateTime("12/23/2026 3:04:05 PM"), DateTime::FromParts(2026, 12, 23, 15, 4, 5));
  EXPECT_THROW(Helper::ToDateTime("soon"), FormatError);
}

}  // namespace
}  // namespace sdk
