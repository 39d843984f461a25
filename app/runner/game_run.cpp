#include "app/runner/game_run.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#include "app/runner/autoplay.h"
#include "app/runner/components.h"
#include "app/runner/input_script.h"
#include "app/runner/player_ad_viewer.h"
#include "app/runner/run_services.h"
#include "app/runner/script_player.h"
#include "app/runner/summary.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/run_context.h"
#include "engine/core/runtime.h"
#include "engine/scene_data/loader.h"
#include "game/flow/level_manager.h"
#include "platform/ads/ad_profile.h"
#include "platform/ads/ad_viewer.h"
#include "platform/remote_config/remote_config.h"
#include "sdk/data/data_model.h"
#include "sdk/services/config/brix_config.h"

namespace app {
namespace {

/// Without --frames, --seconds or a quit event, a run lasts this long (it has to end).
constexpr double kDefaultSeconds = 10.0;

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string ClockText(engine::DateTime t) {
  return std::to_string(t.Year()) + "-" + TwoDigits(t.Month()) + "-" + TwoDigits(t.Day()) + "T" + TwoDigits(t.Hour()) +
         ":" + TwoDigits(t.Minute()) + ":" + TwoDigits(t.Second());
}

// One run: a context of its own (data folder, clock, values, services and their stand-ins), which
// ends with the run, and the run's log file in its data folder.
class RunScope {
 public:
  RunScope() { HandStandIns(context_); }
  ~RunScope() {
    if (fileSink_) engine::Log::RemoveSink(fileSink_);
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  void SetFileSink(engine::LogSink* sink) { fileSink_ = sink; }

 private:
  engine::RunContext context_;
  engine::LogSink* fileSink_ = nullptr;
};

// The set-up steps of a run, in order. Each throws `UsageError` for what its options get wrong
// (the run ends with exit code 2 before its first frame).

void UseContent(const RunOptions& options) {
  if (options.contentDir.empty()) return;
  if (!std::filesystem::is_directory(options.contentDir)) {
    throw UsageError("--content: no folder at " + options.contentDir.string());
  }
  engine::Paths::SetContentDir(options.contentDir);
}

void UseDataFolder(const RunOptions& options, RunScope& scope) {
  try {
    engine::Paths::SetDataDir(options.dataDir.empty() ? engine::Paths::DefaultDataDir() : options.dataDir);
  } catch (const std::exception& e) {
    throw UsageError(std::string("cannot use the data folder: ") + e.what());
  }
  scope.SetFileSink(engine::Log::AddFileSink((engine::Paths::DataDir() / "log.txt").string()));
}

void UseServiceFiles(const RunOptions& options) {
  try {
    if (!options.config.empty()) sdk::SetConfigOverride(options.config);
    if (!options.ads.empty()) platform::ads::SetAdProfileFile(options.ads);
    if (!options.remote.empty()) platform::SetRemoteServerFile(options.remote);
  } catch (const std::exception& e) {
    throw UsageError(e.what());
  }
}

// The front-end's viewer shows the run's ads; without one, a script that acts on ads itself gets a
// viewer that waits for it.
void UseAdViewer(const InputScript& script, FrameHost* host) {
  if (std::shared_ptr<platform::ads::IAdViewer> viewer = host ? host->AdViewer() : nullptr) {
    platform::ads::SetAdViewer(std::move(viewer));
  } else if (script.HasAdEvents()) {
    platform::ads::SetAdViewer(std::make_shared<PlayerAdViewer>());
  }
}

struct FrameLimit {
  int64_t frames = kMaxRunFrames;
  std::string reason = "frames";  // the summary's "ended" when the limit is reached
};

// Frames to run; a run that waits for the script's quit event still ends at the longest run.
FrameLimit FramesToRun(const RunOptions& options, const InputScript& script, const FrameHost* host) {
  FrameLimit limit;
  if (options.frames) {
    limit.frames = *options.frames;
  } else if (options.seconds) {
    limit = {RunFrames(*options.seconds, options.dt, "--seconds " + OptionNumberText(*options.seconds)), "seconds"};
  } else if (host && host->RunsUntilClosed()) {
    limit.frames = std::numeric_limits<int64_t>::max();  // a window the player closes: a game may stay open for days
  } else if (!script.HasQuit() && !options.autoplay) {
    limit = {RunFrames(kDefaultSeconds, options.dt, "the default run of 10 seconds"), "seconds"};
  }
  return limit;
}

// `--level N`: the level counter goes to N before the first frame, whose start-up loads the
// level that the counter picks. Setting the counter (not only the first load) lets the game go on
// from there, as a designer who opens a level expects.
void StartAtLevel(engine::Runtime& rt, int32_t level) {
  const auto* manager = rt.GetScene().FindComponent<game::LevelManager>(true);
  const auto count = manager ? static_cast<int32_t>(manager->GetNode().ChildCount()) : 0;
  if (level >= count) {
    throw UsageError("--level " + std::to_string(level) + ": the game scene has " + std::to_string(count) +
                     " level(s), 0 to " + std::to_string(count - 1));
  }
  sdk::DataModel::CurrentLevel().Value(level);
}

}  // namespace

// Everything a run holds between its frames. Members are destroyed in reverse: the script's and
// the autoplay's players, then the runtime, then the run's context.
struct GameRun::State {
  State(const RunOptions& o, std::ostream& out, std::ostream& err, FrameHost* host)
      : options(o), out(out), err(err), host(host) {}

  RunOptions options;
  std::ostream& out;
  std::ostream& err;
  FrameHost* host;
  RunScope scope;
  InputScript script;
  FrameLimit limit;
  engine::DateTime start;
  std::unique_ptr<engine::Runtime> rt;
  RunReport report;
  /// Unscaled seconds run so far.
  double elapsed = 0;
  std::optional<ScriptPlayer> player;
  std::optional<AutoPlayer> autoplay;
  /// Between a successful `Start` and the run's end.
  bool running = false;
  /// Set once the run has ended with a code: what `End` returns.
  std::optional<int> exitCode;

  // The set-up before the runtime is made; throws `UsageError`.
  void SetUp() {
    UseContent(options);
    if (!options.script.empty()) script = LoadInputScript(options.script);
    UseDataFolder(options, scope);
    UseServiceFiles(options);
    UseAdViewer(script, host);
    start = options.clock.value_or(engine::Clock::RealNow());
    engine::Clock::Fix(start);
    limit = FramesToRun(options, script, host);
  }

  // The runtime, the game scene and what plays it.
  void LoadGame() {
    engine::RuntimeDef def;
    def.advanceFixedClock = true;
    def.screenSize = {static_cast<float>(options.screenWidth), static_cast<float>(options.screenHeight)};
    rt = std::make_unique<engine::Runtime>(def);
    report.runtime = rt.get();
    RegisterAllComponents();
    const auto scenePath = engine::ScenePath("game");
    engine::Log::Info("Game run of " + scenePath.string() + ", frame time " + OptionNumberText(options.dt) +
                      " s, clock from " + ClockText(start));
    engine::LoadScene(rt->GetScene(), scenePath);
    if (options.level) StartAtLevel(*rt, *options.level);
    player.emplace(script, *rt);
    if (options.autoplay) autoplay.emplace(*rt, options.levels, err);
    if (host) host->Attach(*rt);
  }

  // One frame; returns why the run ends with it (the summary's "ended"), or nothing while it goes
  // on. Throws `UsageError` for a script event that cannot be sent and `AutoplayFailure` for a
  // level the autoplay does not win.
  std::optional<std::string> StepFrame() {
    if (report.frames >= limit.frames) return limit.reason;
    if (player->SendDue(report.frames, elapsed)) return "quit";
    double frameSeconds = options.dt;
    if (host && !host->BeginFrame(*rt, report.frames, frameSeconds)) return "quit";
    if (autoplay) autoplay->BeforeFrame(elapsed);
    const auto stepStart = std::chrono::steady_clock::now();
    rt->StepFrame(static_cast<float>(frameSeconds));
    report.stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart).count();
    if (host) host->EndFrame(*rt, report.frames);
    ++report.frames;
    // Without a host every frame is the fixed one: count them, so that no rounding builds up.
    elapsed = host ? elapsed + frameSeconds : static_cast<double>(report.frames) * options.dt;
    if (rt->QuitRequested()) return "requested";
    if (autoplay && autoplay->AfterFrame(elapsed)) return "autoplay";
    return std::nullopt;
  }

  // The host's last drawing and what the run leaves unsent, after the last frame.
  void Finish() {
    report.seconds = elapsed;
    if (host) host->Finish(*rt);
    if (const size_t unsent = player->Unsent()) {
      engine::Log::Info(std::to_string(unsent) + " script event(s) came after the end of the run and were not sent");
    }
  }

  // The run stopped by an exception once its runtime was made: the quit call where the scene got
  // going, so that what the game keeps is saved, and the message.
  void Fail(const std::exception& e) {
    player.reset();
    autoplay.reset();
    running = false;
    // What a front-end that shows the summary (the page) reports as the run's end.
    report.ended = "failed";
    report.failure = e.what();
    if (dynamic_cast<const UsageError*>(&e) != nullptr) {
      rt->Quit();
      err << "ropebowl run: " << e.what() << "\n";
      engine::Log::Debug(std::string("Run stopped: ") + e.what());  // for log.txt; stderr has it already
      exitCode = 2;
      return;
    }
    try {
      if (rt->GetScene().IsBuilt()) rt->Quit();
    } catch (const std::exception& again) {
      engine::Log::Error(std::string("The quit call failed too: ") + again.what());
    }
    err << "ropebowl run: " << e.what() << "\n";
    engine::Log::Debug(std::string("Run failed: ") + e.what());
    exitCode = 1;
  }
};

GameRun::GameRun(const RunOptions& options, std::ostream& out, std::ostream& err, FrameHost* host)
    : s_(std::make_unique<State>(options, out, err, host)) {}

GameRun::~GameRun() = default;

bool GameRun::Start() {
  State& s = *s_;
  if (s.running || s.exitCode) return s.running;
  try {
    s.SetUp();
  } catch (const UsageError& e) {
    s.err << "ropebowl run: " << e.what() << "\n";
    s.exitCode = 2;
    return false;
  }
  try {
    s.LoadGame();
  } catch (const std::exception& e) {
    s.Fail(e);
    return false;
  }
  s.running = true;
  return true;
}

bool GameRun::Frame() {
  State& s = *s_;
  if (!s.running) return false;
  try {
    if (auto ended = s.StepFrame()) {
      s.report.ended = std::move(*ended);
      s.running = false;
    }
  } catch (const std::exception& e) {
    s.Fail(e);
  }
  return s.running;
}

int GameRun::End() {
  State& s = *s_;
  if (s.exitCode) return *s.exitCode;
  if (!s.rt) return s.exitCode.emplace(1);  // never started
  // Ended by its front-end between frames, as a quit.
  if (s.running) s.report.ended = "quit";
  s.running = false;
  try {
    s.Finish();
  } catch (const std::exception& e) {
    s.Fail(e);
    return *s.exitCode;
  }
  s.player.reset();
  s.autoplay.reset();
  s.exitCode = 0;
  // The quit call, as when the application quits; then the summary.
  s.rt->Quit();
  s.out << BuildSummary(s.report).dump() << std::endl;
  return 0;
}

nlohmann::json GameRun::Summary() const {
  if (!s_->rt) return nlohmann::json::object();
  RunReport report = s_->report;
  report.seconds = s_->elapsed;
  if (s_->running) report.ended = "running";
  return BuildSummary(report);
}

int RunGame(const RunOptions& options, std::ostream& out, std::ostream& err, FrameHost* host) {
  GameRun run(options, out, err, host);
  if (run.Start()) {
    // A front-end paces its own frames; `--paced` gives a headless run a display's pace.
    const bool paced = options.paced && host == nullptr;
    const auto frameTime = std::chrono::duration<double>(options.dt);
    auto frameStart = std::chrono::steady_clock::now();
    while (run.Frame()) {
      if (!paced) continue;
      std::this_thread::sleep_until(frameStart + frameTime);
      frameStart = std::chrono::steady_clock::now();
    }
  }
  return run.End();
}

}  // namespace app
