#pragma once
// Bindable operations with fixed arguments, as scene files store them for button clicks and
// other events: a list of (target component, operation name, arguments), invoked in order.
//
//   "onClick": [ {"target": "#gameManager", "operation": "OnClaimButton"},
//                {"target": {"node": "../Sound", "type": "SoundPlayer"}, "operation": "Play", "args": ["pop"]} ]

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene_data/field_codec.h"
#include "engine/scene_data/registry.h"

namespace engine {

/// One binding: an operation of a component, with the arguments fixed when it was bound.
struct BoundAction {
  Component* target = nullptr;
  /// A copy of the registered operation (name, argument count, call).
  OperationInfo operation;
  /// JSON array of the fixed arguments (`operation.argCount` of them).
  nlohmann::json args = nlohmann::json::array();
  /// The node argument of an operation that takes a scene node (see `OperationInfo::callWithNode`).
  Node* nodeArg = nullptr;

  /// Calls the operation on the target; does nothing without a target.
  void Invoke() const;
};

class ActionList {
 public:
  /// Binds `operation` of `target` (looked up in the global registry by the target's type).
  /// Throws `std::invalid_argument` when the type is unregistered, has no such operation, or the
  /// arguments do not fit it.
  void Add(Component& target, std::string_view operation, nlohmann::json args = nlohmann::json::array());
  /// Binds `operation` of `target` whose argument is a scene node. Throws like `Add` when the
  /// operation does not take a node.
  void AddWithNode(Component& target, std::string_view operation, Node* node);
  /// Calls every binding in order. Bindings added or removed by a call take effect next time.
  void Invoke() const;
  /// True when some binding calls an operation of this name.
  bool Binds(std::string_view operation) const;
  bool Empty() const { return actions_.empty(); }
  size_t Size() const { return actions_.size(); }
  const std::vector<BoundAction>& Actions() const { return actions_; }
  void Clear() { actions_.clear(); }

 private:
  friend struct FieldCodec<ActionList>;
  std::vector<BoundAction> actions_;
};

/// Reads `[{"target": COMPONENT_REF, "operation": "Name", "args": [...]}, ...]`. The target may be
/// a node reference (its first component with that operation) or {"node", "type", "index"}.
template <>
struct FieldCodec<ActionList> {
  static void Read(const nlohmann::json& j, ActionList& out, LoadContext& ctx);
};

}  // namespace engine
