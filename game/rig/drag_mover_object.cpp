/*
 * Carries a rope handle through a level: load finds its parts, the start pose pins it, play start
 * makes it live, and a sever, game end or reset stops it. A grab merely frees the body and
 * switches the drive on; the follower reports the release, which sticks the handle to a wall or
 * lets it hang. While `isActive` holds, each physics step turns rope length into colour or a tear
 * and hands the glass a roll. Drops and wall contacts write `setRotation`, and the physics step
 * eases the plunger towards it.
 */
#include "game/rig/drag_mover_object.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/math/scalar.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "engine/render/animator.h"
#include "engine/render/property_id.h"
#include "game/rig/drag_mover_hidden_controller.h"
#include "game/rig/glass_character_controller.h"
#include "game/rig/spring_connection.h"
#include "game/rig/target_matching.h"

namespace game {

using engine::Quat;
using engine::Vec3;

namespace {
// Radius, in world units, of the sphere around the handle that is searched for a wall on release.
constexpr float kWallReach = 0.35f;
// Shorter vectors count as having no direction, which avoids dividing by a length near zero.
constexpr float kTinyDistance = 0.00001f;
}  // namespace

void DragMoverObject::OnCreate() {
  _ColorID = engine::PropertyId("_Color");
  keyOnWall = engine::Animator::ParameterId("OnWall");
  keyIsHolding = engine::Animator::ParameterId("IsHolding");
}

// Fills only pointers that are still null, so references set earlier are kept and repeated loads
// change nothing. The rope connection is looked up on the rope's node, not on the handle's.
void DragMoverObject::FindReferences() {
  engine::Node& self = GetNode();
  engine::Node* firstChild = self.ChildCount() > 0 ? &self.Child(0) : nullptr;
  if (!targetMatching) targetMatching = self.GetComponent<TargetMatching>();
  if (!myRigidbody) myRigidbody = self.GetComponent<engine::RigidBody>();
  if (!mAnimator && firstChild) mAnimator = firstChild->GetComponent<engine::Animator>();
  if (!myRopeConnection && mRope) myRopeConnection = mRope->GetNode().GetComponent<engine::RopeConnection>();
  if (!mySpringConnection) mySpringConnection = self.GetComponent<SpringConnection>();
  if (!plunderObj) plunderObj = firstChild;
}

void DragMoverObject::OnLevelINIT() {
  FindReferences();
  // The tear test reads this copy, so a change to `maxLengthValue` takes effect at the next load.
  tmpMaxLength = maxLengthValue;
  setRotation = Quat::Euler(startRot);
  if (plunderObj) plunderObj->SetLocalRotation(setRotation);
  if (mRope) {
    mRope->SetCollisions(false);
    mRope->SetDamping(1);
  }
  // A bit mask, not a layer number: 4 is 1 << 2.
  layerMask = 4;
  SetTouchAnimations(false, false, false);
  if (mAnimator) mAnimator->Play("A_L_Idle");
}

void DragMoverObject::OnLevelRESET() {
  if (mRope) mRope->SetCollisions(false);
  isActive = false;
  if (mRope) mRope->SetColor("_Color", stdColor);
  GetNode().SetLocalPosition(Vec3::Zero());
  // Back at its touch point and held there, as on the game's first load, until the next start pose
  // reconnects its rope: a handle the level left hanging or torn off would otherwise fall from
  // there, with the speed it had, through the next level's first frames.
  if (myRigidbody) myRigidbody->SetKinematic(true);
  if (plunderObj) plunderObj->SetLocalRotation(setRotation);
}

// Finds the plunger itself because it may be called before a load has run `FindReferences`.
// Storing the Euler angles lets the next load rebuild the same rest rotation.
void DragMoverObject::StartRot(Vec3 euler) {
  startRot = euler;
  setRotation = Quat::Euler(euler);
  if (!plunderObj && GetNode().ChildCount() > 0) plunderObj = &GetNode().Child(0);
  if (plunderObj) plunderObj->SetLocalRotation(setRotation);
}

void DragMoverObject::ReApplyRopeConnection() {
  SetRopeConnection(true);
  if (myRopeConnection) myRopeConnection->SetEnabled(true);
  GetNode().SetLocalPosition(Vec3::Zero());
  // The rope starts the level straight and at rest between the glass and the handle, whatever the
  // last level left of it (torn off, wound round a wall, swinging).
  if (mRope) mRope->LayStraight();
}

// True holds the body kinematic with follower, drive and spring link on; false frees the body and
// turns those three off. The rope's own connection is left to the callers.
void DragMoverObject::SetRopeConnection(bool active) {
  if (myRigidbody) myRigidbody->SetKinematic(active);
  if (myDragController) myDragController->SetEnabled(active);
  if (targetMatching) targetMatching->SetEnabled(active);
  if (mySpringConnection) mySpringConnection->SetEnabled(active);
}

void DragMoverObject::OpenConnection() {
  if (mRope) {
    mRope->SetCollisions(true);
    mRope->SetDamping(0.005f);
  }
  isActive = true;
  SetEnabled(true);
  if (GlassCharacterController* glass = GlassCharacterController::Instance) midPointRef = glass->GetMidPoint();
  // Measured after `midPointRef` is refreshed; the physics step counts later pull from this
  // distance.
  startDistance = Vec3::Distance(GetNode().Position(), midPointRef);
}

void DragMoverObject::OnRayDown() {
  if (!IsActiveAndEnabled() || !isActive) return;
  if (myDragController) myDragController->OnInputDown();
  // Forces do not move a kinematic body, so it must be freed before the drive can pull it.
  if (myRigidbody) myRigidbody->SetKinematic(false);
  if (targetMatching) targetMatching->SetEnabled(true);
}

// Sets only the target rotation. A wall straight above gives d = (0, 1, 0) and Euler (-60, 0, 0);
// a point on the handle itself gives the identity rotation.
void DragMoverObject::FaceTowards(Vec3 point) {
  const Vec3 v = point - GetNode().Position();
  const Vec3 d = v.Length() < kTinyDistance ? Vec3::Zero() : v.Normalized();
  // The factors turn the plunger's cup towards the wall; -280 scales d.x, it is not an angle.
  setRotation = Quat::Euler(-60 * d.y, -280 * d.x, 0);
}

void DragMoverObject::OnDropDragObject() {
  if (myRigidbody) myRigidbody->SetKinematic(true);
  const Vec3 position = GetNode().Position();
  auto& world = GetScene().System<engine::PhysicsWorld>();
  const std::vector<engine::Collider*> walls = world.OverlapSphere(position, kWallReach, layerMask);
  const bool found = !walls.empty();
  if (targetMatching) targetMatching->SetEnabled(found);
  // Kinematic with a wall in reach, so the handle stays put; otherwise dynamic, so it hangs from
  // the rope.
  if (myRigidbody) myRigidbody->SetKinematic(found);
  if (!found) {
    SetTouchAnimations(false, false, false);
    return;
  }
  SetTouchAnimations(true, false, false);
  // With several walls in reach, the first one returned decides the facing.
  FaceTowards(walls.front()->ClosestPoint(position));
}

void DragMoverObject::OnPhysicsStep() {
  if (!isActive) return;
  const float step = GetTime().FixedDeltaTime();
  // 1. The plunger eases towards its rest rotation.
  if (plunderObj) {
    // Covers a share of the remaining turn: at rate 10 and a step of 0.02 s, a fifth.
    plunderObj->SetLocalRotation(Quat::Lerp(plunderObj->LocalRotation(), setRotation, scaleSpeed * step));
  }
  // 2-4. Stretch, colour and tear.
  if (mRope) {
    const float length = mRope->CurrentLength();
    // Stretch from 0 to 1: with limits 2 and 4, a length of 3 gives 0.5. Equal limits give 0,
    // which avoids a division by zero.
    const float t = minLengthValue == tmpMaxLength
                        ? 0.0f
                        : engine::math::Clamp01((length - minLengthValue) / (tmpMaxLength - minLengthValue));
    mRope->SetColor("_Color", engine::Color::Lerp(stdColor, redColor, t));
    if (t >= 1.0f) {
      // Goes through the glass because a tear cuts all its handles, this one included.
      if (GlassCharacterController* glass = GlassCharacterController::Instance) glass->SevereRopeConnections();
    }
  }
  // 5. The roll this handle asks of the glass. The tear above may have ended play.
  if (!isActive) return;
  GlassCharacterController* glass = GlassCharacterController::Instance;
  if (!glass) return;
  const Vec3 m = glass->GetMidPoint();
  const Vec3 p = GetNode().Position();
  // Only distance gained since play started counts; a handle nearer than that adds 0.
  const float s = std::clamp(Vec3::Distance(p, m) - startDistance, 0.0f, 10.0f);
  const Vec3 v = midPointRef - m;
  const Vec3 d = v.Length() > kTinyDistance ? v / v.Length() : Vec3::Zero();
  // Angle in degrees from the glass's present mid point back to its starting one: a glass that
  // sank straight down gives 90, an unmoved one 0.
  const float a = (d.x == 0 && d.y == 0) ? 0.0f : std::atan2(d.y, d.x) * 57.29578f;
  // With s = 2, a = 90, direction -1 and multiplier 1, the roll asked for is -92 degrees.
  glass->SetRotationOnffset(pullSpeedMul * ((s + a) * myPullDir));
}

void DragMoverObject::OnContactBegin(engine::Collider& other) {
  if (!isActive) return;
  if (other.CompareTag("Finish")) {
    FaceTowards(other.ClosestPoint(GetNode().Position()));
    SetTouchAnimations(true, true, false);
  } else if (other.CompareTag("Trap")) {
    // Cut first, then report: the glass looks for handles that still hold a rope, and this one
    // must no longer count.
    SevereRopeConnection();
    if (GlassCharacterController* glass = GlassCharacterController::Instance) glass->OnHandleSevered();
  }
}

void DragMoverObject::OnContactEnd(engine::Collider& other) {
  if (!isActive) return;
  // The last argument keeps the holding flag as it was, so only the wall flag is cleared.
  if (other.CompareTag("Finish")) SetTouchAnimations(false, true, true);
}

void DragMoverObject::SetTouchAnimations(bool isCollided, bool isTouching, bool noOvverideTouch) {
  if (!mAnimator) return;
  mAnimator->SetBool(keyOnWall, isCollided);
  mAnimator->SetBool(keyIsHolding, noOvverideTouch ? mAnimator->GetBool(keyIsHolding) : isTouching);
}

void DragMoverObject::SevereRopeConnection() {
  // A second call does nothing. Because `OnGameEnd` also clears `isActive`, the glass severs its
  // handles before it ends their game.
  if (!isActive) return;
  SetEnabled(false);
  isActive = false;
  SetRopeConnection(false);
  // The drive's pull of this step goes with it: the handle recoils and falls instead of shooting off.
  if (myRigidbody) myRigidbody->AddForce(-myRigidbody->PendingForce());
  if (myRopeConnection) myRopeConnection->SetEnabled(false);
}

// Reads the connection rather than `isActive`, so a handle stopped by `OnGameEnd` still counts as
// holding.
bool DragMoverObject::HoldsRope() const { return myRopeConnection && myRopeConnection->IsEnabled(); }

// Leaves body and rope as they are; with its flag cleared, the follower no longer tracks or
// reports a release.
void DragMoverObject::OnGameEnd() {
  isActive = false;
  if (myDragController) myDragController->isActive = false;
}

}  // namespace game
