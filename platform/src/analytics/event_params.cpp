/*
 * Keeps an event's parameters as an ordered list of named, typed values and converts it to a JSON
 * array and back. The outbox stores the text of ToJson with the row and copies it into the
 * delivered line; FromJson rebuilds the list when such lines are read. FromJson matches the words
 * of KindName literally, so a new kind or a renamed one has to change in both. The list is filled
 * through Set, which keeps names unique.
 */
#include "platform/analytics/event_params.h"

#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/float_chars.h"

namespace platform {
namespace {

// A float's shortest text read back as a double, so that 0.1f is written as 0.1 and not as the
// double nearest to the float.
double ShortestDouble(float value) {
  char text[32];
  // Widening 0.1f directly would give 0.10000000149011612, while going through the text "0.1"
  // gives 0.1. The text is terminated by hand because strtod needs a null to stop at.
  auto [end, ec] = engine::FloatToChars(text, text + sizeof text, value);
  *end = '\0';
  return std::strtod(text, nullptr);
}

}  // namespace

std::string_view EventValue::KindName() const {
  switch (GetKind()) {
    case Kind::Int:
      return "int";
    case Kind::Float:
      return "float";
    case Kind::Bool:
      return "bool";
    case Kind::Text:
      return "text";
  }
  return "text";
}

std::string EventValue::ToText() const {
  switch (GetKind()) {
    case Kind::Int:
      return std::to_string(AsInt());
    case Kind::Float: {
      char text[32];
      auto [end, ec] = engine::FloatToChars(text, text + sizeof text, AsFloat());
      return std::string(text, end);
    }
    case Kind::Bool:
      return AsBool() ? "true" : "false";
    case Kind::Text:
      return AsText();
  }
  return {};
}

EventParams::EventParams(std::initializer_list<EventParam> params) {
  for (const auto& p : params) Set(p.name, p.value);
}

// A name already present keeps its place and takes the new value: setting a=1, b=2, a=3 leaves
// a=3, b=2.
EventParams& EventParams::Set(std::string_view name, EventValue value) {
  for (auto& p : params_) {
    if (p.name == name) {
      p.value = std::move(value);
      return *this;
    }
  }
  params_.push_back({std::string(name), std::move(value)});
  return *this;
}

const EventValue* EventParams::Find(std::string_view name) const {
  for (const auto& p : params_) {
    if (p.name == name) return &p.value;
  }
  return nullptr;
}

nlohmann::json EventParams::ToJson() const {
  // Starts as an array so that an empty list becomes [] and not null, which FromJson would reject.
  nlohmann::json out = nlohmann::json::array();
  for (const auto& p : params_) {
    nlohmann::json value;
    switch (p.value.GetKind()) {
      case EventValue::Kind::Int:
        value = p.value.AsInt();
        break;
      case EventValue::Kind::Float:
        value = ShortestDouble(p.value.AsFloat());
        break;
      case EventValue::Kind::Bool:
        value = p.value.AsBool();
        break;
      case EventValue::Kind::Text:
        value = p.value.AsText();
        break;
    }
    // Key order as the delivered lines show it: name, type, value.
    nlohmann::json entry;
    // nlohmann::json sorts object keys, so the order comes from the alphabet and not from these
    // assignments; a key "unit" would land between "type" and "value".
    entry["name"] = p.name;
    entry["type"] = p.value.KindName();
    entry["value"] = std::move(value);
    out.push_back(std::move(entry));
  }
  return out;
}

EventParams EventParams::FromJson(const nlohmann::json& json) {
  if (!json.is_array()) throw std::runtime_error("params: expected an array");
  EventParams out;
  for (size_t i = 0; i < json.size(); ++i) {
    const auto& e = json[i];
    const std::string where = "params/" + std::to_string(i);
    if (!e.is_object() || !e.contains("name") || !e.contains("type") || !e.contains("value") ||
        !e["name"].is_string() || !e["type"].is_string()) {
      throw std::runtime_error(where + ": expected {\"name\", \"type\", \"value\"}");
    }
    const std::string type = e["type"].get<std::string>();
    const auto& v = e["value"];
    // The stated type decides, not the look of the number: "int" refuses 1.5, while "float" also
    // takes a whole 3.
    if (type == "int" && v.is_number_integer())
      out.Set(e["name"].get<std::string>(), v.get<int32_t>());
    else if (type == "float" && v.is_number())
      out.Set(e["name"].get<std::string>(), v.get<float>());
    else if (type == "bool" && v.is_boolean())
      out.Set(e["name"].get<std::string>(), v.get<bool>());
    else if (type == "text" && v.is_string())
      out.Set(e["name"].get<std::string>(), v.get<std::string>());
    else
      throw std::runtime_error(where + ": value does not match type \"" + type + "\"");
  }
  return out;
}

}  // namespace platform
