#pragma once
// A drag handle: the plunger at the far end of a rope. Grabbed by a touch (the camera's pick), it is
// pulled after its follower by its target drive; released near a wall it sticks there, elsewhere it
// hangs from its rope. While the game is live it colours its rope by stretch, tears the rig at the
// rope's maximum length, steers the glass's roll and turns its plunger towards the wall it touches.

#include "engine/core/component.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"
#include "game/flow/level_item.h"

namespace engine {
class Animator;
class Node;
class RigidBody;
class Rope;
class RopeConnection;
}  // namespace engine

namespace game {

class DragMoverHiddenController;
class SpringConnection;
class TargetMatching;

class DragMoverObject : public engine::Component, public ILevelItem {
 public:
  engine::Rope* mRope = nullptr;
  /// Rope colour at or below `minLengthValue`, and at `maxLengthValue`.
  engine::Color stdColor = engine::Color::White();
  engine::Color redColor = engine::Color::Red();
  /// Rope length (world units) at which the colour starts to turn, and at which the rig tears.
  float minLengthValue = 0;
  float maxLengthValue = 0;
  DragMoverHiddenController* myDragController = nullptr;
  /// Ease rate of the plunger's rotation, per second.
  float scaleSpeed = 10;
  /// Sign and weight of this handle's pull on the glass's roll.
  float myPullDir = 1;
  float pullSpeedMul = 1;
  /// The plunger's start rotation, Euler degrees; see `StartRot`.
  engine::Vec3 startRot;

  TargetMatching* targetMatching = nullptr;
  engine::RigidBody* myRigidbody = nullptr;
  /// Layers of the wall test (layer 2).
  int layerMask = 4;
  engine::RopeConnection* myRopeConnection = nullptr;
  SpringConnection* mySpringConnection = nullptr;
  /// Property id of "_Color".
  int _ColorID = -1;
  /// The plunger: the handle's first child.
  engine::Node* plunderObj = nullptr;
  /// The maximum length in force.
  float tmpMaxLength = 0;
  /// The plunger's rest rotation (local), which it eases towards.
  engine::Quat setRotation;
  /// Live: can be grabbed, colours its rope, steers the glass, reacts to contacts.
  bool isActive = false;
  /// The glass's mid point when play started, and this handle's distance to it then.
  engine::Vec3 midPointRef;
  float startDistance = 0;
  engine::Animator* mAnimator = nullptr;
  /// Animator parameter ids of "OnWall" and "IsHolding".
  int keyOnWall = -1;
  int keyIsHolding = -1;

  engine::Vec3 StartRot() const { return startRot; }
  /// Sets the start rotation, the rest rotation and the plunger's rotation at once.
  void StartRot(engine::Vec3 euler);

  void OnLevelINIT() override;
  void OnLevelRESET() override;
  /// Grab (the camera's pick): only while enabled and live.
  void OnRayDown();
  /// Release (the follower): stick to a wall within reach, or drop.
  void OnDropDragObject();
  /// Back to the anchor, rope pinned, kinematic, drive and spring link on.
  void ReApplyRopeConnection();
  /// Play starts: the handle goes live and takes its reference distance to the glass's mid point.
  void OpenConnection();
  /// Lets go of the rope and stops (while live).
  void SevereRopeConnection();
  /// Stops reacting, with its follower.
  void OnGameEnd();
  /// The rope is still fastened to the glass (not severed).
  bool HoldsRope() const;
  void SetRopeConnection(bool isActive);
  void SetTouchAnimations(bool isCollided, bool isTouching, bool noOvverideTouch);

  void OnCreate() override;
  void OnPhysicsStep() override;
  void OnContactBegin(engine::Collider& other) override;
  void OnContactEnd(engine::Collider& other) override;

 private:
  void FindReferences();
  /// Rest rotation that faces the plunger towards `point` on a wall.
  void FaceTowards(engine::Vec3 point);
};

}  // namespace game
