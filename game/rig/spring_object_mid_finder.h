#pragma once
// A node that eases towards the centroid of a set of nodes, one step per physics step.

#include <vector>

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {
class Node;
}

namespace game {

class SpringObjectMidFinder : public engine::Component {
 public:
  std::vector<engine::Node*> transforms;
  /// Fraction of the way to the centroid covered per second (clamped to a whole step).
  float itemMoveSpeed = 0;

  /// One easing step now, with the current frame (or step) time.
  void SetToMiddle();

  void OnPhysicsStep() override;

 private:
  engine::Vec3 Midpoint() const;
  void Step(float seconds);
};

}  // namespace game
