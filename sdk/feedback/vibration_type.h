#pragma once
// The named haptic patterns of the service layer.

#include <cstdint>

namespace sdk {

enum class VibrationType : int32_t {
  Light = 0,
  Medium = 1,
  Success = 2,
  Fail = 3,
  Click = 4,
  Hard = 5,
  MenuButton = 6,
};

}  // namespace sdk
