/*
 * Turns injected pointer and key events into input state that holds for one frame. The Inject
 * methods only queue events under a mutex, so they may run on other threads. BeginFrame takes the
 * queue and applies it in order, and nothing injected shows up in the state before that.
 */
#include "engine/core/input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace engine {

std::optional<Key> KeyFromName(std::string_view name) {
  std::string n;
  for (char c : name) n.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  // Relies on the letters being consecutive in Key: "c" gives Key::A + 2.
  if (n.size() == 1 && n[0] >= 'A' && n[0] <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (n[0] - 'A'));
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') {
    return static_cast<Key>(static_cast<int>(Key::Num0) + (n[0] - '0'));
  }
  static constexpr std::array<std::pair<std::string_view, Key>, 11> kNamed{{
      {"SPACE", Key::Space}, {"ESCAPE", Key::Escape}, {"ENTER", Key::Enter}, {"LEFT", Key::Left},
      {"RIGHT", Key::Right}, {"UP", Key::Up}, {"DOWN", Key::Down}, {"F1", Key::F1},
      {"F2", Key::F2}, {"F3", Key::F3}, {"F4", Key::F4},
  }};
  for (const auto& [text, key] : kNamed) {
    if (n == text) return key;
  }
  return std::nullopt;
}

bool Input::KeyDown(Key key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }

void Input::InjectPointerDown(Vec2 screen) {
  std::lock_guard lock(mutex_);
  pending_.push_back({Event::Kind::Down, screen});
}

void Input::InjectPointerMove(Vec2 screen) {
  std::lock_guard lock(mutex_);
  pending_.push_back({Event::Kind::Move, screen});
}

void Input::InjectPointerUp(Vec2 screen) {
  std::lock_guard lock(mutex_);
  pending_.push_back({Event::Kind::Up, screen});
}

void Input::InjectPointerUp() {
  std::lock_guard lock(mutex_);
  // The false marks the event as having no position, so BeginFrame keeps the last known one.
  pending_.push_back({Event::Kind::Up, {}, false});
}

void Input::InjectKeyDown(Key key) {
  std::lock_guard lock(mutex_);
  pending_.push_back({Event::Kind::Key, {}, false, key});
}

void Input::BeginFrame() {
  std::vector<Event> events;
  {
    std::lock_guard lock(mutex_);
    // Swapping keeps the lock short; events injected from here on wait for the next frame.
    events.swap(pending_);
  }
  // These flags and keys_ last a single frame, while held_ and position_ carry over.
  down_ = up_ = false;
  keys_.clear();
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::Kind::Down:
        down_ = true;
        held_ = true;
        position_ = e.position;
        break;
      case Event::Kind::Move:
        position_ = e.position;
        break;
      case Event::Kind::Up:
        // down_ stays set, so a press and release within one frame reports both, with held_ false.
        up_ = true;
        held_ = false;
        if (e.hasPosition) position_ = e.position;
        break;
      case Event::Kind::Key:
        keys_.push_back(e.key);
        break;
    }
  }
}

}  // namespace engine
