// Pointer down and up on colliders, cast from the main camera in the input phase.

#include "engine/camera/camera.h"
#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "node_calls.h"
#include "world_impl.h"

namespace engine {

namespace {

void CallPointer(Node& node, bool down) {
  physics_detail::CallNode(node, [down](Component& c) { down ? c.OnPointerDown() : c.OnPointerUp(); });
}

}  // namespace

void PhysicsWorld::AfterInput() { PointerCalls(); }

void PhysicsWorld::PointerCalls() {
  physics_detail::WorldImpl& w = *impl_;
  Input& input = w.scene.GetInput();
  if (input.PointerDown()) {
    w.pointerNode = nullptr;
    if (Camera* camera = Camera::Main(w.scene)) {
      const Ray ray = camera->ScreenPointToRay(input.PointerPosition());
      const float reach = camera->FarClip() - camera->NearClip();
      // Trigger volumes (snap zones, pickup areas) would hide the objects inside them from the
      // pointer: only solid colliders take pointer calls.
      if (auto hit = Raycast(ray.origin, ray.direction, reach, kAllLayers, false)) {
        w.pointerNode = &hit->collider->GetNode();
        CallPointer(*w.pointerNode, true);
      }
    }
  }
  if (input.PointerUp() && w.pointerNode) {
    // The release goes to what was pressed, wherever the pointer is now.
    Node* node = w.pointerNode;
    w.pointerNode = nullptr;
    CallPointer(*node, false);
  }
}

}  // namespace engine
