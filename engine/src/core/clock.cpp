/*
 * Gives the time as either the system's local time or a fixed value, both chosen through the
 * settings of the current RunContext. Fix switches to the fixed value, which then moves only
 * through Advance or another Fix.
 */
#include "engine/core/clock.h"

#include <chrono>
#include <ctime>

#include "engine/core/run_context.h"

namespace engine {
namespace {

RunContext::Settings& State() { return RunContext::Current().GetSettings(); }

}  // namespace

DateTime Clock::RealNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // The fraction that localtime_r drops, in units of 100 ns: half a second is 500,000,000 ns,
  // passed as 5,000,000.
  const auto sub = duration_cast<nanoseconds>(now.time_since_epoch()) % seconds(1);
  return DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             local.tm_sec, sub.count() / 100);
}

DateTime Clock::Now() { return State().clockFixed ? State().clockNow : RealNow(); }

void Clock::Fix(DateTime start) {
  State().clockFixed = true;
  State().clockNow = start;
}

void Clock::UseRealTime() { State().clockFixed = false; }

bool Clock::IsFixed() { return State().clockFixed; }

void Clock::Advance(double seconds) {
  // On real time this does nothing.
  if (State().clockFixed) State().clockNow = State().clockNow + TimeSpan::FromSeconds(seconds);
}

}  // namespace engine
