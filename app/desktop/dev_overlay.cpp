/*
 * Builds a text panel from recent frame costs, physics time gathered by two probes, and two JSON
 * files in the data folder. Watch puts the probes into a scene; they add up time in one static
 * state shared by the whole program, which TakePhysics reads and clears. AddFrame stores the costs
 * it is handed, and Draw averages them, re-reading the files at intervals while the overlay is
 * shown.
 */
#include "app/desktop/dev_overlay.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>

#include "app/desktop/canvas_2d.h"
#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "sdk/data/data_model.h"

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;

// The physics steps are measured between the last component per-step call (the probe component is
// added after the scene's own) and the end of the physics world's step (the probe system is made
// after the world).
struct PhysicsProbeState {
  Clock::time_point stepStart;
  // Set by the component and cleared by the system, so a step without a fresh start time is not
  // counted.
  bool inStep = false;
  double ms = 0;
  int steps = 0;
};

PhysicsProbeState& Probe() {
  static PhysicsProbeState state;
  return state;
}

class PhysicsProbeComponent final : public engine::Component {
 public:
  void OnPhysicsStep() override {
    Probe().stepStart = Clock::now();
    Probe().inStep = true;
  }
};

class PhysicsProbeSystem final : public engine::SceneSystem {
 public:
  static constexpr engine::SystemOrder kOrder = engine::SystemOrder::Probes;  // after the world's step
  explicit PhysicsProbeSystem(engine::Scene&) {}
  void PhysicsStep(float) override {
    PhysicsProbeState& p = Probe();
    if (!p.inStep) return;
    p.inStep = false;
    p.ms += std::chrono::duration<double, std::milli>(Clock::now() - p.stepStart).count();
    ++p.steps;
  }
};

std::string Ms(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f ms", ms);
  return text;
}

std::string Shorten(std::string s, size_t n) {
  // The dots count towards the limit: with n = 48, a longer text keeps 45 characters plus "...". n
  // must be at least 3.
  if (s.size() > n) s = s.substr(0, n - 3) + "...";
  return s;
}

}  // namespace

void DevOverlay::Watch(engine::Scene& scene) {
  // A second probe component in the same scene would restart the clock within a step, so a
  // repeated call adds nothing.
  if (watched_ == &scene) return;
  watched_ = &scene;
  scene.System<PhysicsProbeSystem>();
  scene.CreateNode("Developer overlay probe").AddComponent<PhysicsProbeComponent>();
}

void DevOverlay::TakePhysics(double& ms, int& steps) {
  ms = Probe().ms;
  steps = Probe().steps;
  // Cleared on reading, so a measured step is reported once; a second call before the next step
  // gives 0 ms and 0 steps.
  Probe().ms = 0;
  Probe().steps = 0;
}

void DevOverlay::AddFrame(const FrameCosts& costs) {
  history_.push_back(costs);
  while (history_.size() > 60) history_.pop_front();
}

std::vector<std::string> DevOverlay::LastEvents(const std::filesystem::path& dataDir, size_t count) {
  std::ifstream in(dataDir / "events.jsonl");
  std::deque<std::string> lines;
  // The sliding window bounds memory by count, not by file length. Parsing comes afterwards, so a
  // malformed line among the last ones still uses a place but gives no row.
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    lines.push_back(line);
    if (lines.size() > count) lines.pop_front();
  }
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) continue;
    const std::string service = j.value("service", "?");
    const std::string name = j.value("name", "?");
    out.push_back(service + ": " + name);
  }
  return out;
}

std::vector<std::string> DevOverlay::Notifications(const std::filesystem::path& dataDir, size_t count) {
  std::ifstream in(dataDir / "notifications.json");
  if (!in) return {};
  const auto doc = nlohmann::json::parse(in, nullptr, false);
  const nlohmann::json* list = &doc;
  if (doc.is_object()) {
    // Takes the first array in key order, which nlohmann::json sorts by default, so not
    // necessarily the first in the file.
    for (const auto& [key, value] : doc.items()) {
      if (value.is_array()) {
        list = &value;
        break;
      }
    }
  }
  std::vector<std::string> out;
  if (!list->is_array()) return out;
  for (const auto& n : *list) {
    if (out.size() >= count) break;
    if (!n.is_object()) continue;
    std::string when, what;
    // The first of these keys with a string value wins. The contains test must come first:
    // operator[] on a const object needs the key to exist.
    for (const char* k : {"fire_at", "fireAt", "time", "at", "when"}) {
      if (n.contains(k) && n[k].is_string()) {
        when = n[k].get<std::string>();
        break;
      }
    }
    for (const char* k : {"title", "text", "body", "id"}) {
      if (n.contains(k) && n[k].is_string()) {
        what = n[k].get<std::string>();
        break;
      }
    }
    // Without a time, the entry is shown as raw JSON, even if a title was found.
    out.push_back(Shorten(when.empty() ? n.dump() : when + "  " + what, 60));
  }
  return out;
}

void DevOverlay::Draw(Canvas2D& canvas, engine::Vec2 size, engine::Runtime& runtime) {
  if (!shown_) return;
  // The files change a few times a minute at most: read them twice a second.
  if (++framesSinceRead_ >= 30) {
    // The counter starts at 1000, so the first visible Draw reads at once; it stands still while
    // hidden.
    framesSinceRead_ = 0;
    events_ = LastEvents(dataDir_, 6);
    notifications_ = Notifications(dataDir_, 8);
  }
  // Holds sums over the history; the rows below divide them. 60 frames totalling 1000 ms show
  // 16.67 ms and 1000 * 60 / 1000 = 60 fps.
  FrameCosts avg;
  for (const FrameCosts& c : history_) {
    avg.frame += c.frame;
    avg.update += c.update;
    avg.physics += c.physics;
    avg.physicsSteps += c.physicsSteps;
    avg.draw += c.draw;
  }
  const double n = history_.empty() ? 1 : static_cast<double>(history_.size());
  const float line = std::max(11.0f, size.y * 0.014f);
  const float x = line * 0.8f;
  float y = size.y - line * 1.6f;
  std::vector<std::string> rows;
  rows.push_back("frame " + Ms(avg.frame / n) + "  (" + std::to_string(static_cast<int>(avg.frame > 0 ? 1000 * n / avg.frame : 0)) +
                 " fps)");
  rows.push_back("update " + Ms(avg.update / n) + "  draw " + Ms(avg.draw / n));
  // Divided by steps, not frames: 25 ms over 50 steps shows 0.50 ms, however many frames they fell
  // in.
  rows.push_back("physics " + Ms(avg.physicsSteps ? avg.physics / avg.physicsSteps : 0) + " per step, " +
                 std::to_string(avg.physicsSteps) + " steps / " + std::to_string(history_.size()) + " frames");
  rows.push_back("level " + std::to_string(int64_t{sdk::DataModel::CurrentLevel().Value()} + 1) + " (counter " +
                 std::to_string(sdk::DataModel::CurrentLevel().Value()) + ")  coins " +
                 std::to_string(sdk::DataModel::GoldCount().Value()) + "  time x" +
                 std::to_string(runtime.GetTime().TimeScale()).substr(0, 4));
  rows.emplace_back("");
  rows.emplace_back("last analytics events:");
  for (const std::string& e : events_) rows.emplace_back("  " + Shorten(e, 48));
  if (events_.empty()) rows.emplace_back("  (none yet)");
  rows.emplace_back("notification schedule:");
  for (const std::string& e : notifications_) rows.emplace_back("  " + e);
  if (notifications_.empty()) rows.emplace_back("  (none scheduled)");
  const float height = line * 1.25f * static_cast<float>(rows.size()) + line;
  // Drawn before the text so that it lies behind it. y is still the first baseline here; the box
  // reaches 1.4 lines above it and, with the extra line in height, 0.85 lines below the last one.
  canvas.Rect({0, y + line * 1.4f - height}, {size.x, y + line * 1.4f}, {0.02f, 0.03f, 0.05f, 0.82f});
  for (const std::string& row : rows) {
    canvas.Text(row, {x, y}, line, {0.75f, 1, 0.75f, 1});
    y -= line * 1.25f;
  }
}

}  // namespace desktop
