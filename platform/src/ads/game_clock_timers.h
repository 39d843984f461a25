#pragma once
// Delayed steps of the simulated services, run from the engine's service queue once enough
// unscaled game time has passed. While steps wait, one pump callback sits in the queue and posts
// itself again every frame; the steps it finds due run inside it, in the order of their due time
// and, for equal times, the order they were added.

#include <cstddef>
#include <functional>
#include <memory>

namespace platform::ads {

class GameClockTimers {
 public:
  GameClockTimers();
  ~GameClockTimers();
  GameClockTimers(const GameClockTimers&) = delete;
  GameClockTimers& operator=(const GameClockTimers&) = delete;

  /// Runs `step` from the service queue once `seconds` of unscaled game time have passed; never
  /// before the next drain of the queue, even for 0 seconds. Without a runtime the step waits until
  /// a later call finds one.
  void After(double seconds, std::function<void()> step);
  size_t Pending() const;
  /// Drops every waiting step.
  void Clear();

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace platform::ads
