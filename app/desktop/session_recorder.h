#pragma once
// `ropebowl play --record FILE`: every input the session gave the game, by frame, written as an
// input script that `ropebowl run --headless --script FILE` replays frame for frame.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/input.h"
#include "engine/math/vec.h"

namespace desktop {

class SessionRecorder {
 public:
  explicit SessionRecorder(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& File() const { return file_; }

  void PointerDown(int64_t frame, engine::Vec2 screen);
  /// Moves within one frame keep only the last position (the game sees no more than that).
  void PointerMove(int64_t frame, engine::Vec2 screen);
  void PointerUp(int64_t frame, engine::Vec2 screen);
  void Key(int64_t frame, engine::Key key);
  void Focus(int64_t frame, bool focused);
  /// "close", "reward" or "click" on the full-screen ad.
  void Ad(int64_t frame, const std::string& action);
  /// The session ended before frame `frame`.
  void Quit(int64_t frame);

  /// {"events": [...]}.
  const nlohmann::json& Script() const { return script_; }
  /// Writes the script. Throws `DesktopError` naming the file when it cannot.
  void Save() const;

 private:
  nlohmann::json& Add(int64_t frame);
  std::filesystem::path file_;
  nlohmann::json script_ = {{"events", nlohmann::json::array()}};
};

/// The name an input script gives a key ("Z", "7", "F1", "Space").
std::string KeyName(engine::Key key);

}  // namespace desktop
