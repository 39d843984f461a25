/*
 * Adds to a stored counter with saturation and reports the amount that really went in.
 */
#include "game/flow/counters.h"

#include <string>

#include "engine/core/log.h"
#include "engine/math/scalar.h"

namespace game {

int32_t RaiseCounter(sdk::BrixInt& counter, int32_t by) {
  const int32_t before = counter.Value();
  const int32_t after = engine::math::SaturatingAdd(before, by);
  // Widened to 64 bits so the comparison is made on the exact difference; a mismatch means the sum
  // was cut short.
  if (after - static_cast<int64_t>(before) != by) {
    engine::Log::Warning("\"" + counter.Key() + "\" is at " + std::to_string(before) + " and cannot take " +
                         std::to_string(by) + " more; it stops at " + std::to_string(after));
  }
  counter.Value(after);
  return after - before;
}

}  // namespace game
