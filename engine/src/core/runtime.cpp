/*
 * Owns the current scene and drives it frame by frame, together with the time and routines that
 * outlast any one scene. Scene changes asked for during a frame are kept back until the scene's
 * step is over. The runtime and its RunContext point at each other, and either side clears the
 * link when it goes.
 */
#include "engine/core/runtime.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/core/run_context.h"

namespace engine {
Runtime::Runtime(RuntimeDef def) : def_(def), screenSize_(def.screenSize) {
  time_.SetFixedDeltaTime(def.physicsStep);
  scene_ = std::make_unique<Scene>(*this, "scene");
  JoinRun(RunContext::Current());
}

void Runtime::JoinRun(RunContext& run) {
  // The old run may have been joined by another runtime since; its pointer is cleared only if it
  // still names this one.
  if (context_ && context_->runtime_ == this) context_->runtime_ = nullptr;
  context_ = &run;
  run.runtime_ = this;
}

Runtime::~Runtime() {
  // Unloading runs component callbacks that use the routines and the run, so both must still be in
  // place.
  scene_->Unload();
  scene_.reset();
  routines_.Clear();
  if (context_ && context_->runtime_ == this) context_->runtime_ = nullptr;
}

Runtime* Runtime::Current() { return RunContext::Current().GetRuntime(); }

void Runtime::MoveSurvivors(Scene& from, Scene& to) {
  // Roots() returns a copy, so moving a root out does not disturb the loop. Only roots are asked:
  // a flagged child goes down with an unflagged root.
  for (Node* root : from.Roots()) {
    if (root->KeepsOnSceneChange() && !root->IsDestroyPending()) from.TransferRoot(*root, to);
  }
}

Scene& Runtime::ResetScene(std::string name) {
  auto next = std::make_unique<Scene>(*this, std::move(name));
  // Must come before Unload, which would destroy the survivors too.
  MoveSurvivors(*scene_, *next);
  scene_->Unload();
  scene_ = std::move(next);
  return *scene_;
}

// Only stores the request; a second call before the end of the frame replaces the first.
void Runtime::ChangeScene(std::string name, std::function<void(Scene&)> build) {
  pendingName_ = std::move(name);
  pendingBuild_ = std::move(build);
  hasPending_ = true;
}

void Runtime::StepFrame(float frameSeconds) {
  if (def_.advanceFixedClock) Clock::Advance(std::clamp(frameSeconds, 0.0f, Time::kMaxFrameSeconds));
  scene_->StepFrame(frameSeconds);
  if (hasPending_) {
    // Cleared before any callback runs, so a ChangeScene made while unloading or building is kept
    // for the next frame.
    hasPending_ = false;
    auto build = std::move(pendingBuild_);
    auto next = std::make_unique<Scene>(*this, pendingName_);
    MoveSurvivors(*scene_, *next);
    scene_->Unload();
    scene_ = std::move(next);
    // Fills the scene before Build, so that components are created with the whole tree in place.
    if (build) build(*scene_);
    scene_->Build();
  }
}

void Runtime::Quit() {
  if (quit_) return;
  // Set before the callbacks, so a Quit from inside OnQuit returns at once.
  quit_ = true;
  scene_->SendQuit();
}

void Runtime::SetFocus(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  scene_->SendFocus(focused);
}

}  // namespace engine
