#pragma once
// An animator: named states per layer, bool parameters by id and layer weights. It holds what a
// renderer needs to pose a model (the state, its time, the parameters); the desktop decides how
// a state looks. States with a length end there, or go on to their `next` state.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/property_id.h"

namespace engine {

struct AnimatorState {
  std::string name;
  /// Seconds; 0: the state holds until another is played.
  float length = 0;
  bool loop = false;
  /// Played when a state with a length ends without `loop`; empty: it holds its last pose.
  std::string next;
};

class Animator : public Component {
 public:
  /// The id of a parameter name (the same ids as shader properties).
  static int ParameterId(std::string_view name) { return PropertyId(name); }

  /// The states the animator knows; playing a name not listed still sets it as the current state.
  std::vector<AnimatorState> states;
  /// The state of layer 0 when the component is created.
  std::string defaultState;

  void SetBool(int id, bool value);
  void SetBool(std::string_view name, bool value) { SetBool(ParameterId(name), value); }
  /// false when never set.
  bool GetBool(int id) const;
  bool GetBool(std::string_view name) const { return GetBool(ParameterId(name)); }
  const std::vector<std::pair<int, bool>>& Bools() const { return bools_; }

  /// Makes `state` the current state of `layer` from its start.
  void Play(std::string_view state, int layer = 0);
  /// The current state of a layer ("" when none was played).
  const std::string& CurrentState(int layer = 0) const;
  bool IsInState(std::string_view state, int layer = 0) const { return CurrentState(layer) == state; }
  /// Seconds since the current state of the layer started.
  float StateTime(int layer = 0) const;
  /// States played since the scene was built, on every layer.
  int PlayCount() const { return playCount_; }

  /// 0..1; layer 0 weighs 1 unless set.
  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer) const;
  int LayerCount() const { return static_cast<int>(layers_.size()); }

  /// One frame (the `RenderWorld` calls it).
  void Advance(float seconds);

  void OnCreate() override;

 private:
  struct Layer {
    std::string state;
    float time = 0;
    float weight = 0;
  };
  Layer& LayerAt(int layer);
  const AnimatorState* FindState(std::string_view name) const;

  std::vector<std::pair<int, bool>> bools_;
  std::vector<Layer> layers_;
  int playCount_ = 0;
};

}  // namespace engine
