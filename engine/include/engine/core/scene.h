#pragma once
// A scene: its nodes, the frame loop that drives their components, its routines and its systems
// (the physics world, tweens, render data: anything that keeps per-scene state).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/routine_runner.h"

namespace engine {

class Component;
class Runtime;
class Time;
class Input;

/// Where a system runs within each phase of `Scene::StepFrame`, whatever order the systems were
/// made in: a lower rank runs first, equal ranks in the order they were made. A system type says
/// its rank with `static constexpr SystemOrder kOrder`; one that does not runs as `Other`.
enum class SystemOrder : int {
  Ui = 10,       // `EventSystem`: a press on a control belongs to the UI before the play field sees it
  Physics = 20,  // `PhysicsWorld`: pointer calls on colliders, then each physics step and its events
  Render = 30,   // `RenderWorld`: particles, drops and animators advance on the poses of the frame
  Tweens = 40,   // `TweenSystem`: tweens advance, moving nodes for the next frame
  Other = 50,    // any other system (a tool's, a test's)
  Probes = 60,   // systems that measure the others (the developer overlay's physics timer)
};

/// Per-scene state with hooks into the frame loop. Get one with `scene.System<T>()`; T is made
/// from `Scene&` on first use and lives until the scene ends (after its nodes).
class SceneSystem {
 public:
  static constexpr SystemOrder kOrder = SystemOrder::Other;
  virtual ~SceneSystem() = default;
  /// Input phase, after this frame's input became visible.
  virtual void AfterInput() {}
  /// One physics step, after the components' per-step calls: step the world, send its events.
  virtual void PhysicsStep(float seconds) { (void)seconds; }
  /// Routine phase, after the routines resumed (tweens advance here).
  virtual void AfterRoutines(float seconds) { (void)seconds; }
  /// After the late calls, before the service queue.
  virtual void AfterLateFrame() {}
  /// A node is about to be freed at the end of a frame. Not called at scene end: the systems end with
  /// their scene, right after its nodes.
  virtual void NodeDestroyed(Node& node) { (void)node; }
  /// A component is about to be freed (end of frame, or scene end), or it leaves this scene with its
  /// kept node (a scene change): the system forgets it either way.
  virtual void ComponentDestroyed(Component& component) { (void)component; }
};

class Scene {
 public:
  explicit Scene(Runtime& runtime, std::string name = "scene");
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Runtime& GetRuntime() const { return runtime_; }
  const Time& GetTime() const;
  Input& GetInput() const;
  const std::string& Name() const { return name_; }

  // Nodes.
  Node& CreateNode(std::string name, Node* parent = nullptr);
  std::vector<Node*> Roots() const;
  /// The roots one by one, for walks that run every frame and must not copy the list.
  size_t RootCount() const { return roots_.size(); }
  Node& Root(size_t index) const { return *roots_[index]; }
  /// By path of names from a root ("Level 1/Glass"); nullptr if none.
  Node* Find(std::string_view path) const;
  /// The first active node with this tag, depth first.
  Node* FindWithTag(std::string_view tag) const;
  std::vector<Node*> FindAllWithTag(std::string_view tag) const;
  /// The first component of type T on an active node, depth first over the roots.
  template <class T>
  T* FindComponent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindComponents(bool includeInactive = false) const;

  /// Destroys a node (with its subtree) or a component at the end of the frame.
  void Destroy(Node& node);
  void Destroy(Component& component);

  /// Creation and enable calls for every active component; done by the loader once a scene file
  /// has been read. Until then adding components and switching nodes makes no calls.
  void Build();
  bool IsBuilt() const { return built_; }

  /// One frame of the loop; `frameSeconds` is the real or scripted frame time. Within each phase
  /// the systems run in the order of `SystemOrder`. A front-end draws the frame once it returns.
  void StepFrame(float frameSeconds);
  /// Times the physics steps from the start of this frame again, dropping what earlier frames left
  /// unstepped (less than a step), so that from here on the steps fall on the same frames whatever
  /// ran before: a level loaded after another steps as one loaded on the first frame. Called in the
  /// physics phase, the steps already taken this frame count as the frame's.
  void RestartPhysicsSteps();
  /// The quit call to every created component.
  void SendQuit();
  void SendFocus(bool focused);
  /// Disable and destroy calls for every component, then frees the nodes. Done once.
  void Unload();

  /// The runtime's routine runner (routines outlive a scene change with their components).
  RoutineRunner& Routines() const;

  template <class T>
  T& System();
  template <class T>
  T* FindSystem() const;

  // Used by `Node` and `Component`.
  void OnComponentAdded(Component& component);
  void OnActiveChanged(Node& node, bool wasActiveInHierarchy);
  void OnEnabledChanged(Component& component);
  std::unique_ptr<Node> DetachRoot(Node& node);
  void AdoptRoot(std::unique_ptr<Node> node);

 private:
  friend class Runtime;
  /// Moves a root node with its subtree and components into `other` (a scene change); each created
  /// component is told, so that it leaves this scene's systems and joins `other`'s.
  void TransferRoot(Node& root, Scene& other);
  /// The one destroy sequence: every component gets its disable call (routines stopped), then its
  /// destroy call, the systems are told, and the scene forgets it (unless `forget` is false: the
  /// scene is ending and clears its lists at once).
  void DestroyComponents(const std::vector<Component*>& list, bool forget);
  void CreateAndEnable(Node& node);  // calls for a subtree that just went active
  void DisableTree(Node& node);      // calls for a subtree that just went inactive
  void CallEnable(Component& c);
  void CallDisable(Component& c);
  void StartPending();
  /// Calls `f` for the components that are started, enabled and on an active node, in the order
  /// added, leaving out those whose type does not use `call` (one of `Component`'s `k...Call`).
  template <class F>
  void ForEachLive(uint8_t call, F&& f);
  /// The components a frame call reaches changed (one added, removed, switched or started).
  void LiveChanged() { ++liveChanges_; }
  void FlushDestroyed();
  void FreeNode(Node& node);
  /// Calls `f` for each system in the order of `SystemOrder`; a system made by `f` joins the same
  /// pass when its place comes after the one running.
  template <class F>
  void ForEachSystem(F&& f);

  struct SystemSlot {
    SystemOrder order;
    uint64_t made;  // creation count, the tie-break between equal ranks
    std::unique_ptr<SceneSystem> system;
    std::pair<int, uint64_t> Place() const { return {static_cast<int>(order), made}; }
  };

  Runtime& runtime_;
  std::string name_;
  std::vector<std::unique_ptr<Node>> roots_;
  std::vector<Component*> components_;  // every component, in the order added; nulls compacted
  std::vector<Component*> toStart_;
  // For each frame call, the places in `components_` of the live components that use it, as they
  // were when `liveChanges_` was `madeAt`: three walks of every component a frame cost more than the
  // rest of the game's frame, and most components are on switched-off levels or use no frame call.
  struct CallList {
    std::vector<uint32_t> at;
    uint64_t madeAt = 0;
    bool stale = true;
  };
  CallList callLists_[3];
  uint64_t liveChanges_ = 0;
  bool hasNulls_ = false;  // `components_` has places of destroyed or moved components to compact
  std::vector<Node*> nodesToDestroy_;
  std::vector<Component*> componentsToDestroy_;
  std::vector<SystemSlot> systems_;  // in the order of `SystemOrder`
  std::unordered_map<std::type_index, SceneSystem*> systemsByType_;
  uint64_t systemsMade_ = 0;
  double physicsAccumulator_ = 0;
  bool physicsPhaseDone_ = false;  // this frame's physics steps have run
  bool built_ = false;
  bool unloaded_ = false;
  int iterating_ = 0;
};

template <class T>
T* Scene::FindComponent(bool includeInactive) const {
  for (const auto& root : roots_) {
    if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Scene::FindComponents(bool includeInactive) const {
  std::vector<T*> out;
  for (const auto& root : roots_) {
    for (T* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  }
  return out;
}

template <class T>
T& Scene::System() {
  if (auto it = systemsByType_.find(typeid(T)); it != systemsByType_.end()) return static_cast<T&>(*it->second);
  SystemSlot slot{T::kOrder, ++systemsMade_, std::make_unique<T>(*this)};
  T& ref = static_cast<T&>(*slot.system);
  systemsByType_[typeid(T)] = slot.system.get();
  auto at = std::find_if(systems_.begin(), systems_.end(), [&](const SystemSlot& s) { return slot.Place() < s.Place(); });
  systems_.insert(at, std::move(slot));
  return ref;
}

template <class F>
void Scene::ForEachSystem(F&& f) {
  // By index and by place: a system made inside `f` shifts the ones after it.
  std::pair<int, uint64_t> done{std::numeric_limits<int>::min(), 0};
  for (size_t i = 0; i < systems_.size(); ++i) {
    if (systems_[i].Place() <= done) continue;
    done = systems_[i].Place();
    f(*systems_[i].system);
  }
}

template <class T>
T* Scene::FindSystem() const {
  auto it = systemsByType_.find(typeid(T));
  return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
}

}  // namespace engine
