#pragma once
// The answer handed to a rewarded-ad callback. Answers are shared objects: read the fields during
// the callback and keep no reference to it.

#include <cstdint>

namespace sdk {

class RewardedResponse {
 public:
  /// True only when the player watched the ad up to the point where the reward was granted.
  bool isRewardedCompleted = false;
  /// The value the caller passed to `ShowRewarded`, or -1.
  int32_t data = -1;
};

}  // namespace sdk
