#pragma once
// The camera: how the world maps to the screen and back. It looks along its node's forward
// axis (+z), with the node's up as screen up; the whole screen is its viewport.

#include <string_view>

#include "engine/core/component.h"
#include "engine/math/mat4.h"
#include "engine/math/vec.h"

namespace engine {

class ComponentRegistry;

/// A half-line in world space; `direction` has unit length.
struct Ray {
  Vec3 origin;
  Vec3 direction;
  /// The point `distance` world units along the ray.
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class Projection { Perspective, Orthographic };

/// The tag of the node whose camera `Camera::Main` prefers.
inline constexpr std::string_view kMainCameraTag = "MainCamera";

class Camera : public Component {
 public:
  /// The first enabled camera on an active node tagged "MainCamera", else the first enabled
  /// camera on an active node (depth first over the roots); nullptr when there is none.
  static Camera* Main(Scene& scene);

  Projection GetProjection() const { return projection_; }
  void SetProjection(Projection p) { projection_ = p; }
  bool IsOrthographic() const { return projection_ == Projection::Orthographic; }
  /// Vertical field of view in degrees (perspective).
  float FieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
  /// Half the height of the view in world units (orthographic).
  float OrthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float size) { orthographicSize_ = size; }
  /// Distances of the clip planes along the forward axis, in world units.
  float NearClip() const { return nearClip_; }
  void SetNearClip(float distance) { nearClip_ = distance; }
  float FarClip() const { return farClip_; }
  void SetFarClip(float distance) { farClip_ = distance; }

  /// Width / height of the runtime's screen.
  float Aspect() const;
  /// Screen size in pixels.
  Vec2 ScreenSize() const;

  /// The ray from the near plane through a screen point (pixels, origin bottom-left, y up).
  /// Perspective rays start on the near plane and point away from the camera's position;
  /// orthographic rays start on the near plane and point along the forward axis.
  Ray ScreenPointToRay(Vec2 screen) const;
  /// The world point under screen point (x, y) at `z` world units in front of the camera
  /// (measured along its forward axis).
  Vec3 ScreenToWorldPoint(Vec3 screenAndDepth) const;
  /// Screen pixels of a world point in x and y; z is its depth in front of the camera (world units
  /// along the forward axis, negative behind it).
  Vec3 WorldToScreenPoint(Vec3 world) const;

  /// World to view space. View space looks along -z with y up, the usual form for a GL renderer;
  /// the world is left-handed (z away from the camera), so the view flips z.
  Mat4 ViewMatrix() const;
  /// View to clip space, depth -1..1 between the near and far planes.
  Mat4 ProjectionMatrix() const;

 private:
  /// Half extents of the view at `depth` in world units (x, y).
  Vec2 HalfExtentsAt(float depth) const;

  Projection projection_ = Projection::Perspective;
  float fieldOfView_ = 60;
  float orthographicSize_ = 5;
  float nearClip_ = 0.3f;
  float farClip_ = 1000;
};

/// Registers "Camera" for scene files.
void RegisterCameraComponents(ComponentRegistry& registry);

}  // namespace engine
