#pragma once
// A trap door lock: a switch that a drag handle flips by hitting it. On (green) eases the two door
// leaves to their final positions and the lock's handle to its active angle; off (red) eases them
// back to where they stood at the load. The easing runs every frame, so a hit in mid-motion
// simply reverses it.

#include "engine/core/component.h"
#include "engine/math/vec.h"
#include "game/flow/level_item.h"

namespace engine {
class Collider;
class Node;
}  // namespace engine

namespace game {

class TrapDoorLockController : public engine::Component, public ILevelItem {
 public:
  /// The lock moves its parts every frame; on from load until reset.
  bool isActive = false;
  /// The lock's handle (lever).
  engine::Node* handle = nullptr;
  /// Local rotation of the handle while the lock is on / off, Euler degrees.
  engine::Vec3 handleActiveRot;
  engine::Vec3 handleUnactiveRot;
  /// The two door leaves.
  engine::Node* moveItemLeft = nullptr;
  engine::Node* moveItemRight = nullptr;
  /// Shown while the lock is off / on.
  engine::Node* redRef = nullptr;
  engine::Node* greenRef = nullptr;
  /// Local positions of the leaves while the lock is on.
  engine::Vec3 leftFinalPos;
  engine::Vec3 rightFinalPos;
  /// Easing rates of the leaves and of the handle, per second.
  float moveSpeedItem = 0;
  float moveSpeedHandle = 0;
  /// Local positions of the leaves, recorded at every load.
  engine::Vec3 leftStartPos;
  engine::Vec3 rightStartPos;
  /// false: off (red); true: on (green).
  bool currentLockState = false;

  void OnLevelINIT() override;
  void OnLevelRESET() override;

  void OnFrame() override;
  /// A handle that bumps into the switch, or enters it when the switch is a trigger, flips it.
  void OnContactBegin(engine::Collider& other) override;
  void OnTriggerBegin(engine::Collider& other) override;
};

}  // namespace game
