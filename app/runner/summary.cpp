#include "app/runner/summary.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/ui/text_label.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_stars.h"
#include "game/flow/ui_manager.h"
#include "game/rig/drag_mover_object.h"
#include "game/rig/glass_character_controller.h"
#include "sdk/data/data_model.h"

namespace app {
namespace {

std::vector<std::pair<int, SummaryContributor>>& Contributors() {
  static std::vector<std::pair<int, SummaryContributor>> list;
  return list;
}

// Microseconds are plenty, and keep 120 frames of 1/60 s printing as 2 rather than 2.0000000000000004.
double Rounded(double seconds) { return std::round(seconds * 1e6) / 1e6; }

// What the player sees at the end: the loaded level's child index (-1 before any load or without a
// level manager), the open result panel, and the HUD's texts as shown.
void AddGameMembers(nlohmann::json& s, engine::Runtime* runtime) {
  const game::LevelManager* levels = game::LevelManager::Instance;
  s["level_index"] = levels ? levels->levelID : -1;
  const game::UIManager* ui = game::UIManager::Instance;
  auto open = [](const engine::Node* panel) { return panel && panel->IsActiveInHierarchy(); };
  s["panel"] = ui && open(ui->successPanel) ? "success" : ui && open(ui->failPanel) ? "fail" : "none";
  s["level_text"] = ui && ui->levelText ? ui->levelText->Text() : "";
  s["coin_text"] = ui && ui->coinText ? ui->coinText->Text() : "";
  // The best stars won on the loaded level, as the value store keeps them.
  s["stars"] = levels ? game::BestStars(levels->levelID) : 0;
  // Where the handles are on the screen, for tools that drag them as a finger would.
  nlohmann::json handles = nlohmann::json::array();
  const game::GlassCharacterController* glass = game::GlassCharacterController::Instance;
  const engine::Camera* camera = runtime ? engine::Camera::Main(runtime->GetScene()) : nullptr;
  if (glass && camera) {
    for (const game::DragMoverObject* handle : glass->dragMoverObjects) {
      if (!handle) continue;
      const engine::Vec3 p = camera->WorldToScreenPoint(handle->GetNode().Position());
      handles.push_back({std::round(static_cast<double>(p.x) * 10) / 10, std::round(static_cast<double>(p.y) * 10) / 10});
    }
  }
  s["handles"] = std::move(handles);
  if (runtime) {
    s["screen"] = {std::lround(runtime->ScreenSize().x), std::lround(runtime->ScreenSize().y)};
  }
}

}  // namespace

int AddSummaryContributor(SummaryContributor contributor) {
  static int next = 0;
  Contributors().emplace_back(++next, std::move(contributor));
  return next;
}

void RemoveSummaryContributor(int id) {
  auto& list = Contributors();
  std::erase_if(list, [id](const auto& c) { return c.first == id; });
}

nlohmann::json BuildSummary(const RunReport& report) {
  nlohmann::json s = nlohmann::json::object();
  s["frames"] = report.frames;
  s["seconds"] = Rounded(report.seconds);
  if (report.runtime) s["scaledSeconds"] = Rounded(report.runtime->GetTime().TimeSinceStart());
  s["ended"] = report.ended;
  if (!report.failure.empty()) s["failure"] = report.failure;
  // Milliseconds to a ten-thousandth: what a frame costs, without the clock's noise digits.
  s["frameMs"] = report.frames > 0 ? std::round(report.stepSeconds * 1e7 / static_cast<double>(report.frames)) / 1e4 : 0.0;
  // The game's progress as stored; reading it creates the catalogue on a first run.
  s["current_level"] = sdk::DataModel::CurrentLevel().Value();
  s["gold"] = sdk::DataModel::GoldCount().Value();
  AddGameMembers(s, report.runtime);
  for (const auto& [id, contribute] : Contributors()) contribute(s, report);
  return s;
}

}  // namespace app
