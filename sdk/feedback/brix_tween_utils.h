#pragma once
// Tween helpers of the service layer: callbacks that receive a stored parameter, run by timers
// rather than by the tween's own events, and `PunchObject`, a short elastic wobble of rotation and
// scale for any node that restarts cleanly when triggered again. The maps belong to the run and are
// never pruned within it (an entry per tween registered, per node punched).

#include <any>
#include <functional>
#include <unordered_map>

#include "engine/core/routine.h"
#include "engine/core/run_value.h"
#include "engine/tween/tween_system.h"

namespace engine {
class Component;
class Node;
}  // namespace engine

namespace sdk {

class BrixTweenUtils {
 public:
  /// The tweens of one punched node.
  class AllTweenRoots {
   public:
    engine::TweenHandle rotationTween;
    /// Never set by `PunchObject`.
    engine::TweenHandle positionTween;
    engine::TweenHandle scaleTween;

    /// Kills each tween that is set, where it is (no completion).
    void KillAll();
    /// Kills `twe` when it is set.
    void Kill(engine::TweenHandle twe);
  };

  using Action = std::function<void(std::any)>;

  static constexpr engine::RunValue<std::unordered_map<const engine::Node*, AllTweenRoots>, struct PunchTweensOfRun> PunchTweens{};
  static constexpr engine::RunValue<std::unordered_map<engine::TweenHandle, std::any>, struct TweenCallbackParamsOfRun> TweenCallbackParams{};
  static constexpr engine::RunValue<std::unordered_map<engine::TweenHandle, Action>, struct TweenOnCompletesOfRun> TweenOnCompletes{};
  static constexpr engine::RunValue<std::unordered_map<engine::TweenHandle, engine::RoutineHandle>, struct TweenOnCompleteWithParamOfRun> TweenOnCompleteWithParam{};
  static constexpr engine::RunValue<std::unordered_map<engine::TweenHandle, Action>, struct TweenOnStartsOfRun> TweenOnStarts{};
  static constexpr engine::RunValue<std::unordered_map<engine::TweenHandle, engine::RoutineHandle>, struct TweenOnStartWithParamOfRun> TweenOnStartWithParam{};

  /// Stores (or replaces) the parameter that the tween's start and complete actions receive.
  static engine::TweenHandle SetCallbackParams(engine::TweenHandle twe, std::any args);
  /// `action(params of twe)` `totalDuration` seconds (scaled) from now, on a timer run by
  /// `component`; a later call for the same tween replaces both the action and the timer. Not tied
  /// to the tween's own end. With no parameters stored by then, the action is not called and the
  /// timer ends with an error in the log.
  static engine::TweenHandle SetCompleteWithParams(engine::TweenHandle twe, Action action, float totalDuration,
                                                   engine::Component& component);
  /// The same for a start action.
  static engine::TweenHandle SetStartWithParams(engine::TweenHandle twe, Action action, float totalDuration,
                                                engine::Component& component);
  /// Stops the tween's complete timer (not its start timer) and kills the tween where it is.
  static void StopBrixTween(engine::TweenHandle twe, engine::Component& component);
  /// Punches `objTra`: its earlier punch is killed where it is; its animator (if any) is switched
  /// off during the punch and switched on again 0.75 s later by a timer run by `component`.
  static void PunchObject(engine::Component& component, engine::Node* objTra);

  /// Empties every map, as a new process starts. For tests.
  static void Reset();

 private:
  static engine::RoutineHandle StartParamTimer(std::unordered_map<engine::TweenHandle, Action>& actions,
                                               std::unordered_map<engine::TweenHandle, engine::RoutineHandle>& timers,
                                               engine::TweenHandle twe, Action action, float totalDuration,
                                               engine::Component& component);
};

}  // namespace sdk
