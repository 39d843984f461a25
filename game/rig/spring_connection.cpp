/*
 * Caches both bodies and A's start position on the first frame, then pulls A back on each physics
 * step in which the link is overstretched.
 */
#include "game/rig/spring_connection.h"

#include "engine/core/node.h"
#include "engine/physics/rigid_body.h"

namespace game {

using engine::Vec3;

void SpringConnection::OnStart() {
  rbA = TransformA ? TransformA->GetComponent<engine::RigidBody>() : nullptr;
  rbB = TransformB ? TransformB->GetComponent<engine::RigidBody>() : nullptr;
  if (TransformA) initialPositionA = TransformA->Position();
}

void SpringConnection::OnPhysicsStep() {
  // A needs a body to be pulled; B may lack one and then counts as standing still.
  if (!rbA || !TransformA || !TransformB) return;
  const Vec3 v = TransformB->Position() - TransformA->Position();
  const float d = v.Length();
  if (d <= maxDistLength) return;
  const Vec3 u = v.Normalized();
  // With the defaults, a distance of 7 gives (7 - 5) * 10 = 20 towards B. Damping is added only
  // while overstretched, so a slack link does not slow A.
  rbA->AddForce(u * ((d - maxDistLength) * springForce));
  const Vec3 velocityB = rbB ? rbB->Velocity() : Vec3{};
  rbA->AddForce((rbA->Velocity() - velocityB) * -damping);
}

void SpringConnection::ResetPosition() {
  if (!TransformA) return;
  TransformA->SetPosition(initialPositionA);
  // Clearing the velocity keeps A from carrying its old motion on from the restored position.
  if (rbA) rbA->SetVelocity(Vec3{});
}

}  // namespace game
