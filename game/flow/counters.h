#pragma once
// Raising the stored counters of the game (the level counter, the coins).

#include <cstdint>

#include "sdk/data/brix_data.h"

namespace game {

/// Adds `by` to `counter` and returns what was added. A sum beyond a 32-bit int stops at its
/// limit, with a warning naming the key, rather than wrapping round to the other sign: a
/// stored 2147483600 coins plus 50 is 2147483647, never a negative balance.
int32_t RaiseCounter(sdk::BrixInt& counter, int32_t by);

}  // namespace game
