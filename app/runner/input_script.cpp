/*
 * Turns a JSON document into the ordered list of timed events that drives a headless run.
 * `LoadInputScript` reads the file under the size limits and hands the document to
 * `ParseInputScript`, which checks the top level and passes each array element to `ReadEvent`. A
 * rejected value ends in `Bad`, which throws, so a caller gets a whole script or none. The JSON
 * pointer is built along the way down, so that a message names the exact element. Events keep the
 * order of the file; nothing here sorts them by time.
 */
#include "app/runner/input_script.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "app/runner/options.h"
#include "engine/core/json_file.h"

namespace app {
namespace {

using json = nlohmann::json;

// A script is a list of events; a recording of a day's play stays well below this.
constexpr engine::JsonLimits kScriptLimits{"input script", 8 * engine::kMiB, 32};

// The members an event may have; the error message lists them from here.
constexpr std::array<std::string_view, 10> kEventMembers = {"at",    "frame", "key",   "pointer", "screen",
                                                            "world", "press", "focus", "quit",    "ad"};

// An empty pointer means the document itself and is shown as "/". Because this never returns,
// callers use a value right after its check without an else branch.
[[noreturn]] void Bad(const std::string& file, const std::string& pointer, const std::string& expected) {
  throw UsageError("input script " + file + ": " + (pointer.empty() ? "/" : engine::JsonPointerExcerpt(pointer)) +
                   ": expected " + expected);
}

// `world` decides whether a third component is allowed. With only two given, z stays at the 0 set
// in `c`.
engine::Vec3 ReadPosition(const json& v, bool world, const std::string& file, const std::string& at) {
  const char* what = world ? "a world point [x, y] or [x, y, z]" : "screen pixels [x, y]";
  if (!v.is_array() || v.size() < 2 || v.size() > (world ? 3u : 2u)) Bad(file, at, what);
  float c[3] = {0, 0, 0};
  for (size_t i = 0; i < v.size(); ++i) {
    // The size is checked as a double, before the narrowing below: converting a double beyond
    // float's range is undefined. In [5, 1e39] the second number is refused, with a pointer ending
    // in "/1".
    if (!v[i].is_number() || std::fabs(v[i].get<double>()) > std::numeric_limits<float>::max()) {
      Bad(file, at + "/" + std::to_string(i), "a number (within about ±3.4e38)");
    }
    c[i] = v[i].get<float>();
  }
  return {c[0], c[1], c[2]};
}

// The checks come before the reads for a reason: `[]` on a const JSON object needs the member to
// exist, so each `e["..."]` below stands behind a `contains` or the count of actions.
ScriptEvent ReadEvent(const json& e, const std::string& file, const std::string& at) {
  if (!e.is_object()) Bad(file, at, "an event object such as {\"at\": 1.5, \"key\": \"Z\"}");
  ScriptEvent ev;
  ev.where = file + ": " + at + " " + engine::JsonExcerpt(e, 80);
  for (const auto& [key, value] : e.items()) {
    // Unknown members are refused, not skipped, so a misspelt "wrold" is reported by name instead
    // of leaving the event without its position.
    if (std::find(kEventMembers.begin(), kEventMembers.end(), key) == kEventMembers.end()) {
      Bad(file, engine::JsonPointerMember(at, key),
          "an event member: " + engine::JsonMemberList(kEventMembers) + " (not " + engine::QuoteExcerpt(key) + ")");
    }
  }
  // The two sides are equal when both members are there or neither is, so this one comparison
  // refuses both cases.
  if (e.contains("at") == e.contains("frame")) Bad(file, at, "exactly one of \"at\" (seconds) and \"frame\"");
  if (e.contains("at")) {
    const json& v = e["at"];
    // An event after the longest run could never be sent.
    if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > kMaxRunSeconds) {
      Bad(file, at + "/at",
          "seconds of 0 or more, at most " + std::to_string(static_cast<int>(kMaxRunSeconds)) + " (a day)");
    }
    ev.at = v.get<double>();
  } else {
    const json& v = e["frame"];
    // The JSON parser stores whole numbers of 0 or more as unsigned, so -1 and 2.0 both fail the
    // first test. A document built in code must hold an unsigned value too. Comparing as uint64_t
    // comes before the conversion, so a huge number cannot wrap to a negative frame.
    if (!v.is_number_unsigned() || v.get<uint64_t>() > static_cast<uint64_t>(kMaxRunFrames)) {
      Bad(file, at + "/frame", "a frame number of 0 or more, at most " + std::to_string(kMaxRunFrames));
    }
    ev.frame = v.get<int64_t>();
  }
  int actions = 0;
  // Counts the members present, whatever their values: {"key": "Z", "quit": true} gives 2 and an
  // event with only a time gives 0, and both are refused. The chain of branches below relies on
  // exactly one being there.
  for (const char* k : {"key", "pointer", "press", "focus", "quit", "ad"}) actions += e.contains(k) ? 1 : 0;
  if (actions != 1) Bad(file, at, "exactly one of \"key\", \"pointer\", \"press\", \"focus\", \"quit\" and \"ad\"");
  const bool positioned = e.contains("screen") || e.contains("world");
  if (positioned && !e.contains("pointer")) Bad(file, at, "\"screen\" or \"world\" only with \"pointer\"");

  if (e.contains("key")) {
    const json& v = e["key"];
    // The type is tested first because `get<std::string>` on another type throws the JSON
    // library's own exception, not a `UsageError`.
    const auto key = v.is_string() ? engine::KeyFromName(v.get<std::string>()) : std::nullopt;
    if (!key) Bad(file, at + "/key", "a key name such as \"Z\", \"R\", \"7\", \"Space\" or \"Escape\"");
    ev.kind = ScriptEvent::Kind::Key;
    ev.key = *key;
  } else if (e.contains("pointer")) {
    const json& v = e["pointer"];
    // A value that is not a string becomes "", which matches none of the three words and so ends
    // in the same message as a wrong word.
    const std::string p = v.is_string() ? v.get<std::string>() : "";
    if (p == "down") {
      ev.kind = ScriptEvent::Kind::PointerDown;
    } else if (p == "move") {
      ev.kind = ScriptEvent::Kind::PointerMove;
    } else if (p == "up") {
      ev.kind = ScriptEvent::Kind::PointerUp;
    } else {
      Bad(file, at + "/pointer", "one of \"down\", \"move\", \"up\"");
    }
    if (e.contains("screen") && e.contains("world")) Bad(file, at, "\"screen\" or \"world\", not both");
    if (e.contains("screen")) ev.position = ReadPosition(e["screen"], false, file, at + "/screen");
    if (e.contains("world")) {
      ev.position = ReadPosition(e["world"], true, file, at + "/world");
      ev.world = true;
    }
    // Only "up" may leave the position out; `position` then stays empty, and whoever handles the
    // event must allow for that.
    if (!ev.position && ev.kind != ScriptEvent::Kind::PointerUp)
      Bad(file, at, "a \"screen\" or \"world\" position for pointer \"" + p + "\"");
  } else if (e.contains("press")) {
    const json& v = e["press"];
    if (!v.is_string() || v.get<std::string>().empty())
      Bad(file, at + "/press", "the name of an operation bound to a button");
    ev.kind = ScriptEvent::Kind::Press;
    ev.press = v.get<std::string>();
  } else if (e.contains("focus")) {
    if (!e["focus"].is_boolean()) Bad(file, at + "/focus", "true or false");
    ev.kind = ScriptEvent::Kind::Focus;
    ev.focus = e["focus"].get<bool>();
  } else if (e.contains("ad")) {
    const json& v = e["ad"];
    const std::string a = v.is_string() ? v.get<std::string>() : "";
    if (a != "close" && a != "reward" && a != "click") Bad(file, at + "/ad", "one of \"close\", \"reward\", \"click\"");
    ev.kind = ScriptEvent::Kind::Ad;
    ev.ad = a;
  } else {
    // The count above leaves "quit" as the only action possible here. false, 1 and "true" all
    // differ from the JSON value true and are refused.
    if (e["quit"] != true) Bad(file, at + "/quit", "true");
    ev.kind = ScriptEvent::Kind::Quit;
  }
  return ev;
}

}  // namespace

bool InputScript::HasQuit() const {
  for (const ScriptEvent& e : events) {
    if (e.kind == ScriptEvent::Kind::Quit) return true;
  }
  return false;
}

bool InputScript::HasAdEvents() const {
  for (const ScriptEvent& e : events) {
    if (e.kind == ScriptEvent::Kind::Ad) return true;
  }
  return false;
}

// An empty "events" array is accepted and gives a script without events; a missing one is an
// error.
InputScript ParseInputScript(const json& doc, const std::string& file) {
  if (!doc.is_object()) Bad(file, "", "an object with an \"events\" array");
  for (const auto& [key, value] : doc.items()) {
    if (key != "events") {
      Bad(file, engine::JsonPointerMember("", key),
          "only the member \"events\" (not " + engine::QuoteExcerpt(key) + ")");
    }
  }
  if (!doc.contains("events") || !doc["events"].is_array()) Bad(file, "/events", "an array of events");
  InputScript script;
  const json& events = doc["events"];
  for (size_t i = 0; i < events.size(); ++i)
    script.events.push_back(ReadEvent(events[i], file, "/events/" + std::to_string(i)));
  return script;
}

InputScript LoadInputScript(const std::filesystem::path& file) {
  json doc;
  try {
    doc = engine::ReadJsonFile(file, kScriptLimits);
  } catch (const engine::JsonFileError& e) {
    // Rethrown as `UsageError` so that an unreadable file and a badly formed event reach the
    // caller as the same type.
    throw UsageError("input script " + std::string(e.what()));
  }
  return ParseInputScript(doc, file.string());
}

}  // namespace app
