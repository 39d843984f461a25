/*
 * Moves, turns, scales, fades and shakes nodes over several frames, and offers small helpers for
 * colours, numbers, particles and input. The timed motions are coroutines that keep their progress
 * in local variables, so two of them running on one node do not know of each other and the later
 * write in a frame stands. `DoMoveRotateEased` instead hands its work to the engine's tween
 * system. The private helpers at the top choose local or world space, supply the frame time and
 * skip empty actions. Node pointers are used without a null check, except where `_obj` is ignored.
 */
#include "util/motion/zuvo_utils.h"

#include <cmath>

#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "engine/math/scalar.h"
#include "engine/render/animator.h"
#include "engine/render/particle_emitter.h"
#include "engine/tween/tween_system.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"

namespace MoreUtils {

using engine::Node;
using engine::Quat;
using engine::Vec3;
namespace math = engine::math;

namespace {

/// This frame's scaled frame time.
float FrameTime() {
  // Without a current runtime the step is 0, so a loop that adds it up makes no progress.
  const engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->GetTime().DeltaTime() : 0.0f;
}

void Call(const Action& a) {
  if (a) a();
}

// A duration of 0 is treated as done at once rather than dividing 0 by 0.
float Progress(float elapsed, float duration) { return duration == 0.0f ? 1.0f : elapsed / duration; }

Vec3 ReadPosition(const Node& n, bool local) { return local ? n.LocalPosition() : n.Position(); }
void WritePosition(Node& n, bool local, Vec3 p) {
  if (local) {
    n.SetLocalPosition(p);
  } else {
    n.SetPosition(p);
  }
}
Vec3 ReadEuler(const Node& n, bool local) { return local ? n.LocalEulerAngles() : n.EulerAngles(); }
void WriteRotation(Node& n, bool local, Quat q) {
  if (local) {
    n.SetLocalRotation(q);
  } else {
    n.SetRotation(q);
  }
}

// The shared body of `MoveRotateTo` and `MoveRotateToEased`.
engine::Routine MoveRotate(Node* obj, Vec3 target, Vec3 targetEuler, float duration, float delay, Action onStart,
                           Action onComplete, Action onUpdate, bool local, bool eased, engine::EaseType ease) {
  float elapsed = 0;
  if (delay != 0) co_await engine::WaitSeconds{delay};
  const Vec3 startPos = ReadPosition(*obj, local);
  const Quat startRot = Quat::Euler(ReadEuler(*obj, local));
  const Quat endRot = Quat::Euler(targetEuler);
  Call(onStart);
  // With a duration of 1 and frames of 0.4, the body runs at elapsed 0, 0.4 and 0.8. At 1.2 the
  // loop ends, and the writes below it set the exact target.
  while (elapsed <= duration) {
    const float t = Progress(elapsed, duration);
    // The clamp comes after the easing, because an easing curve can leave 0..1 even while t is
    // inside it.
    const float e = math::Clamp01(eased ? engine::Ease::Evaluate(ease, t) : t);
    WriteRotation(*obj, local, Quat::Lerp(startRot, endRot, e));
    WritePosition(*obj, local, startPos + (target - startPos) * e);
    Call(onUpdate);
    elapsed += FrameTime();
    co_await engine::NextFrame{};
  }
  // The last step in the loop usually falls short of the target, so the end pose is written
  // outright. `onUpdate` is not called for this write; `onComplete` is the one that sees the final
  // pose.
  WriteRotation(*obj, local, endRot);
  WritePosition(*obj, local, target);
  Call(onComplete);
}

}  // namespace

engine::Routine ZuvoUtils::RunAfter(engine::Node* _obj, float _AnimTime, std::function<void()> _OnComplete) {
  (void)_obj;
  co_await engine::WaitSeconds{_AnimTime};
  // Called directly and not through `Call`, so an empty action throws `std::bad_function_call`
  // here.
  _OnComplete();
}

// `_OnUpdate` runs after each write and so sees the new position. The closing write is followed by
// `_OnComplete` alone.
engine::Routine ZuvoUtils::MoveTo(Node* _obj, Vec3 _movementPoint, float _animTime, float _delayBeforeStart,
                                  Action _OnStart, Action _OnComplete, Action _OnUpdate, bool _isLocal) {
  float elapsed = 0;
  if (_delayBeforeStart != 0) co_await engine::WaitSeconds{_delayBeforeStart};
  const Vec3 start = ReadPosition(*_obj, _isLocal);
  Call(_OnStart);
  while (elapsed <= _animTime) {
    const float t = math::Clamp01(Progress(elapsed, _animTime));
    WritePosition(*_obj, _isLocal, start + (_movementPoint - start) * t);
    Call(_OnUpdate);
    // The current frame's time is added before yielding, so the second step already counts the
    // first frame: 0.02 over an `_animTime` of 0.1 gives t = 0.2.
    elapsed += FrameTime();
    co_await engine::NextFrame{};
  }
  WritePosition(*_obj, _isLocal, _movementPoint);
  Call(_OnComplete);
}

engine::Routine ZuvoUtils::MoveToRectTranform(engine::UiRect* _obj, Vec3 _movementPoint, float _animTime,
                                              float _delayBeforeStart, Action _OnStart, Action _OnComplete,
                                              Action _OnUpdate) {
  float elapsed = 0;
  if (_delayBeforeStart != 0) co_await engine::WaitSeconds{_delayBeforeStart};
  // Works on the rectangle's own `position` field, which has two components, so the z of
  // `_movementPoint` plays no part.
  const engine::Vec2 start = _obj->position;
  const engine::Vec2 end{_movementPoint.x, _movementPoint.y};
  Call(_OnStart);
  while (elapsed <= _animTime) {
    const float t = math::Clamp01(Progress(elapsed, _animTime));
    _obj->position = start + (end - start) * t;
    Call(_OnUpdate);
    elapsed += FrameTime();
    co_await engine::NextFrame{};
  }
  _obj->position = end;
  Call(_OnComplete);
}

engine::Routine ZuvoUtils::RotateTo(Node* _obj, Vec3 RotateTo, float _animTime, Action _OnComplete, Action _OnUpdate,
                                    bool _islocal) {
  float elapsed = 0;
  const Quat start = Quat::Euler(ReadEuler(*_obj, _islocal));
  // Angles become an orientation here, so a target 360 degrees away names the pose the node
  // already has and does not ask for a full turn.
  const Quat end = Quat::Euler(RotateTo);
  while (elapsed <= _animTime) {
    // Needs no upper clamp: the loop condition keeps the elapsed time within the duration, so the
    // progress is at most 1.
    WriteRotation(*_obj, _islocal, Quat::Lerp(start, end, Progress(elapsed, _animTime)));
    Call(_OnUpdate);
    elapsed += FrameTime();
    co_await engine::NextFrame{};
  }
  WriteRotation(*_obj, _islocal, end);
  Call(_OnComplete);
}

engine::Routine ZuvoUtils::MoveRotateTo(Node* _obj, Vec3 _movementPoint, Vec3 RotateTo, float _animTime,
                                        float _delayBeforeStart, Action _OnStart, Action _OnComplete,
                                        Action _OnUpdate, bool _isLocal) {
  // Not a coroutine itself: it returns the one `MoveRotate` makes. With `eased` false the `Linear`
  // argument is not evaluated.
  return MoveRotate(_obj, _movementPoint, RotateTo, _animTime, _delayBeforeStart, std::move(_OnStart),
                    std::move(_OnComplete), std::move(_OnUpdate), _isLocal, false, engine::EaseType::Linear);
}

engine::Routine ZuvoUtils::MoveRotateToEased(Node* _obj, Vec3 _movementPoint, Vec3 RotateTo, float _animTime,
                                             float _delayBeforeStart, Action _OnStart, Action _OnComplete,
                                             Action _OnUpdate, bool _isLocal, engine::EaseType easingType) {
  // Passes `eased` as true, so the progress goes through `Ease::Evaluate` before it is clamped.
  return MoveRotate(_obj, _movementPoint, RotateTo, _animTime, _delayBeforeStart, std::move(_OnStart),
                    std::move(_OnComplete), std::move(_OnUpdate), _isLocal, true, easingType);
}

engine::Routine ZuvoUtils::ScaleTo(Node* _obj, Vec3 _scaleAmount, float _animTime, float _delayBeforeStart,
                                   Action _OnStart, Action _OnComplete, Action _OnUpdate) {
  float elapsed = 0;
  if (_delayBeforeStart != 0) co_await engine::WaitSeconds{_delayBeforeStart};
  const Vec3 start = _obj->LocalScale();
  Call(_OnStart);
  while (elapsed <= _animTime) {
    const float t = math::Clamp01(Progress(elapsed, _animTime));
    // An axis going from 1 to 3 has the scale 1 + 2 × 0.25 = 1.5 a quarter of the way through.
    _obj->SetLocalScale(start + (_scaleAmount - start) * t);
    Call(_OnUpdate);
    elapsed += FrameTime();
    co_await engine::NextFrame{};
  }
  _obj->SetLocalScale(_scaleAmount);
  Call(_OnComplete);
}

engine::Routine ZuvoUtils::RotateToWithQuaternion(Node* _obj, Quat RotateTo, float _animTime, Action _OnComplete,
                                                  Action _OnUpdate) {
  float elapsed = 0;
  // The start is taken as a quaternion directly, with no trip through Euler angles as in
  // `RotateTo`.
  const Quat start = _obj->Rotation();
  while (elapsed <= _animTime) {
    _obj->SetRotation(Quat::Lerp(start, RotateTo, Progress(elapsed, _animTime)));
    Call(_OnUpdate);
    elapsed += FrameTime();
    co_await engine::NextFrame{};
  }
  _obj->SetRotation(RotateTo);
  Call(_OnComplete);
}

engine::Routine ZuvoUtils::TranslateByTransform(Node* _obj, Node* _other, float _animTime, float _delayBeforeStart,
                                                Action _OnStart, Action _OnComplete, Action _OnUpdate) {
  float elapsed = 0;
  if (_delayBeforeStart != 0) co_await engine::WaitSeconds{_delayBeforeStart};
  const Vec3 startPos = _obj->Position();
  const Quat startRot = _obj->Rotation();
  // The target pose is copied into locals, so `_other` has to live until the delay is over but is
  // not used after this point.
  const Vec3 endPos = _other->Position();
  const Quat endRot = _other->Rotation();
  Call(_OnStart);
  while (elapsed <= _animTime) {
    const float t = math::Clamp01(Progress(elapsed, _animTime));
    _obj->SetPositionAndRotation(startPos + (endPos - startPos) * t, Quat::Lerp(startRot, endRot, t));
    Call(_OnUpdate);
    elapsed += FrameTime();
    co_await engine::NextFrame{};
  }
  _obj->SetPositionAndRotation(endPos, endRot);
  Call(_OnComplete);
}

engine::Routine ZuvoUtils::ShakeSign(Node* _obj, float _animTime, float speed, float amount) {
  const Vec3 start = _obj->Position();
  // The wave follows the runtime's clock and not the time since this routine began. Nodes shaken
  // with the same `speed` therefore swing in phase, and a shake can begin in the middle of a wave.
  auto now = [] {
    const engine::Runtime* rt = engine::Runtime::Current();
    return rt ? static_cast<float>(rt->GetTime().TimeSinceStart()) : 0.0f;
  };
  if (_animTime == 0) {
    for (;;) {
      // Each offset is computed afresh from the start position, so the bobbing does not drift
      // however long it runs.
      _obj->SetPosition({start.x, start.y, start.z + amount * std::sin(now() * speed)});
      co_await engine::NextFrame{};
    }
  }
  float elapsed = 0;
  float z = start.z;
  while (elapsed <= _animTime) {
    // Offsets add up here: with `amount` 0.1, three steps with the sine at 1 leave z 0.3 above the
    // start. The distance covered thus depends on how many steps fit into `_animTime`.
    z += amount * std::sin(now() * speed);
    _obj->SetPosition({start.x, start.y, z});
    elapsed += FrameTime();
    co_await engine::NextFrame{};
  }
}

engine::Routine ZuvoUtils::ObjectShake(Node* shakeO, float _delayBetweenShakes, float _distance, float _time,
                                       Action _OnComplete) {
  float timer = 0;
  const Vec3 start = shakeO->Position();
  std::mt19937 random{std::random_device{}()};
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  while (timer < _time) {
    // Adds one frame's time per jump and not the pause between jumps. With `_time` 1 and frames of
    // 0.25 there are four jumps, however long `_delayBetweenShakes` is, so a pause stretches the
    // whole shake.
    timer += FrameTime();
    Vec3 p;
    // Draws points in a cube until one lies inside the unit sphere, which spreads them evenly
    // through the sphere. About 52% of draws are accepted, so two are needed on average.
    do {
      p = {unit(random), unit(random), unit(random)};
    } while (p.SqrLength() > 1.0f);
    shakeO->SetPosition(start + p * _distance);
    if (_delayBetweenShakes > 0) {
      co_await engine::WaitSeconds{_delayBetweenShakes};
    } else {
      co_await engine::NextFrame{};
    }
  }
  shakeO->SetPosition(start);
  Call(_OnComplete);
}

engine::Routine ZuvoUtils::SetLayerWeightTimed(engine::Animator* mAnimator, int layerIndex, float layerWeight,
                                               float swichTime) {
  // This function is not a coroutine, so the weight is read when it is called, even if the
  // returned routine is started later.
  const float from = mAnimator->GetLayerWeight(layerIndex);
  float timer = 0;
  // `mutable` lets the closure keep its own `timer` between calls. It grows by the same frame time
  // as the elapsed time in `RunCoCurrent`, so the two stay in step.
  Action update = [=]() mutable {
    mAnimator->SetLayerWeight(layerIndex, from + (layerWeight - from) * math::Clamp01(Progress(timer, swichTime)));
    timer += FrameTime();
  };
  Action complete = [=] { mAnimator->SetLayerWeight(layerIndex, layerWeight); };
  // The node may be null because `RunCoCurrent` does not use it.
  return RunCoCurrent(nullptr, swichTime, 0, {}, std::move(update), std::move(complete));
}

void ZuvoUtils::DoMoveRotateEased(Node* _obj, Vec3 _movementPoint, Vec3 RotateTo, float _animTime,
                                  float _delayBeforeStart, Action _OnComplete, engine::EaseType ease, bool islocal) {
  engine::TweenSystem& tweens = engine::TweenSystem::Of(*_obj);
  engine::TweenDef def;
  def.duration = _animTime;
  def.delay = _delayBeforeStart;
  def.ease = ease;
  def.space = islocal ? engine::TweenSpace::Local : engine::TweenSpace::World;
  tweens.Move(*_obj, _movementPoint, def);
  // Set between the two calls so that just the rotation is given the action. Set before `Move`,
  // both tweens would receive it.
  def.onComplete = std::move(_OnComplete);
  tweens.Rotate(*_obj, RotateTo, def);
}

engine::Routine ZuvoUtils::RunCoCurrent(Node* _obj, float _runForSeconds, float _delayBeforeStart, Action _OnStart,
                                        Action _OnUpdate, Action _OnComplete) {
  (void)_obj;
  float elapsed = 0;
  if (_delayBeforeStart != 0) co_await engine::WaitSeconds{_delayBeforeStart};
  Call(_OnStart);
  // A duration of 0 still gives one `_OnUpdate`. A negative one gives none, and `_OnComplete`
  // follows `_OnStart` in the same step.
  while (elapsed <= _runForSeconds) {
    Call(_OnUpdate);
    elapsed += FrameTime();
    co_await engine::NextFrame{};
  }
  Call(_OnComplete);
}

// Defined here and not in the header, because `SetAlphaOf` needs the full component types and the
// header just forward-declares them.
void ZuvoUtils::SetImageAlpha(engine::Image* img, float _alpha) { SetAlphaOf(img, _alpha); }
void ZuvoUtils::SetTextAlpha(engine::TextLabel* img, float _alpha) { SetAlphaOf(img, _alpha); }
// Changes a copy, so the caller has to store the returned colour.
engine::Color ZuvoUtils::SetMaterialColorAlpha(engine::Color _color, float _alpha) {
  _color.a = _alpha;
  return _color;
}

float ZuvoUtils::Remap(float value, float sourceMin, float sourceMax, float destMin, float destMax, bool clamp) {
  // Mapping 5 from 0..10 onto 100..200 gives 0.5 × 100 + 100 = 150. The source bounds must differ,
  // since their difference is the divisor.
  float r = (value - sourceMin) / (sourceMax - sourceMin) * (destMax - destMin) + destMin;
  if (clamp) {
    // The limits expect `destMin` to be no greater than `destMax`; a reversed destination range
    // works only without `clamp`.
    if (r < destMin) r = destMin;
    if (r > destMax) r = destMax;
  }
  return r;
}

float ZuvoUtils::SelfCorrectingRate(float currentValue, float correctionSpeed, float targetValue) {
  // Closing the gap takes a negative `correctionSpeed`: at -1 and a frame of 1 second, 0 moves
  // towards 10 by 10 × (1 - 0.5) = 5. A speed of 0 leaves the value alone, and a positive one
  // moves it away from the target.
  return currentValue + (targetValue - currentValue) * (1.0f - std::pow(2.0f, FrameTime() * correctionSpeed));
}

namespace {
void StopTree(engine::ParticleEmitter& p) {
  for (auto* e : p.GetNode().GetComponentsInChildren<engine::ParticleEmitter>(true)) e->Stop(false);
}
void PlayTree(engine::ParticleEmitter& p) {
  for (auto* e : p.GetNode().GetComponentsInChildren<engine::ParticleEmitter>(false)) e->Play();
}
}  // namespace

void ZuvoUtils::RestartParticle(engine::ParticleEmitter* particleSystem) {
  StopTree(*particleSystem);
  PlayTree(*particleSystem);
}

void ZuvoUtils::TryReplayParticle(engine::ParticleEmitter* particleSystem) {
  // Asks just the given emitter. Once it has stopped, the emitters below it are restarted too,
  // even if some are still playing.
  if (!particleSystem->IsPlaying()) RestartParticle(particleSystem);
}

void ZuvoUtils::PlayMultiple(const std::vector<engine::ParticleEmitter*>& part) {
  // The list must hold no null pointers, since each entry is dereferenced; the same goes for
  // `StopMultiple`.
  for (auto* p : part) PlayTree(*p);
}

void ZuvoUtils::StopMultiple(const std::vector<engine::ParticleEmitter*>& part) {
  for (auto* p : part) StopTree(*p);
}

void ZuvoUtils::SetChildrenStatus(Node* parent, bool isActive) {
  // Sets the children and leaves the parent's own status as it is.
  for (Node* child : parent->Children()) child->SetActive(isActive);
}

namespace {
// Replaces one component (0 x, 1 y, 2 z) of the world or local position.
void SetPositionComponent(Node* t, int axis, float value, bool local) {
  // Reading and writing use the same space, so the other two components go back as they were.
  Vec3 p = ReadPosition(*t, local);
  p[axis] = value;
  WritePosition(*t, local, p);
}
}  // namespace

void ZuvoUtils::SetGlobalPosX(Node* t, float value) { SetPositionComponent(t, 0, value, false); }
void ZuvoUtils::SetGlobalPosY(Node* t, float value) { SetPositionComponent(t, 1, value, false); }
void ZuvoUtils::SetGlobalPosZ(Node* t, float value) { SetPositionComponent(t, 2, value, false); }
void ZuvoUtils::SetLocalPosX(Node* t, float value) { SetPositionComponent(t, 0, value, true); }
void ZuvoUtils::SetLocalPosY(Node* t, float value) { SetPositionComponent(t, 1, value, true); }
void ZuvoUtils::SetLocalPosZ(Node* t, float value) { SetPositionComponent(t, 2, value, true); }

void ZuvoUtils::TryStopRoutine(engine::Component& behaviour, engine::RoutineHandle& routine) {
  if (routine) behaviour.StopRoutine(routine);
  // Clearing the handle makes a second call skip the stop, and the caller can test the handle to
  // see whether a routine is set.
  routine = {};
}

bool ZuvoUtils::IsTouchOverUI() {
  engine::Runtime* rt = engine::Runtime::Current();
  // With no current runtime, or no event system in the scene below, the answer is false, as if the
  // pointer were over no control.
  if (!rt) return false;
  engine::Scene& scene = rt->GetScene();
  const auto* events = scene.FindSystem<engine::EventSystem>();
  if (!events) return false;
  // One pointer serves as the touch (while held) and as the mouse otherwise: the test is the same.
  return events->ControlAt(rt->GetInput().PointerPosition()) != nullptr;
}

}  // namespace MoreUtils
