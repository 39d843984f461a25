#include "engine/tween/tween_system.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/time.h"
#include "engine/math/scalar.h"

namespace engine {

// A tween: shared timing state, and the few virtual steps that differ by what it animates.
struct TweenSystem::Tween {
  virtual ~Tween() = default;
  /// Reads the start values (after the delay).
  virtual void Begin(std::mt19937& random) { (void)random; }
  /// Sets the value at normalised time `t` (0..1, before the ease) with eased progress `e`.
  virtual void Apply(float t, float e) = 0;
  /// Sets the exact end value.
  virtual void End() = 0;

  uint64_t id = 0;
  Node* node = nullptr;  // the node whose life bounds the tween; nullptr for a free float tween
  TweenDef def;
  int createdFrame = 0;
  float delayLeft = 0;
  float elapsed = 0;
  bool started = false;
  bool dead = false;
};

namespace {

using Tween = TweenSystem::Tween;

Vec3 ReadPosition(const Node& n, TweenSpace space) {
  return space == TweenSpace::World ? n.Position() : n.LocalPosition();
}
void WritePosition(Node& n, TweenSpace space, Vec3 p) {
  if (space == TweenSpace::World) {
    n.SetPosition(p);
  } else {
    n.SetLocalPosition(p);
  }
}
Quat ReadRotation(const Node& n, TweenSpace space) {
  return space == TweenSpace::World ? n.Rotation() : n.LocalRotation();
}
void WriteRotation(Node& n, TweenSpace space, Quat q) {
  if (space == TweenSpace::World) {
    n.SetRotation(q);
  } else {
    n.SetLocalRotation(q);
  }
}

struct MoveTween final : Tween {
  Vec3 from, to;
  void Begin(std::mt19937&) override { from = ReadPosition(*node, def.space); }
  void Apply(float, float e) override { WritePosition(*node, def.space, Vec3::LerpUnclamped(from, to, e)); }
  void End() override { WritePosition(*node, def.space, to); }
};

struct RotateTween final : Tween {
  Quat from, to;
  void Begin(std::mt19937&) override { from = ReadRotation(*node, def.space); }
  void Apply(float, float e) override { WriteRotation(*node, def.space, Quat::LerpUnclamped(from, to, e)); }
  void End() override { WriteRotation(*node, def.space, to); }
};

struct ScaleTween final : Tween {
  Vec3 from, to;
  void Begin(std::mt19937&) override { from = node->LocalScale(); }
  void Apply(float, float e) override { node->SetLocalScale(Vec3::LerpUnclamped(from, to, e)); }
  void End() override { node->SetLocalScale(to); }
};

struct FloatTween final : Tween {
  float from = 0, to = 0;
  std::function<void(float)> apply;
  void Apply(float, float e) override {
    if (apply) apply(math::LerpUnclamped(from, to, e));
  }
  void End() override {
    if (apply) apply(to);
  }
};

// The punch wave at normalised time t: the swings fade linearly with t, so the value always settles
// on the start at the end whatever the ease; the ease spaces the swings (it warps their phase), so
// an out-elastic punch swings fast at first and then lingers in smaller, slower wobbles.
float PunchWave(const PunchDef& p, float t, float e) {
  const float cycles = p.vibrato > 0 ? static_cast<float>(p.vibrato) : 0.5f;
  float swing = std::sin(2.0f * math::kPi * cycles * e);
  if (swing < 0) swing *= math::Clamp01(p.elasticity);
  return swing * (1.0f - t);
}

struct PunchTween final : Tween {
  enum class Target { Position, Rotation, Scale } target = Target::Position;
  PunchDef punch;
  Vec3 fromVec;
  Quat fromRot;
  void Begin(std::mt19937&) override {
    if (target == Target::Rotation) {
      fromRot = node->LocalRotation();
    } else if (target == Target::Scale) {
      fromVec = node->LocalScale();
    } else {
      fromVec = ReadPosition(*node, def.space);
    }
  }
  void Set(float w) {
    const Vec3 offset = punch.punch * w;
    switch (target) {
      case Target::Position: WritePosition(*node, def.space, fromVec + offset); break;
      case Target::Rotation: node->SetLocalRotation(fromRot * Quat::Euler(offset)); break;
      case Target::Scale: node->SetLocalScale(fromVec + offset); break;
    }
  }
  void Apply(float t, float e) override { Set(PunchWave(punch, t, e)); }
  void End() override { Set(0); }
};

// A shake walks through `vibrato` random offsets at even steps of eased time, then back to the
// start. Each offset's direction turns away from the reverse of the one before by up to the
// randomness (half of it when harmonic); its length is the strength, fading linearly to nothing
// over the shake when `fadeOut` is on (a harmonic shake also alternates full and 60 % strength).
struct ShakeTween final : Tween {
  ShakeDef shake;
  Vec3 from;
  std::vector<Vec3> points;  // offsets from the start, first and last zero

  void Begin(std::mt19937& random) override {
    from = ReadPosition(*node, def.space);
    const int count = std::max(1, shake.vibrato);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    auto randomDirection = [&] {
      for (;;) {
        const Vec3 v{unit(random), unit(random), unit(random)};
        const float l = v.Length();
        if (l > 0.01f && l <= 1.0f) return v / l;
      }
    };
    const float maxTurn =
        math::Clamp(shake.randomness, 0.0f, 180.0f) * (shake.mode == ShakeRandomness::Harmonic ? 0.5f : 1.0f);
    points.assign(1, Vec3{});
    Vec3 dir = randomDirection();
    for (int i = 0; i < count; ++i) {
      if (i > 0) {
        // Turn the reverse of the last direction about an axis across it.
        const Vec3 back = -dir;
        Vec3 axis = Vec3::Cross(back, randomDirection());
        if (axis.Length() < 0.01f) axis = Vec3::Cross(back, std::fabs(back.y) < 0.9f ? Vec3::Up() : Vec3::Right());
        dir = (Quat::AngleAxis(share(random) * maxTurn, axis) * back).Normalized();
      }
      float strength = shake.fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(count) : 1.0f;
      if (shake.mode == ShakeRandomness::Harmonic && i % 2 == 1) strength *= 0.6f;
      points.push_back(Vec3::Scale(dir, shake.strength) * strength);
    }
    points.emplace_back();
  }
  void Set(Vec3 p) {
    if (shake.snapping) p = {std::round(p.x), std::round(p.y), std::round(p.z)};
    WritePosition(*node, def.space, p);
  }
  void Apply(float, float e) override {
    const float segments = static_cast<float>(points.size() - 1);
    const float at = math::Clamp01(e) * segments;
    const size_t i = std::min(static_cast<size_t>(at), points.size() - 2);
    const float f = at - static_cast<float>(i);
    Set(from + Vec3::LerpUnclamped(points[i], points[i + 1], f));
  }
  // The exact start, also when snapping (it may not lie on whole units).
  void End() override { WritePosition(*node, def.space, from); }
};

}  // namespace

namespace {
// Process-wide, so that handles of different scenes never collide. Main thread only.
uint64_t gNextTweenId = 1;
}  // namespace

TweenSystem::TweenSystem(Scene& scene) : scene_(scene) {}
TweenSystem::~TweenSystem() = default;

TweenHandle TweenSystem::Add(std::unique_ptr<Tween> tween) {
  if (iterating_ == 0) Collect();
  tween->id = gNextTweenId++;
  tween->createdFrame = scene_.GetTime().FrameCount();
  tween->delayLeft = tween->def.delay;
  const TweenHandle handle{tween->id};
  tweens_.push_back(std::move(tween));
  return handle;
}

TweenHandle TweenSystem::Move(Node& node, Vec3 target, const TweenDef& def) {
  auto t = std::make_unique<MoveTween>();
  t->node = &node;
  t->def = def;
  t->to = target;
  return Add(std::move(t));
}

TweenHandle TweenSystem::Rotate(Node& node, Quat target, const TweenDef& def) {
  auto t = std::make_unique<RotateTween>();
  t->node = &node;
  t->def = def;
  t->to = target.Normalized();
  return Add(std::move(t));
}

TweenHandle TweenSystem::Scale(Node& node, Vec3 target, const TweenDef& def) {
  auto t = std::make_unique<ScaleTween>();
  t->node = &node;
  t->def = def;
  t->to = target;
  return Add(std::move(t));
}

TweenHandle TweenSystem::ShakePosition(Node& node, const ShakeDef& shake, const TweenDef& def) {
  auto t = std::make_unique<ShakeTween>();
  t->node = &node;
  t->def = def;
  t->shake = shake;
  return Add(std::move(t));
}

namespace {
template <class T>
std::unique_ptr<T> MakePunch(Node& node, const PunchDef& punch, const TweenDef& def, typename T::Target target) {
  auto t = std::make_unique<T>();
  t->node = &node;
  t->def = def;
  t->punch = punch;
  t->target = target;
  return t;
}
}  // namespace

TweenHandle TweenSystem::PunchPosition(Node& node, const PunchDef& punch, const TweenDef& def) {
  return Add(MakePunch<PunchTween>(node, punch, def, PunchTween::Target::Position));
}
TweenHandle TweenSystem::PunchRotation(Node& node, const PunchDef& punch, const TweenDef& def) {
  return Add(MakePunch<PunchTween>(node, punch, def, PunchTween::Target::Rotation));
}
TweenHandle TweenSystem::PunchScale(Node& node, const PunchDef& punch, const TweenDef& def) {
  return Add(MakePunch<PunchTween>(node, punch, def, PunchTween::Target::Scale));
}

TweenHandle TweenSystem::Float(float from, float to, std::function<void(float)> apply, const TweenDef& def,
                               Node* owner) {
  auto t = std::make_unique<FloatTween>();
  t->node = owner;
  t->def = def;
  t->from = from;
  t->to = to;
  t->apply = std::move(apply);
  return Add(std::move(t));
}

TweenSystem::Tween* TweenSystem::FindLive(TweenHandle handle) const {
  if (handle.Empty()) return nullptr;
  for (const auto& t : tweens_) {
    if (t->id == handle.id) return t->dead ? nullptr : t.get();
  }
  return nullptr;
}

bool TweenSystem::IsActive(TweenHandle handle) const { return FindLive(handle) != nullptr; }

size_t TweenSystem::ActiveCount() const {
  return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->dead; }));
}

void TweenSystem::Begin(Tween& t) {
  t.started = true;
  if (dynamic_cast<ShakeTween*>(&t)) {
    // A shake that starts while another shakes the same node would take the shaken position as its
    // rest and leave the node there: the running one ends first, back at its start.
    for (size_t i = 0; i < tweens_.size(); ++i) {
      Tween& other = *tweens_[i];
      if (&other != &t && !other.dead && other.started && other.node == t.node && other.def.space == t.def.space &&
          dynamic_cast<ShakeTween*>(&other)) {
        Kill({other.id}, true);
      }
    }
  }
  t.Begin(random_);
  if (t.def.onStart) t.def.onStart();
}

void TweenSystem::Finish(Tween& t) {
  t.dead = true;  // first, so that a kill from inside the calls below does nothing
  t.End();
  if (t.def.onUpdate) t.def.onUpdate();
  if (t.def.onComplete) t.def.onComplete();
}

void TweenSystem::Kill(TweenHandle handle, bool complete) {
  Tween* t = FindLive(handle);
  if (!t) return;
  if (!complete) {
    t->dead = true;
    return;
  }
  ++iterating_;  // the calls may make tweens; keep `t` alive
  if (!t->started) Begin(*t);
  if (!t->dead) Finish(*t);
  --iterating_;
}

int TweenSystem::KillTweensOf(const Node& node, bool complete) {
  std::vector<TweenHandle> handles;
  for (const auto& t : tweens_) {
    if (!t->dead && t->node == &node) handles.push_back({t->id});
  }
  for (TweenHandle h : handles) Kill(h, complete);
  return static_cast<int>(handles.size());
}

void TweenSystem::Advance(Tween& t, float seconds) {
  if (!t.started) {
    t.delayLeft -= seconds;
    if (t.delayLeft > 0) return;
    seconds = -t.delayLeft;  // the part of this frame left after the delay
    t.delayLeft = 0;
    Begin(t);
    if (t.dead) return;
  }
  t.elapsed += seconds;
  if (t.def.duration <= 0 || t.elapsed >= t.def.duration) {
    Finish(t);
    return;
  }
  const float n = t.elapsed / t.def.duration;
  t.Apply(n, Ease::Evaluate(t.def.ease, n));
  if (t.def.onUpdate) t.def.onUpdate();
}

void TweenSystem::AfterRoutines(float seconds) {
  const Time& time = scene_.GetTime();
  const int frame = time.FrameCount();
  ++iterating_;
  // Tweens made during this pass (by a callback) wait for the next frame.
  const size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    Tween& t = *tweens_[i];
    if (t.dead || t.createdFrame == frame) continue;
    if (t.node && (!t.node->IsActiveInHierarchy() || t.node->IsDestroyPending() || &t.node->GetScene() != &scene_)) {
      t.dead = true;  // its node went away: stop without calls
      continue;
    }
    Advance(t, t.def.unscaledTime ? time.UnscaledDeltaTime() : seconds);
  }
  --iterating_;
  if (iterating_ == 0) Collect();
}

void TweenSystem::NodeDestroyed(Node& node) {
  for (auto& t : tweens_) {
    if (t->node == &node) {
      t->dead = true;
      t->node = nullptr;
    }
  }
}

void TweenSystem::Collect() {
  std::erase_if(tweens_, [](const auto& t) { return t->dead; });
}

}  // namespace engine
