/*
 * Plays the game's levels with their solution scripts and their `not-` scripts, and reports
 * whether the solutions win and the others do not. RunLevelsTool reads the options and measures
 * one level or all of them. Each play builds a LevelPlay, whose MeasureScope gives it its own run
 * context, data folder and clock, and steps frames until a win, a loss or the time limit. The
 * resulting ScriptPlay records are joined per level into a LevelRow. Game state is read through
 * `Instance` pointers, so plays within one process follow one another; with several jobs they run
 * in forked children and return as JSON files.
 */
#include "app/tools/levels_tool.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <thread>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include <sys/wait.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/runner/components.h"
#include "app/runner/input_script.h"
#include "app/runner/options.h"
#include "app/runner/run_services.h"
#include "app/runner/script_player.h"
#include "engine/camera/camera.h"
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

constexpr const char* kUsage = "usage: ropebowl levels [--content DIR] [--json] [--level N] [--trace] [--jobs N]";
/// Game seconds a solution has to win its level.
constexpr double kLevelSeconds = 60;
/// The scratch folder of a run in the temporary folder is this and the run's process id.
constexpr std::string_view kScratchPrefix = "ropebowl-levels-";

// A run killed before it cleared its scratch folder leaves it behind; the next run clears those
// whose process is gone. Only a real folder of this user whose name is the prefix and a process
// id is taken, never a link, and never one whose process still runs.
void ClearStaleScratchFolders(const std::filesystem::path& temp) {
  // With an error code instead of exceptions, a temporary folder that cannot be read just ends the
  // walk.
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(temp, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= kScratchPrefix.size() || name.compare(0, kScratchPrefix.size(), kScratchPrefix) != 0) continue;
    const std::string_view digits = std::string_view(name).substr(kScratchPrefix.size());
    // Nine digits at most keep the number within a 32-bit process id, as 999999999 is below
    // 2147483647, so neither the conversion nor the cast can overflow.
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
    // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH means it is
    // gone; a refusal for lack of permission means it still runs, so the folder stays.
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    // lstat looks at the entry itself, where stat would follow a link and report the folder behind
    // it.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // A code of its own: a folder that cannot be removed must not end the loop, which stops on
    // `ec`.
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
  // The first level item component that the registry knows decides the kind. A type without a
  // short name shows its registered name, and a node with no such component is a plain "item".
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
  // A vector searched in order, not a map, because the text lists the kinds as they first appear
  // rather than by name.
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
  // Walks the whole tree under the level, its own node included, with an explicit stack. The
  // visiting order does not matter since only the number is used.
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
  // Counting the traps one by one sends them through the same tally as the items, so three of them
  // print as "trap ×3".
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
    // A rope of length 3 that tears at 4 gives 0.75; the nearer to 1, the closer the rig is to
    // tearing. The check above keeps the divisor positive.
    most = std::max(most, static_cast<double>(handle->mRope->CurrentLength() / handle->tmpMaxLength));
  }
  return most;
}

}  // namespace

// Plays a solution from the moment it was handed in.
class SolutionPlayer {
 public:
  // `player_` keeps a reference to `script_`, so it is given the member and not the moved-from
  // parameter, and `script_` must stay declared before it.
  SolutionPlayer(InputScript script, engine::Runtime& rt) : script_(std::move(script)), player_(script_, rt) {}
  // The frame number stays 0 because a solution times its events in seconds; CheckSolution refuses
  // one that has no "at".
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
    HandStandIns(*context_);
    // Whatever an earlier play left in the folder would change the progress and stars this one
    // reads, so it starts empty. A failure here throws and the play does not begin.
    std::filesystem::remove_all(dataDir_);
    std::filesystem::create_directories(dataDir_);
    engine::Paths::SetDataDir(dataDir_);
    // The same moment for each play, so results do not depend on the day the tool runs.
    engine::Clock::Fix(engine::DateTime::FromParts(2026, 1, 1, 12, 0, 0));
  }
  ~MeasureScope() {
    context_.reset();  // its store closes before its folder goes
    // A destructor must not throw, so a folder that cannot be removed is passed over.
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

// "12" as 12; -1 for anything else.
int32_t WholeNumber(const std::string& text) {
  // The whole text must be digits that fit 32 bits. "12x" stops early, "-3" is negative, and ""
  // and "99999999999" give an error code, so each of them becomes -1.
  int32_t n = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size() && n >= 0 ? n : -1;
}

std::string Fixed(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

}  // namespace

// The runtime needs the scope's context and data folder in place, so the scope is made first. The
// level counter is set after the scene is loaded but before the first frame, which reads it.
LevelPlay::LevelPlay(int32_t index, const std::filesystem::path& dataDir)
    : scope_(std::make_unique<MeasureScope>(dataDir)), rt_(std::make_unique<engine::Runtime>()) {
  RegisterAllComponents();
  engine::LoadScene(rt_->GetScene(), engine::ScenePath("game"));
  sdk::DataModel::CurrentLevel().Value(index);
  // The first frame starts the game and loads the level that the counter picks.
  rt_->StepFrame(static_cast<float>(kFrameSeconds));
  // Taken after that first frame, so SinceLoad starts at 0 with the level already loaded.
  loadGameTime_ = rt_->GetTime().TimeSinceStart();
}

LevelPlay::~LevelPlay() {
  if (rt_->GetScene().IsBuilt()) rt_->Quit();
  // The runtime goes before the scope, whose end closes the store and removes the data folder the
  // game was using.
  rt_.reset();
}

// Null when there is no level manager or its level index lies outside the list, as with the -1
// that stands for no level loaded. Callers must check.
game::LevelController* LevelPlay::Level() const {
  const game::LevelManager* manager = game::LevelManager::Instance;
  if (!manager || manager->levelID < 0 || manager->levelID >= static_cast<int32_t>(manager->levelControllers.size())) {
    return nullptr;
  }
  return manager->levelControllers[manager->levelID];
}

// Event times count from this call and not from the load. PlayLevelScript calls it before any
// Step, so there the two are the same moment.
void LevelPlay::Play(InputScript script) {
  player_ = std::make_unique<SolutionPlayer>(std::move(script), *rt_);
  scriptStart_ = elapsed_;
}

// Events go in before the frame, so the frame that starts at their time already sees them.
// `elapsed_` grows by the fixed frame time, while SinceLoad reads the runtime's own clock, which
// the run summary reports as scaled seconds.
void LevelPlay::Step() {
  if (player_) player_->SendDue(elapsed_ - scriptStart_);
  rt_->StepFrame(static_cast<float>(kFrameSeconds));
  elapsed_ += kFrameSeconds;
}

void LevelPlay::Seconds(double seconds) {
  // The slack absorbs rounding in the sum. At 1/60 s a frame, half a second is 30 steps; a sum
  // that ends a hair below 0.5 would otherwise add a 31st. Zero or less runs no frame.
  for (double t = 0; t < seconds - 1e-9; t += kFrameSeconds) Step();
}

double LevelPlay::SinceLoad() const { return rt_->GetTime().TimeSinceStart() - loadGameTime_; }

bool LevelPlay::Won() const {
  // The finish zone switches itself off in the frame its hold timer completes.
  const game::FinishController* finish = game::FinishController::Instance;
  // A switched-off finish zone alone is not enough: if the glass is broken or the fail panel is
  // open in the same frame, the play counts as lost. Won and Lost are therefore never both true.
  return finish && !finish->isActive && !Lost();
}

bool LevelPlay::Lost() const {
  const game::GlassCharacterController* glass = game::GlassCharacterController::Instance;
  const game::UIManager* ui = game::UIManager::Instance;
  // Either sign is enough, so a break counts at once, without waiting for the panel to open.
  return (glass && glass->isBroken) || (ui && IsOpen(ui->failPanel));
}

// Holds a script to what one finger can do: events in time order, a down before any move or up,
// and no jump faster than the limit. The first breach throws with the event's place in the script.
// `toScreen` turns world points into pixels, since the speed limit is in pixels.
void CheckFingerRules(const InputScript& script, const std::function<engine::Vec2(engine::Vec3)>& toScreen) {
  using Kind = ScriptEvent::Kind;
  bool held = false;
  std::optional<engine::Vec2> last;
  double lastAt = 0;
  // Must come first: it makes sure that each event has an "at", which the loop reads without
  // checking.
  CheckSolution(script);
  for (const ScriptEvent& e : script.events) {
    // Equal times are allowed; only a step back of more than a nanosecond is refused.
    if (*e.at < lastAt - 1e-9) throw UsageError(e.where + ": comes before the event above it");
    if (e.kind == Kind::PointerDown && held) throw UsageError(e.where + ": a second finger (the first is still down)");
    if (e.kind != Kind::PointerDown && !held) throw UsageError(e.where + ": no finger is down");
    if (e.kind == Kind::PointerDown) {
      if (!e.position) throw UsageError(e.where + ": a down needs a position");
      // A new touch may land anywhere, so its distance from where the last one lifted is not
      // measured.
      last.reset();
    }
    if (e.position) {
      const engine::Vec2 at = e.world ? toScreen(*e.position) : e.position->XY();
      if (last) {
        const double pixels = engine::Vec2::Distance(*last, at);
        const double dt = *e.at - lastAt;
        // A microsecond of slack for times written with a few decimals.
        if (pixels > kMaxFingerPixelsPerSecond * (dt + 1e-6)) {
          // A move of 300 pixels between 1.0 s and 1.5 s would be named as 600 px/s. The floor on
          // the time avoids dividing by zero when two events share one.
          throw UsageError(e.where + ": the finger moves " + std::to_string(static_cast<int>(pixels / std::max(dt, 1e-6))) +
                           " px/s, faster than a finger (" + std::to_string(static_cast<int>(kMaxFingerPixelsPerSecond)) +
                           " px/s at most)");
        }
      }
      last = at;
    }
    lastAt = *e.at;
    // A down or a move leaves the finger on the screen, and an up lifts it.
    held = e.kind != Kind::PointerUp;
  }
}

// This is also how a child process hands its play to the parent, so a field added here needs its
// counterpart in FromJson. Empty texts are left out.
nlohmann::json ScriptPlay::ToJson() const {
  nlohmann::json j = {{"name", name},         {"level", level},   {"items", items},   {"won", won},
                      {"seconds", seconds},   {"maxStretch", maxStretch}, {"liquid", liquid},
                      {"frameMs", frameMs},   {"frames", frames}, {"grabs", grabs},
                      {"stars", stars}};
  if (!reason.empty()) j["reason"] = reason;
  if (!error.empty()) j["error"] = error;
  return j;
}

ScriptPlay ScriptPlay::FromJson(const nlohmann::json& j) {
  ScriptPlay p;
  // `at` throws on a missing member, which PlayInChildren takes as a play without a result. Only
  // the two texts that ToJson may omit have defaults.
  p.name = j.at("name").get<std::string>();
  p.level = j.at("level").get<std::string>();
  p.items = j.at("items").get<std::string>();
  p.won = j.at("won").get<bool>();
  p.seconds = j.at("seconds").get<double>();
  p.maxStretch = j.at("maxStretch").get<double>();
  p.liquid = j.at("liquid").get<double>();
  p.frameMs = j.at("frameMs").get<double>();
  p.frames = j.at("frames").get<int64_t>();
  p.grabs = j.at("grabs").get<int32_t>();
  p.stars = j.at("stars").get<int32_t>();
  p.reason = j.value("reason", "");
  p.error = j.value("error", "");
  return p;
}

std::vector<std::string> LevelRow::WinningNotScripts() const {
  std::vector<std::string> names;
  for (const ScriptPlay& p : notScripts) {
    // A `not-` script describes a play that must fail, so a win means that the level is too easy.
    if (p.won) names.push_back(p.name);
  }
  return names;
}

std::vector<std::string> LevelRow::BrokenNotScripts() const {
  std::vector<std::string> names;
  for (const ScriptPlay& p : notScripts) {
    // A script that could not be played shows nothing about the level, so it is kept apart from
    // one that lost.
    if (!p.error.empty()) names.push_back(p.name);
  }
  return names;
}

// A broken `not-` script fails the level as a winning one does, or a typing error in it would pass
// as a loss.
bool LevelRow::Passes() const { return won && WinningNotScripts().empty() && BrokenNotScripts().empty(); }

nlohmann::json LevelRow::ToJson() const {
  nlohmann::json j = {{"index", index},   {"name", name},       {"items", items},           {"won", won},
                      {"seconds", seconds}, {"maxStretch", maxStretch}, {"liquid", liquid}, {"frameMs", frameMs},
                      {"frames", frames}, {"grabs", grabs},   {"stars", stars}};
  if (!won) j["reason"] = reason;
  nlohmann::json nots = nlohmann::json::array();
  for (const ScriptPlay& p : notScripts) {
    nlohmann::json n = {{"name", p.name},
                        {"result", !p.error.empty() ? "error" : p.won ? "won" : "lost"},
                        {"seconds", p.seconds}};
    if (!p.error.empty()) {
      n["reason"] = p.error;
    } else if (!p.won) {
      n["reason"] = p.reason;
    }
    nots.push_back(n);
  }
  j["not_scripts"] = nots;
  j["too_easy"] = !WinningNotScripts().empty();
  return j;
}

std::vector<std::filesystem::path> NotScriptPaths(int32_t index) {
  std::vector<std::filesystem::path> paths;
  // For level 4 the prefix is "level-04.not-", which the solution itself, level-04.json, does not
  // match.
  const std::string prefix = SolutionPath(index).stem().string() + ".not-";
  std::error_code ec;
  // A missing solutions folder sets the error code and yields an empty list, so such a level
  // simply has no `not-` scripts.
  for (const auto& entry : std::filesystem::directory_iterator(engine::Paths::ContentDir() / "solutions", ec)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(prefix, 0) == 0 && entry.path().extension() == ".json") paths.push_back(entry.path());
  }
  // A directory is listed in no fixed order; sorting keeps the plays and the report the same from
  // run to run.
  std::sort(paths.begin(), paths.end());
  return paths;
}

namespace {

// "not-straight-to-finish" of "level-04.not-straight-to-finish.json".
std::string NotScriptName(const std::filesystem::path& file) {
  const std::string stem = file.stem().string();
  const size_t dot = stem.find('.');
  return dot == std::string::npos ? stem : stem.substr(dot + 1);
}

/// Game seconds a `not-` script has to win after its last event: the finish zone's hold and the
/// time a swinging glass takes to come to it.
constexpr double kSettleSeconds = 6;

}  // namespace

// Never throws for a script that breaks the rules: it returns a row with `error` set. A play that
// ran and lost has only `reason`. Each call builds and ends a whole run, so `dataDir` must not be
// in use by another play.
ScriptPlay PlayLevelScript(int32_t index, const std::filesystem::path& file, bool solution,
                           const std::filesystem::path& dataDir, std::ostream* trace) {
  ScriptPlay row;
  row.name = solution ? "solution" : NotScriptName(file);
  LevelPlay play(index, dataDir);
  const game::LevelController* level = play.Level();
  if (!level) {
    row.error = row.reason = "the scene loaded no level";
    return row;
  }
  row.level = level->GetNode().Name();
  row.items = ItemsOf(*level);
  if (!std::filesystem::exists(file)) {
    row.error = row.reason = "no solution at " + file.string();
    return row;
  }
  double limit = kLevelSeconds;
  try {
    InputScript script = LoadInputScript(file);
    engine::Camera* camera = engine::Camera::Main(play.Runtime().GetScene());
    if (!camera) throw UsageError(file.string() + ": a world position needs a main camera");
    // World points are checked through the camera as it stands after the first frame, before the
    // script has moved anything.
    CheckFingerRules(script, [camera](engine::Vec3 p) { return camera->WorldToScreenPoint(p).XY(); });
    for (const ScriptEvent& e : script.events) row.grabs += e.kind == ScriptEvent::Kind::PointerDown ? 1 : 0;
    // A `not-` script need not run the full time. With its last event at 10 s it gets 16 s; at 57
    // s the sum of 63 is cut to 60, and an empty script gets 6.
    if (!solution) limit = std::min(limit, (script.events.empty() ? 0 : *script.events.back().at) + kSettleSeconds);
    // Last in the block, because the script is moved away here while the grabs and the limit are
    // read from it.
    play.Play(std::move(script));
  } catch (const UsageError& e) {
    // A script that cannot be played is that level's fault, not the table's.
    row.error = row.reason = e.what();
    return row;
  }

  // The moments the level's cannons fire, for the trace: a solution keeps its fingers off the
  // screen while the camera shakes.
  std::vector<std::pair<const game::CannonballController*, bool>> cannons;
  // The flag beside each cannon remembers whether its ball was flying in the frame before.
  for (const engine::Node* item : level->levelItems) {
    if (const auto* c = item ? item->GetComponent<game::CannonballController>() : nullptr) cannons.emplace_back(c, false);
  }
  double wallSeconds = 0;
  for (;;) {
    // Only the step is timed; the measuring and tracing below stay out of the frame cost.
    const auto before = std::chrono::steady_clock::now();
    play.Step();
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    ++row.frames;
    row.maxStretch = std::max(row.maxStretch, StretchNow());
    row.seconds = play.SinceLoad();
    const game::GlassCharacterController* glass = game::GlassCharacterController::Instance;
    if (trace && row.frames % 15 == 0 && glass) {
      // Where things are, four times a second: what a designer tunes a script against.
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
      // A ball that is no longer kinematic has been let go to the physics. The line is written on
      // the change only, not in each frame of the flight.
      if (trace && !fired && shot && !shot->IsKinematic()) {
        *trace << "t " << Fixed(row.seconds, 2) << "  " << cannon->GetNode().Name() << " fires\n";
      }
      // Also falls back to false when the ball is kinematic again, so a later shot is traced anew.
      fired = shot && !shot->IsKinematic();
    }
    // Overwritten each frame, so the row ends with the liquid left when the play stopped.
    if (glass) row.liquid = glass->liquidFillAmount;
    // The win is tested before the time limit, so a win in the very frame that passes the limit
    // still counts.
    if (play.Won()) {
      row.won = true;
      // The best stars are this play's own, as its data folder started empty.
      row.stars = game::BestStars(index);
      break;
    }
    if (play.Lost()) {
      // The glass comes first, since a break may also have opened the fail panel and is the more
      // exact reason.
      row.reason = glass && glass->isBroken ? "the glass broke" : "the level failed";
      break;
    }
    if (row.seconds > limit) {
      // The common limit prints whole, as "60", and a shorter one with a decimal, such as "16.5".
      row.reason = "not won within " + Fixed(limit, limit == kLevelSeconds ? 0 : 1) + " s";
      break;
    }
  }
  // Half a second of wall time over 600 frames gives 0.833 ms.
  row.frameMs = row.frames ? wallSeconds * 1000.0 / static_cast<double>(row.frames) : 0;
  return row;
}

namespace {

// One play of the table: level `level`'s solution or one of its `not-` scripts.
struct PlayTask {
  int32_t level = 0;
  std::filesystem::path script;
  bool solution = false;
};

std::vector<PlayTask> TasksOf(int32_t level) {
  // The solution comes first, and a task is made for it even if its file is missing, so that the
  // play can report that.
  std::vector<PlayTask> tasks{{level, SolutionPath(level), true}};
  for (const auto& file : NotScriptPaths(level)) tasks.push_back({level, file, false});
  return tasks;
}

// Puts the plays of one level together: the solution's figures, then its `not-` scripts.
LevelRow RowOf(int32_t index, const std::vector<ScriptPlay>& plays) {
  LevelRow row;
  row.index = index;
  for (const ScriptPlay& p : plays) {
    // The plays are told apart by name: "solution" fills the row itself and anything else is
    // listed under it.
    if (p.name != "solution") {
      row.notScripts.push_back(p);
      continue;
    }
    row.name = p.level;
    row.items = p.items;
    row.won = p.won;
    // A solution that could not be played needs no field of its own here, because PlayLevelScript
    // puts its error in `reason` too.
    row.reason = p.reason;
    row.seconds = p.seconds;
    row.maxStretch = p.maxStretch;
    row.liquid = p.liquid;
    row.frameMs = p.frameMs;
    row.frames = p.frames;
    row.grabs = p.grabs;
    row.stars = p.stars;
  }
  if (row.reason.empty() && !row.won) row.reason = "the play stopped";
  return row;
}

// Plays each task in a process of its own, `jobs` at a time: a run is main-thread only, so plays
// go side by side in processes. Each child writes its play as JSON to a file.
std::vector<ScriptPlay> PlayInChildren(const std::vector<PlayTask>& tasks, const std::filesystem::path& dataDir,
                                       int jobs) {
  // One slot per task, filled by index, so the results keep the order of the tasks whichever child
  // ends first.
  std::vector<ScriptPlay> plays(tasks.size());
  std::filesystem::create_directories(dataDir);
  auto resultOf = [&](size_t i) { return dataDir / ("play-" + std::to_string(i) + ".json"); };
  std::map<pid_t, size_t> running;
  auto reap = [&] {
    int status = 0;
    // Blocks until some child ends, which is what holds the number of running plays at `jobs`.
    const pid_t pid = ::waitpid(-1, &status, 0);
    const auto it = running.find(pid);
    if (pid <= 0 || it == running.end()) return;
    const size_t i = it->second;
    running.erase(it);
    ScriptPlay& p = plays[i];
    // A child that crashed or threw leaves no readable file, so opening or parsing it ends in the
    // handler. The play then becomes an error of its own and the other plays go on.
    try {
      std::ifstream in(resultOf(i));
      p = ScriptPlay::FromJson(nlohmann::json::parse(in));
    } catch (const std::exception&) {
      p.name = tasks[i].solution ? "solution" : NotScriptName(tasks[i].script);
      p.error = p.reason = WIFSIGNALED(status) ? "the play crashed (signal " + std::to_string(WTERMSIG(status)) + ")"
                                               : "the play ended without a result";
    }
  };
  // A fork copies unwritten output along with the process, and a child that printed could send it
  // out a second time.
  std::cout.flush();
  std::cerr.flush();
  for (size_t i = 0; i < tasks.size(); ++i) {
    while (static_cast<int>(running.size()) >= jobs) reap();
    const pid_t pid = ::fork();
    if (pid == 0) {
      int code = 0;
      try {
        // Each child gets its own data folder, as a MeasureScope empties the one it is given and
        // would wipe a neighbour's store.
        const ScriptPlay p = PlayLevelScript(tasks[i].level, tasks[i].script, tasks[i].solution,
                                             dataDir / ("data-" + std::to_string(i)));
        std::ofstream(resultOf(i)) << p.ToJson().dump();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "ropebowl levels: %s: %s\n", tasks[i].script.string().c_str(), e.what());
        code = 1;
      }
      // No exit handlers, no flush of the parent's buffers: the child only leaves its file.
      ::_exit(code);
    }
    if (pid < 0) {
      // No process to spare: play it here.
      plays[i] = PlayLevelScript(tasks[i].level, tasks[i].script, tasks[i].solution, dataDir / "here");
      continue;
    }
    // Ties the process to its task, so that reap can find the slot and the result file.
    running[pid] = i;
  }
  while (!running.empty()) reap();
  return plays;
}

}  // namespace

// Plays everything in this process, one after the other, which lets the trace go straight to the
// caller's stream. The plays can share `dataDir` because each scope empties it at its start and
// removes it at its end.
LevelRow MeasureLevel(int32_t index, const std::filesystem::path& dataDir, std::ostream* trace) {
  std::vector<ScriptPlay> plays;
  for (const PlayTask& task : TasksOf(index)) {
    if (trace) *trace << "== " << task.script.filename().string() << '\n';
    plays.push_back(PlayLevelScript(index, task.script, task.solution, dataDir, trace));
  }
  return RowOf(index, plays);
}

int32_t CountLevels(const std::filesystem::path& dataDir) {
  int32_t count = 0;
  {
    // The level manager's children are the levels.
    MeasureScope scope(dataDir);
    // Declared after the scope, so it is destroyed first, while its context and data folder still
    // exist. The scene is loaded but no frame is stepped, so no level starts.
    engine::Runtime rt;
    RegisterAllComponents();
    engine::LoadScene(rt.GetScene(), engine::ScenePath("game"));
    if (const auto* manager = rt.GetScene().FindComponent<game::LevelManager>(true)) {
      count = static_cast<int32_t>(manager->GetNode().ChildCount());
    }
  }
  return count;
}

// Queues the plays of all levels in one list, so a level with many `not-` scripts does not leave
// the other jobs idle. The plays are sorted back to their levels afterwards.
std::vector<LevelRow> MeasureLevels(const std::filesystem::path& dataDir, int jobs) {
  const int32_t count = CountLevels(dataDir);
  std::vector<PlayTask> tasks;
  for (int32_t i = 0; i < count; ++i) {
    for (PlayTask& t : TasksOf(i)) tasks.push_back(std::move(t));
  }
  std::vector<ScriptPlay> plays;
  if (jobs <= 1) {
    for (const PlayTask& t : tasks) plays.push_back(PlayLevelScript(t.level, t.script, t.solution, dataDir));
  } else {
    plays = PlayInChildren(tasks, dataDir, jobs);
    std::error_code ec;
    // The scopes in the children remove only their own subfolders; the result files and the folder
    // itself are left for this line.
    std::filesystem::remove_all(dataDir, ec);
  }
  std::vector<LevelRow> rows;
  rows.reserve(static_cast<size_t>(std::max(count, int32_t{0})));
  for (int32_t i = 0; i < count; ++i) {
    std::vector<ScriptPlay> mine;
    for (size_t k = 0; k < tasks.size(); ++k) {
      // `plays` runs parallel to `tasks`, so the index that matches the level also finds the play.
      if (tasks[k].level == i) mine.push_back(plays[k]);
    }
    rows.push_back(RowOf(i, mine));
  }
  return rows;
}

// Returns 0 when every measured level passes, 1 when one does not or the measuring fails, and 2
// for wrong arguments. The report goes to `out`; complaints and the trace go to `err`, which keeps
// JSON output parseable.
int RunLevelsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::filesystem::path contentDir;
  bool json = false;
  bool trace = false;
  std::optional<int32_t> only;
  // As many plays at a time as the machine has cores: each is a process of its own.
  std::optional<int32_t> jobs = static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--trace") {
      trace = true;
    } else if (arg == "--level" || arg == "--jobs") {
      // A missing value becomes -1 as a malformed one does, so the two checks below catch both.
      // Level 0 is valid, but 0 jobs is not.
      const int32_t n = i + 1 < args.size() ? WholeNumber(args[i + 1]) : -1;
      if (arg == "--level" && n < 0) {
        err << "ropebowl levels: --level needs a level index of 0 or more\n" << kUsage << '\n';
        return 2;
      }
      if (arg == "--jobs" && n < 1) {
        err << "ropebowl levels: --jobs needs a number of plays at a time, 1 or more\n" << kUsage << '\n';
        return 2;
      }
      (arg == "--level" ? only : jobs) = n;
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
  // The content folder is a setting outside this function, so it is kept here and put back before
  // the results are reported.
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
  // The process id keeps two runs at the same time apart and lets a later run see whether the
  // owner of a folder still lives.
  const std::filesystem::path dataDir = temp / (std::string(kScratchPrefix) + std::to_string(::getpid()));
  // The game's own chatter would drown the table; warnings and errors still show.
  engine::Log::SetStderrLevel(engine::LogLevel::Warning);
  std::vector<LevelRow> rows;
  int code = 0;
  try {
    if (only) {
      const int32_t count = CountLevels(dataDir);
      // Indexes start at 0, so with 5 levels 4 is the last and 5 is refused. The handler below
      // turns this into a message and exit code 1.
      if (*only >= count) throw std::out_of_range("--level " + std::to_string(*only) + ": the game scene has " +
                                                  std::to_string(count) + " level(s)");
      // The trace is written for a single level only. Plays running side by side would mix their
      // lines.
      rows.push_back(MeasureLevel(*only, dataDir, trace ? &err : nullptr));
    } else {
      rows = MeasureLevels(dataDir, *jobs);
    }
  } catch (const std::exception& e) {
    err << "ropebowl levels: " << e.what() << '\n';
    code = 1;
  }
  // Reached after a failure too, since the handler above only sets the code.
  engine::Log::SetStderrLevel(engine::LogLevel::Info);
  engine::Paths::SetContentDir(savedContent);
  if (code != 0) return code;
  if (rows.empty()) {
    err << "ropebowl levels: the game scene has no levels\n";
    return 1;
  }

  const bool allPass = std::all_of(rows.begin(), rows.end(), [](const LevelRow& r) { return r.Passes(); });
  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const LevelRow& r : rows) list.push_back(r.ToJson());
    out << list.dump(2) << '\n';
  } else {
    std::ostringstream table;
    char line[512];
    std::snprintf(line, sizeof line, "%-3s %-24s %-34s %-8s %5s %8s %8s %7s %5s %9s  %s\n", "#", "name", "items",
                  "result", "grabs", "seconds", "stretch", "liquid", "stars", "frame ms", "not- scripts lost");
    table << line;
    for (const LevelRow& r : rows) {
      const std::vector<std::string> easy = r.WinningNotScripts();
      // The gravest finding names the row: a lost solution hides a winning `not-` script, and that
      // hides a broken one. The notes after the row still list them all.
      const char* result = !r.won ? "LOST" : !easy.empty() ? "TOO EASY" : !r.BrokenNotScripts().empty() ? "BAD" : "won";
      size_t lost = 0;
      // Broken scripts are not counted as lost, so with two lost and one broken the column shows
      // "2/3".
      for (const ScriptPlay& p : r.notScripts) lost += !p.won && p.error.empty() ? 1 : 0;
      const std::string nots = std::to_string(lost) + "/" + std::to_string(r.notScripts.size());
      // A row longer than the buffer is cut, not overrun. The notes are streamed separately, so a
      // long reason stays whole.
      std::snprintf(line, sizeof line, "%-3d %-24s %-34s %-8s %5d %8s %8s %7s %5d %9s  %s", r.index, r.name.c_str(),
                    r.items.c_str(), result, r.grabs, Fixed(r.seconds, 2).c_str(), Fixed(r.maxStretch, 2).c_str(),
                    Fixed(r.liquid, 2).c_str(), r.stars, Fixed(r.frameMs, 3).c_str(), nots.c_str());
      table << line;
      if (!r.won) table << "  <- " << r.reason;
      for (const std::string& name : easy) table << "  <- " << name << " wins";
      for (const ScriptPlay& p : r.notScripts) {
        if (!p.error.empty()) table << "  <- " << p.name << ": " << p.error;
      }
      table << '\n';
    }
    out << table.str();
  }
  // The failures are written to `err` in both formats, so they are seen even when the table or the
  // JSON is sent elsewhere.
  if (!allPass) {
    err << "ropebowl levels: ";
    for (const LevelRow& r : rows) {
      if (!r.won) err << "level " << r.index << " (" << r.name << ") is not won: " << r.reason << "; ";
      for (const std::string& name : r.WinningNotScripts()) {
        err << "level " << r.index << " (" << r.name << ") is TOO EASY: " << name << " wins it; ";
      }
      for (const ScriptPlay& p : r.notScripts) {
        if (!p.error.empty()) err << "level " << r.index << " (" << r.name << "): " << p.name << ": " << p.error << "; ";
      }
    }
    err << '\n';
    return 1;
  }
  return 0;
}

}  // namespace app
