#pragma once
// The finish zone: a trigger volume in which the player holds the glass until a hold timer fills.
// A ring shows the progress through its material's "_Arc2" (360: nothing held, 0: done). The time
// drains again while the glass is outside. One per scene; every level moves and re-arms it.

#include "engine/core/component.h"
#include "game/flow/level_item.h"

namespace engine {
class Collider;
class Material;
class Node;
}  // namespace engine

namespace game {

class FinishController : public engine::Component, public ILevelItem {
 public:
  /// The zone that initialised first; cleared when that zone is destroyed.
  static inline FinishController* Instance = nullptr;

  /// The material of the progress ring.
  engine::Material* radialFillMat = nullptr;
  /// Seconds the glass must be held inside; greater than 0.
  float successTime = 2;
  engine::Node* confettiHolder = nullptr;
  /// +1 while the glass is inside, -1 after it left.
  float counterDirecion = 1;
  /// Seconds of hold time so far, never below 0.
  float timerCounter = 0;
  /// The timer runs; set by the first entry of the glass after a re-arm.
  bool isTimerActive = false;
  engine::Collider* myCollider = nullptr;
  /// Property id of "_Arc2".
  int arcKeyID = -1;
  /// Armed.
  bool isActive = false;

  void OnLevelINIT() override;
  void OnLevelRESET() override;
  /// The level was won: the trigger goes off at once.
  void OnLevelEnd();
  /// Re-arms the timer and the ring.
  void ResetFinish();

  void OnCreate() override;
  void OnFrame() override;
  void OnTriggerBegin(engine::Collider& other) override;
  void OnTriggerEnd(engine::Collider& other) override;
  void OnDestroy() override;

 private:
  void SetArc(float degrees);
};

}  // namespace game
