#pragma once
// The primary pointer (touch or left mouse button) and key presses, as seen by this frame.
// Front-ends and tests inject events; they become visible in the input phase of the next frame.

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/math/vec.h"

namespace engine {

enum class Key {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Escape, Enter, Left, Right, Up, Down, F1, F2, F3, F4,
};

/// The key of a name such as "Z", "7", "Space" or "Escape" (case-insensitive).
std::optional<Key> KeyFromName(std::string_view name);

class Input {
 public:
  /// The pointer went down in this frame.
  bool PointerDown() const { return down_; }
  /// The pointer went up in this frame.
  bool PointerUp() const { return up_; }
  /// The pointer is held at the end of this frame's input.
  bool PointerHeld() const { return held_; }
  /// Screen position in pixels; origin at the bottom-left corner, y up.
  Vec2 PointerPosition() const { return position_; }
  /// The key was pressed in this frame.
  bool KeyDown(Key key) const;

  // Injection, from any thread.
  void InjectPointerDown(Vec2 screen);
  void InjectPointerMove(Vec2 screen);
  void InjectPointerUp(Vec2 screen);
  void InjectPointerUp();
  void InjectKeyDown(Key key);

  /// The input phase of the frame loop: this frame's events become visible.
  void BeginFrame();

 private:
  struct Event {
    enum class Kind { Down, Move, Up, Key } kind;
    Vec2 position;
    bool hasPosition = true;
    Key key = Key::A;
  };
  std::mutex mutex_;
  std::vector<Event> pending_;
  bool down_ = false, up_ = false, held_ = false;
  Vec2 position_;
  std::vector<Key> keys_;
};

}  // namespace engine
