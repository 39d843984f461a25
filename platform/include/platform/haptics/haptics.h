#pragma once
// The device's haptic feedback. The local stand-in plays nothing: it keeps every requested pattern
// in order, and tells a listener (the web page passes each to the browser's vibration call).

#include <functional>
#include <string_view>
#include <vector>

namespace platform {

/// The patterns a phone's haptics offer.
enum class HapticPattern {
  Selection,
  LightImpact,
  MediumImpact,
  HeavyImpact,
  RigidImpact,
  SoftImpact,
  Success,
  Warning,
  Failure,
};

/// "LightImpact" and so on, as written in `HapticPattern`.
std::string_view HapticPatternName(HapticPattern pattern);

class IHaptics {
 public:
  virtual ~IHaptics() = default;
  /// Plays one pattern now.
  virtual void Play(HapticPattern pattern) = 0;
};

/// Every pattern the stand-in was asked for since the last reset, oldest first.
const std::vector<HapticPattern>& RecordedHaptics();
/// Called after each pattern is recorded; an empty function removes the listener.
void SetHapticsListener(std::function<void(HapticPattern)> listener);
/// Starts over as a new process would (no records, no listener). For tests and tools.
void ResetHaptics();

}  // namespace platform
