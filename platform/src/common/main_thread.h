#pragma once
// How the stand-ins run work on the main thread: through the running runtime's service queue, at
// once (the next drain), after some unscaled game time (one timer for every stand-in), or once per
// frame while a step wants it. Main thread only, like every stand-in.

#include <cstddef>
#include <functional>
#include <memory>

namespace platform::detail {

/// Posts `fn` to the current runtime's service queue; without a runtime it is dropped (there is no
/// main loop to run it), and false is returned.
bool PostToMainThread(std::function<void()> fn);

/// Delayed steps, run from the service queue once enough unscaled game time has passed. While steps
/// wait, one pump callback sits in the queue and posts itself again every frame; the steps it finds
/// due run inside it, in the order of their due time and, for equal times, the order they were
/// added. Destroying the timers (or `Clear`) drops the steps still waiting.
class MainThreadTimers {
 public:
  MainThreadTimers();
  ~MainThreadTimers();
  MainThreadTimers(const MainThreadTimers&) = delete;
  MainThreadTimers& operator=(const MainThreadTimers&) = delete;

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

/// Calls a step once per frame from the service queue while the step returns true. `Ensure` starts
/// the calls unless they are already queued in the running runtime; a runtime that ends takes its
/// queued call with it, and the next `Ensure` starts again.
class FramePump {
 public:
  explicit FramePump(std::function<bool()> step);
  ~FramePump();
  FramePump(const FramePump&) = delete;
  FramePump& operator=(const FramePump&) = delete;

  void Ensure();

 private:
  struct State;
  struct Ticket;
  static void PostNext(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
};

}  // namespace platform::detail
