/*
 * Builds an input script in memory as a JSON list of events and writes it out in one go. The
 * pointer, key, focus, ad and quit methods get their entry from one helper, which stamps the frame
 * number, and then add their own fields to it. Events stay in the order of the calls, as nothing
 * sorts them, and the disk is untouched until Save runs.
 */
#include "app/desktop/session_recorder.h"

#include <fstream>

#include "app/desktop/gl_window.h"

namespace desktop {

std::string KeyName(engine::Key key) {
  using engine::Key;
  const int k = static_cast<int>(key);
  // The range tests rely on the enum running A to Z from 0 with Num0 to Num9 right after: 2 gives
  // "C", Num0 + 7 gives "7".
  if (k <= static_cast<int>(Key::Z)) return std::string(1, static_cast<char>('A' + k));
  if (k <= static_cast<int>(Key::Num9)) return std::string(1, static_cast<char>('0' + k - static_cast<int>(Key::Num0)));
  switch (key) {
    case Key::Space: return "Space";
    case Key::Escape: return "Escape";
    case Key::Enter: return "Enter";
    case Key::Left: return "Left";
    case Key::Right: return "Right";
    case Key::Up: return "Up";
    case Key::Down: return "Down";
    case Key::F1: return "F1";
    case Key::F2: return "F2";
    case Key::F3: return "F3";
    case Key::F4: return "F4";
    default: return "?";
  }
}

nlohmann::json& SessionRecorder::Add(int64_t frame) {
  nlohmann::json& events = script_["events"];
  events.push_back({{"frame", frame}});
  // Points into the array, whose storage the next push_back may move, so callers fill the entry at
  // once and do not keep it.
  return events.back();
}

void SessionRecorder::PointerDown(int64_t frame, engine::Vec2 screen) {
  nlohmann::json& e = Add(frame);
  e["pointer"] = "down";
  e["screen"] = {screen.x, screen.y};
}

void SessionRecorder::PointerMove(int64_t frame, engine::Vec2 screen) {
  nlohmann::json& events = script_["events"];
  if (!events.empty()) {
    nlohmann::json& last = events.back();
    // Only the newest event is merged, so a press between two moves of one frame keeps both moves.
    // The empty default covers entries without a pointer field, such as keys.
    if (last["frame"] == frame && last.value("pointer", "") == "move") {
      last["screen"] = {screen.x, screen.y};
      return;
    }
  }
  nlohmann::json& e = Add(frame);
  e["pointer"] = "move";
  e["screen"] = {screen.x, screen.y};
}

void SessionRecorder::PointerUp(int64_t frame, engine::Vec2 screen) {
  nlohmann::json& e = Add(frame);
  e["pointer"] = "up";
  e["screen"] = {screen.x, screen.y};
}

void SessionRecorder::Key(int64_t frame, engine::Key key) { Add(frame)["key"] = KeyName(key); }

void SessionRecorder::Focus(int64_t frame, bool focused) { Add(frame)["focus"] = focused; }

void SessionRecorder::Ad(int64_t frame, const std::string& action) { Add(frame)["ad"] = action; }

void SessionRecorder::Quit(int64_t frame) { Add(frame)["quit"] = true; }

void SessionRecorder::Save() const {
  // Written beside the target and renamed over it, so that a failed write leaves an older
  // recording whole.
  const std::filesystem::path partial = file_.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) throw DesktopError("Recording " + file_.string() + ": cannot write it (does its folder exist?)");
    out << script_.dump(1) << "\n";
    // Flushing here brings out a late write error, which the stream's destructor would swallow.
    if (!out.flush()) throw DesktopError("Recording " + file_.string() + ": writing it failed");
  }
  std::error_code ec;
  std::filesystem::rename(partial, file_, ec);
  if (ec) throw DesktopError("Recording " + file_.string() + ": cannot replace it (" + ec.message() + ")");
}

}  // namespace desktop
