#pragma once
// `ropebowl levels [--content DIR] [--json] [--level N] [--trace]`: plays every level's shipped solution headless, one
// level at a time from its own load, and prints one row per level: what it holds, whether the
// solution wins, how long it takes, how close a rope came to tearing, the liquid left at the
// finish and what a frame costs. Exits 1 when a solution no longer wins its level. `--level N`
// plays one level; `--trace` adds where the glass and handles are, for tuning a solution.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include <memory>

#include <nlohmann/json.hpp>

#include "app/runner/input_script.h"
#include "app/runner/script_player.h"  // SolutionPath

namespace engine {
class Runtime;
}
namespace game {
class LevelController;
}

namespace app {

class MeasureScope;
class SolutionPlayer;

/// One level of the game scene, played headless from its own load: the game is started with the
/// level counter at `index`, so that its first frame loads that level, in a data folder of its own.
/// A script (the level's solution, or a test's own) is played as the autoplay plays a solution.
class LevelPlay {
 public:
  /// Seconds of one frame.
  static constexpr double kFrameSeconds = 1.0 / 60.0;

  LevelPlay(int32_t index, const std::filesystem::path& dataDir);
  ~LevelPlay();
  LevelPlay(const LevelPlay&) = delete;
  LevelPlay& operator=(const LevelPlay&) = delete;

  engine::Runtime& Runtime() { return *rt_; }
  /// The level that is loaded; nullptr when the scene has none.
  game::LevelController* Level() const;
  /// Plays `script` from now on (its times count from this call), in place of any script before.
  void Play(InputScript script);
  /// One frame, after the events that are due.
  void Step();
  void Seconds(double seconds);
  /// Game seconds since the first load.
  double SinceLoad() const;
  /// The finish zone completed its hold; the glass broke or the fail panel is open.
  bool Won() const;
  bool Lost() const;

 private:
  std::unique_ptr<MeasureScope> scope_;
  std::unique_ptr<engine::Runtime> rt_;
  std::unique_ptr<SolutionPlayer> player_;
  double elapsed_ = kFrameSeconds;
  double scriptStart_ = 0;
  double loadGameTime_ = 0;
};

/// One level's measurements.
struct LevelRow {
  int32_t index = 0;
  std::string name;
  /// The level's items and traps, "cannon, crashable ×2, trap".
  std::string items;
  bool won = false;
  /// Why a lost level was lost ("glass broken", "not won within 60 s", "no solution at ...").
  std::string reason;
  /// Game seconds from the load to the win (to the end of the play when lost).
  double seconds = 0;
  /// Largest rope length seen, as a fraction of that rope's tear length (1 tears).
  double maxStretch = 0;
  /// Liquid in the glass at the win (or when play ended), 0..1.
  double liquid = 0;
  /// Stars the win earned (1 to 3; 0 when not won).
  int32_t stars = 0;
  /// Mean wall-clock milliseconds of one frame of this level.
  double frameMs = 0;
  int64_t frames = 0;

  nlohmann::json ToJson() const;
};

/// Plays level `index` of the content folder in force with its solution and measures it; with
/// `trace`, writes the glass and handle positions there four times a second.
LevelRow MeasureLevel(int32_t index, const std::filesystem::path& dataDir, std::ostream* trace = nullptr);

/// The number of levels of the game scene.
int32_t CountLevels(const std::filesystem::path& dataDir);

/// Plays every level; returns the rows in level order.
std::vector<LevelRow> MeasureLevels(const std::filesystem::path& dataDir);

/// `args` are the words after `levels`. Returns the exit code: 0 every level won, 1 some level
/// lost or the game could not run, 2 bad options.
int RunLevelsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
