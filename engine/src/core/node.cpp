/*
 * Implements the scene tree's nodes: ownership of children and components, the cached active
 * state, lookup by path, and the conversion between local and world poses. A node stores only its
 * local pose, and world values are worked out by recursing through the parents on each call.
 * Changes to the tree or to the active flag first update the node's own state and then tell the
 * scene, which runs the component callbacks.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/component.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

// A zero scale component gives 0 instead of infinity or NaN: (6, 4, 5) by (2, 0, 5) is (3, 0, 1).
Vec3 DivideSafe(Vec3 v, Vec3 s) {
  return {s.x != 0 ? v.x / s.x : 0.0f, s.y != 0 ? v.y / s.y : 0.0f, s.z != 0 ? v.z / s.z : 0.0f};
}

}  // namespace

Node::Node(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

Node::~Node() = default;

void Node::SetLayer(int layer) {
  // Throws before anything is stored, so a refused value leaves the old layer in place.
  if (layer < 0 || layer > 31) throw std::out_of_range("layer " + std::to_string(layer) + " is outside 0..31");
  layer_ = layer;
}

// Relies on the parent's cached flag being up to date, so a change must be refreshed from the
// changed node downwards.
void Node::RefreshActiveInHierarchy() {
  const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  // The children depend only on this node's state: unchanged, they are up to date already.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  for (const auto& child : children_) child->RefreshActiveInHierarchy();
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool was = IsActiveInHierarchy();
  activeSelf_ = active;
  RefreshActiveInHierarchy();
  // Told last, because the scene reads the refreshed flags of the whole subtree; the earlier state
  // has to be handed over, as it can no longer be read from the node.
  scene_->OnActiveChanged(*this, was);
}

std::vector<Node*> Node::Children() const {
  std::vector<Node*> out;
  out.reserve(children_.size());
  for (const auto& c : children_) out.push_back(c.get());
  return out;
}

size_t Node::SiblingIndex() const {
  if (!parent_) {
    const auto roots = scene_->Roots();
    return static_cast<size_t>(std::find(roots.begin(), roots.end(), this) - roots.begin());
  }
  for (size_t i = 0; i < parent_->children_.size(); ++i) {
    if (parent_->children_[i].get() == this) return i;
  }
  return 0;
}

Node& Node::CreateChild(std::string name) { return scene_->CreateNode(std::move(name), this); }

// Follows the first child that matches each part and does not back up: with two children named
// "a", "a/b" searches only the first. An empty path returns this node, and so does the rest of a
// path after a trailing slash, so "a/" finds "a".
Node* Node::Find(std::string_view path) const {
  const Node* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    for (const auto& c : current->children_) {
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Node*>(current);
}

std::string Node::Path() const { return parent_ ? parent_->Path() + "/" + name_ : name_; }

bool Node::IsDescendantOf(const Node& ancestor) const {
  for (const Node* n = parent_; n; n = n->parent_) {
    if (n == &ancestor) return true;
  }
  return false;
}

void Node::SetParent(Node* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  // Without this check a node could end up owning itself through its own subtree and be cut off
  // from the scene.
  if (parent && (parent == this || parent->IsDescendantOf(*this))) {
    throw std::invalid_argument("node \"" + name_ + "\" cannot become a child of its own descendant");
  }
  // Read while the old parent is still attached; after the move the same calls would give the pose
  // under the new parent.
  const Vec3 worldPos = Position();
  const Quat worldRot = Rotation();
  const Vec3 worldScale = LossyScale();
  const bool wasActive = IsActiveInHierarchy();

  // Holds ownership between the two lists; erasing the slot without it would destroy this node.
  std::unique_ptr<Node> self;
  if (parent_) {
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    self = std::move(*it);
    siblings.erase(it);
  } else {
    self = scene_->DetachRoot(*this);
  }
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(self));
  } else {
    scene_->AdoptRoot(std::move(self));
  }
  RefreshActiveInHierarchy();
  if (keepWorldPose) {
    // Needs parent_ to be the new parent already, since the world pose is converted through it.
    SetPositionAndRotation(worldPos, worldRot);
    const Vec3 parentScale = parent ? parent->LossyScale() : Vec3::One();
    // A world scale of 3 under a parent scale of 2 becomes a local scale of 1.5.
    localScale_ = DivideSafe(worldScale, parentScale);
  }
  // Runs last, so that callbacks see the final parent and pose.
  if (wasActive != IsActiveInHierarchy()) scene_->OnActiveChanged(*this, wasActive);
}

Vec3 Node::TransformPoint(Vec3 local) const {
  // Scale, then rotate, then move. Unrotated, with scale 2 and position 1 on an axis, a local 3
  // becomes 7 in the parent.
  const Vec3 inParent = localPosition_ + localRotation_ * Vec3::Scale(localScale_, local);
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vec3 Node::InverseTransformPoint(Vec3 world) const {
  // Undoes the outermost parent first, then this node's steps in reverse order: 7 in the parent
  // gives (7 - 1) / 2 = 3.
  const Vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  return DivideSafe(localRotation_.Inverse() * (inParent - localPosition_), localScale_);
}

Vec3 Node::Position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Node::SetPosition(Vec3 world) { localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world; }

Quat Node::Rotation() const { return parent_ ? (parent_->Rotation() * localRotation_).Normalized() : localRotation_; }

void Node::SetRotation(Quat world) {
  localRotation_ = parent_ ? (parent_->Rotation().Inverse() * world).Normalized() : world.Normalized();
}

void Node::SetPositionAndRotation(Vec3 world, Quat worldRotation) {
  SetPosition(world);
  SetRotation(worldRotation);
}

// Multiplies the scales axis by axis and leaves rotations out, so under a rotated parent with
// uneven scale the result is only an approximation.
Vec3 Node::LossyScale() const {
  return parent_ ? Vec3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

Component& Node::AddComponent(std::unique_ptr<Component> component) {
  // Set before the scene is told, because OnComponentAdded reads the node and may run OnCreate and
  // OnEnable at once.
  component->node_ = this;
  components_.push_back(std::move(component));
  // Refers to the component on the heap, not to its slot in the vector, so it stays valid when a
  // callback adds more components.
  Component& ref = *components_.back();
  scene_->OnComponentAdded(ref);
  return ref;
}

}  // namespace engine
