/*
 * Runs the life of a scene: it creates and destroys nodes, calls the components' lifecycle methods
 * in order, and steps the frame. A component goes through OnCreate, OnEnable and OnStart, and
 * flags on it record which calls were made so that none is repeated. Destroy requests are queued
 * and carried out at the end of the frame. The flat list components_ is walked by index, so
 * entries that leave are set to null and removed only when no pass is running.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/component.h"
#include "engine/core/runtime.h"

namespace engine {

Scene::Scene(Runtime& runtime, std::string name) : runtime_(runtime), name_(std::move(name)) {}

Scene::~Scene() {
  // Must come first, because it reports each destroyed component to the systems.
  Unload();
  systemsByType_.clear();
  systems_.clear();
}

const Time& Scene::GetTime() const { return runtime_.GetTime(); }
Input& Scene::GetInput() const { return runtime_.GetInput(); }
RoutineRunner& Scene::Routines() const { return runtime_.GetRoutines(); }

Node& Scene::CreateNode(std::string name, Node* parent) {
  auto node = std::make_unique<Node>(*this, std::move(name));
  Node& ref = *node;
  if (parent) {
    if (&parent->GetScene() != this) throw std::invalid_argument("parent node belongs to another scene");
    node->parent_ = parent;
    // A child made under an inactive parent starts inactive in the hierarchy.
    node->activeInHierarchy_ = parent->activeInHierarchy_;
    parent->children_.push_back(std::move(node));
  } else {
    roots_.push_back(std::move(node));
  }
  return ref;
}

std::vector<Node*> Scene::Roots() const {
  std::vector<Node*> out;
  for (const auto& r : roots_) out.push_back(r.get());
  return out;
}

Node* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& r : roots_) {
    // Unlike Node::Find, this goes on to the next root of the same name when the rest of the path
    // is not found under the first.
    if (r->Name() != first) continue;
    if (slash == std::string_view::npos) return r.get();
    if (Node* n = r->Find(path.substr(slash + 1))) return n;
  }
  return nullptr;
}

Node* Scene::FindWithTag(std::string_view tag) const {
  Node* found = nullptr;
  for (const auto& r : roots_) {
    r->VisitDepthFirst(
        [&](const Node& n) {
          if (!found && n.CompareTag(tag)) found = const_cast<Node*>(&n);
          return found != nullptr;
        },
        false);
    if (found) break;
  }
  return found;
}

std::vector<Node*> Scene::FindAllWithTag(std::string_view tag) const {
  std::vector<Node*> out;
  for (const auto& r : roots_) {
    r->VisitDepthFirst(
        [&](const Node& n) {
          if (n.CompareTag(tag)) out.push_back(const_cast<Node*>(&n));
          return false;
        },
        false);
  }
  return out;
}

// Hands ownership to the caller; dropping the result destroys the whole subtree.
std::unique_ptr<Node> Scene::DetachRoot(Node& node) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& p) { return p.get() == &node; });
  if (it == roots_.end()) throw std::logic_error("node \"" + node.Name() + "\" is not a root of this scene");
  std::unique_ptr<Node> out = std::move(*it);
  roots_.erase(it);
  return out;
}

void Scene::AdoptRoot(std::unique_ptr<Node> node) { roots_.push_back(std::move(node)); }

// Moves a subtree without destroying anything: components keep their created and started state and
// get OnSceneChanged with the old scene.
void Scene::TransferRoot(Node& root, Scene& other) {
  std::unique_ptr<Node> owned = DetachRoot(root);
  std::vector<Component*> moved;
  std::vector<Node*> stack{&root};
  LiveChanged();
  other.LiveChanged();
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    n->scene_ = &other;
    for (auto& c : n->components_) {
      // Leaves a null instead of erasing, so a pass over components_ keeps its indices.
      std::replace(components_.begin(), components_.end(), c.get(), static_cast<Component*>(nullptr));
      std::erase(toStart_, c.get());
      other.components_.push_back(c.get());
      // Enabled but not started yet, so its OnStart is now owed by the other scene.
      if (!c->started_ && c->enableCalled_) other.toStart_.push_back(c.get());
      if (c->created_) moved.push_back(c.get());
    }
    for (auto& child : n->children_) stack.push_back(child.get());
  }
  other.AdoptRoot(std::move(owned));
  // Once the whole subtree is in `other`, so that a body finds its colliders there.
  for (Component* c : moved) c->OnSceneChanged(*this);
}

// ---- Lifecycle calls -------------------------------------------------------------------------

void Scene::OnComponentAdded(Component& c) {
  components_.push_back(&c);
  LiveChanged();
  // Before Build or on an inactive node nothing is called; CreateAndEnable catches up later.
  if (!built_ || !c.node_->IsActiveInHierarchy()) return;
  // Set before the call, so that an activation from inside OnCreate does not create the component
  // twice.
  c.created_ = true;
  c.OnCreate();
  // Asked again, because OnCreate may have disabled the component or its node.
  if (c.enabled_ && c.node_->IsActiveInHierarchy()) CallEnable(c);
}

// enableCalled_ pairs each OnEnable with one OnDisable, however many paths lead here. A component
// that has not started is queued at most once, even if it is switched off and on before its first
// frame.
void Scene::CallEnable(Component& c) {
  if (c.enableCalled_ || c.destroyPending_) return;
  c.enableCalled_ = true;
  c.OnEnable();
  if (!c.started_ && std::find(toStart_.begin(), toStart_.end(), &c) == toStart_.end()) toStart_.push_back(&c);
}

void Scene::CallDisable(Component& c) {
  if (!c.enableCalled_) return;
  // Cleared first, so that disabling again from inside OnDisable does nothing.
  c.enableCalled_ = false;
  c.OnDisable();
}

// Safe to repeat on the same subtree: components already created are only enabled, and those
// already enabled are left alone.
void Scene::CreateAndEnable(Node& node) {
  if (!node.IsActiveInHierarchy()) return;
  // Index loops: a creation call may add components or children.
  for (size_t i = 0; i < node.components_.size(); ++i) {
    Component& c = *node.components_[i];
    if (!c.created_ && !c.destroyPending_) {
      c.created_ = true;
      c.OnCreate();
    }
    if (c.enabled_ && node.IsActiveInHierarchy()) CallEnable(c);
  }
  for (size_t i = 0; i < node.children_.size(); ++i) {
    if (node.children_[i]->activeSelf_) CreateAndEnable(*node.children_[i]);
  }
}

void Scene::DisableTree(Node& node) {
  for (size_t i = 0; i < node.components_.size(); ++i) {
    Component& c = *node.components_[i];
    Routines().StopAll(&c);
    if (c.created_) CallDisable(c);
  }
  for (size_t i = 0; i < node.children_.size(); ++i) {
    // A child that is switched off itself was inactive before, so its subtree has had its disable
    // calls.
    if (node.children_[i]->activeSelf_) DisableTree(*node.children_[i]);
  }
}

void Scene::OnActiveChanged(Node& node, bool wasActiveInHierarchy) {
  LiveChanged();
  if (!built_ || unloaded_) return;
  const bool now = node.IsActiveInHierarchy();
  // When both states agree, as when a node is switched under an inactive parent, no callback is
  // due.
  if (wasActiveInHierarchy && !now) DisableTree(node);
  if (!wasActiveInHierarchy && now) CreateAndEnable(node);
}

void Scene::OnEnabledChanged(Component& c) {
  LiveChanged();
  if (!built_ || unloaded_ || !c.created_ || !c.node_->IsActiveInHierarchy()) return;
  if (c.enabled_) {
    CallEnable(c);
  } else {
    CallDisable(c);
  }
}

void Scene::Build() {
  if (built_) return;
  // Set before the walk, so components added by a creation call are created at once through
  // OnComponentAdded.
  built_ = true;
  for (size_t i = 0; i < roots_.size(); ++i) {
    if (roots_[i]->activeSelf_) CreateAndEnable(*roots_[i]);
  }
}

void Scene::StartPending() {
  std::vector<Component*> batch;
  // Taken out first: whatever an OnStart enables lands in the new queue and starts next frame.
  batch.swap(toStart_);
  for (Component* c : batch) {
    // A component can be queued again while it still waits in this batch; started_ keeps OnStart
    // to a single call.
    if (c->started_ || c->destroyPending_) continue;
    if (!c->enabled_ || !c->node_->IsActiveInHierarchy()) continue;  // re-queued when enabled again
    c->started_ = true;
    // Being started is part of being live, so the cached call lists are out of date now.
    LiveChanged();
    c->OnStart();
  }
}

// Calls f on each live component that uses the given call. The indices of these components are
// cached per call and reused until liveChanges_ moves on, which saves testing every component in
// every frame. When the list cannot be trusted, the pass tests the components one by one instead.
template <class F>
void Scene::ForEachLive(uint8_t call, F&& f) {
  auto wants = [call](const Component* c) {
    return c && c->started_ && c->enabled_ && (c->unusedCalls_ & call) == 0 && c->node_->IsActiveInHierarchy();
  };
  // Keeps FlushDestroyed from compacting components_, which would shift the indices used here.
  ++iterating_;
  // Components added during the pass lie beyond this count and wait for the next one.
  const size_t count = components_.size();
  // So 1, 2 and 4 map to the lists 0, 1 and 2.
  CallList& list = callLists_[call >> 1];  // the calls are the bits 1, 2 and 4
  // Made again only outside other passes, which may be walking it.
  if ((list.stale || list.madeAt != liveChanges_) && iterating_ == 1) {
    list.at.clear();
    for (size_t i = 0; i < count; ++i) {
      if (wants(components_[i])) list.at.push_back(static_cast<uint32_t>(i));
    }
    list.madeAt = liveChanges_;
    list.stale = false;
  }
  // From `scanFrom` on, every component is looked at: the list no longer tells who is live.
  size_t scanFrom = 0;
  // A nested pass with an outdated list skips this block and scans from 0.
  if (!list.stale && list.madeAt == liveChanges_) {
    scanFrom = count;
    for (const uint32_t i : list.at) {
      Component* c = components_[i];
      if (!wants(c)) continue;  // cannot happen while nothing changed; cheap to make sure
      f(*c);
      // If the component turned out not to use this call, the list is made again next time without
      // it.
      list.stale = list.stale || (c->unusedCalls_ & call) != 0;
      if (list.madeAt != liveChanges_) {
        // A call switched, started or added components: the rest of the pass looks at every one.
        scanFrom = i + 1;
        break;
      }
    }
  }
  for (size_t i = scanFrom; i < count; ++i) {
    Component* c = components_[i];
    if (wants(c)) f(*c);
  }
  --iterating_;
}

// ---- The frame -------------------------------------------------------------------------------

void Scene::StepFrame(float frameSeconds) {
  Time& time = runtime_.GetTime();
  // (1) Frame time.
  time.BeginFrame(frameSeconds);
  // Tells RestartPhysicsSteps whether this frame's steps are still to come.
  physicsPhaseDone_ = false;
  // (2) Input.
  runtime_.GetInput().BeginFrame();
  ForEachSystem([](SceneSystem& s) { s.AfterInput(); });
  // (3) First-frame calls.
  StartPending();
  // (4) Physics steps while the accumulated scaled time allows.
  physicsAccumulator_ += time.DeltaTime();
  const double step = time.FixedDeltaTime();
  // The slack lets a sum that falls just short through rounding still count as a full step. With
  // 0.05 s gathered and a step of 0.02 s, two steps run and 0.01 s stays for the next frame. A
  // step of zero or less runs none.
  while (step > 0 && physicsAccumulator_ + 1e-7 >= step) {
    physicsAccumulator_ -= step;
    time.SetInPhysicsStep(true);
    // Components act before the systems step, so what they set takes effect in the same step.
    ForEachLive(Component::kPhysicsStepCall, [](Component& c) { c.OnPhysicsStep(); });
    ForEachSystem([&](SceneSystem& s) { s.PhysicsStep(static_cast<float>(step)); });
    time.SetInPhysicsStep(false);
    time.AddPhysicsTime(step);
  }
  physicsPhaseDone_ = true;
  // (5) Per-frame calls.
  ForEachLive(Component::kFrameCall, [](Component& c) { c.OnFrame(); });
  // (6) Routines, then tweens.
  Routines().ResumeDue();
  ForEachSystem([&](SceneSystem& s) { s.AfterRoutines(time.DeltaTime()); });
  // (7) Late calls.
  ForEachLive(Component::kLateFrameCall, [](Component& c) { c.OnLateFrame(); });
  ForEachSystem([](SceneSystem& s) { s.AfterLateFrame(); });
  // (8) Callbacks of outside services.
  runtime_.GetQueue().Drain();
  // (9) Render: the front-end draws the frame once this returns, after the frame's destroys.
  FlushDestroyed();
}

void Scene::RestartPhysicsSteps() {
  // Before this frame's physics phase its time is still to come; after it, what the frame's time
  // leaves over once the steps that fit in it are taken, as if they had started with the frame.
  const double step = runtime_.GetTime().FixedDeltaTime();
  const double frame = runtime_.GetTime().DeltaTime();
  // After the phase, a frame of 0.05 s with a step of 0.02 s leaves 0.01 s. The slack is added and
  // taken off again to match the loop in StepFrame: a frame a hair under 0.04 s leaves about 0,
  // not almost a whole step.
  physicsAccumulator_ = !physicsPhaseDone_ || step <= 0 ? 0 : std::fmod(frame + 1e-7, step) - 1e-7;
}

void Scene::SendQuit() {
  ++iterating_;
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    // Only components that have started hear of the quit, unlike a focus change.
    if (!c || !c->started_ || !c->enabled_ || !c->node_->IsActiveInHierarchy()) continue;
    c->OnQuit();
  }
  --iterating_;
}

void Scene::SendFocus(bool focused) {
  // Every created, enabled component of an active node, also one whose first frame is still to
  // come: a focus change before the first frame (a script's frame 0) must not be lost.
  ++iterating_;
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (!c || !c->created_ || !c->enabled_ || !c->node_->IsActiveInHierarchy()) continue;
    c->OnFocusChanged(focused);
  }
  --iterating_;
}

// ---- Destruction -----------------------------------------------------------------------------

void Scene::Destroy(Node& node) {
  // Repeated requests are ignored, so a node is queued once. It stays in the tree and usable until
  // FlushDestroyed.
  if (node.destroyPending_) return;
  node.destroyPending_ = true;
  nodesToDestroy_.push_back(&node);
}

void Scene::Destroy(Component& c) {
  if (c.destroyPending_) return;
  c.destroyPending_ = true;
  componentsToDestroy_.push_back(&c);
}

// Works in two passes, so every component in the list is disabled before the first OnDestroy and
// can still be reached from it. The memory is not freed here; that is left to the caller. With
// `forget` false the scene's lists are left as they are, because Unload clears them whole.
void Scene::DestroyComponents(const std::vector<Component*>& list, bool forget) {
  for (Component* c : list) {
    c->destroyPending_ = true;
    if (c->created_) CallDisable(*c);
    Routines().StopAll(c);
  }
  for (Component* c : list) {
    if (c->created_) c->OnDestroy();
    ForEachSystem([&](SceneSystem& s) { s.ComponentDestroyed(*c); });
    if (forget) {
      LiveChanged();
      std::replace(components_.begin(), components_.end(), c, static_cast<Component*>(nullptr));
      std::erase(toStart_, c);
    }
  }
}

void Scene::FreeNode(Node& node) {
  std::vector<Node*> subtree{&node};
  // The list grows while it is walked, which puts each parent ahead of its children.
  for (size_t i = 0; i < subtree.size(); ++i) {
    for (auto& child : subtree[i]->children_) subtree.push_back(child.get());
  }
  std::vector<Component*> components;
  for (Node* n : subtree) {
    for (auto& c : n->components_) components.push_back(c.get());
  }
  DestroyComponents(components, true);
  // Backwards, so the systems hear of children before their parents: A, B, C, B1 is reported as
  // B1, C, B, A.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    ForEachSystem([&](SceneSystem& s) { s.NodeDestroyed(**it); });
  }
  if (Node* parent = node.parent_) {
    auto& siblings = parent->children_;
    // Erasing the owning pointer frees the node with its whole subtree, so `node` must not be used
    // afterwards.
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == &node; }));
  } else {
    DetachRoot(node);  // the returned owner frees the subtree here
  }
}

void Scene::FlushDestroyed() {
  // Destruction calls may destroy more; loop until nothing is pending.
  while (!componentsToDestroy_.empty() || !nodesToDestroy_.empty()) {
    std::vector<Component*> comps;
    // The queues are emptied first, so that requests made by destruction calls gather for the next
    // round.
    comps.swap(componentsToDestroy_);
    std::vector<Node*> nodes;
    nodes.swap(nodesToDestroy_);
    for (Component* c : comps) {
      Node& owner = *c->node_;
      bool nodeGoes = false;
      for (const Node* n = &owner; n; n = n->parent_) nodeGoes = nodeGoes || n->destroyPending_;
      if (nodeGoes) continue;  // freed with its node below
      DestroyComponents({c}, true);
      auto& list = owner.components_;
      list.erase(std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }));
    }
    // A node whose ancestor also goes is freed with that ancestor.
    std::vector<Node*> tops;
    for (Node* n : nodes) {
      bool covered = false;
      // If A, its child B and an unrelated C are queued, only A and C are freed here; freeing B as
      // well would touch it after A had taken it along.
      for (Node* m : nodes) covered = covered || (m != n && n->IsDescendantOf(*m));
      if (!covered) tops.push_back(n);
    }
    for (Node* n : tops) FreeNode(*n);
  }
  // Compacting shifts the indices, so it waits until no pass is running and then makes the call
  // lists invalid.
  if (iterating_ == 0 && std::erase(components_, nullptr) > 0) LiveChanged();
}

void Scene::Unload() {
  if (unloaded_) return;
  // Set first: a second call returns at once, and switching nodes or components during teardown
  // runs no more enable or disable calls through the change handlers.
  unloaded_ = true;
  // A copy, since destruction calls may add to components_ while the list is worked through.
  std::vector<Component*> all;
  for (Component* c : components_) {
    if (c) all.push_back(c);
  }
  DestroyComponents(all, false);
  components_.clear();
  LiveChanged();
  toStart_.clear();
  // Frees the nodes last, after every callback has run with the tree still standing.
  roots_.clear();
}

}  // namespace engine
