#pragma once
// Small helpers for frame-stepped work: timed waits, tweens of nodes as routines, and stateless
// utilities for colours, numbers, particle emitters, child nodes, vectors, arrays, routines and
// the pointer-over-UI test.
//
// The tween routines are made without running: start them on one of your components. Their first
// step runs inside the start call, then one step per frame; durations add up the scaled frame times
// of the frames they run in (a time scale of 0 holds them), and they die with the component's node.
// The nodes they move must outlive them.

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"
#include "engine/tween/ease.h"

namespace engine {
class Animator;
class Component;
class Image;
class ParticleEmitter;
class TextLabel;
class UiRect;
}  // namespace engine

namespace MoreUtils {

/// An optional action (empty ones are skipped).
using Action = std::function<void()>;

class ZuvoUtils {
 public:
  // ---- Deferred actions ----
  /// A routine, not yet started, that waits `_AnimTime` seconds of scaled game time and then calls
  /// `_OnComplete` once. `_obj` is accepted and not used: the caller picks where the routine runs by
  /// starting it on one of its own components.
  static engine::Routine RunAfter(engine::Node* _obj, float _AnimTime, std::function<void()> _OnComplete);

  // ---- Tweens as routines ----
  // Each reads its start values after its delay, steps while the elapsed time is at most the
  // duration (t = elapsed / duration), then sets the exact end value and calls `_OnComplete`. A
  // negative duration sets the end at the first step; a duration of 0 sets the end at the first
  // step too and completes on the next frame (0 / 0 would leave the node at a NaN pose).

  /// World (or local, `_isLocal`) position to `_movementPoint`; t clamped to 0..1.
  static engine::Routine MoveTo(engine::Node* _obj, engine::Vec3 _movementPoint, float _animTime,
                                float _delayBeforeStart = 0, Action _OnStart = {}, Action _OnComplete = {},
                                Action _OnUpdate = {}, bool _isLocal = false);
  /// The anchored position (x and y of `_movementPoint`) of a UI rectangle; t clamped.
  static engine::Routine MoveToRectTranform(engine::UiRect* _obj, engine::Vec3 _movementPoint, float _animTime,
                                            float _delayBeforeStart = 0, Action _OnStart = {},
                                            Action _OnComplete = {}, Action _OnUpdate = {});
  /// Rotation to the Euler angles `RotateTo`; no delay, the start read inside the start call.
  static engine::Routine RotateTo(engine::Node* _obj, engine::Vec3 RotateTo, float _animTime, Action _OnComplete = {},
                                  Action _OnUpdate = {}, bool _islocal = false);
  /// Position and rotation together, e = t.
  static engine::Routine MoveRotateTo(engine::Node* _obj, engine::Vec3 _movementPoint, engine::Vec3 RotateTo,
                                      float _animTime, float _delayBeforeStart = 0, Action _OnStart = {},
                                      Action _OnComplete = {}, Action _OnUpdate = {}, bool _isLocal = false);
  /// Position and rotation eased by `easingType`, the eased progress clamped to 0..1 (overshooting
  /// curves are cut off at the start and the target).
  static engine::Routine MoveRotateToEased(engine::Node* _obj, engine::Vec3 _movementPoint, engine::Vec3 RotateTo,
                                           float _animTime, float _delayBeforeStart, Action _OnStart,
                                           Action _OnComplete, Action _OnUpdate, bool _isLocal,
                                           engine::EaseType easingType);
  /// Local scale to `_scaleAmount`; t clamped.
  static engine::Routine ScaleTo(engine::Node* _obj, engine::Vec3 _scaleAmount, float _animTime,
                                 float _delayBeforeStart = 0, Action _OnStart = {}, Action _OnComplete = {},
                                 Action _OnUpdate = {});
  /// World rotation to a quaternion; no delay, the start read inside the start call.
  static engine::Routine RotateToWithQuaternion(engine::Node* _obj, engine::Quat RotateTo, float _animTime,
                                                Action _OnComplete = {}, Action _OnUpdate = {});
  /// World pose towards the pose `_other` has when the motion starts (after the delay); later
  /// moves of `_other` are not followed.
  static engine::Routine TranslateByTransform(engine::Node* _obj, engine::Node* _other, float _animTime,
                                              float _delayBeforeStart = 0, Action _OnStart = {},
                                              Action _OnComplete = {}, Action _OnUpdate = {});
  /// Bobs the world z with `amount` × sin(T × `speed`), T the scaled time since start. `_animTime`
  /// 0 bobs about the start z until stopped; otherwise each step adds to the last z while the
  /// elapsed time is at most `_animTime`, and it ends where it is.
  static engine::Routine ShakeSign(engine::Node* _obj, float _animTime, float speed, float amount);
  /// Jumps to random points within `_distance` of the start, one per frame time added (waiting
  /// `_delayBetweenShakes` between jumps when above 0), until `_time`; then back to the start.
  static engine::Routine ObjectShake(engine::Node* shakeO, float _delayBetweenShakes, float _distance, float _time,
                                     Action _OnComplete = {});
  /// Fades a layer weight from its current value (read now) to `layerWeight` over `swichTime`.
  static engine::Routine SetLayerWeightTimed(engine::Animator* mAnimator, int layerIndex, float layerWeight,
                                             float swichTime);
  /// Starts a move and a shortest-way rotation tween now, both over `_animTime` after
  /// `_delayBeforeStart`, eased by `ease`; `_OnComplete` when the rotation completes.
  static void DoMoveRotateEased(engine::Node* _obj, engine::Vec3 _movementPoint, engine::Vec3 RotateTo,
                                float _animTime, float _delayBeforeStart, Action _OnComplete, engine::EaseType ease,
                                bool islocal);
  /// `_OnStart` after the delay, `_OnUpdate` every frame while the elapsed time is at most
  /// `_runForSeconds` (the first in the frame of `_OnStart`), then `_OnComplete`. The delay does
  /// not count towards the elapsed time.
  static engine::Routine RunCoCurrent(engine::Node* _obj, float _runForSeconds, float _delayBeforeStart = 0,
                                      Action _OnStart = {}, Action _OnUpdate = {}, Action _OnComplete = {});

  // ---- Colours ----
  static void SetImageAlpha(engine::Image* img, float _alpha);
  static void SetTextAlpha(engine::TextLabel* img, float _alpha);
  /// Any coloured component with `GetColor` and `SetColor` (3D texts, sprites, mesh tints).
  template <class Colored>
  static void SetText3DAlpha(Colored* img, float _alpha) {
    SetAlphaOf(img, _alpha);
  }
  template <class Colored>
  static void SetSpriteRendererAlpha(Colored* img, float _alpha) {
    SetAlphaOf(img, _alpha);
  }
  static engine::Color SetMaterialColorAlpha(engine::Color _color, float _alpha);

  // ---- Numbers ----
  /// Maps `value` from the source range onto the destination range; `clamp` limits the result to
  /// destMin .. destMax.
  static float Remap(float value, float sourceMin, float sourceMax, float destMin, float destMax, bool clamp);
  /// currentValue + (targetValue - currentValue) × (1 - 2^(frame time × correctionSpeed)), with the
  /// scaled frame time: -1 halves the gap every second whatever the frame rate.
  static float SelfCorrectingRate(float currentValue, float correctionSpeed, float targetValue);

  // ---- Particle emitters ----
  /// Stops the emitter and those below it (live particles finish), then plays them again.
  static void RestartParticle(engine::ParticleEmitter* particleSystem);
  /// `RestartParticle` only when the emitter is not playing.
  static void TryReplayParticle(engine::ParticleEmitter* particleSystem);
  static void PlayMultiple(const std::vector<engine::ParticleEmitter*>& part);
  static void StopMultiple(const std::vector<engine::ParticleEmitter*>& part);

  // ---- Nodes ----
  static void SetChildrenStatus(engine::Node* parent, bool isActive);
  static void SetGlobalPosX(engine::Node* currentTransform, float value);
  static void SetGlobalPosY(engine::Node* currentTransform, float value);
  static void SetGlobalPosZ(engine::Node* currentTransform, float value);
  static void SetLocalPosX(engine::Node* currentTransform, float value);
  static void SetLocalPosY(engine::Node* currentTransform, float value);
  static void SetLocalPosZ(engine::Node* currentTransform, float value);

  // ---- Vectors ----
  static engine::Vec3 SumVector2(engine::Vec3 currentV3, engine::Vec2 otherV2) {
    return {currentV3.x + otherV2.x, currentV3.y + otherV2.y, currentV3.z};
  }
  static engine::Vec3 SetToV3(engine::Vec2 currentV) { return {currentV.x, currentV.y, 0}; }
  static engine::Vec2 xx(engine::Vec3 v) { return {v.x, v.x}; }
  static engine::Vec2 xy(engine::Vec3 v) { return {v.x, v.y}; }
  static engine::Vec2 xz(engine::Vec3 v) { return {v.x, v.z}; }
  static engine::Vec2 yy(engine::Vec3 v) { return {v.y, v.y}; }
  static engine::Vec2 yx(engine::Vec3 v) { return {v.y, v.x}; }
  static engine::Vec2 yz(engine::Vec3 v) { return {v.y, v.z}; }
  static engine::Vec2 zz(engine::Vec3 v) { return {v.z, v.z}; }
  static engine::Vec2 zx(engine::Vec3 v) { return {v.z, v.x}; }
  static engine::Vec2 zy(engine::Vec3 v) { return {v.z, v.y}; }

  // ---- Arrays ----
  /// The indices, ascending, of every element equal to `val`.
  template <class T>
  static std::vector<int> FindAllIndexof(const std::vector<T>& values, const T& val) {
    std::vector<int> out;
    for (size_t i = 0; i < values.size(); ++i) {
      if (values[i] == val) out.push_back(static_cast<int>(i));
    }
    return out;
  }
  /// A copy without the element at `index`; an index outside the array removes nothing.
  template <class T>
  static std::vector<T> RemoveAtArray(const std::vector<T>& myArr, int index) {
    std::vector<T> out;
    out.reserve(myArr.size());
    for (size_t i = 0; i < myArr.size(); ++i) {
      if (static_cast<int>(i) != index) out.push_back(myArr[i]);
    }
    return out;
  }
  /// Forward Fisher-Yates shuffle in place with a new generator; returns the same array.
  template <class T>
  static std::vector<T>& Shuffle(std::vector<T>& array) {
    std::mt19937 random{std::random_device{}()};
    using std::swap;
    for (size_t i = 0; i + 1 < array.size(); ++i) {
      std::uniform_int_distribution<size_t> pick(i, array.size() - 1);
      swap(array[i], array[pick(random)]);
    }
    return array;
  }

  // ---- Routines and input ----
  /// Stops `routine` on `behaviour` when it is set; leaves it empty in every case.
  static void TryStopRoutine(engine::Component& behaviour, engine::RoutineHandle& routine);
  /// The pointer (a touch while one is down, else the mouse) is over a UI control of the current
  /// scene's event system.
  static bool IsTouchOverUI();

 private:
  template <class Colored>
  static void SetAlphaOf(Colored* c, float alpha) {
    engine::Color color = c->GetColor();
    color.a = alpha;
    c->SetColor(color);
  }
};

}  // namespace MoreUtils
