#pragma once
// A scene: its nodes, the frame loop that drives their components, its routines and its systems
// (the physics world, tweens, render data: anything that keeps per-scene state).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/routine_runner.h"

namespace engine {

class Component;
class Runtime;
class Time;
class Input;

/// Per-scene state with hooks into the frame loop. Get one with `scene.System<T>()`; T is made
/// from `Scene&` on first use and lives until the scene ends (after its nodes).
class SceneSystem {
 public:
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

  /// One frame of the loop; `frameSeconds` is the real or scripted frame time.
  void StepFrame(float frameSeconds);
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
  /// A render pass run at the end of every frame (the desktop front-end sets one).
  void SetRenderHook(std::function<void(Scene&)> hook) { renderHook_ = std::move(hook); }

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
  template <class F>
  void ForEachLive(F&& f);  // components that are started, enabled and on an active node
  void FlushDestroyed();
  void FreeNode(Node& node);

  Runtime& runtime_;
  std::string name_;
  std::vector<std::unique_ptr<Node>> roots_;
  std::vector<Component*> components_;  // every component, in the order added; nulls compacted
  std::vector<Component*> toStart_;
  std::vector<Node*> nodesToDestroy_;
  std::vector<Component*> componentsToDestroy_;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
  std::unordered_map<std::type_index, SceneSystem*> systemsByType_;
  std::function<void(Scene&)> renderHook_;
  double physicsAccumulator_ = 0;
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
  auto system = std::make_unique<T>(*this);
  T& ref = *system;
  systemsByType_[typeid(T)] = system.get();
  systems_.push_back(std::move(system));
  return ref;
}

template <class T>
T* Scene::FindSystem() const {
  auto it = systemsByType_.find(typeid(T));
  return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
}

}  // namespace engine
