/*
 * Moves its node towards the average position of the non-null listed nodes, by a share that grows
 * with the step's length.
 */
#include "game/rig/spring_object_mid_finder.h"

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/math/scalar.h"

namespace game {

using engine::Vec3;

Vec3 SpringObjectMidFinder::Midpoint() const {
  Vec3 sum;
  int count = 0;
  for (const engine::Node* n : transforms) {
    if (!n) continue;
    sum += n->Position();
    ++count;
  }
  // With nothing to follow the tracker stays where it is.
  return count > 0 ? sum / static_cast<float>(count) : GetNode().Position();
}

void SpringObjectMidFinder::Step(float seconds) {
  engine::Node& self = GetNode();
  const Vec3 p = self.Position();
  // Clamping stops a long step from overshooting: at speed 5, 0.02 s covers 0.1 of the gap and 0.5
  // s covers it all.
  const float k = engine::math::Clamp01(itemMoveSpeed * seconds);
  self.SetPosition(p + (Midpoint() - p) * k);
}

void SpringObjectMidFinder::SetToMiddle() { Step(GetTime().DeltaTime()); }

void SpringObjectMidFinder::OnPhysicsStep() { Step(GetTime().FixedDeltaTime()); }

}  // namespace game
