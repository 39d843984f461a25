/*
 * Turns the timed events of an input script into input, button presses, focus changes, ad actions
 * and a stop signal for a running game. A caller steps the game itself and calls SendDue before a
 * frame; that picks the events now due and passes them to Send, which acts on the runtime. The
 * `sent_` flags carry the progress between calls, so an event goes out once. SolutionPath and
 * CheckSolution serve callers that play a level's solution.
 */
#include "app/runner/script_player.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "app/runner/options.h"
#include "app/runner/player_ad_viewer.h"
#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/json_file.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "platform/ads/ad_viewer.h"

namespace app {

// The flags are sized once here, so the script's event list must not grow or shrink while the
// player uses it.
ScriptPlayer::ScriptPlayer(const InputScript& script, engine::Runtime& runtime)
    : script_(script), rt_(runtime), sent_(script.events.size()) {}

// Events need not stand in time order, so the scan goes on past one that is not due. With events
// at 2 s and 1 s, the second goes out first and `firstUnsent_` stays 0 until the first has gone
// too.
bool ScriptPlayer::SendDue(int64_t frame, double sinceStart) {
  bool quit = false;
  for (size_t i = firstUnsent_; i < script_.events.size(); ++i) {
    const ScriptEvent& e = script_.events[i];
    if (sent_[i]) continue;
    // A tolerance of a microsecond keeps "at": 0.5 on the frame that starts at 30 × (1/60) s.
    const bool due = e.frame ? *e.frame <= frame : *e.at <= sinceStart + 1e-6;
    if (!due) continue;
    // Marked before sending, so an event that throws is not tried again by a later call.
    sent_[i] = true;
    quit = Send(e) || quit;
    if (quit) break;
  }
  while (firstUnsent_ < sent_.size() && sent_[firstUnsent_]) ++firstUnsent_;
  return quit;
}

size_t ScriptPlayer::Unsent() const {
  size_t n = 0;
  for (bool s : sent_) n += s ? 0 : 1;
  return n;
}

namespace {

// A world point is projected when the event is sent, so it follows the camera as it stands then.
// The event must have a position.
engine::Vec2 ScreenOf(const ScriptEvent& e, engine::Runtime& rt) {
  if (!e.world) return e.position->XY();
  engine::Camera* camera = engine::Camera::Main(rt.GetScene());
  if (!camera) throw UsageError(e.where + ": a world position needs a main camera, and the scene has none enabled");
  return camera->WorldToScreenPoint(*e.position).XY();
}

void Press(const ScriptEvent& e, engine::Scene& scene) {
  if (engine::Button* button = engine::Button::FindVisibleBoundTo(scene, e.press)) {
    if (!button->Click())
      engine::Log::Warning(e.where + ": the button \"" + button->GetNode().Path() + "\" is not interactable; nothing pressed");
  } else if (engine::Button::FindBoundTo(scene, e.press)) {
    // Like a tap where the button is not shown: nothing happens, and the log says so.
    engine::Log::Warning(e.where + ": no button bound to " + engine::QuoteExcerpt(e.press) +
                         " is visible now; nothing pressed");
  } else {
    throw UsageError(e.where + ": no button in the scene is bound to the operation " + engine::QuoteExcerpt(e.press));
  }
}

}  // namespace

bool ScriptPlayer::Send(const ScriptEvent& e) {
  engine::Input& input = rt_.GetInput();
  using Kind = ScriptEvent::Kind;
  switch (e.kind) {
    case Kind::Key:
      input.InjectKeyDown(e.key);
      break;
    case Kind::PointerDown:
      input.InjectPointerDown(ScreenOf(e, rt_));
      break;
    case Kind::PointerMove:
      input.InjectPointerMove(ScreenOf(e, rt_));
      break;
    case Kind::PointerUp:
      // An up may leave out its position, which ScreenOf would read.
      if (e.position) {
        input.InjectPointerUp(ScreenOf(e, rt_));
      } else {
        input.InjectPointerUp();
      }
      break;
    case Kind::Press:
      Press(e, rt_.GetScene());
      break;
    case Kind::Focus:
      rt_.SetFocus(e.focus);
      break;
    case Kind::Ad: {
      // The cast gives null for a viewer of another kind, which ends in the same warning as no
      // open ad.
      auto viewer = std::dynamic_pointer_cast<PlayerAdViewer>(platform::ads::GetAdViewer());
      if (!viewer || !viewer->Act(e.ad))
        engine::Log::Warning(e.where + ": no full-screen ad is open for \"" + e.ad + "\"; nothing done");
      break;
    }
    case Kind::Quit:
      return true;
  }
  return false;
}

// The number is padded to two digits: 4 gives level-04.json and 12 gives level-12.json.
std::filesystem::path SolutionPath(int32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "level-%02d.json", static_cast<int>(index));
  return engine::Paths::ContentDir() / "solutions" / name;
}

void CheckSolution(const InputScript& script) {
  for (const ScriptEvent& e : script.events) {
    using Kind = ScriptEvent::Kind;
    if (e.kind != Kind::PointerDown && e.kind != Kind::PointerMove && e.kind != Kind::PointerUp) {
      throw UsageError(e.where + ": a solution plays as a player does: pointer downs, moves and ups only");
    }
    if (!e.at) throw UsageError(e.where + ": a solution times its events with \"at\" (seconds from the load)");
  }
}

}  // namespace app
