#pragma once
// A scene node: pose (local and world), hierarchy, name, tag, layer, on/off, components.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace engine {

class Component;
class Scene;

class Node {
 public:
  Node(Scene& scene, std::string name);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Scene& GetScene() const { return *scene_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  /// "Untagged" unless set.
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  /// 0..31.
  int Layer() const { return layer_; }
  void SetLayer(int layer);

  // On/off.
  bool IsActiveSelf() const { return activeSelf_; }
  /// On, and every ancestor on.
  bool IsActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Hierarchy.
  Node* Parent() const { return parent_; }
  /// Moves this node under `parent` (nullptr: a root of the scene), keeping its world pose by default.
  void SetParent(Node* parent, bool keepWorldPose = true);
  size_t ChildCount() const { return children_.size(); }
  Node& Child(size_t index) const { return *children_[index]; }
  std::vector<Node*> Children() const;
  size_t SiblingIndex() const;
  Node& CreateChild(std::string name);
  /// A descendant by path of names ("arm/hand"); nullptr if none.
  Node* Find(std::string_view path) const;
  /// Slash-separated names from the root ("Level 1/Glass").
  std::string Path() const;
  bool IsDescendantOf(const Node& ancestor) const;

  // Pose. Euler angles in degrees, applied about z, then x, then y; read back in 0..360.
  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  Quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q) { localRotation_ = q.Normalized(); }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  Vec3 LocalEulerAngles() const { return localRotation_.ToEuler(); }
  void SetLocalEulerAngles(Vec3 degrees) { localRotation_ = Quat::Euler(degrees); }

  Vec3 Position() const;
  void SetPosition(Vec3 world);
  Quat Rotation() const;
  void SetRotation(Quat world);
  Vec3 EulerAngles() const { return Rotation().ToEuler(); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
  void SetPositionAndRotation(Vec3 world, Quat worldRotation);
  /// World scale, ignoring shear.
  Vec3 LossyScale() const;

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const { return Rotation().Inverse() * world; }
  Vec3 Right() const { return Rotation() * Vec3::Right(); }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }
  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }

  // Components, in the order they were added.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component& AddComponent(std::unique_ptr<Component> component);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  /// On this node or a descendant, depth first; inactive nodes only when `includeInactive`.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  /// On this node or an ancestor.
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  /// Nodes marked so (roots only) move into the next scene when the scene is changed.
  bool KeepsOnSceneChange() const { return keepOnSceneChange_; }
  void SetKeepOnSceneChange(bool keep) { keepOnSceneChange_ = keep; }
  bool IsDestroyPending() const { return destroyPending_; }

 private:
  friend class Scene;
  /// Recomputes `activeInHierarchy_` here and below, after this node's switch or parent changed.
  void RefreshActiveInHierarchy();
  template <class F>
  void VisitDepthFirst(F&& f, bool includeInactive) const;

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  // `activeSelf_` of this node and all its ancestors, kept up to date by `SetActive` and the
  // hierarchy's changes: the frame asks it of every component several times a frame.
  bool activeInHierarchy_ = true;
  bool keepOnSceneChange_ = false;
  bool destroyPending_ = false;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::One();
};

template <class F>
void Node::VisitDepthFirst(F&& f, bool includeInactive) const {
  if (!includeInactive && !activeSelf_) return;
  if (f(*this)) return;
  for (const auto& child : children_) child->VisitDepthFirst(f, includeInactive);
}

template <class T>
T* Node::GetComponent() const {
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Node::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  return out;
}

template <class T>
T* Node::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !IsActiveInHierarchy()) return nullptr;
  T* found = nullptr;
  VisitDepthFirst(
      [&](const Node& n) {
        if (found) return true;
        found = n.GetComponent<T>();
        return found != nullptr;
      },
      includeInactive);
  return found;
}

template <class T>
std::vector<T*> Node::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !IsActiveInHierarchy()) return out;
  VisitDepthFirst(
      [&](const Node& n) {
        for (T* t : n.GetComponents<T>()) out.push_back(t);
        return false;
      },
      includeInactive);
  return out;
}

template <class T>
T* Node::GetComponentInParent() const {
  for (const Node* n = this; n; n = n->parent_) {
    if (T* t = n->GetComponent<T>()) return t;
  }
  return nullptr;
}

}  // namespace engine
