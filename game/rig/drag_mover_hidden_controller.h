#pragma once
// The invisible follower of a drag handle: while the handle is held it tracks the finger in physics
// steps (the handle's drive pulls the handle after it); on the frame the finger lifts it drops the
// handle and moves back onto it.
//
// Beyond the length at which its rope goes taut the follower no longer jumps to the finger: it gives
// way outwards at `stretchSpeed` only, so a rope pulled into the red shows red for a while before it
// tears, however fast the finger went, and a player who backs off (moves inwards) is followed at once.

#include "engine/core/component.h"
#include "engine/math/vec.h"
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
  /// Fraction of the rope's rest length, measured from the rope's glass end, within which the
  /// follower tracks the finger freely (scene-set; 0 leaves the follower free everywhere).
  float freeStretch = 0;
  /// World units per second at which the follower may move beyond that distance (scene-set).
  float stretchSpeed = 1.5f;
  /// How far beyond the handle (away from the rope's glass end) the follower may always be, so
  /// that a taut rope still drags the bowl along briskly (scene-set).
  float freeLead = 0.3f;
  /// How far beyond the handle the follower may ever get by giving way: a handle held up by a wall
  /// is not yanked by a follower that crept on without it (scene-set).
  float maxLead = 0.6f;

  void OnLevelINIT() override;
  void OnLevelRESET() override;
  /// The handle was grabbed: follow the finger while active.
  void OnInputDown();
  void OnGameEnd();

  /// Where the follower goes this step when the finger is at `finger`: the finger itself, or a
  /// point on the way to it no further from the rope's glass end than the creep allows.
  engine::Vec3 NextPosition(engine::Vec3 finger, float stepSeconds) const;

  void OnPhysicsStep() override;
  void OnFrame() override;
};

}  // namespace game
