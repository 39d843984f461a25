#pragma once
// The main camera's game behaviour: on the frame a touch begins it finds the drag handle under the
// finger (a sphere swept along the ray through the touch, on the handles' layer) and grabs it; it
// shakes the camera briefly when a cannon fires; and it sizes the orthographic view so that every
// level's play area fits the screen, whatever its aspect.

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {
class Camera;
}

namespace game {

class CameraController : public engine::Component {
 public:
  /// The controller created first; cleared when that one is destroyed.
  static inline CameraController* Instance = nullptr;

  /// The camera on the same node, found on the first frame.
  engine::Camera* mainCamera = nullptr;
  /// Layers of the pick; 512 (layer 9, the handles) from the first frame.
  int layerMask = 512;

  /// World width and height that every level's play area needs on screen (scene values). The
  /// orthographic view is made just large enough to show both on the current screen; (0, 0)
  /// leaves the camera's own size alone.
  engine::Vec2 playArea{0, 0};

  /// A short shake of the camera's position that ends where it started.
  void ShakeCam();

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  void FitPlayArea();
  engine::Vec2 fittedFor_{0, 0};
};

}  // namespace game
