/*
 * Emits short-lived particles from a node and moves, fades and removes them. Play starts emission
 * with a burst, and Advance ages the living particles before it emits new ones from the rate. Both
 * go through Emit, which enforces the particle cap. Stopping without clearing lets the living
 * particles finish.
 */
#include "engine/render/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/math/scalar.h"
#include "engine/render/render_world.h"

namespace engine {

void ParticleEmitter::OnCreate() {
  // Zero is replaced because xorshift would never leave it.
  rng_ = def.seed ? def.seed : 1;
  GetScene().System<RenderWorld>().Add(*this);
}

void ParticleEmitter::OnEnable() {
  if (def.playOnEnable) Play();
}

void ParticleEmitter::OnDisable() {
  // A switched-off effect is gone, as on screen.
  Stop(true);
}

void ParticleEmitter::Play() {
  emitting_ = true;
  playTime_ = 0;
  rateCarry_ = 0;
  ++playCount_;
  Emit(def.burst);
}

void ParticleEmitter::Stop(bool clear) {
  emitting_ = false;
  if (clear) particles_.clear();
}

float ParticleEmitter::Random01() {
  // xorshift32: cheap, and the same sequence on every run.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleEmitter::Emit(int count) {
  if (!IsCreated()) return;
  const Node& node = GetNode();
  const Vec3 origin = node.Position();
  const Quat rotation = node.Rotation();
  // Particles over the cap are dropped, not queued for later.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < def.maxParticles; ++i) {
    // A direction within `spread` degrees of the node's up axis, in the node's x-y plane and out of it.
    const float tilt = (Random01() * 2 - 1) * def.spread * math::kDegToRad;
    const float turn = Random01() * 2 * 3.14159265f;
    // Tilt leans away from the y axis and turn spins around it; a tilt of 0 gives (0, 1, 0),
    // straight along the node's up.
    const Vec3 local{std::sin(tilt) * std::cos(turn), std::cos(tilt), std::sin(tilt) * std::sin(turn)};
    Particle p;
    p.position = origin;
    p.velocity = rotation * local * (def.speed * (0.75f + 0.5f * Random01()));
    p.lifetime = def.lifetime * (0.8f + 0.4f * Random01());
    p.size = def.size;
    p.color = def.color;
    particles_.push_back(p);
  }
}

void ParticleEmitter::Advance(float seconds, Vec3 gravity) {
  if (seconds <= 0) return;
  for (Particle& p : particles_) {
    p.velocity += gravity * (def.gravityScale * seconds);
    p.position += p.velocity * seconds;
    p.age += seconds;
    // Taken from the definition's alpha each time, so the fade is linear and does not compound: a
    // quarter through its life a particle has 0.75 of it.
    p.color.a = def.color.a * std::max(0.0f, 1 - p.age / p.lifetime);
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  if (!emitting_) return;
  playTime_ += seconds;
  rateCarry_ += def.rate * seconds;
  const int n = static_cast<int>(rateCarry_);
  // The fraction waits for the next call: rate 30 over 0.05 seconds gives 1.5, so one is emitted
  // and 0.5 kept.
  rateCarry_ -= static_cast<float>(n);
  Emit(n);
  if (playTime_ >= def.duration) {
    if (def.loop) {
      playTime_ = 0;
      Emit(def.burst);
    } else {
      emitting_ = false;
    }
  }
}

}  // namespace engine
