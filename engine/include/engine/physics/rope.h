#pragma once
// A rope: a chain of point masses between two attachment nodes, simulated with the rigid bodies.
// Each end is pinned to its attachment node (to the rigid body on that node or above it, which the
// rope then pulls) unless a `RopeConnection` for that end is disabled.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {

class Node;
class PhysicsWorld;
namespace physics_detail {
struct RopeRecord;
struct WorldImpl;
}

enum class RopeEnd { Start, End };

struct RopeDef {
  Node* start = nullptr;
  Node* end = nullptr;
  /// Number of links of the chain.
  int segments = 20;
  /// Kilograms of the whole rope.
  float mass = 0.2f;
  /// World units; 0: `slack` times the distance between the ends when the rope is built.
  float restLength = 0;
  float slack = 1;
  /// Position solver iterations per substep: more is stiffer and costs more.
  int iterations = 16;
  /// Link stiffness, 0..1.
  float stiffness = 1;
  /// How firmly a pinned end follows its body, 0..1.
  float anchorHardness = 0.7f;
  /// Collision margin of the rope's points, world units.
  float margin = 0.02f;
  /// The rope collides with solid colliders (never with the bodies its ends are pinned to).
  bool collisions = true;
  /// Energy loss of the rope's motion, 0..1.
  float damping = 0;
  /// Whether the rope collides with the body of each attachment (the body on that node or above it).
  /// By default it wraps round the body at its start (a bowl) and passes through the small body at
  /// its end (a handle, whose centre holds the end).
  bool collideWithStartBody = true;
  bool collideWithEndBody = false;
};

class Rope : public Component {
 public:
  Rope() = default;
  explicit Rope(const RopeDef& def) : def_(def) {}
  ~Rope() override;

  const RopeDef& Def() const { return def_; }
  /// Settings read when the rope is built (on its first physics step or query).
  RopeDef& MutableDef() { return def_; }
  Node* Attachment(RopeEnd end) const { return end == RopeEnd::Start ? def_.start : def_.end; }
  /// A node destroyed under a pinned end lets that end go.
  void ForgetAttachment(const Node& node) {
    if (def_.start == &node) def_.start = nullptr;
    if (def_.end == &node) def_.end = nullptr;
  }

  /// Sum of the current link lengths, world units (the rest length before the rope is built).
  float CurrentLength() const;
  /// Sum of the links' rest lengths, world units.
  float RestLength() const;
  bool Collisions() const { return def_.collisions; }
  /// Applied from the next step.
  void SetCollisions(bool on);
  float Damping() const { return def_.damping; }
  /// Energy-loss factor 0..1, applied from the next step.
  void SetDamping(float factor);
  bool IsPinned(RopeEnd end) const { return pinned_[end == RopeEnd::Start ? 0 : 1]; }
  /// Pins or releases an end; takes effect before the next step. Pinning puts the end on its
  /// attachment node.
  void SetPinned(RopeEnd end, bool pinned);
  /// World positions of the chain's points, start to end (the two ends before it is built).
  std::vector<Vec3> Points() const;
  /// Lays the chain out straight between its two attachments and at rest, at the next sync (before
  /// the next step or query), as a rope is built: whatever shape it was left in (torn off, hanging,
  /// wound round a wall) is gone. The rest lengths stay.
  void LayStraight() { layStraight_ = true; }

  /// Colour properties of the rope's own renderer, by property name ("_Color").
  void SetColor(std::string_view property, Color color);
  std::optional<Color> GetColor(std::string_view property) const;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;


 private:
  friend struct physics_detail::WorldImpl;
  void SetRecord(physics_detail::RopeRecord* record) { record_ = record; }
  void OnSceneChanged(Scene& from) override;
  RopeDef def_;
  PhysicsWorld* world_ = nullptr;
  physics_detail::RopeRecord* record_ = nullptr;
  bool pinned_[2] = {true, true};
  bool layStraight_ = false;
  std::vector<Vec3> carriedPoints_;  // the chain's points, carried across a scene change
  std::vector<std::pair<std::string, Color>> colors_;
};

/// Pins one end of a rope while enabled and releases it while disabled. The rope is `rope`, or the
/// rope on the connection's own node when that is null.
class RopeConnection : public Component {
 public:
  RopeConnection() = default;
  RopeConnection(Rope* rope, RopeEnd end) : rope_(rope), end_(end) {}

  Rope* GetRope() const;
  void SetRope(Rope* rope) { rope_ = rope; }
  RopeEnd End() const { return end_; }
  void SetEnd(RopeEnd end) { end_ = end; }

  /// A connection that starts switched off leaves its end free from the start.
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  Rope* rope_ = nullptr;
  RopeEnd end_ = RopeEnd::End;
};

}  // namespace engine
