#pragma once
// Plays an input script into a running game: each event at its time, world points seen through the
// main camera, pointer events injected as the player's finger. The runner plays a whole script with
// it, the autoplay and the level tool a level's solution from the level's load.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/runner/input_script.h"

namespace engine {
class Runtime;
}

namespace app {

class ScriptPlayer {
 public:
  /// `script` must outlive the player.
  ScriptPlayer(const InputScript& script, engine::Runtime& runtime);

  /// Sends every event not yet sent that is due before frame `frame` (counted from the player's
  /// start) at `sinceStart` unscaled seconds after its start, in file order. Returns true when a
  /// quit event was among them (the events after it wait). Throws `UsageError` for an event that
  /// cannot be carried out in this scene.
  bool SendDue(int64_t frame, double sinceStart);
  /// How many events were never sent.
  size_t Unsent() const;

 private:
  bool Send(const ScriptEvent& e);

  const InputScript& script_;
  engine::Runtime& rt_;
  std::vector<bool> sent_;
  size_t firstUnsent_ = 0;
};

/// Where level `index`'s solution is: content/solutions/level-NN.json.
std::filesystem::path SolutionPath(int32_t index);
/// Throws `UsageError` unless `script` plays as a player does (pointer downs, moves and ups only),
/// timed in seconds from the level's load.
void CheckSolution(const InputScript& script);

}  // namespace app
