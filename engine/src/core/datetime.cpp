/*
 * Converts between a tick count that starts at 0001-01-01 and calendar fields. A count is split
 * into a day number and the ticks within that day. The day number is shifted to count from 1970
 * before the calendar arithmetic, and FromParts applies the opposite shift.
 */
#include "engine/core/datetime.h"

namespace engine {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil algorithms).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years start in March here, which puts the leap day last; January and February count towards
  // the year before.
  y -= m <= 2;
  // Rounds down for negative years too: -1 gives era -1, where plain division would give 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since March 1: April 1 gives (153 * 1 + 2) / 5 + 1 - 1 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
  int64_t y;
  unsigned m, d;
};

constexpr Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing: day 1460, the first leap day, gives 1459 / 365 = 3,
  // still the fourth year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

constexpr int64_t kUnixEpochDays = -DaysFromCivil(1, 1, 1);  // days from 0001-01-01 to 1970-01-01

int64_t DayNumber(int64_t ticks) {  // days since 0001-01-01
  // Rounds down, so tick -1 belongs to day -1 and TicksOfDay never goes negative.
  return ticks >= 0 ? ticks / TimeSpan::kTicksPerDay : (ticks - TimeSpan::kTicksPerDay + 1) / TimeSpan::kTicksPerDay;
}

int64_t TicksOfDay(int64_t ticks) { return ticks - DayNumber(ticks) * TimeSpan::kTicksPerDay; }

Civil CivilOf(int64_t ticks) { return CivilFromDays(DayNumber(ticks) - kUnixEpochDays); }

}  // namespace

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, int64_t subSecondTicks) {
  const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kUnixEpochDays;
  // Fields are summed without range checks, so second 60 carries into the next minute.
  const int64_t seconds = hour * 3600LL + minute * 60LL + second;
  return {days * TimeSpan::kTicksPerDay + seconds * TimeSpan::kTicksPerSecond + subSecondTicks};
}

DateTime DateTime::FromUnixSeconds(double seconds) {
  return {kUnixEpochDays * TimeSpan::kTicksPerDay + static_cast<int64_t>(seconds * TimeSpan::kTicksPerSecond)};
}

int DateTime::Year() const { return static_cast<int>(CivilOf(ticks).y); }
int DateTime::Month() const { return static_cast<int>(CivilOf(ticks).m); }
int DateTime::Day() const { return static_cast<int>(CivilOf(ticks).d); }
int DateTime::Hour() const { return static_cast<int>(TicksOfDay(ticks) / (3600 * TimeSpan::kTicksPerSecond)); }
int DateTime::Minute() const { return static_cast<int>(TicksOfDay(ticks) / (60 * TimeSpan::kTicksPerSecond) % 60); }
int DateTime::Second() const { return static_cast<int>(TicksOfDay(ticks) / TimeSpan::kTicksPerSecond % 60); }
int64_t DateTime::SubSecondTicks() const { return TicksOfDay(ticks) % TimeSpan::kTicksPerSecond; }
// Sunday is 0: day 0 gives (0 + 1) % 7 = 1.
int DateTime::DayOfWeek() const { return static_cast<int>((DayNumber(ticks) + 1) % 7); }  // 0001-01-01 was a Monday
DateTime DateTime::Date() const { return {DayNumber(ticks) * TimeSpan::kTicksPerDay}; }
double DateTime::UnixSeconds() const {
  // Subtracting as integers first keeps precision that a large double would lose.
  return static_cast<double>(ticks - kUnixEpochDays * TimeSpan::kTicksPerDay) / TimeSpan::kTicksPerSecond;
}

}  // namespace engine
