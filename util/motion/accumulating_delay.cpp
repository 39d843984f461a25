/*
 * Sums frame times in a coroutine until they exceed a delay, then calls `onComplete`, which must
 * be non-empty.
 */
#include "util/motion/accumulating_delay.h"

namespace util {

engine::Routine AccumulatingDelay(const engine::Time& time, float sec, std::function<void()> onComplete) {
  float elapsed = 0;
  while (!(elapsed > sec)) {
    elapsed += time.DeltaTime();
    co_await engine::NextFrame{};
  }
  onComplete();
}

}  // namespace util
