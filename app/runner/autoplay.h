#pragma once
// `ropebowl run --headless --autoplay`: plays each level with its shipped solution, from the
// level's load, presses the claim button when the success panel opens and goes on with the next
// level. One progress line per level goes to the error stream.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/runner/input_script.h"
#include "app/runner/script_player.h"

namespace engine {
class Runtime;
}
namespace game {
class LevelManager;
}

namespace app {

/// A level that its solution does not win (lost, or not won in time), or a solution that cannot
/// be played; the run ends with exit code 1.
class AutoplayFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AutoPlayer {
 public:
  /// Seconds of game time a solution has to win its level.
  static constexpr double kLevelSeconds = 60;
  /// Seconds of game time the claim may take to load the next level (an interstitial in between).
  static constexpr double kClaimSeconds = 30;

  /// `levels`: how many levels to play; none: one round of every level of the scene, then the first
  /// level again.
  AutoPlayer(engine::Runtime& runtime, std::optional<int64_t> levels, std::ostream& progress);

  /// The solution's events due before the next frame. `elapsed` is unscaled seconds since the start.
  void BeforeFrame(double elapsed);
  /// Follows the level flow after a frame: new loads, wins, losses, time limits. Returns true once
  /// every level asked for is won and claimed. Throws `AutoplayFailure`.
  bool AfterFrame(double elapsed);

  /// Where level `index`'s solution is: content/solutions/level-NN.json.
  static std::filesystem::path SolutionPath(int32_t index);

 private:
  enum class Stage { WaitingForLoad, Playing, Claiming, Done };
  void StartLevel(double elapsed);
  /// A load since the last look: the level claimed is won, the loaded one starts. Returns true once
  /// every level asked for is won.
  bool SeeLoad(const game::LevelManager& manager, int64_t target, double elapsed);
  std::string LevelName() const;

  engine::Runtime& rt_;
  std::optional<int64_t> levels_;
  std::ostream& progress_;
  Stage stage_ = Stage::WaitingForLoad;
  int64_t seenLoads_ = 0;
  int64_t won_ = 0;
  int32_t levelIndex_ = -1;
  int64_t counterAtLoad_ = 0;
  double loadElapsed_ = 0;
  double loadGameTime_ = 0;
  double wonAfter_ = 0;
  double claimGameTime_ = 0;
  InputScript solution_;
  std::optional<ScriptPlayer> player_;
};

}  // namespace app
