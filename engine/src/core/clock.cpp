#include "engine/core/clock.h"

#include <chrono>
#include <ctime>

namespace engine {
namespace {

struct ClockState {
  bool fixed = false;
  DateTime now;
};

ClockState& State() {
  static ClockState state;
  return state;
}

}  // namespace

DateTime Clock::RealNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto sub = duration_cast<nanoseconds>(now.time_since_epoch()) % seconds(1);
  return DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             local.tm_sec, sub.count() / 100);
}

DateTime Clock::Now() { return State().fixed ? State().now : RealNow(); }

void Clock::Fix(DateTime start) {
  State().fixed = true;
  State().now = start;
}

void Clock::UseRealTime() { State().fixed = false; }

bool Clock::IsFixed() { return State().fixed; }

void Clock::Advance(double seconds) {
  if (State().fixed) State().now = State().now + TimeSpan::FromSeconds(seconds);
}

}  // namespace engine
