#pragma once
// Local calendar time as 100-nanosecond ticks since 0001-01-01 00:00:00, and spans of such ticks.

#include <compare>
#include <cstdint>

namespace engine {

/// A signed span of time in 100-ns ticks.
struct TimeSpan {
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = kTicksPerSecond * 86'400;

  int64_t ticks = 0;

  static constexpr TimeSpan FromSeconds(double s) { return {static_cast<int64_t>(s * kTicksPerSecond)}; }
  static constexpr TimeSpan FromHours(double h) { return FromSeconds(h * 3600.0); }
  static constexpr TimeSpan FromDays(double d) { return FromSeconds(d * 86400.0); }
  constexpr double TotalSeconds() const { return static_cast<double>(ticks) / kTicksPerSecond; }
  constexpr double TotalHours() const { return TotalSeconds() / 3600.0; }
  constexpr double TotalDays() const { return TotalSeconds() / 86400.0; }

  // NOLINTNEXTLINE(modernize-use-nullptr): the check misreads the defaulted comparison.
  friend constexpr auto operator<=>(TimeSpan, TimeSpan) = default;
  friend constexpr TimeSpan operator+(TimeSpan a, TimeSpan b) { return {a.ticks + b.ticks}; }
  friend constexpr TimeSpan operator-(TimeSpan a, TimeSpan b) { return {a.ticks - b.ticks}; }
  friend constexpr TimeSpan operator-(TimeSpan a) { return {-a.ticks}; }
};

/// A local date and time (no time zone is attached), 100-ns resolution.
struct DateTime {
  int64_t ticks = 0;

  /// From calendar parts; months and days start at 1.
  static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            int64_t subSecondTicks = 0);
  /// From seconds since 1970-01-01 00:00:00 of the same (local) calendar.
  static DateTime FromUnixSeconds(double seconds);

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  /// Ticks past the whole second.
  int64_t SubSecondTicks() const;
  /// 0 = Sunday .. 6 = Saturday.
  int DayOfWeek() const;
  /// Midnight of the same day.
  DateTime Date() const;
  double UnixSeconds() const;

  // NOLINTNEXTLINE(modernize-use-nullptr): the check misreads the defaulted comparison.
  friend constexpr auto operator<=>(DateTime, DateTime) = default;
  friend constexpr DateTime operator+(DateTime a, TimeSpan b) { return {a.ticks + b.ticks}; }
  friend constexpr DateTime operator-(DateTime a, TimeSpan b) { return {a.ticks - b.ticks}; }
  friend constexpr TimeSpan operator-(DateTime a, DateTime b) { return {a.ticks - b.ticks}; }
};

}  // namespace engine
