#pragma once
// A particle emitter: a short burst or a stream of small points that fly from the emitter's node,
// fall under gravity and fade. Headless runs simulate them as data (positions, ages); the desktop
// draws them. Stepped by the `RenderWorld` once per frame with the scaled frame time.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {

struct Particle {
  /// World position and velocity (units, units per second).
  Vec3 position;
  Vec3 velocity;
  /// Seconds since it was emitted, and its whole life.
  float age = 0;
  float lifetime = 1;
  /// Diameter in world units.
  float size = 0.1f;
  Color color = Color::White();
};

struct ParticleEmitterDef {
  /// Seconds of emission per play; with `loop` it starts again at the end.
  float duration = 1;
  bool loop = false;
  /// Plays when the node goes active (and when the scene is built with it active).
  bool playOnEnable = false;
  /// Particles emitted at once when a play starts.
  int burst = 10;
  /// Particles per second while emitting (besides the burst).
  float rate = 0;
  float lifetime = 1;
  /// Start speed, units per second, along a direction within `spread` degrees of the node's up axis.
  float speed = 2;
  float spread = 30;
  /// Multiplies the world's gravity (0: particles fly straight).
  float gravityScale = 1;
  float size = 0.1f;
  Color color = Color::White();
  /// No more than this many live particles; further ones are not emitted.
  int maxParticles = 200;
  /// Seed of the emitter's own random sequence (runs are repeatable).
  uint32_t seed = 1;
};

class ParticleEmitter : public Component {
 public:
  ParticleEmitter() = default;
  explicit ParticleEmitter(const ParticleEmitterDef& def) : def(def) {}

  ParticleEmitterDef def;

  /// Starts a play: the burst at once, then `rate` for `duration` seconds. Playing again restarts.
  void Play();
  /// Stops emitting; live particles fly on until they die, unless `clear`.
  void Stop(bool clear = false);
  /// Emitting, or particles still alive.
  bool IsPlaying() const { return emitting_ || !particles_.empty(); }
  bool IsEmitting() const { return emitting_; }
  /// Plays started since the scene was built.
  int PlayCount() const { return playCount_; }

  const std::vector<Particle>& Particles() const { return particles_; }

  /// One frame of the simulation (the `RenderWorld` calls it).
  void Advance(float seconds, Vec3 gravity);

  void OnEnable() override;
  void OnDisable() override;
  void OnCreate() override;

 private:
  void Emit(int count);
  float Random01();

  std::vector<Particle> particles_;
  bool emitting_ = false;
  float playTime_ = 0;
  float rateCarry_ = 0;
  uint32_t rng_ = 0;
  int playCount_ = 0;
};

}  // namespace engine
