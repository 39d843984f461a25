/*
 * Throws a node's children outward when the node is enabled and moves them by hand each frame,
 * without physics. OnEnable records each start pose and velocity, OnFrame advances them until the
 * lifetime is over, and OnDisable needs those records to put the pieces back.
 */
#include "game/items/falling_pieces.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/math/scalar.h"
#include "engine/scene_data/registry.h"

namespace game {

void FallingPieces::OnEnable() {
  pieces_.clear();
  age_ = 0.0f;
  engine::Node& node = GetNode();
  const size_t count = node.ChildCount();
  for (size_t i = 0; i < count; ++i) {
    engine::Node& child = node.Child(i);
    // A fan from 40 to 140 degrees, in child order: the same break looks the same every time,
    // so a replayed run draws what it drew before.
    const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.5f;
    // Three pieces get t = 0, 0.5 and 1 and leave at 140, 90 and 40 degrees; a single piece takes
    // t = 0.5 and goes straight up.
    const float angle = (140.0f - 100.0f * t) * engine::math::kDegToRad;
    const engine::Vec3 velocity{burstSpeed * std::cos(angle), burstSpeed * std::sin(angle), 0.0f};
    pieces_.push_back({&child, child.LocalPosition(), child.LocalRotation(), velocity});
    child.SetActive(true);
  }
}

void FallingPieces::OnFrame() {
  if (pieces_.empty() || age_ >= lifetime) return;  // nothing let go, or all gone off already
  const float dt = GetTime().DeltaTime();
  age_ += dt;
  if (age_ >= lifetime) {
    for (Piece& p : pieces_) p.node->SetActive(false);
    return;
  }
  for (size_t i = 0; i < pieces_.size(); ++i) {
    Piece& p = pieces_[i];
    p.velocity.y -= gravity * dt;
    // At the default spin a frame of 1/60 s turns a piece by 4 degrees, even indices one way and
    // odd ones the other.
    const float turn = (i % 2 == 0 ? spin : -spin) * dt;
    p.node->SetPositionAndRotation(p.node->Position() + p.velocity * dt,
                                   engine::Quat::AngleAxis(turn, engine::Vec3{0, 0, 1}) * p.node->Rotation());
  }
}

void FallingPieces::OnDisable() {
  for (Piece& p : pieces_) {
    // The start pose is local, so a piece returns to its place under the node even if the node has
    // moved meanwhile.
    p.node->SetLocalPosition(p.startPosition);
    p.node->SetLocalRotation(p.startRotation);
    p.node->SetActive(true);
  }
  pieces_.clear();
  age_ = 0.0f;
}

void RegisterFallingPieces(engine::ComponentRegistry& registry) {
  registry.Register<FallingPieces>("FallingPieces")
      .Field("gravity", &FallingPieces::gravity)
      .Field("burstSpeed", &FallingPieces::burstSpeed)
      .Field("spin", &FallingPieces::spin)
      .Field("lifetime", &FallingPieces::lifetime);
}

}  // namespace game
