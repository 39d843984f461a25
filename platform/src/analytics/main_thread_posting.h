#pragma once
// Running stand-in work on the main thread through the running runtime's service queue.

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::detail {

/// Posts `fn` to the current runtime's service queue; without a runtime it is dropped (there is no
/// main loop to run it), and false is returned.
bool PostToMainThread(std::function<void()> fn);

/// Posts `fn` to run on the main thread once `seconds` of unscaled game time have passed (on the
/// next frame at the earliest).
bool PostAfter(double seconds, std::function<void()> fn);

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
