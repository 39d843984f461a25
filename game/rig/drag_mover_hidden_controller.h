#pragma once
// The invisible follower of a drag handle: while the handle is held it tracks the finger in physics
// steps (the handle's drive pulls the handle after it); on the frame the finger lifts it drops the
// handle and moves back onto it.

#include "engine/core/component.h"
#include "game/flow/level_item.h"

namespace game {

class DragMoverObject;

class DragMoverHiddenController : public engine::Component, public ILevelItem {
 public:
  DragMoverObject* dragMoverObject = nullptr;
  /// Tracks the finger.
  bool isFollowingMouse = false;
  /// May track the finger and report the release.
  bool isActive = false;

  void OnLevelINIT() override;
  void OnLevelRESET() override;
  /// The handle was grabbed: follow the finger while active.
  void OnInputDown();
  void OnGameEnd();

  void OnPhysicsStep() override;
  void OnFrame() override;
};

}  // namespace game
