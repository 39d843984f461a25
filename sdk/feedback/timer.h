#pragma once
// Delayed and stepped callbacks of the service layer. Each `RunAfter` returns a routine that does
// nothing until it is started on a component; stopping it there (or the component going away)
// cancels it, and a stopped timer calls nothing more. Waits are in scaled game seconds: they slow
// and pause with the time scale, and a wait of 0 ends on the next frame.
//
//   RoutineHandle h = component.StartRoutine(sdk::Timer::RunAfter(0.5f, [] { ... }));
//
// A routine is a one-shot value: it is moved into the runner when started and cannot be started
// again.

#include <functional>
#include <utility>

#include "engine/core/routine.h"
#include "engine/core/run_value.h"

namespace sdk {

class Timer {
 public:
  /// The last wait made by the no-data form and by the generic form. Each routine waits on its own
  /// copy, so runs never affect one another.
  static constexpr engine::RunValue<engine::WaitSeconds, struct TimerWait0> wait_0{};
  static constexpr engine::RunValue<engine::WaitSeconds, struct TimerWait1> wait_1{};

  /// Stepped: calls `onStart`, then, while the elapsed count is at most `totalTime`, adds
  /// `stepTime` to it, calls `onUpdate` with the new count and waits `stepTime`; then calls
  /// `onComplete`. So the first update comes at once with `stepTime`, and with a `stepTime` of 0
  /// (and `totalTime` of 0 or more) `onUpdate(0)` comes every frame and `onComplete` never.
  static engine::Routine RunAfter(float totalTime, float stepTime, std::function<void()> onStart,
                                  std::function<void(float)> onUpdate, std::function<void()> onComplete);
  /// Waits `totalTime`, then calls `onComplete`.
  static engine::Routine RunAfter(float totalTime, std::function<void()> onComplete);
  /// Waits `totalTime`, then calls `onComplete(data)` with the value given here.
  static engine::Routine RunAfter(float totalTime, std::function<void(int)> onComplete, int data);
  /// Waits `totalTime`, then calls `onComplete(data)` with the value given here.
  template <class T>
  static engine::Routine RunAfter(float totalTime, std::function<void(T)> onComplete, T data);
};

template <class T>
engine::Routine Timer::RunAfter(float totalTime, std::function<void(T)> onComplete, T data) {
  wait_1 = engine::WaitSeconds{totalTime};
  const engine::WaitSeconds wait = wait_1;
  co_await wait;
  if (onComplete) onComplete(std::move(data));
}

}  // namespace sdk
