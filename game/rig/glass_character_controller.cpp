#include "game/rig/glass_character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/math/quat.h"
#include "engine/math/scalar.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/drop_spawner.h"
#include "engine/render/liquid_volume.h"
#include "engine/render/particle_emitter.h"
#include "game/flow/game_manager.h"
#include "game/rig/drag_mover_object.h"
#include "game/rig/spring_connection.h"
#include "game/rig/spring_object_mid_finder.h"
#include "util/motion/accumulating_delay.h"

namespace game {

using engine::Quat;
using engine::Vec3;

namespace {

/// Where the spout sits (local to its parent) when the glass leans left and right.
constexpr Vec3 kSpoutLeaningNegative{0.0105f, -0.00214f, 0.03189f};
constexpr Vec3 kSpoutLeaningPositive{-0.01063f, -0.00214f, 0.03189f};

void FailLevel() {
  if (GameManager::Instance) GameManager::Instance->OnLevelFailed();
}

}  // namespace

void GlassCharacterController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void GlassCharacterController::OnLevelINIT() {
  if (!Instance) Instance = this;
  isActive = false;
  isBroken = false;
  isWon = false;
  // The last level's lean, until the handles ask for one again in this level's first physics step:
  // kept, a glass would roll towards it in a first frame without a step.
  rotationOffset = 0;
  failReason.clear();
  drainFailed_ = false;
  failScheduled_ = false;
  dropSteps_ = 0;
  shatterPending_ = false;
  if (!initialised_) {
    initialised_ = true;
    iLevelItems.clear();
    for (engine::Node* node : levelItems) {
      ILevelItem* item = nullptr;
      if (node) {
        for (const auto& c : node->Components()) {
          if ((item = dynamic_cast<ILevelItem*>(c.get()))) break;
        }
      }
      iLevelItems.push_back(item);
    }
    brokenItemsPosz.clear();
    for (engine::Node* piece : brokenItemsTransforms) brokenItemsPosz.push_back(piece ? piece->LocalPosition() : Vec3{});
    mColliders = GetNode().GetComponents<engine::Collider>();
    if (engine::Node* spout = Spout()) spoutPosition_ = spout->LocalPosition();
  }
  for (ILevelItem* item : iLevelItems) {
    if (item) item->OnLevelINIT();
  }
  if (!mSpringConnection) mSpringConnection = GetNode().GetComponent<SpringConnection>();
  if (!mRigidbody) mRigidbody = GetNode().GetComponent<engine::RigidBody>();
  if (mSpringConnection) mSpringConnection->SetEnabled(false);
  if (mRigidbody) mRigidbody->SetKinematic(true);
  particlesCounter = 0;
}

void GlassCharacterController::OnLevelRESET() {
  for (engine::Collider* c : mColliders) c->SetEnabled(false);
  if (fishHolder) fishHolder->SetActive(false);
  // The drips of the last level go with it (the next fill switches the spawner on again), and the
  // spout goes back where the scene put it.
  if (dripSpawner) dripSpawner->GetNode().SetActive(false);
  if (engine::Node* spout = Spout()) spout->SetLocalPosition(spoutPosition_);
  for (ILevelItem* item : iLevelItems) {
    if (item) item->OnLevelRESET();
  }
  if (realBowl) realBowl->SetActive(true);
  if (fakeBowl) fakeBowl->SetActive(false);
  isBroken = false;
  if (myLiquid) myLiquid->SetLevel(0);
  for (size_t i = 0; i < brokenItemsTransforms.size() && i < brokenItemsPosz.size(); ++i) {
    engine::Node* piece = brokenItemsTransforms[i];
    if (!piece) continue;
    piece->SetLocalPosition(brokenItemsPosz[i]);
    piece->SetLocalRotation(Quat::Euler(-90, 0, 0));
  }
}

void GlassCharacterController::PlaceTouchPoints(const std::vector<Vec3>& handlePositions,
                                                const std::vector<Vec3>& dragRot) {
  auto& world = GetScene().System<engine::PhysicsWorld>();
  for (size_t i = 0; i < myTouchPoints.size(); ++i) {
    if (myTouchPoints[i] && i < handlePositions.size()) {
      myTouchPoints[i]->SetPosition(handlePositions[i]);
      // Placed, not moved: a handle carried across the level to its start would push and set off
      // what lies on the way (a crate, a trap, a switch, a ball it then carries).
      world.Teleport(*myTouchPoints[i]);
    }
    if (i < dragMoverObjects.size() && dragMoverObjects[i] && i < dragRot.size()) dragMoverObjects[i]->StartRot(dragRot[i]);
  }
}

void GlassCharacterController::PlaceGlass(Vec3 charPosition) {
  GetNode().SetPosition(charPosition);
  GetNode().SetRotation(Quat::Identity());
  GetScene().System<engine::PhysicsWorld>().Teleport(GetNode());
  if (springObjectMidFinder) springObjectMidFinder->SetToMiddle();
}

void GlassCharacterController::SetPositions(Vec3 charPosition, const std::vector<Vec3>& handlePositions,
                                            const std::vector<Vec3>& dragRot, bool quickSet) {
  if (quickSet) {
    PlaceTouchPoints(handlePositions, dragRot);
    PlaceGlass(charPosition);
    return;
  }
  StartRoutine(SetPositionRoutine(charPosition, handlePositions, dragRot));
}

engine::Routine GlassCharacterController::SetPositionRoutine(Vec3 charPosition, std::vector<Vec3> handlePositions,
                                                             std::vector<Vec3> dragRot) {
  if (mSpringConnection) mSpringConnection->SetEnabled(false);
  if (mRigidbody) mRigidbody->SetKinematic(true);
  // The glass touches nothing until it stands at the level's start: on the game's first load it
  // still stands where the scene put it, inside whatever the level holds there (a trap would
  // break it, a crate would shove it) for the frame before it is placed.
  for (engine::Collider* c : mColliders) c->SetEnabled(false);
  PlaceTouchPoints(handlePositions, dragRot);
  co_await engine::NextFrame{};
  PlaceGlass(charPosition);
  co_await engine::NextFrame{};
  for (DragMoverObject* handle : dragMoverObjects) {
    if (handle) handle->ReApplyRopeConnection();
  }
  for (engine::Collider* c : mColliders) c->SetEnabled(true);
  GetScene().System<engine::PhysicsWorld>().Renew();
}

void GlassCharacterController::StartFillCup() { StartRoutine(FillCup(0.75f, 0.8f)); }

engine::Routine GlassCharacterController::FillCup(float fillSec, float fillAmount) {
  co_await engine::WaitSeconds{0.5f};
  float t = 0;
  while (t <= fillSec) {
    if (myLiquid) myLiquid->SetLevel(fillAmount * engine::math::Clamp01(t / fillSec));
    t += GetTime().DeltaTime();
    co_await engine::NextFrame{};
  }
  if (myLiquid) myLiquid->SetLevel(fillAmount);
  if (fishHolder) fishHolder->SetActive(true);
  liquidFillAmount = fillAmount;
  if (dripSpawner) dripSpawner->GetNode().SetActive(true);
  isActive = true;
  for (DragMoverObject* handle : dragMoverObjects) {
    if (handle) handle->OpenConnection();
  }
  if (mSpringConnection) mSpringConnection->SetEnabled(true);
  if (mRigidbody) mRigidbody->SetKinematic(false);
}

void GlassCharacterController::OnFrame() {
  if (isActive) SetWaterLevel();
}

void GlassCharacterController::SetWaterLevel() {
  const float dt = GetTime().DeltaTime();
  engine::Node& self = GetNode();
  // 1. Roll towards the handles' target; a won glass turns upright and settles in the zone.
  const Quat target = Quat::Euler(0, 0, isWon ? 0.0f : rotationOffset);
  self.SetRotation(Quat::Lerp(self.Rotation(), target, (isWon ? 4.0f : 2.0f) * dt));
  if (isWon) self.SetPosition(Vec3::Lerp(self.Position(), zoneCentre_, engine::math::Clamp01(3 * dt)));
  // 2. The drawn level follows the amount held.
  if (myLiquid) {
    const float level = myLiquid->Level();
    myLiquid->SetLevel(level + (liquidFillAmount - level) * engine::math::Clamp01(liquidFillSpeed * dt));
  }
  // A won glass holds what it kept: the stars are counted on it.
  if (isWon) return;
  // 3. Spill what the lean no longer holds; z is the sine of half the roll.
  const Quat q = self.Rotation();
  const float cap = 1 - std::min(std::fabs(q.z), 0.7f) / 0.7f;
  if (cap < liquidFillAmount) {
    liquidFillAmount = cap;
    if (engine::Node* spout = Spout()) spout->SetLocalPosition(q.z < 0 ? kSpoutLeaningNegative : kSpoutLeaningPositive);
    if (!dripParticles.empty()) {
      if (engine::ParticleEmitter* drip = dripParticles[static_cast<size_t>(particlesCounter)]) drip->Play();
      particlesCounter = (particlesCounter + 1) % static_cast<int>(dripParticles.size());
    }
  }
  // 4. Nearly empty: the level is lost, once.
  if (liquidFillAmount <= 0.1f && !drainFailed_) {
    drainFailed_ = true;
    SetItemsGameEnd();
    ScheduleFail(kReasonSpilled, 1.0f);
  }
}

void GlassCharacterController::OnPhysicsStep() {
  // A bowl torn loose drops from where it is: the ropes' last pull must not fling it off the top
  // of the screen.
  if (dropSteps_ > 0 && mRigidbody && !mRigidbody->IsKinematic()) {
    --dropSteps_;
    const Vec3 v = mRigidbody->Velocity();
    if (v.y > 0) mRigidbody->SetVelocity({v.x, 0, v.z});
  }
  if (shatterPending_) {
    shatterPending_ = false;
    // Each piece flies out from the bowl's centre, with a little lift and a spin of its own.
    const Vec3 centre = GetNode().Position();
    const Vec3 carried = mRigidbody ? mRigidbody->Velocity() : Vec3{};
    float spin = 6;
    for (engine::Node* piece : brokenItemsTransforms) {
      auto* body = piece ? piece->GetComponent<engine::RigidBody>() : nullptr;
      if (!body) continue;
      const Vec3 out = piece->Position() - centre;
      const Vec3 dir = out.Length() > 0.00001f ? out.Normalized() : Vec3{0, 1, 0};
      body->SetVelocity(carried + (dir + Vec3{0, 0.6f, 0}) * shatterSpeed);
      body->SetAngularVelocity({0, 0, spin});
      spin = -spin * 1.3f;
    }
  }
}

void GlassCharacterController::OnTriggerBegin(engine::Collider& other) {
  // A won glass settles in the zone and is safe there: spikes it slides past on its way to the
  // zone's centre would otherwise break it and fail the level after the win, or the next one.
  if (isBroken || isWon || !other.CompareTag("Trap")) return;
  SevereRig(kReasonBroke);
  BreakGlass();
}

void GlassCharacterController::BreakGlass() {
  if (realBowl) realBowl->SetActive(false);
  if (fakeBowl) fakeBowl->SetActive(true);
  shatterPending_ = true;
  // The water goes with the glass: a splash of drops from the rim.
  if (dripSpawner && dripSpawner->GetNode().IsActiveInHierarchy()) dripSpawner->Spawn(shatterDrops);
}

void GlassCharacterController::SevereRopeConnections() { SevereRig(kReasonRopeTore); }

void GlassCharacterController::SevereRig(const char* reason) {
  if (isBroken) return;
  isBroken = true;
  if (mSpringConnection) mSpringConnection->SetEnabled(false);
  for (DragMoverObject* handle : dragMoverObjects) {
    if (handle) handle->SevereRopeConnection();
  }
  SetItemsGameEnd();
  dropSteps_ = 15;
  ScheduleFail(reason, 2.0f);
}

void GlassCharacterController::ScheduleFail(const char* reason, float afterSeconds) {
  if (failScheduled_) return;
  failScheduled_ = true;
  failReason = reason;
  RunAfter(afterSeconds, FailLevel);
}

void GlassCharacterController::OnHandleSevered() {
  if (isBroken || isWon || failScheduled_) return;
  for (const DragMoverObject* handle : dragMoverObjects) {
    if (handle && handle->HoldsRope()) return;
  }
  // Nothing holds the bowl any more: it falls, and the level is lost as by a tear.
  if (mSpringConnection) mSpringConnection->SetEnabled(false);
  SetItemsGameEnd();
  ScheduleFail(kReasonRopesLost, 2.0f);
}

void GlassCharacterController::OnLevelWon(Vec3 zoneCentre) {
  isWon = true;
  zoneCentre_ = {zoneCentre.x, zoneCentre.y, GetNode().Position().z};
  // Held still, the ropes can no longer swing it over the zone's edge.
  if (mRigidbody) mRigidbody->SetKinematic(true);
}

engine::Node* GlassCharacterController::Spout() const {
  return !dripParticles.empty() && dripParticles[0] ? dripParticles[0]->GetNode().Parent() : nullptr;
}

void GlassCharacterController::SetItemsGameEnd() {
  for (DragMoverObject* handle : dragMoverObjects) {
    if (handle) handle->OnGameEnd();
  }
}

Vec3 GlassCharacterController::GetMidPoint() const {
  return springObjectMidFinder ? springObjectMidFinder->GetNode().Position() : GetNode().Position();
}

void GlassCharacterController::SetRotationOnffset(float offset) { rotationOffset = offset; }

std::vector<Vec3> GlassCharacterController::GetHandlePositions(Vec3 charPosition) const {
  (void)charPosition;
  std::vector<Vec3> out(4);
  for (size_t i = 0; i < myTouchPoints.size() && i < out.size(); ++i) {
    if (myTouchPoints[i]) out[i] = myTouchPoints[i]->Position();
  }
  return out;
}

void GlassCharacterController::RunAfter(float sec, std::function<void()> onComplete) {
  StartRoutine(util::AccumulatingDelay(GetTime(), sec, std::move(onComplete)));
}

}  // namespace game
