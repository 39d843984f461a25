/*
 * Turns scene JSON into colours and curves, and keeps the table of component types that can be
 * looked up by name or by C++ type. The codecs check the shape before converting and report a
 * mismatch through the load context, with a pointer suffix where one element is at fault. The
 * registry owns its types in one list, while two maps hold plain pointers into it, so every change
 * to a type's name or class must keep all three in step.
 */
#include "engine/scene_data/registry.h"

#include <algorithm>
#include <cctype>

#include "engine/core/json_file.h"

namespace engine {

// The base class is built first, so the message copies file and pointer before the members below
// move them away.
SceneDataError::SceneDataError(std::string file, std::string pointer, std::string expected)
    : std::runtime_error(file + ": " + (pointer.empty() ? std::string("/") : JsonPointerExcerpt(pointer)) +
                         ": expected " + expected),
      file_(std::move(file)),
      pointer_(std::move(pointer)),
      expected_(std::move(expected)) {}

void FieldCodec<Color>::Read(const nlohmann::json& j, Color& out, LoadContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    auto hex = [&](size_t at) -> float {
      return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
    };
    const bool shapeOk = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                         std::all_of(s.begin() + 1, s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    if (!shapeOk) ctx.Fail("a colour as \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)]");
    // "#FF8000" gives 1, 128/255 (about 0.502) and 0, with alpha 1 because there is no fourth
    // pair.
    out = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) ctx.Fail("a colour as \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)]");
  // Alpha starts at 1, so a three-number array is opaque.
  float v[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < j.size(); ++i) {
    if (!detail::FitsFloat<float>(j[i])) ctx.Fail(detail::FloatExpected<float>(), "/" + std::to_string(i));
    v[i] = j[i].get<float>();
  }
  out = {v[0], v[1], v[2], v[3]};
}

void FieldCodec<Curve>::Read(const nlohmann::json& j, Curve& out, LoadContext& ctx) {
  const char* kShape = "a curve as an array of [time, value] or [time, value, inTangent, outTangent] keys";
  if (!j.is_array()) ctx.Fail(kShape);
  std::vector<Keyframe> keys;
  for (size_t i = 0; i < j.size(); ++i) {
    const auto& k = j[i];
    const std::string at = "/" + std::to_string(i);
    if (!k.is_array() || (k.size() != 2 && k.size() != 4)) ctx.Fail(kShape, at);
    // A two-number key leaves both tangents at 0: [0.5, 2] becomes 0.5, 2, 0, 0.
    float v[4] = {0, 0, 0, 0};
    for (size_t n = 0; n < k.size(); ++n) {
      if (!detail::FitsFloat<float>(k[n])) ctx.Fail(detail::FloatExpected<float>(), at + "/" + std::to_string(n));
      v[n] = k[n].get<float>();
    }
    keys.push_back({v[0], v[1], v[2], v[3]});
  }
  out = Curve(std::move(keys));
}

namespace {
std::string Number(double v) {
  std::string text = std::to_string(v);
  // The decimal point stops the stripping, so whole numbers keep their zeros: 10.000000 becomes
  // "10." and then "10", and 0.500000 becomes "0.5".
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}
}  // namespace

std::string FieldRange::Describe() const {
  // Only a closed range takes the short form; above 0 up to an included 1 reads "a number above 0
  // and of at most 1".
  if (min && max && minIncluded && maxIncluded) return "a number from " + Number(*min) + " to " + Number(*max);
  std::string out = "a number";
  if (min) out += minIncluded ? " of " + Number(*min) + " or more" : " above " + Number(*min);
  if (min && max) out += " and";
  if (max) out += maxIncluded ? " of at most " + Number(*max) : " below " + Number(*max);
  return out;
}

const FieldInfo* ComponentType::FindField(std::string_view field) const {
  for (const auto& f : fields) {
    if (f.name == field) return &f;
  }
  return nullptr;
}

const OperationInfo* ComponentType::FindOperation(std::string_view op) const {
  for (const auto& o : operations) {
    if (o.name == op) return &o;
  }
  return nullptr;
}

ComponentRegistry& ComponentRegistry::Global() {
  static ComponentRegistry registry;
  return registry;
}

ComponentType& ComponentRegistry::Add(const std::string& name, std::type_index type) {
  if (auto it = byName_.find(name); it != byName_.end()) {
    ComponentType& existing = *it->second;
    // The old type key must go before the reset below overwrites it. Resetting in place keeps the
    // address that the list and name map hold, but drops the earlier fields and operations.
    byType_.erase(existing.type);
    existing = ComponentType{};
    existing.name = name;
    existing.type = type;
    byType_[type] = &existing;
    return existing;
  }
  auto t = std::make_unique<ComponentType>();
  t->name = name;
  t->type = type;
  byName_[name] = t.get();
  byType_[type] = t.get();
  // The list may grow freely: it moves the owning pointers, not the types the maps point to.
  types_.push_back(std::move(t));
  return *types_.back();
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::TypeOf(const Component& component) const {
  // Matches the exact type only; there is no search through base classes.
  auto it = byType_.find(typeid(component));
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (const auto& t : types_) out.push_back(t->name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace engine
