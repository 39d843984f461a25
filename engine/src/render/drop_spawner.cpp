#include "engine/render/drop_spawner.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/render/liquid_volume.h"
#include "engine/render/render_world.h"

namespace engine {

void DropSpawner::OnCreate() {
  rng_ = seed ? seed : 7;
  GetScene().System<RenderWorld>().Add(*this);
}

void DropSpawner::OnDisable() {
  // Switched off, the blobs are gone (the glass switches its spawner off with a reset level).
  drops_.clear();
  carry_ = 0;
  lossCarry_ = 0;
  lastLevel_ = -1;
}

float DropSpawner::Random01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void DropSpawner::Spawn(int count) {
  // Most frames spawn nothing: no pose to work out then.
  if (!IsCreated() || count <= 0) return;
  const Node& node = GetNode();
  const Vec3 origin = node.Position();
  const Vec3 down = node.Rotation() * Vec3::Down();
  const Vec3 side = node.Rotation() * Vec3::Right();
  for (int i = 0; i < count && static_cast<int>(drops_.size()) < maxDrops; ++i) {
    Drop d;
    d.position = origin + side * ((Random01() - 0.5f) * radius);
    d.velocity = down * speed + side * ((Random01() * 2 - 1) * scatter);
    d.lifetime = lifetime * (0.8f + 0.4f * Random01());
    d.radius = radius * (0.7f + 0.6f * Random01());
    drops_.push_back(d);
    ++spawned_;
  }
}

void DropSpawner::Advance(float seconds, Vec3 gravity) {
  if (seconds <= 0) return;
  for (Drop& d : drops_) {
    d.velocity += gravity * (gravityScale * seconds);
    d.position += d.velocity * seconds;
    d.age += seconds;
  }
  drops_.erase(std::remove_if(drops_.begin(), drops_.end(), [](const Drop& d) { return d.age >= d.lifetime; }),
               drops_.end());
  carry_ += rate * seconds;
  if (source) {
    // Only losses pour: a level that rises (a fill) spawns nothing.
    const float level = source->Level();
    // A level that falls by more than a quarter in one frame was emptied (a level reset), not poured.
    const float loss = lastLevel_ >= 0 ? lastLevel_ - level : 0;
    if (loss > 0 && loss <= 0.25f) lossCarry_ += loss * dropsPerLevel;
    lastLevel_ = level;
  }
  const int n = static_cast<int>(carry_) + static_cast<int>(lossCarry_);
  carry_ -= std::floor(carry_);
  lossCarry_ -= std::floor(lossCarry_);
  Spawn(n);
}

}  // namespace engine
