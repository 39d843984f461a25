/*
 * Plays named states on weighted layers, keeping only a state name, a time and a weight for each
 * layer. Play sets a layer's state and restarts its time; Advance then moves the time on and loops
 * or follows the state's successor. Setters create missing layers through LayerAt, while getters
 * answer with defaults and create nothing.
 */
#include "engine/render/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/render/render_world.h"

namespace engine {
namespace {
const std::string kNoState;
}

void Animator::OnCreate() {
  // Layers made by a Play before creation are kept, and the default state is then not applied.
  if (layers_.empty()) layers_.push_back({defaultState, 0, 1});
  GetScene().System<RenderWorld>().Add(*this);
}

void Animator::SetBool(int id, bool value) {
  auto it = std::find_if(bools_.begin(), bools_.end(), [id](const auto& p) { return p.first == id; });
  if (it != bools_.end()) {
    it->second = value;
  } else {
    bools_.emplace_back(id, value);
  }
}

bool Animator::GetBool(int id) const {
  auto it = std::find_if(bools_.begin(), bools_.end(), [id](const auto& p) { return p.first == id; });
  return it != bools_.end() && it->second;
}

// Negative indices land on layer 0. Gaps are filled: index 2 on an empty list makes weights 1, 0,
// 0. A later call that grows the list invalidates the returned reference.
Animator::Layer& Animator::LayerAt(int layer) {
  const size_t index = static_cast<size_t>(std::max(layer, 0));
  while (layers_.size() <= index) layers_.push_back({{}, 0, layers_.empty() ? 1.0f : 0.0f});
  return layers_[index];
}

const AnimatorState* Animator::FindState(std::string_view name) const {
  auto it = std::find_if(states.begin(), states.end(), [name](const AnimatorState& s) { return s.name == name; });
  return it == states.end() ? nullptr : &*it;
}

void Animator::Play(std::string_view state, int layer) {
  Layer& l = LayerAt(layer);
  l.state = std::string(state);
  l.time = 0;
  ++playCount_;
}

const std::string& Animator::CurrentState(int layer) const {
  if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return kNoState;
  return layers_[static_cast<size_t>(layer)].state;
}

float Animator::StateTime(int layer) const {
  if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return 0;
  return layers_[static_cast<size_t>(layer)].time;
}

void Animator::SetLayerWeight(int layer, float weight) { LayerAt(layer).weight = std::clamp(weight, 0.0f, 1.0f); }

float Animator::GetLayerWeight(int layer) const {
  // The same weights LayerAt would give a new layer.
  if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return layer == 0 ? 1.0f : 0.0f;
  return layers_[static_cast<size_t>(layer)].weight;
}

void Animator::Advance(float seconds) {
  for (Layer& l : layers_) {
    l.time += seconds;
    const AnimatorState* s = FindState(l.state);
    // Leaving on a length of zero or less also keeps fmod from dividing by zero.
    if (!s || s->length <= 0 || l.time < s->length) continue;
    if (s->loop) {
      l.time = std::fmod(l.time, s->length);
    } else if (!s->next.empty()) {
      // The excess carries over: length 1 at time 1.25 starts the next state at 0.25. With no
      // successor, the state stays and its time runs on.
      l.time -= s->length;
      l.state = s->next;
    }
  }
}

}  // namespace engine
