#pragma once
// The one source of local wall-clock time. Real by default; tests and the headless runner fix
// its start and advance it with unscaled frame time, so that runs are reproducible.

#include "engine/core/datetime.h"

namespace engine {

class Clock {
 public:
  /// The local date and time now.
  static DateTime Now();
  /// From now on `Now()` starts at `start` and moves only through `Advance`.
  static void Fix(DateTime start);
  /// Back to the real local time.
  static void UseRealTime();
  static bool IsFixed();
  /// Moves a fixed clock on; does nothing to the real clock.
  static void Advance(double seconds);
  /// The real local time, whatever the mode.
  static DateTime RealNow();
};

}  // namespace engine
