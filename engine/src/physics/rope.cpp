/*
 * Component side of a rope: it holds the wanted settings and registers a record with the physics
 * world, which does the simulating. Setters here touch no Bullet object; SyncRopes reads the
 * definition, pins and enabled state later and applies them. Length and shape queries read the
 * chain once it is built and fall back on the definition before that. RopeConnection drives the
 * pinned flag of one end from its own enabled state.
 */
#include "engine/physics/rope.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "world_impl.h"

namespace engine {

using physics_detail::FromBt;

Rope::~Rope() {
  // ForgetRope clears the record, so a rope already dropped by its world does not report itself
  // again.
  if (record_ && world_) world_->ComponentDestroyed(*this);
}

void Rope::OnCreate() {
  world_ = &GetScene().System<PhysicsWorld>();
  world_->Impl().AddRope(*this);
}

void Rope::OnSceneChanged(Scene& from) {
  (void)from;
  // The chain is built again in the new scene's world with the length and shape it had.
  if (record_ && record_->soft) {
    // Both reads need the old chain, so they come before ComponentDestroyed. BuildRope uses the
    // carried points only if their number matches the new chain's nodes.
    def_.restLength = RestLength();
    carriedPoints_ = Points();
  }
  // An end on a node left behind goes free: that node ends with the old scene.
  for (Node* n : {def_.start, def_.end}) {
    if (n && &n->GetScene() != &GetScene()) ForgetAttachment(*n);
  }
  // Must run while world_ still names the old scene's world.
  if (record_ && world_) world_->ComponentDestroyed(*this);
  world_ = &GetScene().System<PhysicsWorld>();
  world_->Impl().AddRope(*this);
}

// Empty because SyncRopes checks the enabled state itself and adds or removes the chain.
void Rope::OnEnable() {}
void Rope::OnDisable() {}

float Rope::CurrentLength() const {
  if (!record_ || !record_->soft) return RestLength();
  float sum = 0;
  const btSoftBody& sb = *record_->soft;
  for (int i = 0; i < sb.m_links.size(); ++i) sum += (sb.m_links[i].m_n[0]->m_x - sb.m_links[i].m_n[1]->m_x).length();
  return sum;
}

float Rope::RestLength() const {
  if (record_ && record_->soft) {
    float sum = 0;
    for (btScalar l : record_->restLengths) sum += l;
    return sum;
  }
  // An explicit length wins over slack: with none set, slack 1.1 and ends 2 apart give 2.2.
  if (def_.restLength > 0) return def_.restLength;
  const Vec3 a = def_.start ? def_.start->Position() : Vec3{};
  const Vec3 b = def_.end ? def_.end->Position() : Vec3{};
  return def_.slack * (b - a).Length();
}

void Rope::SetCollisions(bool on) { def_.collisions = on; }

void Rope::SetDamping(float factor) { def_.damping = math::Clamp01(factor); }

void Rope::SetPinned(RopeEnd end, bool pinned) { pinned_[end == RopeEnd::Start ? 0 : 1] = pinned; }

std::vector<Vec3> Rope::Points() const {
  std::vector<Vec3> out;
  if (record_ && record_->soft) {
    const btSoftBody& sb = *record_->soft;
    for (int i = 0; i < sb.m_nodes.size(); ++i) out.push_back(FromBt(sb.m_nodes[i].m_x));
    return out;
  }
  if (def_.start) out.push_back(def_.start->Position());
  if (def_.end) out.push_back(def_.end->Position());
  return out;
}

void Rope::SetColor(std::string_view property, Color color) {
  for (auto& [name, value] : colors_) {
    if (name == property) {
      value = color;
      return;
    }
  }
  colors_.emplace_back(std::string(property), color);
}

std::optional<Color> Rope::GetColor(std::string_view property) const {
  for (const auto& [name, value] : colors_) {
    if (name == property) return value;
  }
  return std::nullopt;
}

Rope* RopeConnection::GetRope() const { return rope_ ? rope_ : GetNode().GetComponent<Rope>(); }

void RopeConnection::OnCreate() {
  // A connection created disabled thus leaves its end free.
  if (Rope* r = GetRope()) r->SetPinned(end_, IsActiveAndEnabled());
}

void RopeConnection::OnEnable() {
  if (Rope* r = GetRope()) r->SetPinned(end_, true);
}

void RopeConnection::OnDisable() {
  if (Rope* r = GetRope()) r->SetPinned(end_, false);
}

}  // namespace engine
