/*
 * Reaches the scene, runtime, time and input through the owning node, so node_ must be set before
 * any of these calls.
 */
#include "engine/core/component.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace engine {

Scene& Component::GetScene() const { return node_->GetScene(); }
Runtime& Component::GetRuntime() const { return node_->GetScene().GetRuntime(); }
const Time& Component::GetTime() const { return GetRuntime().GetTime(); }
Input& Component::GetInput() const { return GetRuntime().GetInput(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the scene is told, so that the scene reads the new state if it asks.
  enabled_ = enabled;
  GetScene().OnEnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const { return enabled_ && node_->IsActiveInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!node_->IsActiveInHierarchy() || destroyPending_) {
    Log::Warning("A routine was not started on \"" + node_->Path() + "\": the node is inactive");
    return {};
  }
  // The component is passed along with the routine as its owner, the same key StopAllRoutines
  // uses.
  return GetScene().Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
  if (handle) GetScene().Routines().Stop(handle);
}

void Component::StopAllRoutines() { GetScene().Routines().StopAll(this); }

}  // namespace engine
