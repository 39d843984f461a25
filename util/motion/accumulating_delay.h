#pragma once
// The delay that the game manager and the glass run as their own `RunAfter`: it sums the scaled
// frame time of every frame it checks, the starting frame's included, and calls the action on the
// first check at which the sum is greater than the delay (equal waits one more frame). The first
// check runs inside the start call, so a negative delay acts at once and 0 acts on the next frame.

#include <functional>

#include "engine/core/routine.h"
#include "engine/core/time.h"

namespace util {

/// A routine, not yet started. `time` must outlive it (the runtime's `Time`).
engine::Routine AccumulatingDelay(const engine::Time& time, float sec, std::function<void()> onComplete);

}  // namespace util
