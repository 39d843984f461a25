#pragma once
// The layer between typed persistent values and the preference store. It writes each value in one
// of the store's kinds (integer, float, text), keeps `defaults`, the last known value of each key,
// and reads values back with a fallback to the caller's default.
//
// `defaults` holds arrays as the shared array objects themselves, never copies: the value object that
// saved or registered an array and the cache hold one object, so a change made in place through
// either is seen through both.

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/core/datetime.h"
#include "engine/store/pref_store.h"
#include "sdk/data/data_errors.h"
#include "sdk/data/element_text.h"
#include "sdk/data/element_types.h"

namespace sdk {

class DataManipulation {
 public:
  /// Deletes `key` from the store. The cache keeps its entry; nothing is flushed.
  static void Clear(const std::string& key);
  /// Deletes every key from the store and empties the cache; nothing is flushed.
  static void ClearAll();

 protected:
  /// Writes a number, adding the stored number first when `isIncrement` (an absent key counts as 0);
  /// caches the value read back unless `isDefault`; flushes the store.
  static void Save(const std::string& key, float value, bool isIncrement, bool isDefault);
  static void Save(const std::string& key, int32_t value, bool isIncrement, bool isDefault);
  /// Stored as decimal text. An increment over a stored text that is not a number throws
  /// `FormatError` and writes nothing.
  static void Save(const std::string& key, int64_t value, bool isIncrement, bool isDefault);
  static void Save(const std::string& key, const std::string& value, bool isDefault);
  static void Save(const std::string& key, const char* value, bool isDefault) {
    Save(key, std::string(value), isDefault);
  }
  /// Stored as the integer 1 or 0.
  static void Save(const std::string& key, bool value, bool isDefault);
  /// Stored as en-US text without the fraction of a second; the cache keeps the value whole.
  static void Save(const std::string& key, engine::DateTime value, bool isDefault);
  static void Save(const std::string& key, engine::TimeSpan value, bool isDefault);

  /// Writes the whole array as text; unless `isDefault`, the cache then holds this very array.
  template <class T>
  requires kIsElement<T>
  static void Save(const std::string& key, const SharedArray<T>& value, bool isDefault) {
    SaveArrayText(key, value ? ArrayText(*value) : std::optional<std::string>(), value, isDefault);
  }
  template <class T>
  static void Save(const std::string& key, const SharedArray2D<T>& value, bool isDefault) {
    SaveArrayText(key, value ? ArrayText(*value) : std::optional<std::string>(), value, isDefault);
  }

  /// Sets element `index` of the cached array of `key` in place and saves the whole array; an index
  /// at or beyond its length changes nothing. `MissingKeyError` when nothing is cached for the key,
  /// `InvalidCastError` when the cached entry is not an array of the value's type, `IndexError` for a
  /// negative index.
  static void SaveAtIndex(const std::string& key, const std::string& value, int index);
  static void SaveAtIndex(const std::string& key, const char* value, int index) {
    SaveAtIndex(key, std::string(value), index);
  }
  static void SaveAtIndex(const std::string& key, int32_t value, int index);
  static void SaveAtIndex(const std::string& key, int64_t value, int index);
  static void SaveAtIndex(const std::string& key, float value, int index);
  static void SaveAtIndex(const std::string& key, bool value, int index);

  /// The value of `key`: the cached value when the store holds the key and it is cached; the stored
  /// value when it is held but not cached; otherwise `defaultValue`, which is registered in the cache
  /// when nothing was cached. A stored value that does not read as a T gives `defaultValue` and a
  /// warning that names the key and the text. `InvalidCastError` when the cache holds another type.
  template <class T>
  static T GetData(const std::string& key, const T& defaultValue);

  /// A value's key is its property name, unchanged.
  static std::string GetName(const std::string& propertyName) { return propertyName; }

  /// Empties the cache without touching the store, as a new process starts; for a fresh catalogue.
  static void ResetCache();

 private:
  static bool HasKey(const std::string& key);
  static std::unordered_map<std::string, std::any>& Defaults();
  static engine::PrefStore& Store();

  static void SaveArrayText(const std::string& key, const std::optional<std::string>& text, std::any array,
                            bool isDefault);
  template <class T>
  static void SaveElementAt(const std::string& key, const T& value, int index);
  template <class T>
  static std::optional<T> Decode(const std::string& key);
  [[noreturn]] static void ThrowCast(const std::string& key, const std::string& wanted);
  static void WarnUnreadable(const std::string& key, const engine::PrefValue& stored, const std::string& wanted);
};

/// The name of a value type in messages: "int", "bool array", "int 2D array", ...
template <class T>
std::string TypeName() {
  if constexpr (ArrayTraits<T>::kIs2D)
    return std::string(ElementTypeName(ElementTypeOf<typename ArrayTraits<T>::Element>())) + " 2D array";
  else if constexpr (ArrayTraits<T>::kIsArray)
    return std::string(ElementTypeName(ElementTypeOf<typename ArrayTraits<T>::Element>())) + " array";
  else
    return ElementTypeName(ElementTypeOf<T>());
}

template <class T>
T DataManipulation::GetData(const std::string& key, const T& defaultValue) {
  const bool present = HasKey(key);
  auto& defaults = Defaults();
  const auto cached = defaults.find(key);
  if (present && cached != defaults.end()) {
    if (const T* value = std::any_cast<T>(&cached->second)) return *value;
    ThrowCast(key, TypeName<T>());
  }
  if (present) {
    if (auto value = Decode<T>(key)) return *std::move(value);
    return defaultValue;
  }
  if (cached == defaults.end()) defaults.emplace(key, defaultValue);
  return defaultValue;
}

template <class T>
std::optional<T> DataManipulation::Decode(const std::string& key) {
  const engine::PrefValue& stored = *Store().Find(key);
  std::optional<T> value;
  if constexpr (std::is_same_v<T, int32_t>) {
    if (const auto* i = std::get_if<int32_t>(&stored)) value = *i;
  } else if constexpr (std::is_same_v<T, float>) {
    if (const auto* f = std::get_if<float>(&stored)) value = *f;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (const auto* i = std::get_if<int32_t>(&stored)) value = Helper::ToBool(*i);
  } else if (const auto* text = std::get_if<std::string>(&stored)) {
    if constexpr (ArrayTraits<T>::kIs2D) {
      if (auto rows = ParseArray2DText<typename ArrayTraits<T>::Element>(*text)) {
        value = std::make_shared<typename T::element_type>(*std::move(rows));
      }
    } else if constexpr (ArrayTraits<T>::kIsArray) {
      if (auto elements = ParseArrayText<typename ArrayTraits<T>::Element>(*text)) {
        value = std::make_shared<typename T::element_type>(*std::move(elements));
      }
    } else {
      value = ParseElement<T>(*text);
    }
  }
  if (!value) WarnUnreadable(key, stored, TypeName<T>());
  return value;
}

template <class T>
void DataManipulation::SaveElementAt(const std::string& key, const T& value, int index) {
  const auto cached = Defaults().find(key);
  if (cached == Defaults().end()) throw MissingKeyError("No cached array under key \"" + key + "\"");
  const auto* array = std::any_cast<SharedArray<T>>(&cached->second);
  if (!array || !*array) ThrowCast(key, TypeName<SharedArray<T>>());
  if (index < 0) throw IndexError("Index " + std::to_string(index) + " of key \"" + key + "\" is negative");
  if (static_cast<size_t>(index) >= (*array)->size()) return;
  SharedArray<T> shared = *array;  // keeps the array alive while the cache entry is replaced by itself
  (*shared)[static_cast<size_t>(index)] = value;
  Save(key, shared, false);
}

}  // namespace sdk
