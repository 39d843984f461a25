#pragma once
// `ropebowl levels [--content DIR] [--json] [--level N] [--trace] [--jobs N]`: plays every level's
// shipped solution and its `not-` scripts headless, each from the level's own load, and prints one
// row per level: what it holds, whether the solution wins, its grabs, how long it takes, how close
// a rope came to tearing, the liquid left at the finish, what a frame costs, and whether every
// `not-` script lost. Exits 1 when a solution no longer wins its level or a `not-` script wins one
// (TOO EASY). `--level N` plays one level; `--trace` adds where the glass and handles are, for
// tuning a script; `--jobs N` plays N scripts at a time.

#include <cstdint>
#include <functional>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include <memory>

#include <nlohmann/json.hpp>

#include "app/runner/input_script.h"
#include "app/runner/script_player.h"  // SolutionPath
#include "engine/math/vec.h"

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

/// The finger rules of a level script, which every shipped script keeps: pointer events only,
/// timed with "at"; one pointer (a down only while none is held, moves only while one is);
/// at a finger's pace, at most `kMaxFingerPixelsPerSecond` between two events of one touch.
/// `toScreen` turns a world point into screen pixels. Throws `UsageError` naming the event.
inline constexpr double kMaxFingerPixelsPerSecond = 3000;
void CheckFingerRules(const InputScript& script, const std::function<engine::Vec2(engine::Vec3)>& toScreen);

/// A script of a level played from the level's load: its solution or one of its `not-` scripts.
struct ScriptPlay {
  /// "solution", or the part of the file name after the level: "not-straight-to-finish".
  std::string name;
  /// The level's name and items, as loaded.
  std::string level;
  std::string items;
  bool won = false;
  /// Why it was not won ("the glass broke", "not won within 60 s", ...).
  std::string reason;
  /// The script cannot be played (missing, not JSON, or against the finger rules): what is wrong.
  std::string error;
  /// Game seconds from the load to the win (to the end of the play when not won).
  double seconds = 0;
  /// Largest rope length seen, as a fraction of that rope's tear length (1 tears).
  double maxStretch = 0;
  /// Liquid in the glass at the win (or when play ended), 0..1.
  double liquid = 0;
  /// Mean wall-clock milliseconds of one frame.
  double frameMs = 0;
  int64_t frames = 0;
  /// Pointer downs of the script.
  int32_t grabs = 0;
  /// Stars the win earned (1 to 3; 0 when not won).
  int32_t stars = 0;

  nlohmann::json ToJson() const;
  static ScriptPlay FromJson(const nlohmann::json& j);
};

/// One level's measurements: its solution's play and what its `not-` scripts came to.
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
  /// Pointer downs of the solution.
  int32_t grabs = 0;
  /// The level's `not-` scripts, in name order: each must not win.
  std::vector<ScriptPlay> notScripts;

  /// Names of the `not-` scripts that won (the level is too easy), or that cannot be played.
  std::vector<std::string> WinningNotScripts() const;
  std::vector<std::string> BrokenNotScripts() const;
  /// Won by its solution, lost by every `not-` script.
  bool Passes() const;
  nlohmann::json ToJson() const;
};

/// Level `index`'s `not-` scripts: content/solutions/level-NN.not-NAME.json, in name order.
std::vector<std::filesystem::path> NotScriptPaths(int32_t index);

/// Plays `script` (a solution when `solution`, else a `not-` script) on level `index` of the content
/// folder in force, from its load, in a data folder of its own. A solution has 60 s of game time to
/// win; a `not-` script until a few seconds after its last event. With `trace`, writes the glass and
/// handle positions there four times a second.
ScriptPlay PlayLevelScript(int32_t index, const std::filesystem::path& script, bool solution,
                           const std::filesystem::path& dataDir, std::ostream* trace = nullptr);

/// Plays level `index`'s solution and its `not-` scripts one after another, in this process.
LevelRow MeasureLevel(int32_t index, const std::filesystem::path& dataDir, std::ostream* trace = nullptr);

/// The number of levels of the game scene.
int32_t CountLevels(const std::filesystem::path& dataDir);

/// Plays every level's scripts, `jobs` at a time, each in a process of its own (with `jobs` 1 in
/// this process, one after another); returns the rows in level order.
std::vector<LevelRow> MeasureLevels(const std::filesystem::path& dataDir, int jobs = 1);

/// `args` are the words after `levels`. Returns the exit code: 0 every level won by its solution
/// and lost by its `not-` scripts, 1 some level lost, too easy or the game could not run, 2 bad options.
int RunLevelsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
