#pragma once
// The input script of a headless run: timed key, pointer, button, focus and quit events.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/math/vec.h"

namespace app {

struct ScriptEvent {
  enum class Kind { Key, PointerDown, PointerMove, PointerUp, Press, Focus, Quit, Ad };
  Kind kind = Kind::Key;
  /// When: unscaled seconds since the start, or the number of the frame (from 0) it comes before.
  std::optional<double> at;
  std::optional<int64_t> frame;
  engine::Key key = engine::Key::A;
  /// Pointer position, when given; `world` says it is a world point to be seen through the main camera.
  std::optional<engine::Vec3> position;
  bool world = false;
  /// The operation a pressed button is bound to.
  std::string press;
  bool focus = true;
  /// What the player does to the ad on screen: "close", "reward" or "click".
  std::string ad;
  /// "FILE: /events/3" and the event's own text, for messages.
  std::string where;
};

struct InputScript {
  std::vector<ScriptEvent> events;
  bool HasQuit() const;
  /// Whether the script acts on shown ads itself (then no ad closes unless the script says so).
  bool HasAdEvents() const;
};

/// Reads a script file. Throws `UsageError` naming the file, the JSON pointer and what was expected.
InputScript LoadInputScript(const std::filesystem::path& file);
/// The same from a parsed document; `file` names it in messages.
InputScript ParseInputScript(const nlohmann::json& doc, const std::string& file);

}  // namespace app
