#pragma once
// The one JSON line a headless run prints when it ends. Parts of the game add their own members
// through contributors ("level", "coins", ...).

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {
class Runtime;
}

namespace app {

/// What the runner knows when the run ends.
struct RunReport {
  int64_t frames = 0;
  /// Unscaled seconds run (frames × frame time).
  double seconds = 0;
  /// "frames", "seconds", "quit" (the script's quit event), "requested" (the game asked to stop),
  /// "autoplay" (every level asked for was won) or "failed" (see `failure`).
  std::string ended;
  /// Why a run that failed stopped (a level the autoplay lost, a script event that cannot be sent);
  /// empty otherwise.
  std::string failure;
  /// Wall seconds spent stepping the frames (game, runtime and physics; no drawing), summed.
  double stepSeconds = 0;
  engine::Runtime* runtime = nullptr;
};

/// Adds members to the summary; called in the order added, after the runner's own members.
using SummaryContributor = std::function<void(nlohmann::json& summary, const RunReport& report)>;

/// Returns an id for `RemoveSummaryContributor`.
int AddSummaryContributor(SummaryContributor contributor);
void RemoveSummaryContributor(int id);

/// {"frames": N, "seconds": S, "scaledSeconds": T, "ended": "...", "frameMs": F, "current_level": L,
///  "gold": G, "level_index": I, "panel": "none" | "success" | "fail", "level_text": "...",
///  "coin_text": "...", "screen": [W, H], "handles": [[X, Y], ...]} plus every contributor's members,
///  and "failure": "..." after a run that failed.
/// `frameMs` is the mean step of a frame in milliseconds; `handles` are the rig's drag handles in
/// screen pixels (origin bottom-left, y up), in the rig's order.
nlohmann::json BuildSummary(const RunReport& report);

}  // namespace app
