#pragma once
// Liquid drops that blend into blobs where they touch (drawn as metaballs): while its node is
// active the spawner emits drops from the node, at a steady `rate` and in proportion to what its
// `source` liquid loses, and the drops fall and fade. Plain data for the renderer; stepped by the
// `RenderWorld` with the scaled frame time.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {

struct Drop {
  Vec3 position;
  Vec3 velocity;
  float age = 0;
  float lifetime = 1;
  /// World radius of the blob.
  float radius = 0.05f;
};

class LiquidVolume;

class DropSpawner : public Component {
 public:
  /// The liquid whose losses pour out here (a glass's spout); nullptr: none.
  LiquidVolume* source = nullptr;
  /// Drops per whole level the source loses (a level falling from 0.8 to 0.3 pours 0.5 of this);
  /// a fall of more than a quarter in one frame is an emptying, which pours nothing.
  float dropsPerLevel = 0;
  /// Drops per second while the node is active (0: only the ones asked for with `Spawn`).
  float rate = 0;
  float lifetime = 1.5f;
  float radius = 0.06f;
  /// Start speed along the node's down axis, with a little sideways scatter.
  float speed = 0.5f;
  float scatter = 0.3f;
  float gravityScale = 1;
  Color color{0.25f, 0.6f, 1.0f, 0.8f};
  int maxDrops = 64;
  uint32_t seed = 7;

  /// Emits `count` drops now (no more than `maxDrops` alive).
  void Spawn(int count);
  const std::vector<Drop>& Drops() const { return drops_; }
  /// Drops emitted since the scene was built.
  int SpawnedCount() const { return spawned_; }

  /// One frame (the `RenderWorld` calls it).
  void Advance(float seconds, Vec3 gravity);

  void OnDisable() override;
  void OnCreate() override;

 private:
  float Random01();

  std::vector<Drop> drops_;
  float carry_ = 0;
  float lossCarry_ = 0;
  float lastLevel_ = -1;
  uint32_t rng_ = 0;
  int spawned_ = 0;
};

}  // namespace engine
