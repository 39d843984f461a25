#pragma once
// An obstacle with an intact and a broken form. A carried item ("Equipable") or a trap ("Trap")
// reaching it runs the scene's action list once per load (usually bound to one of the two
// `ActionDeactivateItem` forms); a cannon's projectile crashes it directly. A load makes it whole.

#include "engine/core/component.h"
#include "engine/scene_data/action_list.h"
#include "game/flow/level_item.h"
#include "util/motion/position_rotation_values.h"

namespace engine {
class Collider;
class MeshRenderer;
class Node;
class ParticleEmitter;
}  // namespace engine

namespace game {

class CrashableItem : public engine::Component, public ILevelItem {
 public:
  /// Crash effect.
  engine::ParticleEmitter* pSystem = nullptr;
  /// The intact form's visible mesh and its collider.
  engine::MeshRenderer* mRenderer = nullptr;
  engine::Collider* mCollider = nullptr;
  /// Run the first time a carried item or a trap reaches the item in a load.
  engine::ActionList triggerAction;
  /// The broken form (shown when crashed), may be absent.
  engine::Node* activeOnCrashObj = nullptr;
  /// Shown while intact, hidden when crashed; may be absent.
  engine::Node* unActiveOnCrashObj = nullptr;
  /// Reached or crashed since the last load.
  bool isActivated = false;
  /// Local pose of the broken form, recorded at every load.
  util::PositionRotationValues activeCrashObjectPosRotV;

  void OnLevelINIT() override;
  /// Clears `isActivated` only: a crashed item stays broken until the next load.
  void OnLevelRESET() override;

  /// Crash: the intact form goes, the broken form shows at its recorded pose, the effect plays.
  void ActionDeactivateItem();
  /// Crash and switch `closeObject` off as well.
  void ActionDeactivateItem(engine::Node* closeObject);

  void OnTriggerBegin(engine::Collider& other) override;

 private:
  void SetItemActive(bool isActive);
};

}  // namespace game
