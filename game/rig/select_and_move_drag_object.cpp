/*
 * Lets the pointer carry a rope end and tints the rope by its length. A press records depth and
 * grab offset, each physics step moves the node from them while the press lasts, and the release
 * picks between physics and a kinematic hold according to `isSnap`, which the trigger callbacks
 * maintain.
 */
#include "game/rig/select_and_move_drag_object.h"

#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/math/scalar.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "game/rig/target_matching.h"

namespace game {

using engine::Vec3;

// Starting snapped means that a release before any "Finish" trigger was left keeps the body
// dynamic.
void SelectAndMoveDragObject::OnStart() {
  isFollowingMouse = false;
  isSnap = true;
}

// Uses the depth stored at grab time. Without a main camera it returns the node's own position,
// which makes the offset zero and leaves the object in place.
Vec3 SelectAndMoveDragObject::PointerWorldPoint() const {
  engine::Camera* camera = engine::Camera::Main(GetScene());
  if (!camera) return GetNode().Position();
  const engine::Vec2 pointer = GetInput().PointerPosition();
  return camera->ScreenToWorldPoint(Vec3{pointer.x, pointer.y, screenPoint.z});
}

void SelectAndMoveDragObject::OnPointerDown() {
  if (mRgbd) mRgbd->SetKinematic(false);
  if (targetMatching) targetMatching->SetEnabled(true);
  isFollowingMouse = true;
  const Vec3 position = GetNode().Position();
  if (engine::Camera* camera = engine::Camera::Main(GetScene())) screenPoint = camera->WorldToScreenPoint(position);
  // Must follow the update of `screenPoint`, whose depth `PointerWorldPoint` reads. With the
  // object at x = 5 and the pointer at 4.6 the offset is 0.4, so moving the pointer to 6 puts the
  // object at 6.4 without a jump on grabbing.
  offset = position - PointerWorldPoint();
}

void SelectAndMoveDragObject::OnPhysicsStep() {
  if (isFollowingMouse) GetNode().SetPosition(PointerWorldPoint() + offset);
  if (!mRope) return;
  const float length = mRope->CurrentLength();
  // Equal limits, as in the defaults, would divide by zero and give the standard colour instead.
  // With limits 2 and 6, length 3 gives t = 0.25 and length 8 is clamped to 1, fully `redColor`.
  const float t = minLengthValue == maxLengthValue
                      ? 0.0f
                      : engine::math::Clamp01((length - minLengthValue) / (maxLengthValue - minLengthValue));
  mRope->SetColor("_Color", stdColor + (redColor - stdColor) * t);
}

void SelectAndMoveDragObject::OnPointerUp() {
  isFollowingMouse = false;
  if (targetMatching) targetMatching->SetEnabled(false);
  // Outside a snap zone the body turns kinematic, so the rope's pull cannot drag it away; the next
  // press makes it dynamic again.
  if (mRgbd) mRgbd->SetKinematic(!isSnap);
}

void SelectAndMoveDragObject::OnTriggerBegin(engine::Collider& other) {
  if (other.CompareTag("Finish")) isSnap = true;
}

void SelectAndMoveDragObject::OnTriggerEnd(engine::Collider& other) {
  if (other.CompareTag("Finish")) isSnap = false;
}

}  // namespace game
