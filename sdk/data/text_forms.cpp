/*
 * Turns date-times, time spans, floats and integers into text and reads them back. The date and
 * time readers pass a string view along as a cursor: small helpers take a piece off its front and
 * report whether it was there, and the parser then demands that nothing is left over. Ranges are
 * checked after the pieces are read, in Build for dates and in ParseTimeSpan itself for spans.
 * Date-times are written in whole seconds, while spans keep their fraction.
 */
#include "sdk/data/text_forms.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "engine/core/float_chars.h"

namespace sdk {
namespace {

using engine::DateTime;
using engine::TimeSpan;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // Still a view into the caller's characters, so it must not outlive them.
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1..maxDigits decimal digits from the front of `s`.
bool ReadNumber(std::string_view& s, int64_t& out, int maxDigits = 9) {
  // Counts and sums locally first, so a failure leaves both `s` and `out` as they were.
  int n = 0;
  int64_t v = 0;
  while (n < static_cast<int>(s.size()) && IsDigit(s[n])) {
    // One digit too many is a failure, not a stopping point: with a limit of 2, "123" is refused
    // and not read as 12.
    if (n == maxDigits) return false;
    v = v * 10 + (s[n] - '0');
    ++n;
  }
  if (n == 0) return false;
  out = v;
  s.remove_prefix(n);
  return true;
}

// Leaves `s` untouched when it returns false, which lets callers probe for optional parts.
bool Eat(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

// Up to seven digits after a point, as ticks.
bool ReadFraction(std::string_view& s, int64_t& ticks) {
  int64_t digits = 0;
  std::string_view before = s;
  if (!ReadNumber(s, digits, 7)) return false;
  int count = static_cast<int>(before.size() - s.size());
  // Scales by the number of characters read, since leading zeros are lost in the number: "5"
  // becomes 5,000,000 ticks and "05" becomes 500,000.
  for (; count < 7; ++count) digits *= 10;
  ticks = digits;
  return true;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, as it indexes the table.
int DaysIn(int64_t y, int64_t m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

std::optional<DateTime> Build(int64_t y, int64_t mo, int64_t d, int64_t h, int64_t mi, int64_t s, int64_t sub) {
  // The month test has to come before DaysIn, which relies on it. 2023-02-29 fails here because 29
  // exceeds 28.
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysIn(y, mo)) return std::nullopt;
  // No test for negatives is needed: the parts come from ReadNumber, which reads digits only.
  if (h > 23 || mi > 59 || s > 59) return std::nullopt;
  return DateTime::FromParts(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d), static_cast<int>(h),
                             static_cast<int>(mi), static_cast<int>(s), sub);
}

// `h:mm[:ss[.f]]` into the parts; the hour is taken as written.
bool ReadClock(std::string_view& s, int64_t& h, int64_t& mi, int64_t& sec, int64_t& sub) {
  // The hour's range is left to the callers because it depends on whether AM or PM follows.
  if (!ReadNumber(s, h, 2) || !Eat(s, ':') || !ReadNumber(s, mi, 2)) return false;
  sec = 0;
  sub = 0;
  if (Eat(s, ':')) {
    if (!ReadNumber(s, sec, 2)) return false;
    if (Eat(s, '.') && !ReadFraction(s, sub)) return false;
  }
  return true;
}

template <class Int>
std::optional<Int> ParseInteger(std::string_view text) {
  Int v{};
  const char* end = text.data() + text.size();
  // Accepts a leading minus but no plus sign or spaces. A number too large for Int sets `ec`, and
  // trailing characters leave `ptr` short of the end.
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::string FormatDateTime(DateTime value) {
  const int hour = value.Hour();
  // Hour 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM.
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d/%d/%04d %d:%02d:%02d %s", value.Month(), value.Day(), value.Year(), hour12,
                value.Minute(), value.Second(), hour < 12 ? "AM" : "PM");
  return buf;
}

std::optional<DateTime> ParseDateTime(std::string_view text) {
  std::string_view s = Trim(text);
  int64_t a = 0, b = 0, c = 0;
  // The separator after this number decides its meaning: a year before '-', a month before '/'.
  if (!ReadNumber(s, a, 4)) return std::nullopt;
  if (Eat(s, '-')) {  // yyyy-MM-dd[ HH:mm[:ss[.f]]]
    if (!ReadNumber(s, b, 2) || !Eat(s, '-') || !ReadNumber(s, c, 2)) return std::nullopt;
    int64_t h = 0, mi = 0, sec = 0, sub = 0;
    if (!s.empty()) {
      if (!Eat(s, 'T') && !Eat(s, ' ')) return std::nullopt;
      if (!ReadClock(s, h, mi, sec, sub) || !s.empty()) return std::nullopt;
    }
    return Build(a, b, c, h, mi, sec, sub);
  }
  // M/d/yyyy[ h:mm[:ss[.f]][ AM|PM]]
  if (!Eat(s, '/') || !ReadNumber(s, b, 2) || !Eat(s, '/') || !ReadNumber(s, c, 4)) return std::nullopt;
  int64_t h = 0, mi = 0, sec = 0, sub = 0;
  if (!s.empty()) {
    if (!Eat(s, ' ')) return std::nullopt;
    s = Trim(s);
    if (!ReadClock(s, h, mi, sec, sub)) return std::nullopt;
    s = Trim(s);
    if (!s.empty()) {
      if (s.size() != 2 || (s[1] != 'M' && s[1] != 'm')) return std::nullopt;
      const bool pm = s[0] == 'P' || s[0] == 'p';
      if (!pm && s[0] != 'A' && s[0] != 'a') return std::nullopt;
      // Only a marked time is held to 1 to 12; without AM or PM, "13:00" passes as a 24-hour time.
      if (h < 1 || h > 12) return std::nullopt;
      // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
      h = h % 12 + (pm ? 12 : 0);
    }
  }
  // Month comes first in this form, hence the reordering. The year is taken literally, so "3/7/24"
  // means the year 24.
  return Build(c, a, b, h, mi, sec, sub);
}

std::string FormatTimeSpan(TimeSpan value) {
  const bool negative = value.ticks < 0;
  // The magnitude of the smallest span does not fit a signed 64-bit number.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value.ticks) : static_cast<uint64_t>(value.ticks);
  const uint64_t perSecond = TimeSpan::kTicksPerSecond;
  const uint64_t fraction = magnitude % perSecond;
  // 90,061 seconds split into 1 day and 3,661 seconds, written "1.01:01:01".
  uint64_t seconds = magnitude / perSecond;
  const uint64_t days = seconds / 86400;
  seconds %= 86400;
  char buf[64];
  int n = 0;
  if (negative) buf[n++] = '-';
  if (days != 0) n += std::snprintf(buf + n, sizeof buf - n, "%llu.", static_cast<unsigned long long>(days));
  n += std::snprintf(buf + n, sizeof buf - n, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                     static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
  // Padded to seven digits, so that ReadFraction gets the same ticks back.
  if (fraction != 0) std::snprintf(buf + n, sizeof buf - n, ".%07llu", static_cast<unsigned long long>(fraction));
  return buf;
}

std::optional<TimeSpan> ParseTimeSpan(std::string_view text) {
  std::string_view s = Trim(text);
  const bool negative = Eat(s, '-');
  int64_t first = 0;
  // What follows decides the unit: "5" is five days, "5.03:00" five days and three hours, "5:03"
  // five hours and three minutes.
  if (!ReadNumber(s, first, 8)) return std::nullopt;
  int64_t days = 0, h = 0, mi = 0, sec = 0, sub = 0;
  if (s.empty()) {
    days = first;
  } else {
    if (Eat(s, '.')) {
      days = first;
      if (!ReadNumber(s, h, 2)) return std::nullopt;
    } else {
      h = first;
    }
    if (!Eat(s, ':') || !ReadNumber(s, mi, 2)) return std::nullopt;
    if (Eat(s, ':')) {
      if (!ReadNumber(s, sec, 2)) return std::nullopt;
      if (Eat(s, '.') && !ReadFraction(s, sub)) return std::nullopt;
    }
    // The hour limit holds without a day part too, so "24:00" is refused; one day is "1" or
    // "1.00:00".
    if (!s.empty() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  }
  // Also keeps the product below from wrapping around, which the comparison with `limit` depends
  // on.
  if (days > 10'675'199) return std::nullopt;  // beyond the range of 64-bit ticks
  // In unsigned arithmetic: the magnitude of the smallest span is one more than the largest.
  const uint64_t magnitude = static_cast<uint64_t>(days * 86400 + h * 3600 + mi * 60 + sec) *
                                 static_cast<uint64_t>(TimeSpan::kTicksPerSecond) +
                             static_cast<uint64_t>(sub);
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return std::nullopt;
  // Negating while still unsigned lets the smallest span through without signed overflow.
  return TimeSpan{negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude)};
}

std::string FormatFloat(float value) {
  char buf[32];
  const auto [ptr, ec] = engine::FloatToChars(buf, buf + sizeof buf, value);
  // `ptr` marks the end of the characters written; on an error the text is empty.
  return std::string(buf, ec == std::errc() ? ptr : buf);
}

std::optional<float> ParseFloat(std::string_view text) {
  float v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = engine::FloatFromChars(text.data(), end, v);
  // The whole text must be used up, so "1.5x" gives no value.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return v;
}

// 2147483648 is one past the range here and gives no value, while ParseLong reads it.
std::optional<int32_t> ParseInt(std::string_view text) { return ParseInteger<int32_t>(text); }
std::optional<int64_t> ParseLong(std::string_view text) { return ParseInteger<int64_t>(text); }

}  // namespace sdk
