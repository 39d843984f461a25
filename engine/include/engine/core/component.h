#pragma once
// Behaviour attached to a node. The scene calls the virtual members below; override what you need.

#include <cstdint>
#include <string>

#include "engine/core/routine.h"

namespace engine {

class Collider;
class Input;
class Node;
class Runtime;
class Scene;
class Time;

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Node& GetNode() const { return *node_; }
  Scene& GetScene() const;
  Runtime& GetRuntime() const;
  const Time& GetTime() const;
  Input& GetInput() const;

  bool IsEnabled() const { return enabled_; }
  /// Enabling calls `OnEnable` (and later `OnStart`) when the node is active; disabling calls `OnDisable`.
  void SetEnabled(bool enabled);
  /// Enabled, and its node active in the hierarchy.
  bool IsActiveAndEnabled() const;
  bool IsCreated() const { return created_; }
  bool IsStarted() const { return started_; }

  /// Runs the routine's first step now. Refused (empty handle, warning) while the node is inactive.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  template <class T>
  T* GetComponent() const;

  // Calls from the scene, in the order they are first made.
  /// Once, when the scene is built, the component added to an active node, or its node first goes active.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  /// Once, in the start phase of the first frame in which the component is active and enabled.
  virtual void OnStart() {}
  // The three calls of every frame or physics step. Their default versions do nothing but tell the
  // scene that the component's type does not use them, so that the frame loop leaves it out of that
  // call from then on: an override never calls them.
  virtual void OnFrame() { unusedCalls_ |= kFrameCall; }
  virtual void OnPhysicsStep() { unusedCalls_ |= kPhysicsStepCall; }
  virtual void OnLateFrame() { unusedCalls_ |= kLateFrameCall; }
  /// A trigger pair began or ended touching; `other` is the collider of the other node.
  virtual void OnTriggerBegin(Collider& other) { (void)other; }
  virtual void OnTriggerEnd(Collider& other) { (void)other; }
  /// A solid contact began or ended.
  virtual void OnContactBegin(Collider& other) { (void)other; }
  virtual void OnContactEnd(Collider& other) { (void)other; }
  /// The pointer went down or up on the node's own collider.
  virtual void OnPointerDown() {}
  virtual void OnPointerUp() {}
  virtual void OnFocusChanged(bool focused) { (void)focused; }
  virtual void OnQuit() {}
  virtual void OnDestroy() {}

 private:
  friend class Node;
  friend class Scene;
  /// The component's node was kept across a scene change and now belongs to another scene: a
  /// component that lives in a scene system (the physics world) leaves `from`'s and joins the new
  /// scene's, keeping its state. Only for created components; the scene calls it.
  virtual void OnSceneChanged(Scene& from) { (void)from; }
  static constexpr uint8_t kPhysicsStepCall = 1, kFrameCall = 2, kLateFrameCall = 4;
  Node* node_ = nullptr;
  uint8_t unusedCalls_ = 0;  // the frame calls whose default version ran
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // `OnEnable` was the last of enable/disable to be called
  bool destroyPending_ = false;
};

}  // namespace engine

#include "engine/core/node.h"

template <class T>
T* engine::Component::GetComponent() const {
  return node_->GetComponent<T>();
}
