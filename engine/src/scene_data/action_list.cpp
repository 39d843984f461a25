/*
 * Binds named operations of components to arguments and runs them in order. Code adds actions
 * through Add or AddWithNode, which check the binding at once and throw std::invalid_argument.
 * Scene files go through the codec, which checks the JSON shape at once but looks up the operation
 * and its arguments when the target reference is resolved. Both ways share FindForm to choose
 * among forms of one name, and Invoke then runs what was bound.
 */
#include "engine/scene_data/action_list.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

#include "engine/core/json_file.h"

namespace engine {
namespace {

// Why `args` does not fit `op`, or empty when it does. `args` is an array.
std::string ArgsMismatch(const OperationInfo& op, const nlohmann::json& args, std::string* below) {
  // A wrong count leaves `below` untouched, so the error points at the whole argument list. A
  // wrong second argument sets it to "/1" while the text says "argument 2".
  if (args.size() != op.argCount) {
    return op.argCount == 0 ? "no arguments for \"" + op.name + "\""
                            : std::to_string(op.argCount) + " argument(s) for \"" + op.name + "\"";
  }
  for (size_t i = 0; i < args.size(); ++i) {
    if (op.acceptsArg && !op.acceptsArg(args[i])) {
      if (below) *below = "/" + std::to_string(i);
      return op.argExpected + " as argument " + std::to_string(i + 1) + " of \"" + op.name + "\"";
    }
  }
  return {};
}

// An operation may be registered under one name in several forms that differ in their argument
// count (a crash, and a crash that closes one more object): the form that fits `argCount` wins,
// else the first of that name, so that the mismatch is reported against it.
const OperationInfo* FindForm(const ComponentType& type, std::string_view name, size_t argCount) {
  // With forms of 0 and 1 arguments registered in that order, a count of 1 picks the second. A
  // count of 3 fits neither and returns the first, whose mismatch then reads "no arguments for".
  const OperationInfo* first = nullptr;
  for (const OperationInfo& op : type.operations) {
    if (op.name != name) continue;
    if (op.argCount == argCount) return &op;
    if (!first) first = &op;
  }
  return first;
}

}  // namespace

void BoundAction::Invoke() const {
  if (!target) return;
  // The node form takes `nodeArg` and ignores `args`, which holds just the JSON the node was given
  // as.
  if (operation.callWithNode) {
    operation.callWithNode(*target, nodeArg);
  } else if (operation.call) {
    operation.call(*target, args);
  }
}

namespace {

const OperationInfo& FindBindable(const Component& target, std::string_view operation, size_t argCount) {
  const ComponentType* type = ComponentRegistry::Global().TypeOf(target);
  if (!type)
    throw std::invalid_argument("cannot bind \"" + std::string(operation) + "\": the target's type is not registered");
  const OperationInfo* op = FindForm(*type, operation, argCount);
  if (!op) throw std::invalid_argument(type->name + " has no operation \"" + std::string(operation) + "\"");
  return *op;
}

}  // namespace

void ActionList::Add(Component& target, std::string_view operation, nlohmann::json args) {
  // A JSON scalar has size 1 and an object counts its members, so anything but an array is looked
  // up as 0 arguments. The lookup comes first because the next message needs the operation's name.
  const OperationInfo& op = FindBindable(target, operation, args.is_array() ? args.size() : 0);
  if (!args.is_array()) throw std::invalid_argument("the arguments of \"" + op.name + "\" must be a JSON array");
  if (std::string why = ArgsMismatch(op, args, nullptr); !why.empty()) throw std::invalid_argument("expected " + why);
  if (op.callWithNode) throw std::invalid_argument("\"" + op.name + "\" takes a node: bind it with AddWithNode");
  actions_.push_back({&target, op, std::move(args)});
}

void ActionList::AddWithNode(Component& target, std::string_view operation, Node* node) {
  const OperationInfo& op = FindBindable(target, operation, 1);
  if (!op.callWithNode) throw std::invalid_argument("\"" + op.name + "\" does not take a node argument");
  // The null in `args` stands in for the one argument of this form; the node itself travels in
  // `nodeArg`.
  actions_.push_back({&target, op, nlohmann::json::array({nullptr}), node});
}

void ActionList::Invoke() const {
  // Running on a copy lets an action add to or clear this list without invalidating the loop.
  // Actions added meanwhile wait for the next Invoke.
  const std::vector<BoundAction> snapshot = actions_;
  for (const BoundAction& a : snapshot) a.Invoke();
}

bool ActionList::Binds(std::string_view operation) const {
  for (const BoundAction& a : actions_) {
    if (a.operation.name == operation) return true;
  }
  return false;
}

namespace {

// The members of an action; the error message lists them from here.
constexpr std::array<std::string_view, 3> kActionMembers = {"target", "operation", "args"};

std::string ActionMemberExpected(std::string_view key) {
  return "an action member: " + JsonMemberList(kActionMembers) + " (not " + QuoteExcerpt(key) + ")";
}

}  // namespace

void FieldCodec<ActionList>::Read(const nlohmann::json& j, ActionList& out, LoadContext& ctx) {
  if (!j.is_array()) ctx.Fail("an action list: an array of {\"target\", \"operation\", \"args\"}");
  out.actions_.clear();
  // Sized once up front because the deferred bindings below keep pointers to these elements.
  // Growing the list before they have run would leave those pointers dangling.
  out.actions_.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    ctx.ReadElement(i, [&, i] {
      const nlohmann::json& e = j[i];
      if (!e.is_object()) ctx.Fail("an action: {\"target\": ..., \"operation\": \"Name\", \"args\": [...]}");
      for (const auto& [key, value] : e.items()) {
        if (std::find(kActionMembers.begin(), kActionMembers.end(), key) == kActionMembers.end() &&
            key.rfind("//", 0) != 0) {
          ctx.Fail(ActionMemberExpected(key), JsonPointerMember("", key));
        }
      }
      if (!e.contains("operation") || !e["operation"].is_string()) {
        ctx.Fail("an operation name as a string", e.contains("operation") ? "/operation" : "");
      }
      // Refused here so that the error points at "/target" and not at the action as a whole.
      if (!e.contains("target") || e["target"].is_null()) ctx.Fail("a target component reference", "/target");
      nlohmann::json args = e.value("args", nlohmann::json::array());
      if (!args.is_array()) ctx.Fail("the arguments as an array", "/args");

      // The binding is completed once every node exists; failures then still name this element.
      BoundAction* slot = &out.actions_[i];
      // Copied because the context has moved on to other elements by the time the binding runs.
      const std::string file = ctx.File(), pointer = ctx.Pointer();
      const std::string name = e["operation"].get<std::string>();
      // Tried on one candidate component after another until it returns true. A component without
      // the operation returns false and is passed over, but one that has it with unfitting
      // arguments throws, so the search does not go on to a later component.
      auto assign = [slot, file, pointer, name, args, &ctx](Component* c) -> bool {
        if (!c) return false;
        const ComponentType* type = ComponentRegistry::Global().TypeOf(*c);
        const OperationInfo* op = type ? FindForm(*type, name, args.size()) : nullptr;
        if (!op) return false;
        std::string below;
        if (std::string why = ArgsMismatch(*op, args, &below); !why.empty()) {
          throw SceneDataError(file, pointer + "/args" + below, why);
        }
        *slot = BoundAction{c, *op, args};
        // A node argument is a reference like any node field: resolved once every node exists.
        if (op->callWithNode) ctx.ResolveNode(args.at(0), &slot->nodeArg);
        return true;
      };
      ctx.ResolveComponent(e["target"], assign, "a target component with the operation " + QuoteExcerpt(name));
    });
  }
}

}  // namespace engine
