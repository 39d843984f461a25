#pragma once
// An item that a drag handle picks up by touching it (a cannon ball): it then glides after the
// handle, and carried into a "CrashObj" trigger whose node is an `IInteraction` receiver (a cannon)
// it is handed over to that receiver.

#include "engine/core/component.h"
#include "engine/math/vec.h"
#include "game/flow/level_item.h"
#include "util/motion/position_rotation_values.h"

namespace engine {
class Collider;
class Node;
}  // namespace engine

namespace game {

class DragMoverObject;

class EquipableItem : public engine::Component, public ILevelItem {
 public:
  /// Follow rate, per second.
  float followSpeed = 0;
  /// Length added to the glass-to-handle distance along the line the item faces.
  float distMul = 0;
  /// World offset from the handle's position to the item's target position.
  engine::Vec3 followOffset;
  /// The handle followed; none when not following.
  DragMoverObject* dragMoverObject = nullptr;
  bool isFollowing = false;
  /// The followed handle's node.
  engine::Node* dragMoverTr = nullptr;
  /// The glass's node, taken when following starts (null when there is no glass).
  engine::Node* charTransf = nullptr;
  /// The item's local pose, recorded at every load.
  util::PositionRotationValues cannonBallPosRot;
  /// The item's own collider; the first collider of its node unless set in the scene.
  engine::Collider* mCollider = nullptr;

  void OnLevelINIT() override;
  /// Stops following and puts the item back at its recorded pose; its node and collider stay as
  /// they are until the next load.
  void OnLevelRESET() override;

  void OnFrame() override;
  void OnTriggerBegin(engine::Collider& other) override;

 private:
  void Face();
};

}  // namespace game
