/*
 * Clamps each frame's length, scales it, and adds the scaled and unscaled lengths to separate
 * clocks.
 */
#include "engine/core/time.h"

#include <algorithm>

namespace engine {

void Time::BeginFrame(float frameSeconds) {
  unscaledDeltaTime_ = std::clamp(frameSeconds, 0.0f, kMaxFrameSeconds);
  deltaTime_ = unscaledDeltaTime_ * timeScale_;
  time_ += deltaTime_;
  unscaledTime_ += unscaledDeltaTime_;
  ++frameCount_;
}

}  // namespace engine
