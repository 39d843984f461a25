/*
 * Runs callbacks that take a parameter beside tweens: one map holds the parameter of each tween
 * handle, others hold the action and the timer that will call it, and the timer looks up parameter
 * and action only when it fires. The punch of a node uses the same path to switch its animator
 * back on. Timers reach the action maps by address, so those maps must outlive them. A parameter
 * has to be stored before the timer fires, not before it is started.
 */
#include "sdk/feedback/brix_tween_utils.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "engine/render/animator.h"
#include "sdk/feedback/timer.h"

namespace sdk {
namespace {

// Tween handles are unique in the process, so the current scene's system is the only one that can
// know a live one; a handle of an earlier scene is simply not found there.
void KillTween(engine::TweenHandle twe) {
  if (twe.Empty()) return;
  // No running game, or a scene without a tween system, leaves nothing to kill; neither counts as
  // an error.
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return;
  if (auto* tweens = rt->GetScene().FindSystem<engine::TweenSystem>()) tweens->Kill(twe);
}

}  // namespace

void BrixTweenUtils::AllTweenRoots::KillAll() {
  Kill(rotationTween);
  Kill(positionTween);
  Kill(scaleTween);
}

void BrixTweenUtils::AllTweenRoots::Kill(engine::TweenHandle twe) { KillTween(twe); }

engine::TweenHandle BrixTweenUtils::SetCallbackParams(engine::TweenHandle twe, std::any args) {
  TweenCallbackParams.Get()[twe] = std::move(args);
  return twe;
}

engine::RoutineHandle BrixTweenUtils::StartParamTimer(std::unordered_map<engine::TweenHandle, Action>& actions,
                                                      std::unordered_map<engine::TweenHandle, engine::RoutineHandle>& timers,
                                                      engine::TweenHandle twe, Action action, float totalDuration,
                                                      engine::Component& component) {
  actions[twe] = std::move(action);
  if (auto it = timers.find(twe); it != timers.end()) component.StopRoutine(it->second);
  // The timer captures the address of the map, not an iterator or a copy of the action, so later
  // insertions do it no harm and it calls whatever action is stored at that moment.
  auto* actionsOf = &actions;
  const engine::RoutineHandle timer = component.StartRoutine(Timer::RunAfter<engine::TweenHandle>(
      totalDuration,
      [actionsOf](engine::TweenHandle t) {
        const auto params = TweenCallbackParams->find(t);
        if (params == TweenCallbackParams->end()) {
          throw std::out_of_range("BrixTweenUtils: no callback parameters stored for tween " + std::to_string(t.id));
        }
        // A missing or empty action is skipped in silence, unlike missing parameters. The action
        // receives a copy of the stored value, so the map keeps its entry.
        const auto act = actionsOf->find(t);
        if (act != actionsOf->end() && act->second) act->second(params->second);
      },
      twe));
  timers[twe] = timer;
  return timer;
}

engine::TweenHandle BrixTweenUtils::SetCompleteWithParams(engine::TweenHandle twe, Action action, float totalDuration,
                                                          engine::Component& component) {
  StartParamTimer(TweenOnCompletes, TweenOnCompleteWithParam, twe, std::move(action), totalDuration, component);
  return twe;
}

engine::TweenHandle BrixTweenUtils::SetStartWithParams(engine::TweenHandle twe, Action action, float totalDuration,
                                                       engine::Component& component) {
  StartParamTimer(TweenOnStarts, TweenOnStartWithParam, twe, std::move(action), totalDuration, component);
  return twe;
}

// Killing the tween alone would not hold back its complete action, which runs on an independent
// timer; hence the timer is stopped first. The map entries stay behind.
void BrixTweenUtils::StopBrixTween(engine::TweenHandle twe, engine::Component& component) {
  if (auto it = TweenOnCompleteWithParam->find(twe); it != TweenOnCompleteWithParam->end()) {
    component.StopRoutine(it->second);
  }
  KillTween(twe);
}

void BrixTweenUtils::PunchObject(engine::Component& component, engine::Node* objTra) {
  if (!objTra || objTra->IsDestroyPending()) return;
  // A first punch gets a fresh entry with nothing to kill; a repeated one ends the earlier tweens
  // before new ones start on the same rotation and scale.
  auto [entry, added] = PunchTweens->try_emplace(objTra);
  if (!added) entry->second.KillAll();
  AllTweenRoots& roots = entry->second;

  engine::Animator* animator = objTra->GetComponent<engine::Animator>();
  if (animator) animator->SetEnabled(false);  // it must not drive rotation and scale meanwhile

  engine::TweenSystem& tweens = engine::TweenSystem::Of(*objTra);
  engine::TweenDef rotation;
  rotation.duration = 1.0f;
  rotation.ease = engine::EaseType::OutElastic;
  roots.rotationTween = tweens.PunchRotation(*objTra, engine::PunchDef{{0, 0, 20}, 5, 1.0f}, rotation);

  engine::TweenDef scale;
  scale.duration = 0.75f;
  scale.ease = engine::EaseType::OutElastic;
  const engine::TweenHandle scaleTween =
      tweens.PunchScale(*objTra, engine::PunchDef{{1.025f, 1.025f, 1.025f}, 2, 0.5f}, scale);
  // A value is stored even when the node has no animator: the timer throws if it finds no
  // parameters at all, whereas an empty std::any just makes the callback below return early.
  SetCallbackParams(scaleTween, animator ? std::any(animator) : std::any());
  engine::Scene* scene = &objTra->GetScene();
  SetCompleteWithParams(
      scaleTween,
      [scene](std::any param) {
        auto* const* held = std::any_cast<engine::Animator*>(&param);
        if (!held || !*held) return;
        // Only an animator that still exists in the scene is touched (the node may be gone).
        engine::Runtime* rt = engine::Runtime::Current();
        // The captured scene pointer is compared with the running scene before it is followed.
        if (!rt || &rt->GetScene() != scene) return;
        const auto live = scene->FindComponents<engine::Animator>(true);
        // The search compares addresses only, so the held pointer is followed just when the scene
        // still lists that animator.
        if (std::find(live.begin(), live.end(), *held) != live.end()) (*held)->SetEnabled(true);
      },
      0.75f, component);
  roots.scaleTween = scaleTween;
}

// Drops the records only: no tween is killed and no timer stopped here.
void BrixTweenUtils::Reset() {
  PunchTweens->clear();
  TweenCallbackParams->clear();
  TweenOnCompletes->clear();
  TweenOnCompleteWithParam->clear();
  TweenOnStarts->clear();
  TweenOnStartWithParam->clear();
}

}  // namespace sdk
