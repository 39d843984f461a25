/*
 * Times how long the bowl stays in a trigger volume and announces the win when the time is
 * reached. Entry and exit only set the counting direction; the frame update moves the timer,
 * redraws the ring and notifies the game manager and the glass. A load must come first, since it
 * sets the `isActive` that gates these callbacks.
 */
#include "game/rig/finish_controller.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "game/flow/game_manager.h"
#include "game/rig/glass_character_controller.h"

namespace game {

void FinishController::OnCreate() { arcKeyID = engine::PropertyId("_Arc2"); }

void FinishController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void FinishController::SetArc(float degrees) {
  if (radialFillMat) radialFillMat->SetFloat(arcKeyID, degrees);
}

void FinishController::OnLevelINIT() {
  if (!Instance) Instance = this;
  if (!myCollider) myCollider = GetNode().GetComponent<engine::Collider>();
  isActive = true;
  ResetFinish();
  if (myCollider) myCollider->SetEnabled(true);
}

void FinishController::ResetFinish() {
  isTimerActive = false;
  timerCounter = 0;
  SetArc(360);
  if (myCollider) myCollider->SetEnabled(true);
  if (confettiHolder) confettiHolder->SetActive(false);
}

void FinishController::OnLevelRESET() { isActive = false; }

void FinishController::OnLevelEnd() {
  if (myCollider) myCollider->SetEnabled(false);
}

void FinishController::OnTriggerBegin(engine::Collider& other) {
  if (!isActive || !other.CompareTag("Bowl")) return;
  counterDirecion = 1;
  isTimerActive = true;
}

void FinishController::OnTriggerEnd(engine::Collider& other) {
  if (!isActive || !other.CompareTag("Bowl")) return;
  // The timer keeps running, so the held time drains instead of vanishing.
  counterDirecion = -1;
}

void FinishController::OnFrame() {
  if (!isActive || !isTimerActive) return;
  // Without the floor at 0, time spent outside would have to be made up on return.
  timerCounter = std::max(0.0f, timerCounter + counterDirecion * GetTime().DeltaTime());
  if (timerCounter >= successTime) {
    // Disarming here keeps the win from firing again before the next load.
    isActive = false;
    timerCounter = 0;
    if (confettiHolder) confettiHolder->SetActive(true);
    if (GameManager::Instance) GameManager::Instance->OnLevelSuccess();
    if (GlassCharacterController* glass = GlassCharacterController::Instance) {
      glass->SetItemsGameEnd();
      glass->OnLevelWon(GetNode().Position());
    }
    isTimerActive = false;
    if (myCollider) myCollider->SetEnabled(false);
    SetArc(0);
    return;
  }
  // With 0.5 of 2 seconds held, the arc is 0.75 * 360 = 270 degrees.
  SetArc((1 - timerCounter / successTime) * 360);
}

}  // namespace game
