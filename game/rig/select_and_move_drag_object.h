#pragma once
// A drag object for a rope end, driven by pointer presses on its own collider: while held it tracks
// the pointer (keeping the grab offset and its depth from the camera) with its drive on; released,
// it stays put (kinematic) unless it sits in a "Finish" snap trigger, where it is left to physics.
// It colours its rope by stretch.

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {
class RigidBody;
class Rope;
}  // namespace engine

namespace game {

class TargetMatching;

class SelectAndMoveDragObject : public engine::Component {
 public:
  engine::Rope* mRope = nullptr;
  bool isFollowingMouse = false;
  /// Screen position (pixels) and depth from the camera at grab time.
  engine::Vec3 screenPoint;
  /// Object position minus the pointer's world point at grab time.
  engine::Vec3 offset;
  engine::RigidBody* mRgbd = nullptr;
  TargetMatching* targetMatching = nullptr;
  /// Inside a "Finish" trigger; set from the first frame until it leaves one.
  bool isSnap = false;
  engine::Color stdColor = engine::Color::White();
  engine::Color redColor = engine::Color::Red();
  float minLengthValue = 0;
  float maxLengthValue = 0;

  void OnStart() override;
  void OnPhysicsStep() override;
  void OnPointerDown() override;
  void OnPointerUp() override;
  void OnTriggerBegin(engine::Collider& other) override;
  void OnTriggerEnd(engine::Collider& other) override;

 private:
  engine::Vec3 PointerWorldPoint() const;
};

}  // namespace game
