#pragma once
// The developer overlay (F1): frame time, the cost of the frame's update and of a physics step,
// the current level, the last analytics events and the notification schedule.

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/math/vec.h"

namespace engine {
class Runtime;
class Scene;
}  // namespace engine

namespace desktop {

class Canvas2D;

/// Milliseconds of the parts of one frame.
struct FrameCosts {
  double frame = 0;    ///< start of one frame to the start of the next
  double update = 0;   ///< the frame loop (input to service queue)
  double physics = 0;  ///< physics steps of the frame, together
  int physicsSteps = 0;
  double draw = 0;     ///< drawing and presenting
};

class DevOverlay {
 public:
  explicit DevOverlay(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}

  bool IsShown() const { return shown_; }
  void Toggle() { shown_ = !shown_; }

  /// Measures the physics steps of `scene` from now on (once per scene).
  void Watch(engine::Scene& scene);
  void AddFrame(const FrameCosts& costs);
  /// Milliseconds of physics stepping measured since the last call (and the steps).
  void TakePhysics(double& ms, int& steps);

  void Draw(Canvas2D& canvas, engine::Vec2 size, engine::Runtime& runtime);

  /// The last `count` lines of `events.jsonl` as "event_type" names with the event's time; the
  /// upcoming reminders of `notifications.json` as "when: title" lines. Files that are missing or
  /// unreadable give no lines.
  static std::vector<std::string> LastEvents(const std::filesystem::path& dataDir, size_t count);
  static std::vector<std::string> Notifications(const std::filesystem::path& dataDir, size_t count);

 private:
  std::filesystem::path dataDir_;
  bool shown_ = false;
  engine::Scene* watched_ = nullptr;
  std::deque<FrameCosts> history_;
  int framesSinceRead_ = 1000;
  std::vector<std::string> events_, notifications_;
};

}  // namespace desktop
