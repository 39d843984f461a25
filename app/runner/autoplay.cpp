#include "app/runner/autoplay.h"

#include <cstdio>
#include <ostream>

#include "app/runner/options.h"
#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "game/flow/level_manager.h"
#include "game/flow/ui_manager.h"
#include "sdk/data/data_model.h"

namespace app {
namespace {

bool IsOpen(const engine::Node* panel) { return panel && panel->IsActiveInHierarchy(); }

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", s);
  return text;
}

}  // namespace

AutoPlayer::AutoPlayer(engine::Runtime& runtime, std::optional<int64_t> levels, std::ostream& progress)
    : rt_(runtime), levels_(levels), progress_(progress) {}

std::filesystem::path AutoPlayer::SolutionPath(int32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "level-%02d.json", static_cast<int>(index));
  return engine::Paths::ContentDir() / "solutions" / name;
}

std::string AutoPlayer::LevelName() const {
  return "level " + std::to_string(counterAtLoad_ + 1) + " (child " + std::to_string(levelIndex_) + ", " +
         SolutionPath(levelIndex_).filename().string() + ")";
}

void AutoPlayer::StartLevel(double elapsed) {
  const game::LevelManager& manager = *game::LevelManager::Instance;
  levelIndex_ = manager.levelID;
  counterAtLoad_ = sdk::DataModel::CurrentLevel().Value();
  loadElapsed_ = elapsed;
  loadGameTime_ = rt_.GetTime().TimeSinceStart();
  next_ = 0;
  const std::filesystem::path file = SolutionPath(levelIndex_);
  if (!std::filesystem::exists(file)) throw AutoplayFailure(LevelName() + ": no solution at " + file.string());
  try {
    solution_ = LoadInputScript(file);
  } catch (const UsageError& e) {
    throw AutoplayFailure(LevelName() + ": " + e.what());
  }
  for (const ScriptEvent& e : solution_.events) {
    using Kind = ScriptEvent::Kind;
    if (e.kind != Kind::PointerDown && e.kind != Kind::PointerMove && e.kind != Kind::PointerUp) {
      throw AutoplayFailure(e.where + ": a solution plays as a player does: pointer downs, moves and ups only");
    }
    if (e.frame) throw AutoplayFailure(e.where + ": a solution times its events with \"at\" (seconds from the load)");
  }
  stage_ = Stage::Playing;
}

void AutoPlayer::BeforeFrame(double elapsed) {
  if (stage_ != Stage::Playing) return;
  engine::Input& input = rt_.GetInput();
  const double sinceLoad = elapsed - loadElapsed_;
  for (; next_ < solution_.events.size(); ++next_) {
    const ScriptEvent& e = solution_.events[next_];
    // Events are played in file order; the same microsecond tolerance as a script's.
    if (*e.at > sinceLoad + 1e-6) break;
    std::optional<engine::Vec2> screen;
    if (e.position) {
      if (e.world) {
        engine::Camera* camera = engine::Camera::Main(rt_.GetScene());
        if (!camera) throw AutoplayFailure(e.where + ": a world position needs a main camera");
        screen = camera->WorldToScreenPoint(*e.position).XY();
      } else {
        screen = e.position->XY();
      }
    }
    switch (e.kind) {
      case ScriptEvent::Kind::PointerDown:
        input.InjectPointerDown(*screen);
        break;
      case ScriptEvent::Kind::PointerMove:
        input.InjectPointerMove(*screen);
        break;
      default:
        if (screen) {
          input.InjectPointerUp(*screen);
        } else {
          input.InjectPointerUp();
        }
        break;
    }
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
  const bool newLoad = manager->LoadCount() != seenLoads_;
  seenLoads_ = manager->LoadCount();

  if (stage_ == Stage::Claiming && newLoad) {
    ++won_;
    progress_ << "autoplay: " << LevelName() << ": won in " << Seconds(wonAfter_) << " s of game time, coins "
              << sdk::DataModel::GoldCount().Value() << std::endl;
    if (won_ >= target) {
      stage_ = Stage::Done;
      return true;
    }
  }
  if (newLoad) StartLevel(elapsed);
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
      stage_ = Stage::Claiming;
      claim->Click();
      return false;
    }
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
