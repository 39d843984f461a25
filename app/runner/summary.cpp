#include "app/runner/summary.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/ui/text_label.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_stars.h"
#include "game/flow/ui_manager.h"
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
void AddGameMembers(nlohmann::json& s) {
  const game::LevelManager* levels = game::LevelManager::Instance;
  s["level_index"] = levels ? levels->levelID : -1;
  const game::UIManager* ui = game::UIManager::Instance;
  auto open = [](const engine::Node* panel) { return panel && panel->IsActiveInHierarchy(); };
  s["panel"] = ui && open(ui->successPanel) ? "success" : ui && open(ui->failPanel) ? "fail" : "none";
  s["level_text"] = ui && ui->levelText ? ui->levelText->Text() : "";
  s["coin_text"] = ui && ui->coinText ? ui->coinText->Text() : "";
  // The best stars won on the loaded level, as the value store keeps them.
  s["stars"] = levels ? game::BestStars(levels->levelID) : 0;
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
  // The game's progress as stored; reading it creates the catalogue on a first run.
  s["current_level"] = sdk::DataModel::CurrentLevel().Value();
  s["gold"] = sdk::DataModel::GoldCount().Value();
  AddGameMembers(s);
  for (const auto& [id, contribute] : Contributors()) contribute(s, report);
  return s;
}

}  // namespace app
