/*
 * Coroutine bodies that sleep on `engine::WaitSeconds` and then run the caller's callback, which
 * may be empty.
 */
#include "sdk/feedback/timer.h"

namespace sdk {


engine::Routine Timer::RunAfter(float totalTime, float stepTime, std::function<void()> onStart,
                                std::function<void(float)> onUpdate, std::function<void()> onComplete) {
  float elapsed = 0;
  if (onStart) onStart();
  // With `totalTime` 1 and `stepTime` 0.5 the updates get 0.5, 1.0 and 1.5, because a count equal
  // to the total still takes another step.
  while (!(elapsed > totalTime)) {
    elapsed += stepTime;
    if (onUpdate) onUpdate(elapsed);
    co_await engine::WaitSeconds{stepTime};
  }
  if (onComplete) onComplete();
}

engine::Routine Timer::RunAfter(float totalTime, std::function<void()> onComplete) {
  wait_0 = engine::WaitSeconds{totalTime};
  const engine::WaitSeconds wait = wait_0;
  co_await wait;
  if (onComplete) onComplete();
}

engine::Routine Timer::RunAfter(float totalTime, std::function<void(int)> onComplete, int data) {
  co_await engine::WaitSeconds{totalTime};
  if (onComplete) onComplete(data);
}

}  // namespace sdk
