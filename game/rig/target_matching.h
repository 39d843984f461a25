#pragma once
// A target drive whose target is another node's pose, read every physics step.

#include "game/rig/rigidbody_matching_base.h"

namespace game {

class TargetMatching : public RigidbodyMatchingBase {
 public:
  engine::Node* Target = nullptr;

  void OnPhysicsStep() override;
};

}  // namespace game
