#pragma once
// Private to the physics layer: calls to the components of one node (contact and pointer calls).

#include <vector>

#include "engine/core/component.h"
#include "engine/core/node.h"

namespace engine::physics_detail {

/// Calls `call` on every created, active and enabled component of the node, in order; the list is
/// taken first, so that a call may add or remove components.
template <class F>
void CallNode(Node& node, F&& call) {
  std::vector<Component*> list;
  for (const auto& c : node.Components()) list.push_back(c.get());
  for (Component* c : list) {
    if (c->IsCreated() && c->IsActiveAndEnabled()) call(*c);
  }
}

}  // namespace engine::physics_detail
