#include "engine/camera/camera.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/scene_data/registry.h"

namespace engine {

template <>
struct EnumNames<Projection> {
  static constexpr std::array<std::pair<std::string_view, Projection>, 2> kValues{
      {{"Perspective", Projection::Perspective}, {"Orthographic", Projection::Orthographic}}};
};

namespace {

// Depth first over the active nodes below `node`, in the order of `Scene::FindComponents`: true at
// the first enabled camera on a node tagged as the main one; `firstEnabled` keeps the first enabled
// camera met on the way.
bool FindMainCamera(const Node& node, Camera*& found, Camera*& firstEnabled) {
  if (!node.IsActiveSelf()) return false;
  for (const auto& component : node.Components()) {
    auto* c = dynamic_cast<Camera*>(component.get());
    if (!c || !c->IsEnabled()) continue;
    if (node.CompareTag(kMainCameraTag)) {
      found = c;
      return true;
    }
    if (!firstEnabled) firstEnabled = c;
  }
  for (size_t i = 0; i < node.ChildCount(); ++i) {
    if (FindMainCamera(node.Child(i), found, firstEnabled)) return true;
  }
  return false;
}

}  // namespace

// Asked several times a frame (drags, hints, pointer rays, drawing): the walk stops at the main
// camera, which scenes keep near the top, rather than collecting every camera of the scene first,
// and it goes over the roots in place, allocating nothing. No cache: cameras come and go, switch
// on and off and change tags, and a cache would have to follow every one of those changes.
Camera* Camera::Main(Scene& scene) {
  Camera* found = nullptr;
  Camera* firstEnabled = nullptr;
  for (size_t i = 0; i < scene.RootCount(); ++i) {
    if (FindMainCamera(scene.Root(i), found, firstEnabled)) return found;
  }
  return firstEnabled;
}

Vec2 Camera::ScreenSize() const { return GetRuntime().ScreenSize(); }

float Camera::Aspect() const {
  const Vec2 size = ScreenSize();
  return size.y > 0 ? size.x / size.y : 1.0f;
}

Vec2 Camera::HalfExtentsAt(float depth) const {
  const float halfHeight =
      IsOrthographic() ? orthographicSize_ : depth * std::tan(fieldOfView_ * math::kDegToRad * 0.5f);
  return {halfHeight * Aspect(), halfHeight};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screenAndDepth) const {
  const Vec2 size = ScreenSize();
  const float depth = screenAndDepth.z;
  // Normalised device coordinates: -1..1 across the screen.
  const float nx = size.x > 0 ? screenAndDepth.x / size.x * 2.0f - 1.0f : 0.0f;
  const float ny = size.y > 0 ? screenAndDepth.y / size.y * 2.0f - 1.0f : 0.0f;
  const Vec2 half = HalfExtentsAt(depth);
  const Vec3 local{nx * half.x, ny * half.y, depth};
  const Node& node = GetNode();
  return node.Position() + node.Rotation() * local;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Node& node = GetNode();
  const Vec3 local = node.Rotation().Inverse() * (world - node.Position());
  const Vec2 size = ScreenSize();
  const Vec2 half = HalfExtentsAt(local.z);
  // A point on the camera's own plane has no perspective image; put it at the screen centre.
  const float nx = half.x != 0.0f ? local.x / half.x : 0.0f;
  const float ny = half.y != 0.0f ? local.y / half.y : 0.0f;
  return {(nx + 1.0f) * 0.5f * size.x, (ny + 1.0f) * 0.5f * size.y, local.z};
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  const Vec3 onNear = ScreenToWorldPoint(Vec3{screen, nearClip_});
  if (IsOrthographic()) return {onNear, GetNode().Forward().Normalized()};
  return {onNear, (onNear - GetNode().Position()).Normalized()};
}

Mat4 Camera::ViewMatrix() const {
  const Node& node = GetNode();
  const Mat4 cameraToWorld = Mat4::Translate(node.Position()) * Mat4::Rotate(node.Rotation());
  return Mat4::Scale({1, 1, -1}) * cameraToWorld.Inverse();
}

Mat4 Camera::ProjectionMatrix() const {
  if (IsOrthographic()) {
    const float h = orthographicSize_, w = orthographicSize_ * Aspect();
    return Mat4::Orthographic(-w, w, -h, h, nearClip_, farClip_);
  }
  return Mat4::Perspective(fieldOfView_, Aspect(), nearClip_, farClip_);
}

void RegisterCameraComponents(ComponentRegistry& registry) {
  auto floatField = [](void (Camera::*set)(float)) {
    return [set](Camera& c, const nlohmann::json& j, LoadContext& ctx) {
      float v = 0;
      FieldCodec<float>::Read(j, v, ctx);
      (c.*set)(v);
    };
  };
  registry.Register<Camera>("Camera")
      .Field("projection",
             [](Camera& c, const nlohmann::json& j, LoadContext& ctx) {
               Projection p{};
               FieldCodec<Projection>::Read(j, p, ctx);
               c.SetProjection(p);
             })
      .Field("fieldOfView", floatField(&Camera::SetFieldOfView))
      .Above(0)
      .Below(180)
      .Field("orthographicSize", floatField(&Camera::SetOrthographicSize))
      .Above(0)
      .Field("nearClip", floatField(&Camera::SetNearClip))
      .Field("farClip", floatField(&Camera::SetFarClip))
      .Check({"nearClip", "farClip"},
             [](const Camera& c) -> std::string {
               if (c.NearClip() >= c.FarClip()) {
                 return "a nearClip nearer than the farClip (nearClip " + std::to_string(c.NearClip()) + ", farClip " +
                        std::to_string(c.FarClip()) + ")";
               }
               return {};
             })
      // An orthographic camera may see behind its own plane; a perspective one cannot.
      .Check({"projection", "nearClip"}, [](const Camera& c) -> std::string {
        if (!c.IsOrthographic() && c.NearClip() <= 0) return "a nearClip above 0 for a perspective camera";
        return {};
      });
}

}  // namespace engine
