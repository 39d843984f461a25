/*
 * Plays levels one after another from stored solution scripts and throws when one is not won.
 * BeforeFrame sends the solution's due input, and AfterFrame then watches the level manager's load
 * count and the result panels. A load starts that level's solution, an open success panel leads to
 * a click on the claim button, and the load that follows counts the win. Input follows the elapsed
 * time passed in, while the limits are measured on the game's clock.
 */
#include "app/runner/autoplay.h"

#include <cstdio>
#include <ostream>

#include "app/runner/options.h"
#include "app/runner/script_player.h"
#include "engine/core/node.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "game/flow/level_manager.h"
#include "game/flow/ui_manager.h"
#include "sdk/data/data_model.h"

namespace app {
namespace {

// A null panel counts as closed.
bool IsOpen(const engine::Node* panel) { return panel && panel->IsActiveInHierarchy(); }

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", s);
  return text;
}

}  // namespace

AutoPlayer::AutoPlayer(engine::Runtime& runtime, std::optional<int64_t> levels, std::ostream& progress)
    : rt_(runtime), levels_(levels), progress_(progress) {}

std::filesystem::path AutoPlayer::SolutionPath(int32_t index) { return app::SolutionPath(index); }

// Uses the values stored at load, so it still names the level just won after the game has moved
// on. A counter of 3 with index 0 reads "level 4 (child 0, ...".
std::string AutoPlayer::LevelName() const {
  return "level " + std::to_string(counterAtLoad_ + 1) + " (child " + std::to_string(levelIndex_) + ", " +
         SolutionPath(levelIndex_).filename().string() + ")";
}

// Needs a live LevelManager::Instance, which AfterFrame checks before it gets here.
void AutoPlayer::StartLevel(double elapsed) {
  const game::LevelManager& manager = *game::LevelManager::Instance;
  levelIndex_ = manager.levelID;
  counterAtLoad_ = sdk::DataModel::CurrentLevel().Value();
  loadElapsed_ = elapsed;
  loadGameTime_ = rt_.GetTime().TimeSinceStart();
  // Dropped before solution_ is replaced, so no player is left from the previous level if loading
  // throws.
  player_.reset();
  const std::filesystem::path file = SolutionPath(levelIndex_);
  if (!std::filesystem::exists(file)) throw AutoplayFailure(LevelName() + ": no solution at " + file.string());
  try {
    solution_ = LoadInputScript(file);
    CheckSolution(solution_);
  } catch (const UsageError& e) {
    throw AutoplayFailure(LevelName() + ": " + e.what());
  }
  player_.emplace(solution_, rt_);
  stage_ = Stage::Playing;
}

// Returns true only when this load completes the last win wanted.
bool AutoPlayer::SeeLoad(const game::LevelManager& manager, int64_t target, double elapsed) {
  if (manager.LoadCount() == seenLoads_) return false;
  seenLoads_ = manager.LoadCount();
  // A load in another stage is not a win and just starts the level's solution afresh.
  if (stage_ == Stage::Claiming) {
    ++won_;
    progress_ << "autoplay: " << LevelName() << ": won in " << Seconds(wonAfter_) << " s of game time, coins "
              << sdk::DataModel::GoldCount().Value() << std::endl;
    // Stops before StartLevel, so the level loaded after the last win needs no solution file.
    if (won_ >= target) {
      stage_ = Stage::Done;
      return true;
    }
  }
  StartLevel(elapsed);
  return false;
}

void AutoPlayer::BeforeFrame(double elapsed) {
  if (stage_ != Stage::Playing) return;
  // A solution's events are timed from the level's load.
  try {
    // With a load at 10 s, an elapsed time of 11.5 s is 1.5 s on the solution's clock.
    player_->SendDue(0, elapsed - loadElapsed_);
  } catch (const UsageError& e) {
    throw AutoplayFailure(e.what());
  }
}

bool AutoPlayer::AfterFrame(double elapsed) {
  const game::LevelManager* manager = game::LevelManager::Instance;
  if (!manager) throw AutoplayFailure("the scene has no level manager");
  if (manager->levelControllers.empty()) throw AutoplayFailure("the scene has no levels to play");
  // Without a count: one round of every level, then the first one again, so that a run shows the
  // counter going on past the end of the list while the level index starts over.
  const int64_t target = levels_.value_or(static_cast<int64_t>(manager->levelControllers.size()) + 1);
  const double gameTime = rt_.GetTime().TimeSinceStart();
  // Runs before the limits are checked, so a level loaded in this frame is measured from 0 s.
  if (SeeLoad(*manager, target, elapsed)) return true;
  if (stage_ == Stage::WaitingForLoad || stage_ == Stage::Done) return stage_ == Stage::Done;

  const game::UIManager* ui = game::UIManager::Instance;
  if (stage_ == Stage::Playing) {
    const double playTime = gameTime - loadGameTime_;
    if (ui && IsOpen(ui->failPanel)) {
      throw AutoplayFailure(LevelName() + ": lost after " + Seconds(playTime) + " s of game time");
    }
    if (ui && IsOpen(ui->successPanel)) {
      engine::Button* claim = engine::Button::FindVisibleBoundTo(rt_.GetScene(), "Button_OnSuccessClaim");
      if (!claim) throw AutoplayFailure(LevelName() + ": the success panel shows no claim button");
      wonAfter_ = playTime;
      claimGameTime_ = gameTime;
      // Must be set before SeeLoad runs below, which counts a win only in this stage.
      stage_ = Stage::Claiming;
      claim->Click();
      // A claim without an ad loads the next level at once, between this frame and the next: its
      // solution's clock starts here, as a level loaded in a frame starts its clock after that frame.
      return SeeLoad(*manager, target, elapsed);
    }
    // Tested after the success panel, so a win seen on the frame that passes the limit still
    // counts.
    if (playTime > kLevelSeconds) {
      throw AutoplayFailure(LevelName() + ": its solution did not win within " + Seconds(kLevelSeconds) +
                            " s of game time");
    }
  } else if (stage_ == Stage::Claiming && gameTime - claimGameTime_ > kClaimSeconds) {
    throw AutoplayFailure(LevelName() + ": the claim did not load the next level within " + Seconds(kClaimSeconds) +
                          " s");
  }
  return false;
}

}  // namespace app
