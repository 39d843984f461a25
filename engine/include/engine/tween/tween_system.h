#pragma once
// Tweens: node poses (and plain floats) animated over time, advanced once per frame in the routine
// phase, right after the routines resumed. One tween system per scene:
//
//   TweenSystem& tweens = TweenSystem::Of(node);
//   TweenDef def;
//   def.duration = 0.5f;
//   def.ease = EaseType::OutBack;
//   def.onComplete = [] { ... };
//   TweenHandle h = tweens.Move(node, {0, 2, 0}, def);
//   tweens.Kill(h);                       // stops where it is, no completion call
//
// Timing. A tween made in a frame first advances in the next frame's tween phase (like a routine's
// wait), so a tween of 1 s at a steady 0.25 s frame ends in the 4th frame after it was made. It
// reads its start values when it starts, after its delay. It runs on scaled game time (a time scale
// of 0 holds it where it is) unless `TweenDef::unscaledTime` is set. Overshooting curves (back,
// elastic, spring) overshoot the target in between; the last step sets the exact end value.
//
// Lifetime. A tween of a node stops silently (no completion call) when the node is destroyed, goes
// inactive in the hierarchy or leaves this scene. A stopped or finished tween's handle stays safe
// to use: `IsActive` says false and `Kill` does nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/scene.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"
#include "engine/tween/ease.h"

namespace engine {

/// Names a tween made by a `TweenSystem`; may be empty. Unique in the process (across scenes) and
/// hashable, so it can key a map that outlives a scene.
struct TweenHandle {
  uint64_t id = 0;
  bool Empty() const { return id == 0; }
  explicit operator bool() const { return id != 0; }
  bool operator==(const TweenHandle&) const = default;
};

/// Whether a tween works on the node's world pose or its pose relative to its parent.
enum class TweenSpace { World, Local };

/// What every tween shares.
struct TweenDef {
  /// Seconds from start to end (after the delay). 0 or less ends at the first step.
  float duration = 1.0f;
  /// Seconds before the tween starts and reads its start values.
  float delay = 0.0f;
  /// Applied to the normalised time. A quick start with a soft landing is the default, as most
  /// interface and object motion wants.
  EaseType ease = EaseType::OutQuad;
  /// Runs on real frame time, ignoring the time scale (for menus shown while the game is paused).
  bool unscaledTime = false;
  /// World or local pose (move and rotate; scale is always local).
  TweenSpace space = TweenSpace::World;
  /// When the delay has passed and the start values were read.
  std::function<void()> onStart;
  /// After every step that set a value.
  std::function<void()> onUpdate;
  /// Once, after the end value was set (also on `Kill(h, true)`); never for a tween stopped otherwise.
  std::function<void()> onComplete;
};

/// How the directions of a shake are drawn.
enum class ShakeRandomness {
  /// Each direction turns by up to `randomness` degrees away from the reverse of the last one.
  Full,
  /// As `Full` with half the turn, and the strength alternating evenly: a steadier rattle.
  Harmonic,
};

/// A shake of a node's position about where it stood at the start; it always ends there.
struct ShakeDef {
  /// Largest offset along each axis, in units.
  Vec3 strength{1, 1, 1};
  /// Direction changes over the whole shake (at least 1).
  int vibrato = 10;
  /// 0..180 degrees: how far each new direction may turn from the reverse of the last.
  float randomness = 90.0f;
  /// Rounds every position to whole units (the last step still returns to the exact start).
  bool snapping = false;
  /// The offsets shrink to nothing towards the end; off keeps full strength up to the last swing.
  bool fadeOut = true;
  ShakeRandomness mode = ShakeRandomness::Full;
};

/// A punch: the value swings towards start + `punch`, back past the start and out again, smaller
/// each time, and settles on the start.
struct PunchDef {
  /// Offset of the first swing: units for position and scale, Euler degrees for rotation.
  Vec3 punch{0, 0, 0};
  /// Forward swings over the whole punch (0 makes a single out-and-back swing).
  int vibrato = 10;
  /// 0..1: how far a back swing goes past the start, as a share of the forward swing before it.
  float elasticity = 1.0f;
};

class TweenSystem : public SceneSystem {
 public:
  static constexpr SystemOrder kOrder = SystemOrder::Tweens;
  explicit TweenSystem(Scene& scene);
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  /// The tween system of the node's scene.
  static TweenSystem& Of(Node& node) { return node.GetScene().System<TweenSystem>(); }

  /// Position to `target` (world or local per `def.space`).
  TweenHandle Move(Node& node, Vec3 target, const TweenDef& def);
  /// Rotation to `target` along the shortest way (world or local per `def.space`).
  TweenHandle Rotate(Node& node, Quat target, const TweenDef& def);
  /// Rotation to the Euler angles `degrees` (z, then x, then y) along the shortest way.
  TweenHandle Rotate(Node& node, Vec3 degrees, const TweenDef& def) { return Rotate(node, Quat::Euler(degrees), def); }
  /// Local scale to `target`.
  TweenHandle Scale(Node& node, Vec3 target, const TweenDef& def);
  /// Shakes the position (world or local per `def.space`) and ends at the start position. A shake
  /// that starts while another one shakes the node first completes that one (back at its start), so
  /// that shakes in quick succession never leave the node displaced.
  TweenHandle ShakePosition(Node& node, const ShakeDef& shake, const TweenDef& def);
  /// Punches the position, the local rotation (`punch` in Euler degrees, applied after the start
  /// rotation) or the local scale; each ends at its start value.
  TweenHandle PunchPosition(Node& node, const PunchDef& punch, const TweenDef& def);
  TweenHandle PunchRotation(Node& node, const PunchDef& punch, const TweenDef& def);
  TweenHandle PunchScale(Node& node, const PunchDef& punch, const TweenDef& def);
  /// A float from `from` to `to`, handed to `apply` at every step. With `owner` set the tween
  /// stops with that node as a node tween does; without, it runs until it ends or is killed.
  TweenHandle Float(float from, float to, std::function<void(float)> apply, const TweenDef& def, Node* owner = nullptr);

  /// Stops the tween. With `complete` it first sets the end value and makes the completion call
  /// (a tween still in its delay reads its start values for that); otherwise it stays where it is.
  void Kill(TweenHandle handle, bool complete = false);
  /// `Kill` for every tween of `node`; returns how many were stopped.
  int KillTweensOf(const Node& node, bool complete = false);
  /// Started or waiting for its delay, and not yet finished or stopped.
  bool IsActive(TweenHandle handle) const;
  /// Tweens that are active.
  size_t ActiveCount() const;
  /// Seeds the generator that shakes draw their directions from (kDefaultSeed until then).
  void Seed(uint32_t seed) { random_.seed(seed); }
  /// Every scene's shakes start from the same seed, so that a run played again with the same input
  /// (a recorded session, a level's solution) ends the same: a shake moves the camera, and with it
  /// where a finger's screen point lands in the world. A player sees no pattern in ten offsets a
  /// shake.
  static constexpr uint32_t kDefaultSeed = 20261225;

  // Frame-loop hooks.
  void AfterRoutines(float seconds) override;
  void NodeDestroyed(Node& node) override;

  /// One running tween; private to the tween code.
  struct Tween;

 private:
  TweenHandle Add(std::unique_ptr<Tween> tween);
  Tween* FindLive(TweenHandle handle) const;
  void Advance(Tween& tween, float seconds);
  void Begin(Tween& tween);
  void Finish(Tween& tween);
  void Collect();

  Scene& scene_;
  std::vector<std::unique_ptr<Tween>> tweens_;
  int iterating_ = 0;
  std::mt19937 random_{kDefaultSeed};
};

}  // namespace engine

template <>
struct std::hash<engine::TweenHandle> {
  size_t operator()(const engine::TweenHandle& h) const noexcept { return std::hash<uint64_t>{}(h.id); }
};
