/*
 * Records haptic patterns in a list kept by the run, then tells an optional listener. The recorder
 * is handed out as the haptics service, and the free functions reach the current run's recorder to
 * read, observe or reset it.
 */
#include <array>
#include <memory>
#include <utility>

#include "common/local_stand_ins.h"
#include "common/stand_in.h"
#include "platform/haptics/haptics.h"

namespace platform {
namespace {

class RecordingHaptics final : public IHaptics {
 public:
  void Play(HapticPattern pattern) override {
    played.push_back(pattern);
    // The pattern is recorded first, so a listener that reads RecordedHaptics finds it as the last
    // entry.
    if (listener) listener(pattern);
  }
  std::vector<HapticPattern> played;
  std::function<void(HapticPattern)> listener;
};

RecordingHaptics& Get() { return detail::InThisRun<RecordingHaptics>(); }

}  // namespace

std::string_view HapticPatternName(HapticPattern pattern) {
  static constexpr std::array<std::string_view, 9> kNames{"Selection",  "LightImpact", "MediumImpact",
                                                          "HeavyImpact", "RigidImpact", "SoftImpact",
                                                          "Success",    "Warning",     "Failure"};
  // A negative value becomes a huge index here, so it ends as Unknown just as 9 does.
  const auto i = static_cast<size_t>(pattern);
  return i < kNames.size() ? kNames[i] : std::string_view("Unknown");
}

IHaptics& detail::LocalHaptics(engine::RunContext& run) { return run.Get<RecordingHaptics>(); }
const std::vector<HapticPattern>& RecordedHaptics() { return Get().played; }
void SetHapticsListener(std::function<void(HapticPattern)> listener) { Get().listener = std::move(listener); }
void ResetHaptics() {
  Get().played.clear();
  Get().listener = nullptr;
}

}  // namespace platform
