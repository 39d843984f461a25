/*
 * Turns a scene document into nodes and components in three passes. Expansion reads the JSON into
 * NodeSpecs, pulling in templates and applying overrides; creation makes nodes and components from
 * the specs and reads their fields; resolution then runs the deferred references, which need every
 * node to exist. Throughout, the loader tracks a current file, JSON pointer, id scope and owner
 * node, which field codecs use through LoadContext to report errors and look up references. The
 * scene must not be built yet, since the load ends by building it.
 */
#include "engine/scene_data/loader.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/paths.h"
#include "engine/core/scene.h"
#include "engine/scene_data/registry.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr const char* kNodeRefForms =
    "a node reference: \"#id\", a path of names from a root (\"Level 1/Glass\"), a path from the "
    "own node (\".\", \"./Child\", \"../Sibling\"), or null";
constexpr const char* kComponentRefForms =
    "a component reference: a node reference (its first component that fits), or "
    "{\"node\": NODE_REF, \"type\": \"Type\", \"index\": 0}, or null";

// Member names are escaped in JSON pointers: "~" as "~0", "/" as "~1".
std::string Member(const std::string& pointer, std::string_view key) { return JsonPointerMember(pointer, key); }
std::string Element(const std::string& pointer, size_t index) { return pointer + "/" + std::to_string(index); }

// Members whose key starts with "//" are remarks: the readers accept them in the objects they
// check and skip them.
bool IsComment(std::string_view key) { return key.rfind("//", 0) == 0; }

/// A name, key or text from the file, quoted for a message: a long one is cut.
std::string Q(std::string_view text) { return QuoteExcerpt(text); }

// The members each object of a scene file may have. The readers accept exactly these and their
// error messages list them from here, so that the two cannot drift apart.
struct MemberTable {
  std::string what;
  std::vector<std::string_view> names;

  bool Has(std::string_view key) const { return std::find(names.begin(), names.end(), key) != names.end(); }
  /// "a node member: name, id, ... or template (not "postion")".
  std::string Expected(std::string_view key) const {
    return what + ": " + JsonMemberList(names) + " (not " + Q(key) + ")";
  }
};

// The parts are joined in the order given, which is also the order the error messages list the
// names in.
MemberTable Members(std::string what, std::initializer_list<std::vector<std::string_view>> parts) {
  MemberTable t{std::move(what), {}};
  for (const auto& part : parts) t.names.insert(t.names.end(), part.begin(), part.end());
  return t;
}

// Pose, tag, layer and switches: read by `ReadNodeMember` for plain nodes, instances and overrides.
const std::vector<std::string_view> kNodeOwnMembers = {"position", "rotation",         "scale", "tag", "layer",
                                                       "active",   "keepOnSceneChange"};
const MemberTable kSceneMembers = Members("a scene member", {{"nodes"}});
// These tables copy kNodeOwnMembers while the program starts, and globals in one source file are
// initialised from top to bottom. They must stay below it, or they would copy a vector that is not
// constructed yet.
const MemberTable kNodeMembers =
    Members("a node member", {{"name", "id"}, kNodeOwnMembers, {"components", "children", "template"}});
const MemberTable kInstanceMembers =
    Members("a template instance member",
            {{"template", "name", "id"}, kNodeOwnMembers, {"components", "children", "overrides"}});
const MemberTable kOverrideMembers =
    Members("an override member", {{"node", "type", "index", "enabled", "fields"}, kNodeOwnMembers});
const MemberTable kComponentMembers = Members("a component member", {{"type", "enabled", "fields"}});
const MemberTable kReferenceMembers = Members("a component reference member", {{"node", "type", "index"}});

// Reached when a name was added to a member table but no reader branch handles it. That is a
// mistake in this code and not in the scene file, hence a logic_error and not a SceneDataError.
[[noreturn]] void Unhandled(std::string_view key) {
  throw std::logic_error("the scene loader lists the member \"" + std::string(key) + "\" but does not read it");
}

/// Where ids are declared: the scene file, and one scope per template instance. A "#id" is looked
/// up in the scope of the file it is written in, then in the enclosing ones.
struct Scope {
  Scope* parent = nullptr;
  std::unordered_map<std::string, Node*> ids;
};

// A place to report: `file` points to a name held by the loader's `files_` and is valid as long as
// the loader, while the JSON pointer is a copy.
struct Source {
  const std::string* file = nullptr;
  std::string pointer;
};

// The value is not copied: it points into the scene document or a kept template document. The
// scope is that of the file the value is written in, so a "#id" in an override is looked up first
// where the override stands and not inside the template.
struct FieldSpec {
  std::string name;
  const json* value = nullptr;
  Source src;
  Scope* scope = nullptr;
};

struct ComponentSpec {
  const ComponentType* type = nullptr;
  Source src;
  bool enabled = true;
  std::vector<FieldSpec> fields;
};

// One node can carry several ids. The root of a template may have an id in the template's own
// scope and another given by the file that uses it, and both lead to the same node.
struct IdSpec {
  std::string id;
  Scope* scope = nullptr;
  Source src;
};

// A node with its templates expanded and their overrides applied, before anything is made.
struct NodeSpec {
  std::string name;
  Vec3 position;
  Vec3 rotation;
  Vec3 scale = Vec3::One();
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  bool keep = false;
  // Remembered because the rule that only roots may be kept is checked in Create, long after the
  // member was read.
  Source keepSrc;
  std::vector<IdSpec> ids;
  std::vector<ComponentSpec> components;
  std::vector<NodeSpec> children;
};

// `file_`, `pointer_`, `scope_` and `owner_` form the current position. Codecs see it through
// LoadContext, so it has to be set with At before a codec runs, and Defer saves it for later.
class Loader final : public LoadContext {
 public:
  explicit Loader(Scene& scene) : scene_(scene) {}

  const std::string& Pointer() const override { return pointer_; }
  const std::string& File() const override { return *file_; }

  // Appends the index for the length of `read` and then cuts the pointer back to its old length:
  // ".../actions" becomes ".../actions/2" and returns. This needs `read` to leave the part before
  // the index as it was.
  void ReadElement(size_t index, const std::function<void()>& read) override {
    const size_t length = pointer_.size();
    pointer_ = Element(pointer_, index);
    read();
    pointer_.resize(length);
  }

  // Null is written at once, while any other reference is written after all nodes exist. `out`
  // must therefore stay at its address until the load has finished.
  void ResolveNode(const json& ref, Node** out) override {
    if (ref.is_null()) {
      *out = nullptr;
      return;
    }
    if (!ref.is_string()) Fail(kNodeRefForms);
    Defer([this, ref = ref.get<std::string>(), out] { *out = FindNode(ref); });
  }

  // `assign` answers whether a component fits and stores it if so. It may be called with null,
  // with several components in turn, and long after this method has returned, so it must not hold
  // references to locals of the caller.
  void ResolveComponent(const json& ref, std::function<bool(Component*)> assign, std::string expectedType) override {
    if (ref.is_null()) {
      if (!assign(nullptr)) Fail(expectedType);
      return;
    }
    if (ref.is_string()) {
      Defer([this, ref = ref.get<std::string>(), assign = std::move(assign), expectedType] {
        Node* node = FindNode(ref);
        // Without a type the first component that accepts wins, in the order the node lists them.
        for (const auto& c : node->Components()) {
          if (assign(c.get())) return;
        }
        Fail(expectedType + " on the node " + Q(node->Path()));
      });
      return;
    }
    if (!ref.is_object()) Fail(kComponentRefForms);
    for (const auto& [key, value] : ref.items()) {
      if (!kReferenceMembers.Has(key) && !IsComment(key)) Fail(kReferenceMembers.Expected(key), Member("", key));
    }
    if (!ref.contains("node") || !ref["node"].is_string()) Fail(kNodeRefForms, "/node");
    const ComponentType* type = nullptr;
    if (ref.contains("type")) {
      if (!ref["type"].is_string()) Fail("a component type name", "/type");
      type = ComponentRegistry::Global().Find(ref["type"].get<std::string>());
      if (!type) Fail(KnownTypes(ref["type"].get<std::string>()), "/type");
    }
    size_t index = 0;
    if (ref.contains("index")) {
      // The JSON parser stores whole numbers of 0 or more as unsigned, so -1 and 1.0 are both
      // refused.
      if (!ref["index"].is_number_unsigned()) Fail("a component index of 0 or more", "/index");
      index = ref["index"].get<size_t>();
    }
    Defer([this, nodeRef = ref["node"].get<std::string>(), type, index, assign = std::move(assign), expectedType] {
      const std::string at = pointer_;
      // The pointer moves to the "node" member just for the lookup, so a node that cannot be found
      // is reported there and later errors are reported at the whole reference.
      pointer_ = Member(at, "node");
      Node* node = FindNode(nodeRef);
      pointer_ = at;
      size_t seen = 0;
      for (const auto& c : node->Components()) {
        // With a type given, other types are not counted. For index 1 the first match has seen 0
        // and is skipped, and the second is handed to `assign`. If it does not fit, that is an
        // error and no further component is tried.
        if (type && ComponentRegistry::Global().TypeOf(*c) != type) continue;
        if (type) {
          if (seen++ < index) continue;
          if (!assign(c.get())) Fail(expectedType + " (the " + type->name + " on " + Q(node->Path()) + " is not)");
          return;
        }
        // Without a type `assign` itself decides what counts, so it also runs on the fitting
        // components before the wanted one. For index 1 it stores the first fit and then
        // overwrites it with the second, so it must tolerate repeated calls.
        if (assign(c.get()) && seen++ == index) return;
      }
      const std::string what = type ? type->name : "fitting component";
      Fail(expectedType + ": the node " + Q(node->Path()) + " has " + std::to_string(seen) + " " + what +
           (seen == 1 ? "" : "s") + ", so there is no number " + std::to_string(index));
    });
  }

  void Load(const json& doc, const std::string& file) {
    if (scene_.IsBuilt()) throw std::logic_error("scene files are read into a scene that is not built yet");
    const std::string* name = Intern(file);
    // The position is set before the first check because Fail reports through it and `file_`
    // starts out null.
    At({name, ""}, &root_, nullptr);
    if (!doc.is_object()) Fail("a scene: an object with a \"nodes\" array");
    CheckMembers(doc, kSceneMembers, name, "");
    if (!doc.contains("nodes") || !doc["nodes"].is_array())
      Fail("a \"nodes\" array", doc.contains("nodes") ? "/nodes" : "");

    std::vector<NodeSpec> roots;
    std::vector<std::string> templateStack;
    const json& nodes = doc["nodes"];
    for (size_t i = 0; i < nodes.size(); ++i) {
      roots.push_back(ExpandNode(nodes[i], name, Element("/nodes", i), &root_, templateStack));
    }
    // Creation starts after every root has been expanded, so a bad member, template or override is
    // reported before the scene receives a single node.
    for (NodeSpec& spec : roots) Create(spec, nullptr);
    // References are resolved once every node exists, in the order they were read. A resolution
    // may defer another (an action's node argument once its target is known): each is moved out
    // before it runs, since appending can move the list.
    for (size_t i = 0; i < deferred_.size(); ++i) {
      std::function<void()> resolve = std::move(deferred_[i]);
      resolve();
    }
    scene_.Build();
  }

 private:
  // A deque keeps its elements in place when it grows at the end. Sources hold these addresses, so
  // a vector here would leave them dangling.
  const std::string* Intern(const std::string& file) { return &files_.emplace_back(file); }

  // Counts the nodes being read inside one another, and refuses one nested too deep.
  class NestedNode {
   public:
    // The root of a template is the same node as the instance that uses it, so it is counted once.
    // A template whose root is itself an instance still adds one node and one level.
    NestedNode(Loader& loader, bool sameNode, const Source& src) : loader_(loader), counted_(!sameNode) {
      if (!counted_) return;
      if (++loader_.nodeDepth_ > kMaxNodeDepth) {
        FailAt(src, "a node nested at most " + std::to_string(kMaxNodeDepth) +
                        " deep (counting the nodes of the templates it is in)");
      }
      // Unlike the depth, this total is never lowered. A template of 10 nodes used 3 times adds
      // 30, and the node that would exceed the limit is refused before its members are read.
      if (++loader_.nodeCount_ > kMaxSceneNodes) {
        FailAt(src, "at most " + std::to_string(kMaxSceneNodes) +
                        " nodes in a scene, templates expanded (this node is one more)");
      }
    }
    ~NestedNode() {
      if (counted_) --loader_.nodeDepth_;
    }
    // A copy would lower the depth a second time when it is destroyed.
    NestedNode(const NestedNode&) = delete;
    NestedNode& operator=(const NestedNode&) = delete;

   private:
    Loader& loader_;
    bool counted_;
  };

  // A null `owner` means no node exists for this position yet, and relative references made from
  // it are refused.
  void At(Source src, Scope* scope, Node* owner) {
    file_ = src.file;
    pointer_ = std::move(src.pointer);
    scope_ = scope;
    owner_ = owner;
  }

  [[noreturn]] static void FailAt(const Source& src, const std::string& expected) {
    throw SceneDataError(*src.file, src.pointer, expected);
  }

  // Runs over all keys before any member is read, so an unknown name is reported even when another
  // member also has a bad value. Remarks pass.
  static void CheckMembers(const json& object, const MemberTable& table, const std::string* file,
                           const std::string& pointer) {
    for (const auto& [key, value] : object.items()) {
      if (!table.Has(key) && !IsComment(key)) FailAt({file, Member(pointer, key)}, table.Expected(key));
    }
  }

  // Takes the present position along and restores it before `resolve` runs. Errors then name the
  // place where the reference was written, ids are looked up in its scope, and anything `resolve`
  // defers in turn inherits the same place.
  void Defer(std::function<void()> resolve) {
    deferred_.emplace_back(
        [this, src = Source{file_, pointer_}, scope = scope_, owner = owner_, resolve = std::move(resolve)] {
          At(src, scope, owner);
          resolve();
        });
  }

  static std::string KnownTypes(const std::string& unknown) {
    std::string names;
    for (const std::string& n : ComponentRegistry::Global().Names()) names += (names.empty() ? "" : ", ") + n;
    return "a registered component type (" + Q(unknown) + " is unknown; known types: " + names + ")";
  }

  // --- References ---------------------------------------------------------------------------

  Node* FindNode(const std::string& ref) {
    if (ref.empty()) Fail(kNodeRefForms);
    if (ref[0] == '#') {
      const std::string id = ref.substr(1);
      // The innermost scope wins. A template that declares "glass" finds its own node even if the
      // scene uses the same id, and an id it does not declare is sought in the file that uses it.
      for (Scope* s = scope_; s; s = s->parent) {
        if (auto it = s->ids.find(id); it != s->ids.end()) return it->second;
      }
      Fail("a reference to an existing node (no node has the id " + Q(id) + ")");
    }
    if (ref[0] == '.') {
      Node* node = owner_;
      if (!node) Fail("a reference from a component (a relative path needs its node)");
      std::string_view rest = ref;
      // Walks one part at a time from the owner. From "Level/Glass", "../Water" first goes up to
      // "Level" and then down to its child "Water". From a root node ".." leaves `node` null,
      // which stands for the level above the roots, and the next name is sought among the roots.
      while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        // Empty parts are ignored, so doubled and trailing slashes do no harm.
        if (part == "." || part.empty()) continue;
        // Above a root node are the other roots: "../Sibling" works at every level.
        if (part == "..") {
          if (!node) Fail("a reference to an existing node (" + Q(ref) + " goes above the roots)");
          node = node->Parent();
          continue;
        }
        Node* next = nullptr;
        if (node) {
          next = node->Find(part);
        } else {
          for (Node* r : scene_.Roots()) {
            if (r->Name() == part) {
              next = r;
              break;
            }
          }
        }
        if (!next) {
          Fail("a reference to an existing node (" +
               (node ? Q(node->Path()) + " has no child" : std::string("no root")) + " " + Q(part) + ")");
        }
        node = next;
      }
      // A path may pass above the roots but not stop there: ".." from a root ends with no node.
      if (!node) Fail("a reference to a node (" + Q(ref) + " ends above the roots)");
      return node;
    }
    // One leading slash is optional: "/Level/Glass" and "Level/Glass" find the same node.
    const std::string path = ref[0] == '/' ? ref.substr(1) : ref;
    Node* node = scene_.Find(path);
    if (!node) Fail("a reference to an existing node (no node at the path " + Q(path) + ")");
    return node;
  }

  // --- Expansion: nodes, templates and overrides become `NodeSpec`s -------------------------

  template <class T>
  void ReadValue(const json& j, T& out, const std::string* file, const std::string& pointer) {
    // Takes the scope from `scope_`, so callers set that beforehand. There is no owner because
    // nodes do not exist during expansion.
    At({file, pointer}, scope_, nullptr);
    FieldCodec<T>::Read(j, out, *this);
  }

  // Pose, tag, layer and switches: members shared by plain nodes, template instances and node
  // overrides. Returns false when `key` is none of them.
  bool ReadNodeMember(NodeSpec& s, const std::string& key, const json& v, const std::string* file,
                      const std::string& pointer) {
    const std::string at = Member(pointer, key);
    if (key == "position") {
      ReadValue(v, s.position, file, at);
    } else if (key == "rotation") {
      At({file, at}, scope_, nullptr);
      // Writes three floats starting at `x`, so Vec3 must keep x, y and z next to each other in
      // that order.
      detail::ReadFloats(v, &s.rotation.x, 3, *this, "an array of 3 Euler angles in degrees");
    } else if (key == "scale") {
      ReadValue(v, s.scale, file, at);
    } else if (key == "tag") {
      ReadValue(v, s.tag, file, at);
    } else if (key == "layer") {
      ReadValue(v, s.layer, file, at);
      if (s.layer < 0 || s.layer > 31) FailAt({file, at}, "a layer in 0..31");
    } else if (key == "active") {
      ReadValue(v, s.active, file, at);
    } else if (key == "keepOnSceneChange") {
      ReadValue(v, s.keep, file, at);
      // The latest place that set the switch is the one reported, so an override that turns it on
      // is named and not the template.
      s.keepSrc = {file, at};
    } else {
      return false;
    }
    return true;
  }

  // `sameNode`: `j` is the root of a template that the node being read instantiates.
  NodeSpec ExpandNode(const json& j, const std::string* file, const std::string& pointer, Scope* scope,
                      std::vector<std::string>& templateStack, bool sameNode = false) {
    scope_ = scope;
    if (!j.is_object()) FailAt({file, pointer}, "a node: an object with a \"name\" (or a \"template\")");
    // Lives until the function returns, also on the way through ExpandInstance, so the children
    // are read while this node still counts towards the depth.
    const NestedNode nested(*this, sameNode, {file, pointer});
    if (j.contains("template")) return ExpandInstance(j, file, pointer, scope, templateStack);
    CheckMembers(j, kNodeMembers, file, pointer);
    NodeSpec s;
    bool named = false;
    for (const auto& [key, v] : j.items()) {
      const std::string at = Member(pointer, key);
      scope_ = scope;
      if (key == "name") {
        ReadValue(v, s.name, file, at);
        named = true;
      } else if (key == "id") {
        s.ids.push_back(ReadId(v, file, at, scope));
      } else if (key == "components") {
        ExpandComponents(s, v, file, at, scope);
      } else if (key == "children") {
        ExpandChildren(s, v, file, at, scope, templateStack);
      } else if (!ReadNodeMember(s, key, v, file, pointer) && !IsComment(key)) {
        // ReadNodeMember also returns false for remarks, which is why they are sorted out after
        // it.
        Unhandled(key);
      }
    }
    // A template's root is read here too, so it must have a name. That lets an instance leave its
    // own out and take over the template's.
    if (!named) FailAt({file, pointer}, "a \"name\" for the node");
    return s;
  }

  IdSpec ReadId(const json& v, const std::string* file, const std::string& at, Scope* scope) {
    // An empty id is refused, as "#" alone could not be told from a forgotten name.
    if (!v.is_string() || v.get<std::string>().empty()) FailAt({file, at}, "an id: a non-empty string");
    return {v.get<std::string>(), scope, {file, at}};
  }

  void ExpandComponents(NodeSpec& s, const json& v, const std::string* file, const std::string& at, Scope* scope) {
    if (!v.is_array()) FailAt({file, at}, "an array of components");
    for (size_t i = 0; i < v.size(); ++i) s.components.push_back(ExpandComponent(v[i], file, Element(at, i), scope));
  }

  void ExpandChildren(NodeSpec& s, const json& v, const std::string* file, const std::string& at, Scope* scope,
                      std::vector<std::string>& templateStack) {
    if (!v.is_array()) FailAt({file, at}, "an array of child nodes");
    for (size_t i = 0; i < v.size(); ++i)
      s.children.push_back(ExpandNode(v[i], file, Element(at, i), scope, templateStack));
  }

  // Serves both a component's own fields and overrides. A field given again replaces the old value
  // as a whole, without merging: if the template has "floats" with two entries and the override
  // has one, one remains. The entry keeps its place in the reading order but takes the override's
  // value, source and scope.
  void AddFields(ComponentSpec& c, const json& fields, const std::string* file, const std::string& at, Scope* scope) {
    if (!fields.is_object()) FailAt({file, at}, "an object of fields");
    for (const auto& [key, v] : fields.items()) {
      if (IsComment(key)) continue;
      if (!c.type->FindField(key)) {
        std::string names;
        for (const FieldInfo& f : c.type->fields) names += (names.empty() ? "" : ", ") + f.name;
        FailAt({file, Member(at, key)}, "a field of " + c.type->name + " (" + Q(key) + " is unknown; its fields: " +
                                            (names.empty() ? std::string("none") : names) + ")");
      }
      FieldSpec f{key, &v, {file, Member(at, key)}, scope};
      bool replaced = false;
      for (FieldSpec& old : c.fields) {
        if (old.name == key) {
          old = f;
          replaced = true;
        }
      }
      if (!replaced) c.fields.push_back(std::move(f));
    }
  }

  const ComponentType* ReadType(const json& j, const std::string* file, const std::string& pointer) {
    if (!j.contains("type")) FailAt({file, pointer}, "a component \"type\"");
    const std::string at = Member(pointer, "type");
    if (!j["type"].is_string()) FailAt({file, at}, "a component type name");
    const ComponentType* type = ComponentRegistry::Global().Find(j["type"].get<std::string>());
    if (!type) FailAt({file, at}, KnownTypes(j["type"].get<std::string>()));
    return type;
  }

  ComponentSpec ExpandComponent(const json& j, const std::string* file, const std::string& pointer, Scope* scope) {
    if (!j.is_object())
      FailAt({file, pointer}, "a component: {\"type\": \"Type\", \"enabled\": true, \"fields\": {...}}");
    ComponentSpec c;
    c.src = {file, pointer};
    // The type is read ahead of the loop because AddFields needs it to know which fields exist,
    // wherever "type" stands in the object.
    c.type = ReadType(j, file, pointer);
    CheckMembers(j, kComponentMembers, file, pointer);
    for (const auto& [key, v] : j.items()) {
      const std::string at = Member(pointer, key);
      if (key == "type" || IsComment(key)) continue;
      if (key == "enabled") {
        ReadValue(v, c.enabled, file, at);
      } else if (key == "fields") {
        AddFields(c, v, file, at, scope);
      } else {
        Unhandled(key);
      }
    }
    return c;
  }

  // Template files are read once and kept for the whole load (field values point into them).
  const json& TemplateDoc(const json& nameValue, const std::string* file, const std::string& at,
                          const std::string** templateFile) {
    if (!nameValue.is_string() || nameValue.get<std::string>().empty()) FailAt({file, at}, "a template name");
    const std::string name = nameValue.get<std::string>();
    const fs::path rel(name);
    // A name such as "C:x" has a root name on Windows without being absolute, so both are tested.
    // Backslashes are refused on every platform because on some they separate folders.
    bool escapes = rel.is_absolute() || rel.has_root_name() || name.find('\\') != std::string::npos;
    // Any ".." part is refused, even in "a/../b", which would end up inside the folder again.
    for (const auto& part : rel) escapes = escapes || part == "..";
    if (escapes) FailAt({file, at}, "a template name inside the templates folder (" + Q(name) + " leads out of it)");
    if (auto it = templates_.find(name); it != templates_.end()) {
      *templateFile = it->second.file;
      return *it->second.doc;
    }
    const fs::path path = TemplatesDir() / (name + ".json");
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    const fs::path& dir = CanonicalTemplatesDir();
    // Compares the resolved paths part by part, which also catches symbolic links that lead
    // elsewhere. Comparing text would take "templates2/x" for something inside "templates", while
    // here the parts "templates" and "templates2" differ.
    const auto mismatch = std::mismatch(dir.begin(), dir.end(), real.begin(), real.end());
    if (mismatch.first != dir.end()) {
      FailAt({file, at}, "a template name inside the templates folder (" + Q(name) + " leads out of it)");
    }
    std::error_code existsEc;
    // exists() follows links and is false for one whose target is gone. The second test lets such
    // a link through to ReadJsonFile, so its error comes from there.
    if (!fs::exists(path, existsEc) && !fs::is_symlink(path, existsEc)) {
      FailAt({file, at}, "an existing template (cannot open " + path.string() + ")");
    }
    Template t;
    // Interned before reading, so an error inside the template names the template's file and not
    // the one that uses it.
    t.file = Intern(path.string());
    try {
      t.doc = std::make_unique<json>(ReadJsonFile(path, kTemplateFileLimits));
    } catch (const JsonFileError& e) {
      FailAt({t.file, e.Pointer()}, e.Expected());
    }
    *templateFile = t.file;
    // FieldSpecs point into this document, so it must stay in place until Create has read the
    // fields.
    return *templates_.emplace(name, std::move(t)).first->second.doc;
  }

  // The templates folder as the file system resolves it, once per load: every template file is
  // checked against it (resolving it costs a look-up per part of its path, and in a web page each
  // is a call out to the page's file system).
  const fs::path& CanonicalTemplatesDir() {
    if (!templatesDir_) {
      std::error_code ec;
      templatesDir_ = fs::weakly_canonical(TemplatesDir(), ec);
    }
    return *templatesDir_;
  }

  NodeSpec ExpandInstance(const json& j, const std::string* file, const std::string& pointer, Scope* scope,
                          std::vector<std::string>& templateStack) {
    const std::string templateAt = Member(pointer, "template");
    CheckMembers(j, kInstanceMembers, file, pointer);
    if (templateStack.size() >= kMaxTemplateNesting) {
      FailAt({file, templateAt},
             "templates used inside one another at most " + std::to_string(kMaxTemplateNesting) + " deep");
    }
    const std::string* templateFile = nullptr;
    const json& doc = TemplateDoc(j["template"], file, templateAt, &templateFile);
    const std::string name = j["template"].get<std::string>();
    // The stack holds the templates being expanded at this moment. With A and B open, a use of A
    // inside B is refused with the chain "A > B > A"; using A twice side by side is fine.
    for (const std::string& open : templateStack) {
      if (open != name) continue;
      std::string chain;
      for (const std::string& t : templateStack) chain += t + " > ";
      FailAt({file, templateAt}, "a template that does not contain itself (" + chain + name + ")");
    }
    // Each instance gets a scope of its own, so two instances of one template can declare the same
    // ids. Specs and inner scopes keep plain pointers to it, and the unique_ptr keeps its address
    // fixed as `scopes_` grows.
    auto& inner = scopes_.emplace_back(std::make_unique<Scope>());
    inner->parent = scope;
    templateStack.push_back(name);
    NodeSpec s = ExpandNode(doc, templateFile, "", inner.get(), templateStack, true);
    // Popped before the instance's own children are read: these belong to the using file, so they
    // may use the same template again without counting as a cycle.
    templateStack.pop_back();

    // The instance's own members, read in the scope of the file that uses the template.
    scope_ = scope;
    for (const auto& [key, v] : j.items()) {
      const std::string at = Member(pointer, key);
      if (key == "template" || key == "components" || key == "children" || key == "overrides" || IsComment(key))
        continue;
      if (key == "name") {
        ReadValue(v, s.name, file, at);
      } else if (key == "id") {
        s.ids.push_back(ReadId(v, file, at, scope));
      } else if (!ReadNodeMember(s, key, v, file, pointer)) {
        Unhandled(key);
      }
    }
    // Added behind the components the template brings, so the template's keep their indices.
    if (j.contains("components")) ExpandComponents(s, j["components"], file, Member(pointer, "components"), scope);
    if (j.contains("children"))
      ExpandChildren(s, j["children"], file, Member(pointer, "children"), scope, templateStack);
    if (j.contains("overrides")) {
      const std::string at = Member(pointer, "overrides");
      const json& list = j["overrides"];
      if (!list.is_array()) FailAt({file, at}, "an array of overrides");
      // Overrides come last and in list order. They can reach the components and children the
      // instance added as well as those of the template, and a later override wins over an earlier
      // one.
      for (size_t i = 0; i < list.size(); ++i) ApplyOverride(s, list[i], file, Element(at, i), scope);
    }
    return s;
  }

  // {"node": "Child/Grandchild", "type": "Type", "index": 0, "enabled": b, "fields": {...}}, or
  // without "type": {"node": "Child", "active": false, "position": [...], ...}.
  void ApplyOverride(NodeSpec& root, const json& o, const std::string* file, const std::string& pointer, Scope* scope) {
    if (!o.is_object())
      FailAt({file, pointer}, "an override: {\"node\": \"Child\", \"type\": \"Type\", \"fields\": {...}}");
    CheckMembers(o, kOverrideMembers, file, pointer);
    // Without a "node" member the override applies to the root of the instance.
    NodeSpec* target = &root;
    if (o.contains("node")) {
      const std::string at = Member(pointer, "node");
      if (!o["node"].is_string()) FailAt({file, at}, "a path of child names inside the instance (\".\" for its root)");
      std::string_view rest = o["node"].get_ref<const std::string&>();
      while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        // "." and empty parts stay on the current node. Parts are matched against child names and
        // ".." has no special meaning, so a path cannot climb out of the instance.
        if (part.empty() || part == ".") continue;
        NodeSpec* next = nullptr;
        for (NodeSpec& c : target->children) {
          if (c.name == part) {
            next = &c;
            break;
          }
        }
        if (!next) FailAt({file, at}, "a node of the instance (" + Q(target->name) + " has no child " + Q(part) + ")");
        target = next;
      }
    }
    ComponentSpec* component = nullptr;
    if (o.contains("type")) {
      const ComponentType* type = ReadType(o, file, pointer);
      size_t index = 0;
      if (o.contains("index")) {
        if (!o["index"].is_number_unsigned())
          FailAt({file, Member(pointer, "index")}, "a component index of 0 or more");
        index = o["index"].get<size_t>();
      }
      size_t seen = 0;
      for (ComponentSpec& c : target->components) {
        // The type test comes first, so `seen` counts matches alone. With types A, B, A, asking
        // for A at index 1 picks the third component. If none is picked, `seen` is the number the
        // node has, as the message reports.
        if (c.type == type && seen++ == index) {
          component = &c;
          break;
        }
      }
      if (!component) {
        FailAt({file, Member(pointer, o.contains("index") ? "index" : "type")},
               "a component of the node " + Q(target->name) + " (it has " + std::to_string(seen) + " " + type->name +
                   (seen == 1 ? "" : "s") + ")");
      }
    }
    for (const auto& [key, v] : o.items()) {
      const std::string at = Member(pointer, key);
      if (key == "node" || key == "type" || key == "index" || IsComment(key)) continue;
      // These two belong to a component and need a "type". Pose, tag, layer and the node switches
      // change the node itself, whether or not a type is given.
      if ((key == "fields" || key == "enabled") && !component) {
        FailAt({file, at}, "a \"type\" naming the component whose \"" + key + "\" is overridden");
      }
      if (key == "fields") {
        AddFields(*component, v, file, at, scope);
      } else if (key == "enabled") {
        ReadValue(v, component->enabled, file, at);
      } else if (!ReadNodeMember(*target, key, v, file, pointer)) {
        Unhandled(key);
      }
    }
  }

  // --- Creation -------------------------------------------------------------------------------

  // The range a field's registration declares, on its number or on each number of its array.
  static void CheckRange(const FieldRange& range, const json& value, const Source& src) {
    if (!range.min && !range.max) return;
    if (value.is_number()) {
      if (!range.Contains(value.get<double>())) FailAt(src, range.Describe() + " (not " + JsonExcerpt(value) + ")");
    } else if (value.is_array()) {
      for (size_t i = 0; i < value.size(); ++i) CheckRange(range, value[i], {src.file, Element(src.pointer, i)});
    }
  }

  void Create(NodeSpec& spec, Node* parent) {
    // Known only now, since expansion does not tell a node whether it will have a parent.
    if (spec.keep && parent) {
      FailAt(spec.keepSrc, "keepOnSceneChange only on a root node (" + Q(spec.name) + " has a parent)");
    }
    Node& node = scene_.CreateNode(spec.name, parent);
    node.SetLocalPosition(spec.position);
    node.SetLocalEulerAngles(spec.rotation);
    node.SetLocalScale(spec.scale);
    node.SetTag(spec.tag);
    node.SetLayer(spec.layer);
    node.SetActive(spec.active);
    node.SetKeepOnSceneChange(spec.keep);
    for (const IdSpec& id : spec.ids) {
      // Ids must be unique within one scope, not across the scene, so the instances of a template
      // do not clash with each other.
      auto [it, added] = id.scope->ids.emplace(id.id, &node);
      if (!added && it->second != &node) {
        FailAt(id.src,
               "an id not used before in this file (" + Q(id.id) + " is already " + Q(it->second->Path()) + ")");
      }
    }
    for (ComponentSpec& cs : spec.components) {
      Component& c = node.AddComponent(cs.type->create());
      c.SetEnabled(cs.enabled);
      for (const FieldSpec& f : cs.fields) {
        // Gives the reader this field's place and scope, and the node as owner, which relative
        // references start from. References it meets are deferred, because the children and later
        // nodes do not exist yet.
        At(f.src, f.scope, &node);
        // The lookup cannot fail: AddFields has refused every name the type does not have.
        const FieldInfo& field = *cs.type->FindField(f.name);
        CheckRange(field.range, *f.value, f.src);
        try {
          field.read(c, *f.value, *this);
        } catch (const SceneDataError&) {
          // Already names its place, perhaps deeper inside the value, so it is passed on instead
          // of being wrapped by the general handler below.
          throw;
        } catch (const std::exception& e) {
          // A reader of a component's own may throw something else; still say where.
          FailAt(f.src, std::string("a value that fits the field (") + e.what() + ")");
        }
      }
      // Checks run once all fields of the component have been read, since a rule may span several
      // of them. References are still unresolved at this point.
      for (const ComponentCheck& check : cs.type->checks) {
        const std::string broken = check.broken(c);
        if (broken.empty()) continue;
        Source at{cs.src.file, Member(cs.src.pointer, "fields")};
        // Points at the last given field the rule involves, or at "fields" as a whole when the
        // file gave none of them and the defaults broke it.
        for (const FieldSpec& f : cs.fields) {
          if (std::find(check.fields.begin(), check.fields.end(), f.name) != check.fields.end()) at = f.src;
        }
        FailAt(at, broken);
      }
    }
    // Children follow their parent's components. The recursion goes no deeper than the node depth
    // that expansion has already limited.
    for (NodeSpec& child : spec.children) Create(child, &node);
  }

  struct Template {
    const std::string* file = nullptr;
    std::unique_ptr<json> doc;
  };

  Scene& scene_;
  size_t nodeDepth_ = 0;
  size_t nodeCount_ = 0;
  const std::string* file_ = nullptr;
  std::string pointer_;
  Scope* scope_ = nullptr;
  Node* owner_ = nullptr;
  // The scope of the scene file itself, where the lookup of an id ends when no inner scope has it.
  Scope root_;
  std::deque<std::string> files_;
  std::map<std::string, Template> templates_;
  std::optional<fs::path> templatesDir_;
  std::vector<std::unique_ptr<Scope>> scopes_;
  // Filled while fields are read and also while entries run, so Load walks it by index.
  std::vector<std::function<void()>> deferred_;
};

}  // namespace

fs::path ScenePath(std::string_view name) { return Paths::ContentDir() / "scenes" / (std::string(name) + ".json"); }

fs::path TemplatesDir() { return Paths::ContentDir() / "templates"; }

// The loader lives for this one call, and the document must outlive it because specs point into it
// without copying.
void LoadScene(Scene& scene, const json& document, const std::string& file) { Loader(scene).Load(document, file); }

void LoadScene(Scene& scene, const fs::path& file) {
  json doc;
  try {
    doc = ReadJsonFile(file, kSceneFileLimits);
  } catch (const JsonFileError& e) {
    // Reading errors are converted so that callers meet one error type for unreadable files and
    // for wrong contents.
    throw SceneDataError(e.File(), e.Pointer(), e.Expected());
  }
  LoadScene(scene, doc, file.string());
}

}  // namespace engine
