#include "app/tools/levels_tool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/runner/components.h"
#include "app/runner/input_script.h"
#include "app/runner/options.h"
#include "app/runner/script_player.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/paths.h"
#include "engine/core/run_context.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "engine/scene_data/loader.h"
#include "engine/scene_data/registry.h"
#include "game/flow/level_controller.h"
#include "game/flow/level_item.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_stars.h"
#include "game/flow/ui_manager.h"
#include "game/items/cannon_ball_breaker_controller.h"
#include "game/items/cannonball_controller.h"
#include "game/rig/drag_mover_object.h"
#include "game/rig/finish_controller.h"
#include "game/rig/glass_character_controller.h"
#include "sdk/data/data_model.h"

namespace app {
namespace {

constexpr const char* kUsage = "usage: ropebowl levels [--content DIR] [--json] [--level N] [--trace]";
/// Game seconds a solution has to win its level.
constexpr double kLevelSeconds = 60;
/// The scratch folder of a run in the temporary folder is this and the run's process id.
constexpr std::string_view kScratchPrefix = "ropebowl-levels-";

// A run killed before it cleared its scratch folder leaves it behind; the next run clears those
// whose process is gone. Only a real folder of this user whose name is the prefix and a process
// id is taken, never a link, and never one whose process still runs.
void ClearStaleScratchFolders(const std::filesystem::path& temp) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(temp, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= kScratchPrefix.size() || name.compare(0, kScratchPrefix.size(), kScratchPrefix) != 0) continue;
    const std::string_view digits = std::string_view(name).substr(kScratchPrefix.size());
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    std::error_code removeEc;
    std::filesystem::remove_all(it->path(), removeEc);
  }
}


// Short names of the item kinds, as a designer speaks of them.
std::string ItemKind(const engine::Node& node) {
  static const std::map<std::string, std::string> kShort = {{"CannonballController", "cannon"},
                                                           {"CrashableItem", "crashable"},
                                                           {"EquipableItem", "equipable"},
                                                           {"TrapDoorLockController", "trap door"}};
  for (const auto& c : node.Components()) {
    if (!dynamic_cast<game::ILevelItem*>(c.get())) continue;
    const engine::ComponentType* type = engine::ComponentRegistry::Global().TypeOf(*c);
    if (!type) continue;
    const auto it = kShort.find(type->name);
    return it != kShort.end() ? it->second : type->name;
  }
  return "item";
}

// "cannon, equipable ×2, trap": the level's items in order of first appearance, then its traps.
std::string ItemsOf(const game::LevelController& level) {
  std::vector<std::pair<std::string, int>> counts;
  auto count = [&](const std::string& kind) {
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == kind; });
    if (it == counts.end()) {
      counts.emplace_back(kind, 1);
    } else {
      ++it->second;
    }
  };
  for (const engine::Node* item : level.levelItems) {
    if (item) count(ItemKind(*item));
  }
  const int traps = [&] {
    int n = 0;
    std::vector<const engine::Node*> stack{&level.GetNode()};
    while (!stack.empty()) {
      const engine::Node* node = stack.back();
      stack.pop_back();
      if (node->CompareTag("Trap")) ++n;
      for (const engine::Node* child : node->Children()) stack.push_back(child);
    }
    return n;
  }();
  for (int i = 0; i < traps; ++i) count("trap");
  std::string text;
  for (const auto& [kind, n] : counts) {
    if (!text.empty()) text += ", ";
    text += kind + (n > 1 ? " ×" + std::to_string(n) : "");
  }
  return text.empty() ? "-" : text;
}

// The largest length over tear length of the glass's ropes right now.
double StretchNow() {
  const game::GlassCharacterController* glass = game::GlassCharacterController::Instance;
  if (!glass) return 0;
  double most = 0;
  for (const game::DragMoverObject* handle : glass->dragMoverObjects) {
    // Only a live handle tears the rig; during the start pose the ropes are laid out anew.
    if (!handle || !handle->isActive || !handle->mRope || handle->tmpMaxLength <= 0) continue;
    most = std::max(most, static_cast<double>(handle->mRope->CurrentLength() / handle->tmpMaxLength));
  }
  return most;
}

}  // namespace

// Plays a solution from the moment it was handed in.
class SolutionPlayer {
 public:
  SolutionPlayer(InputScript script, engine::Runtime& rt) : script_(std::move(script)), player_(script_, rt) {}
  void SendDue(double sinceStart) { player_.SendDue(0, sinceStart); }

 private:
  InputScript script_;
  ScriptPlayer player_;
};

// One measurement is a run of its own: a context with a fresh data folder and a fixed clock,
// which ends with it.
class MeasureScope {
 public:
  explicit MeasureScope(const std::filesystem::path& dataDir) : dataDir_(dataDir) {
    context_.emplace();  // the settings below are this run's
    std::filesystem::remove_all(dataDir_);
    std::filesystem::create_directories(dataDir_);
    engine::Paths::SetDataDir(dataDir_);
    engine::Clock::Fix(engine::DateTime::FromParts(2026, 1, 1, 12, 0, 0));
  }
  ~MeasureScope() {
    context_.reset();  // its store closes before its folder goes
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
  MeasureScope(const MeasureScope&) = delete;
  MeasureScope& operator=(const MeasureScope&) = delete;

 private:
  std::filesystem::path dataDir_;
  std::optional<engine::RunContext> context_;
};

namespace {

bool IsOpen(const engine::Node* panel) { return panel && panel->IsActiveInHierarchy(); }

std::string Fixed(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

}  // namespace

nlohmann::json LevelRow::ToJson() const {
  nlohmann::json j = {{"index", index},   {"name", name},          {"items", items},
                      {"won", won},       {"seconds", seconds},    {"maxStretch", maxStretch},
                      {"liquid", liquid}, {"stars", stars},        {"frameMs", frameMs},
                      {"frames", frames}};
  if (!won) j["reason"] = reason;
  return j;
}

LevelPlay::LevelPlay(int32_t index, const std::filesystem::path& dataDir)
    : scope_(std::make_unique<MeasureScope>(dataDir)), rt_(std::make_unique<engine::Runtime>()) {
  RegisterAllComponents();
  engine::LoadScene(rt_->GetScene(), engine::ScenePath("game"));
  sdk::DataModel::CurrentLevel().Value(index);
  // The first frame starts the game and loads the level that the counter picks.
  rt_->StepFrame(static_cast<float>(kFrameSeconds));
  loadGameTime_ = rt_->GetTime().TimeSinceStart();
}

LevelPlay::~LevelPlay() {
  if (rt_->GetScene().IsBuilt()) rt_->Quit();
  rt_.reset();
}

game::LevelController* LevelPlay::Level() const {
  const game::LevelManager* manager = game::LevelManager::Instance;
  if (!manager || manager->levelID < 0 || manager->levelID >= static_cast<int32_t>(manager->levelControllers.size())) {
    return nullptr;
  }
  return manager->levelControllers[manager->levelID];
}

void LevelPlay::Play(InputScript script) {
  player_ = std::make_unique<SolutionPlayer>(std::move(script), *rt_);
  scriptStart_ = elapsed_;
}

void LevelPlay::Step() {
  if (player_) player_->SendDue(elapsed_ - scriptStart_);
  rt_->StepFrame(static_cast<float>(kFrameSeconds));
  elapsed_ += kFrameSeconds;
}

void LevelPlay::Seconds(double seconds) {
  for (double t = 0; t < seconds - 1e-9; t += kFrameSeconds) Step();
}

double LevelPlay::SinceLoad() const { return rt_->GetTime().TimeSinceStart() - loadGameTime_; }

bool LevelPlay::Won() const {
  // The finish zone switches itself off in the frame its hold timer completes.
  const game::FinishController* finish = game::FinishController::Instance;
  return finish && !finish->isActive && !Lost();
}

bool LevelPlay::Lost() const {
  const game::GlassCharacterController* glass = game::GlassCharacterController::Instance;
  const game::UIManager* ui = game::UIManager::Instance;
  return (glass && glass->isBroken) || (ui && IsOpen(ui->failPanel));
}

LevelRow MeasureLevel(int32_t index, const std::filesystem::path& dataDir, std::ostream* trace) {
  LevelRow row;
  row.index = index;
  LevelPlay play(index, dataDir);
  const game::LevelController* level = play.Level();
  if (!level) {
    row.reason = "the scene loaded no level";
    return row;
  }
  row.name = level->GetNode().Name();
  row.items = ItemsOf(*level);
  const std::filesystem::path file = SolutionPath(index);
  if (!std::filesystem::exists(file)) {
    row.reason = "no solution at " + file.string();
    return row;
  }
  try {
    InputScript script = LoadInputScript(file);
    CheckSolution(script);
    play.Play(std::move(script));
  } catch (const UsageError& e) {
    // A solution that cannot be played is that level's fault, not the table's.
    row.reason = e.what();
    return row;
  }

  // The moments the level's cannons fire, for the trace: a solution keeps its fingers off the
  // screen while the camera shakes.
  std::vector<std::pair<const game::CannonballController*, bool>> cannons;
  for (const engine::Node* item : level->levelItems) {
    if (const auto* c = item ? item->GetComponent<game::CannonballController>() : nullptr) cannons.emplace_back(c, false);
  }
  double wallSeconds = 0;
  for (;;) {
    const auto before = std::chrono::steady_clock::now();
    play.Step();
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    ++row.frames;
    row.maxStretch = std::max(row.maxStretch, StretchNow());
    row.seconds = play.SinceLoad();
    const game::GlassCharacterController* glass = game::GlassCharacterController::Instance;
    if (trace && row.frames % 15 == 0 && glass) {
      // Where things are, four times a second: what a designer tunes a solution against.
      *trace << "t " << Fixed(row.seconds, 2) << "  glass " << Fixed(glass->GetNode().Position().x, 2) << ","
             << Fixed(glass->GetNode().Position().y, 2) << "  liquid " << Fixed(glass->liquidFillAmount, 2);
      for (const game::DragMoverObject* h : glass->dragMoverObjects) {
        if (!h) continue;
        const engine::Vec3 p = h->GetNode().Position();
        *trace << "  " << h->GetNode().Parent()->Name() << " " << Fixed(p.x, 2) << "," << Fixed(p.y, 2)
               << (h->isActive ? "" : " (off)");
      }
      *trace << "  stretch " << Fixed(StretchNow(), 2) << '\n';
    }
    for (auto& [cannon, fired] : cannons) {
      const engine::RigidBody* shot =
          cannon->breakerController ? cannon->breakerController->myRgbd : nullptr;
      if (trace && !fired && shot && !shot->IsKinematic()) {
        *trace << "t " << Fixed(row.seconds, 2) << "  " << cannon->GetNode().Name() << " fires\n";
      }
      fired = shot && !shot->IsKinematic();
    }
    if (glass) row.liquid = glass->liquidFillAmount;
    if (play.Won()) {
      row.won = true;
      row.stars = game::BestStars(index);
      break;
    }
    if (play.Lost()) {
      row.reason = glass && glass->isBroken ? "the glass broke" : "the level failed";
      break;
    }
    if (row.seconds > kLevelSeconds) {
      row.reason = "not won within " + Fixed(kLevelSeconds, 0) + " s";
      break;
    }
  }
  row.frameMs = row.frames ? wallSeconds * 1000.0 / static_cast<double>(row.frames) : 0;
  return row;
}

int32_t CountLevels(const std::filesystem::path& dataDir) {
  int32_t count = 0;
  {
    // The level manager's children are the levels.
    MeasureScope scope(dataDir);
    engine::Runtime rt;
    RegisterAllComponents();
    engine::LoadScene(rt.GetScene(), engine::ScenePath("game"));
    if (const auto* manager = rt.GetScene().FindComponent<game::LevelManager>(true)) {
      count = static_cast<int32_t>(manager->GetNode().ChildCount());
    }
  }
  return count;
}

std::vector<LevelRow> MeasureLevels(const std::filesystem::path& dataDir) {
  std::vector<LevelRow> rows;
  const int32_t count = CountLevels(dataDir);
  rows.reserve(static_cast<size_t>(std::max(count, int32_t{0})));
  for (int32_t i = 0; i < count; ++i) rows.push_back(MeasureLevel(i, dataDir));
  return rows;
}

int RunLevelsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::filesystem::path contentDir;
  bool json = false;
  bool trace = false;
  std::optional<int32_t> only;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--trace") {
      trace = true;
    } else if (arg == "--level") {
      int32_t n = -1;
      if (i + 1 < args.size()) {
        try {
          size_t used = 0;
          n = std::stoi(args[i + 1], &used);
          if (used != args[i + 1].size()) n = -1;
        } catch (const std::exception&) {
          n = -1;
        }
      }
      if (n < 0) {
        err << "ropebowl levels: --level needs a level index of 0 or more\n" << kUsage << '\n';
        return 2;
      }
      only = n;
      ++i;
    } else if (arg == "--content") {
      if (i + 1 >= args.size()) {
        err << "ropebowl levels: --content needs a folder\n" << kUsage << '\n';
        return 2;
      }
      contentDir = args[++i];
    } else if (arg == "--help" || arg == "-h") {
      out << kUsage << '\n';
      return 0;
    } else {
      err << "ropebowl levels: unknown option " << arg << '\n' << kUsage << '\n';
      return 2;
    }
  }
  const std::filesystem::path savedContent = engine::Paths::ContentDir();
  if (!contentDir.empty()) {
    if (!std::filesystem::is_directory(contentDir)) {
      err << "ropebowl levels: --content: no folder at " << contentDir.string() << '\n';
      return 2;
    }
    engine::Paths::SetContentDir(contentDir);
  }
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  ClearStaleScratchFolders(temp);
  const std::filesystem::path dataDir = temp / (std::string(kScratchPrefix) + std::to_string(::getpid()));
  // The game's own chatter would drown the table; warnings and errors still show.
  engine::Log::SetStderrLevel(engine::LogLevel::Warning);
  std::vector<LevelRow> rows;
  int code = 0;
  try {
    if (only) {
      const int32_t count = CountLevels(dataDir);
      if (*only >= count) throw std::out_of_range("--level " + std::to_string(*only) + ": the game scene has " +
                                                  std::to_string(count) + " level(s)");
      rows.push_back(MeasureLevel(*only, dataDir, trace ? &err : nullptr));
    } else {
      rows = MeasureLevels(dataDir);
    }
  } catch (const std::exception& e) {
    err << "ropebowl levels: " << e.what() << '\n';
    code = 1;
  }
  engine::Log::SetStderrLevel(engine::LogLevel::Info);
  engine::Paths::SetContentDir(savedContent);
  if (code != 0) return code;
  if (rows.empty()) {
    err << "ropebowl levels: the game scene has no levels\n";
    return 1;
  }

  const bool allWon = std::all_of(rows.begin(), rows.end(), [](const LevelRow& r) { return r.won; });
  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const LevelRow& r : rows) list.push_back(r.ToJson());
    out << list.dump(2) << '\n';
  } else {
    std::ostringstream table;
    char line[256];
    std::snprintf(line, sizeof line, "%-3s %-22s %-34s %-6s %8s %8s %7s %5s %9s\n", "#", "name", "items", "result",
                  "seconds", "stretch", "liquid", "stars", "frame ms");
    table << line;
    for (const LevelRow& r : rows) {
      std::snprintf(line, sizeof line, "%-3d %-22s %-34s %-6s %8s %8s %7s %5d %9s", r.index, r.name.c_str(),
                    r.items.c_str(), r.won ? "won" : "LOST", Fixed(r.seconds, 2).c_str(),
                    Fixed(r.maxStretch, 2).c_str(), Fixed(r.liquid, 2).c_str(), r.stars, Fixed(r.frameMs, 3).c_str());
      table << line;
      if (!r.won) table << "  <- " << r.reason;
      table << '\n';
    }
    out << table.str();
  }
  if (!allWon) {
    err << "ropebowl levels: ";
    for (const LevelRow& r : rows) {
      if (!r.won) err << "level " << r.index << " (" << r.name << ") is not won: " << r.reason << "; ";
    }
    err << '\n';
    return 1;
  }
  return 0;
}

}  // namespace app
