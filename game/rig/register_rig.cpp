/*
 * Tells the scene-data registry which members of the glass and its companion components can be
 * reached by name. Each type gets one chain that pairs a text with a pointer to a member: `Field`
 * for data members, `Operation` for methods. The pointers are checked by the compiler and the
 * texts are not, so renaming a C++ member shows up in the build, while changing a text silently
 * changes the name under which data finds it.
 */
#include "game/rig/register_rig.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "engine/render/drop_spawner.h"
#include "engine/render/liquid_volume.h"
#include "engine/render/material.h"
#include "engine/render/particle_emitter.h"
#include "engine/scene_data/registry.h"
#include "game/flow/camera_controller.h"
#include "game/rig/drag_mover_hidden_controller.h"
#include "game/rig/drag_mover_object.h"
#include "game/rig/finish_controller.h"
#include "game/rig/glass_character_controller.h"
#include "game/rig/spring_connection.h"
#include "game/rig/spring_object_mid_finder.h"
#include "game/rig/target_matching.h"

namespace game {

// The short aliases only keep the member pointers readable; the registered type name is the text
// passed to `Register`.
void RegisterRigComponents(engine::ComponentRegistry& registry) {
  using G = GlassCharacterController;
  // Play state such as `isActive`, `isBroken`, `isWon` and `failReason` is left out, as are
  // `iLevelItems`, `brokenItemsPosz` and `mColliders`, which the glass builds itself on its first
  // `OnLevelINIT`. `LiquidFillAmount` is an overloaded getter and setter, so its address would
  // need a cast here; the liquid level is reachable through the plain field `liquidFillAmount`.
  registry.Register<G>("GlassCharacterController")
      .Field("springObjectMidFinder", &G::springObjectMidFinder)
      .Field("levelItems", &G::levelItems)
      .Field("brokenItemsTransforms", &G::brokenItemsTransforms)
      .Field("myTouchPoints", &G::myTouchPoints)
      .Field("fishHolder", &G::fishHolder)
      .Field("myLiquid", &G::myLiquid)
      .Field("liquidFillSpeed", &G::liquidFillSpeed)
      .Field("liquidFillAmount", &G::liquidFillAmount)
      .Field("dripSpawner", &G::dripSpawner)
      .Field("realBowl", &G::realBowl)
      .Field("fakeBowl", &G::fakeBowl)
      .Field("dripParticles", &G::dripParticles)
      .Field("dragMoverObjects", &G::dragMoverObjects)
      .Field("mSpringConnection", &G::mSpringConnection)
      .Field("mRigidbody", &G::mRigidbody)
      .Field("shatterSpeed", &G::shatterSpeed)
      .Field("shatterDrops", &G::shatterDrops)
      .Operation("StartFillCup", &G::StartFillCup)
      .Operation("SevereRopeConnections", &G::SevereRopeConnections)
      .Operation("SetItemsGameEnd", &G::SetItemsGameEnd)
      .Operation("BreakGlass", &G::BreakGlass)
      .Operation("SetRotationOnffset", &G::SetRotationOnffset);

  using D = DragMoverObject;
  // The handle type that the glass's `dragMoverObjects` points to. The glass pairs handles with
  // `myTouchPoints` by position, so a handle added in the scene needs an anchor at the same index
  // in that list.
  registry.Register<D>("DragMoverObject")
      .Field("mRope", &D::mRope)
      .Field("stdColor", &D::stdColor)
      .Field("redColor", &D::redColor)
      .Field("minLengthValue", &D::minLengthValue)
      .Field("maxLengthValue", &D::maxLengthValue)
      .Field("myDragController", &D::myDragController)
      .Field("scaleSpeed", &D::scaleSpeed)
      .Field("myPullDir", &D::myPullDir)
      .Field("pullSpeedMul", &D::pullSpeedMul)
      .Field("startRot", &D::startRot)
      .Field("targetMatching", &D::targetMatching)
      .Field("myRigidbody", &D::myRigidbody)
      .Field("mySpringConnection", &D::mySpringConnection)
      .Operation("OnRayDown", &D::OnRayDown)
      .Operation("OnDropDragObject", &D::OnDropDragObject)
      .Operation("ReApplyRopeConnection", &D::ReApplyRopeConnection)
      .Operation("OpenConnection", &D::OpenConnection)
      .Operation("SevereRopeConnection", &D::SevereRopeConnection)
      .Operation("OnGameEnd", &D::OnGameEnd);

  using H = DragMoverHiddenController;
  // `OnGameEnd` is also an operation of `DragMoverObject`; the two do not clash, because each text
  // is added to the builder of its own type.
  registry.Register<H>("DragMoverHiddenController")
      .Field("dragMoverObject", &H::dragMoverObject)
      .Field("freeStretch", &H::freeStretch)
      .Field("stretchSpeed", &H::stretchSpeed)
      .Field("freeLead", &H::freeLead)
      .Field("maxLead", &H::maxLead)
      .Operation("OnInputDown", &H::OnInputDown)
      .Operation("OnGameEnd", &H::OnGameEnd);

  using F = FinishController;
  // Only these four members can be set by name; a new tuning value in `FinishController` stays out
  // of reach of the data until it gets a line here.
  registry.Register<F>("FinishController")
      .Field("radialFillMat", &F::radialFillMat)
      .Field("successTime", &F::successTime)
      .Field("confettiHolder", &F::confettiHolder)
      .Field("myCollider", &F::myCollider)
      .Operation("OnLevelEnd", &F::OnLevelEnd)
      .Operation("ResetFinish", &F::ResetFinish);

  // The camera controller belongs to `game/flow`, yet it is registered here with the rig, so this
  // is the place to extend when it gains a field.
  registry.Register<CameraController>("CameraController")
      .Field("playArea", &CameraController::playArea)
      .Operation("ShakeCam", &CameraController::ShakeCam);
}

}  // namespace game
