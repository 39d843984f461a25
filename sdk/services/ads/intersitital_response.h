#pragma once
// The answer of the interstitial form that carries data. Shared like `RewardedResponse`: read it
// during the callback only.

#include <any>
#include <cstdint>

namespace sdk {

class IntersititalResponse {
 public:
  /// Completion flag of the interstitial (the adapters never set it to true).
  bool isIntersititalCompleted = false;
  /// The value the caller passed along; a boxed 32-bit -1 by default.
  std::any data = int32_t{-1};
};

}  // namespace sdk
