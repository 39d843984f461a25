#pragma once
// The pieces of something broken: when the node comes on, each child flies off in a fan from where
// it stands, spins and falls, and goes off after `lifetime` seconds. Nothing collides (the pieces
// are for the eye, so a broken crate cannot trip the bowl); when the node goes off again (a level's
// load makes the crate whole) the pieces are put back where they started.

#include <vector>

#include "engine/core/component.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace engine {
class ComponentRegistry;
class Node;
}  // namespace engine

namespace game {

class FallingPieces : public engine::Component {
 public:
  /// Downward acceleration, world units a second squared.
  float gravity = 14.0f;
  /// Speed each piece leaves with, world units a second.
  float burstSpeed = 2.5f;
  /// Turn of each piece, degrees a second (the sign alternates from piece to piece).
  float spin = 240.0f;
  /// Seconds after which the pieces go off.
  float lifetime = 1.6f;

  void OnEnable() override;
  void OnFrame() override;
  void OnDisable() override;

 private:
  struct Piece {
    engine::Node* node = nullptr;
    engine::Vec3 startPosition;
    engine::Quat startRotation;
    engine::Vec3 velocity;
  };
  std::vector<Piece> pieces_;
  float age_ = 0.0f;
};

/// Registers "FallingPieces": fields `gravity`, `burstSpeed`, `spin`, `lifetime`.
void RegisterFallingPieces(engine::ComponentRegistry& registry);

}  // namespace game
