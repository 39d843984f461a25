#include "app/runner/headless_runner.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/runner/autoplay.h"
#include "app/runner/components.h"
#include "app/runner/input_script.h"
#include "app/runner/player_ad_viewer.h"
#include "app/runner/script_player.h"
#include "app/runner/summary.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "engine/scene_data/loader.h"
#include "engine/store/pref_store.h"
#include "game/flow/level_manager.h"
#include "platform/ads/ad_profile.h"
#include "platform/ads/ad_viewer.h"
#include "platform/analytics/analytics_services.h"
#include "platform/remote_config/remote_config.h"
#include "sdk/data/data_model.h"
#include "sdk/services/ads/ad_manager.h"
#include "sdk/services/analytics/amplitude_manager.h"
#include "sdk/services/analytics/apps_flyer_manager.h"
#include "sdk/services/config/brix_config.h"
#include "sdk/services/config/brix_sdk_manager.h"
#include "sdk/services/remote/firebase_manager.h"

namespace app {
namespace {

/// Without --frames, --seconds or a quit event, a run lasts this long (it has to end).
constexpr double kDefaultSeconds = 10.0;

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string ClockText(engine::DateTime t) {
  return std::to_string(t.Year()) + "-" + TwoDigits(t.Month()) + "-" + TwoDigits(t.Day()) + "T" + TwoDigits(t.Hour()) +
         ":" + TwoDigits(t.Minute()) + ":" + TwoDigits(t.Second());
}

// Keeps the process-wide settings a run changes from leaking into whoever called it (tests).
class RunScope {
 public:
  RunScope() : savedContent_(engine::Paths::ContentDir()) {}
  ~RunScope() {
    // Values and service files belong to this run's data folder: commit and close them.
    sdk::DataModel::Reset();
    sdk::SetConfigOverride({});
    platform::ads::ResetAdProfile();
    platform::SetRemoteServerFile({});
    if (installedViewer_) platform::ads::SetAdViewer(nullptr);
    // The services too, as a new process starts them: a later run in this process (tests, tools)
    // delivers its events to its own data folder.
    sdk::AdManager::Reset();
    sdk::AmplitudeManager::Reset();
    sdk::AppsFlyerManager::Reset();
    sdk::FirebaseManager::Reset();
    sdk::BrixConfig::Forget();
    sdk::BrixSDKManager::gameContextSource = nullptr;
    platform::ResetAnalyticsServices();
    platform::ResetRemoteConfig();
    if (fileSink_) engine::Log::RemoveSink(fileSink_);
    engine::Clock::UseRealTime();
    engine::Paths::SetContentDir(savedContent_);
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  void SetFileSink(engine::LogSink* sink) { fileSink_ = sink; }
  /// Installs `viewer` for this run's networks; the run's end uninstalls it.
  void InstallAdViewer(std::shared_ptr<platform::ads::IAdViewer> viewer) {
    platform::ads::SetAdViewer(std::move(viewer));
    installedViewer_ = true;
  }

 private:
  bool installedViewer_ = false;
  std::filesystem::path savedContent_;
  engine::LogSink* fileSink_ = nullptr;
};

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

int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err, FrameHost* host) {
  RunScope scope;
  InputScript script;
  try {
    if (!options.contentDir.empty()) {
      if (!std::filesystem::is_directory(options.contentDir)) {
        throw UsageError("--content: no folder at " + options.contentDir.string());
      }
      engine::Paths::SetContentDir(options.contentDir);
    }
    if (!options.script.empty()) script = LoadInputScript(options.script);
  } catch (const UsageError& e) {
    err << "ropebowl run: " << e.what() << "\n";
    return 2;
  }
  try {
    engine::Paths::SetDataDir(options.dataDir.empty() ? engine::Paths::DefaultDataDir() : options.dataDir);
  } catch (const std::exception& e) {
    err << "ropebowl run: cannot use the data folder: " << e.what() << "\n";
    return 2;
  }
  scope.SetFileSink(engine::Log::AddFileSink((engine::Paths::DataDir() / "log.txt").string()));
  // A catalogue or store of an earlier run in this process belongs to another data folder.
  sdk::DataModel::Reset();
  try {
    if (!options.config.empty()) sdk::SetConfigOverride(options.config);
    if (!options.ads.empty()) platform::ads::SetAdProfileFile(options.ads);
    if (!options.remote.empty()) platform::SetRemoteServerFile(options.remote);
  } catch (const std::exception& e) {
    err << "ropebowl run: " << e.what() << "\n";
    return 2;
  }

  // A script that acts on ads itself gets a viewer that waits for it (unless a front-end put its own).
  if (script.HasAdEvents() && !platform::ads::GetAdViewer()) scope.InstallAdViewer(std::make_shared<PlayerAdViewer>());

  const engine::DateTime start = options.clock.value_or(engine::Clock::RealNow());
  engine::Clock::Fix(start);

  // Frames to run; a run that waits for the script's quit event still ends at the longest run.
  int64_t limit = kMaxRunFrames;
  std::string limitReason = "frames";
  try {
    if (options.frames) {
      limit = *options.frames;
    } else if (options.seconds) {
      limit = RunFrames(*options.seconds, options.dt, "--seconds " + OptionNumberText(*options.seconds));
      limitReason = "seconds";
    } else if (host && host->RunsUntilClosed()) {
      limit = std::numeric_limits<int64_t>::max();  // a window the player closes: a game may stay open for days
    } else if (!script.HasQuit() && !options.autoplay) {
      limit = RunFrames(kDefaultSeconds, options.dt, "the default run of 10 seconds");
      limitReason = "seconds";
    }
  } catch (const UsageError& e) {
    err << "ropebowl run: " << e.what() << "\n";
    return 2;
  }

  engine::RuntimeDef def;
  def.advanceFixedClock = true;
  def.screenSize = {static_cast<float>(options.screenWidth), static_cast<float>(options.screenHeight)};
  engine::Runtime rt(def);
  RunReport report;
  report.runtime = &rt;
  try {
    RegisterAllComponents();
    const auto scenePath = engine::ScenePath("game");
    engine::Log::Info("Headless run of " + scenePath.string() + ", frame time " + OptionNumberText(options.dt) +
                      " s, clock from " + ClockText(start));
    engine::LoadScene(rt.GetScene(), scenePath);
    if (options.level) StartAtLevel(rt, *options.level);

    ScriptPlayer player(script, rt);
    std::optional<AutoPlayer> autoplay;
    if (options.autoplay) autoplay.emplace(rt, options.levels, err);
    if (host) host->Attach(rt);
    double elapsed = 0;
    for (;;) {
      if (report.frames >= limit) {
        report.ended = limitReason;
        break;
      }
      if (player.SendDue(report.frames, elapsed)) {
        report.ended = "quit";
        break;
      }
      double frameSeconds = options.dt;
      if (host && !host->BeginFrame(rt, report.frames, frameSeconds)) {
        report.ended = "quit";
        break;
      }
      if (autoplay) autoplay->BeforeFrame(elapsed);
      const auto stepStart = std::chrono::steady_clock::now();
      rt.StepFrame(static_cast<float>(frameSeconds));
      report.stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart).count();
      if (host) host->EndFrame(rt, report.frames);
      ++report.frames;
      // Without a host every frame is the fixed one: count them, so that no rounding builds up.
      elapsed = host ? elapsed + frameSeconds : static_cast<double>(report.frames) * options.dt;
      if (rt.QuitRequested()) {
        report.ended = "requested";
        break;
      }
      if (autoplay && autoplay->AfterFrame(elapsed)) {
        report.ended = "autoplay";
        break;
      }
    }
    report.seconds = elapsed;
    if (host) host->Finish(rt);
    if (const size_t unsent = player.Unsent()) {
      engine::Log::Info(std::to_string(unsent) + " script event(s) came after the end of the run and were not sent");
    }
  } catch (const UsageError& e) {
    rt.Quit();
    err << "ropebowl run: " << e.what() << "\n";
    engine::Log::Debug(std::string("Run stopped: ") + e.what());  // for log.txt; stderr has it already
    return 2;
  } catch (const std::exception& e) {
    // Still send the quit call where the scene got going, so that what the game keeps is saved.
    try {
      if (rt.GetScene().IsBuilt()) rt.Quit();
    } catch (const std::exception& again) {
      engine::Log::Error(std::string("The quit call failed too: ") + again.what());
    }
    err << "ropebowl run: " << e.what() << "\n";
    engine::Log::Debug(std::string("Run failed: ") + e.what());
    return 1;
  }
  // The quit call, as when the application quits; then the summary.
  rt.Quit();
  out << BuildSummary(report).dump() << std::endl;
  return 0;
}

}  // namespace app
