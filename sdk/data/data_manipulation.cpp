/*
 * Turns each typed value into one of the store's kinds, writes it, and keeps the same value in a
 * per-run cache that reads consult first. The saves share one order: work out the final value, set
 * it in the store, replace the cache entry unless the write is a default, then flush. Array saves
 * from both value classes and single-element changes end in one shared routine. The cache is
 * reached through the current run context at each use, so it is shared by all value objects of
 * that run.
 */
#include "sdk/data/data_manipulation.h"

#include "engine/core/log.h"
#include "engine/core/run_context.h"
#include "engine/math/scalar.h"

namespace sdk {
namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string Describe(const engine::PrefValue& stored) {
  if (const auto* i = std::get_if<int32_t>(&stored)) return "the integer " + std::to_string(*i);
  if (const auto* f = std::get_if<float>(&stored)) return "the float " + FormatFloat(*f);
  return "the text " + Quoted(std::get<std::string>(stored));
}

}  // namespace

namespace {
// The defaults registered in this run, by key.
struct RunDefaults {
  // `std::any` keeps the exact C++ type, so an entry put in as int32_t cannot be read as int64_t:
  // `GetData` throws instead of converting.
  std::unordered_map<std::string, std::any> byKey;
};
}  // namespace

std::unordered_map<std::string, std::any>& DataManipulation::Defaults() {
  return engine::RunContext::Current().Get<RunDefaults>().byKey;
}

engine::PrefStore& DataManipulation::Store() { return engine::PrefStore::Default(); }

bool DataManipulation::HasKey(const std::string& key) { return Store().Has(key); }

void DataManipulation::ThrowCast(const std::string& key, const std::string& wanted) {
  throw InvalidCastError("The cached value of key " + Quoted(key) + " is not a " + wanted);
}

// Leaves the store and the cache as they are, so a caller that only reads gets the default and
// this warning again until something is saved under the key.
void DataManipulation::WarnUnreadable(const std::string& key, const engine::PrefValue& stored,
                                      const std::string& wanted) {
  engine::Log::Warning("Stored value of key " + Quoted(key) + " is " + Describe(stored) +
                       ", which does not read as a " + wanted + "; using the default");
}

void DataManipulation::Save(const std::string& key, float value, bool isIncrement, bool isDefault) {
  engine::PrefStore& store = Store();
  if (isIncrement) value += store.GetFloat(key);
  store.SetFloat(key, value);
  // Caches what the store gives back, not the argument. With `isDefault` an older cache entry
  // stays, and `GetData` goes on returning it in place of the new stored number.
  if (!isDefault) Defaults().insert_or_assign(key, std::any(store.GetFloat(key)));
  store.Save();
}

void DataManipulation::Save(const std::string& key, int32_t value, bool isIncrement, bool isDefault) {
  engine::PrefStore& store = Store();
  // Stored 2147483640 plus 10 gives 2147483647.
  if (isIncrement) {
    // A sum beyond an int stops at its limit: a counter never wraps round to the other sign.
    value = engine::math::SaturatingAdd(value, store.GetInt(key));
  }
  store.SetInt(key, value);
  if (!isDefault) Defaults().insert_or_assign(key, std::any(store.GetInt(key)));
  store.Save();
}

void DataManipulation::Save(const std::string& key, int64_t value, bool isIncrement, bool isDefault) {
  engine::PrefStore& store = Store();
  // Stored text "40" plus 2 becomes "42". A stored integer 40 throws just as unreadable text does,
  // since only text counts as a long here; the throw comes before any write, so store and cache
  // keep their old values.
  if (const engine::PrefValue* stored = isIncrement ? store.Find(key) : nullptr) {
    const auto* text = std::get_if<std::string>(stored);
    const auto current = text ? ParseLong(*text) : std::nullopt;
    if (!current) {
      throw FormatError("Cannot add to key " + Quoted(key) + ": it holds " + Describe(*stored) +
                        ", not a decimal long");
    }
    value = engine::math::SaturatingAdd(value, *current);
  }
  // An absent key counts as 0: the sum is the value itself.
  store.SetText(key, ElementText(value));
  if (!isDefault) Defaults().insert_or_assign(key, std::any(*ParseLong(store.GetText(key))));
  store.Save();
}

void DataManipulation::Save(const std::string& key, const std::string& value, bool isDefault) {
  engine::PrefStore& store = Store();
  store.SetText(key, value);
  if (!isDefault) Defaults().insert_or_assign(key, std::any(store.GetText(key)));
  store.Save();
}

void DataManipulation::Save(const std::string& key, bool value, bool isDefault) {
  engine::PrefStore& store = Store();
  store.SetInt(key, value ? 1 : 0);
  // Cached as a bool although the store holds an integer, because `GetData<bool>` accepts only a
  // bool entry.
  if (!isDefault) Defaults().insert_or_assign(key, std::any(value));
  store.Save();
}

void DataManipulation::Save(const std::string& key, engine::DateTime value, bool isDefault) {
  engine::PrefStore& store = Store();
  store.SetText(key, ElementText(value));
  // Reads in this run return the fraction of a second; once the cache is emptied, the value comes
  // from the text without it.
  if (!isDefault) Defaults().insert_or_assign(key, std::any(value));
  store.Save();
}

void DataManipulation::Save(const std::string& key, engine::TimeSpan value, bool isDefault) {
  engine::PrefStore& store = Store();
  store.SetText(key, ElementText(value));
  if (!isDefault) Defaults().insert_or_assign(key, std::any(value));
  store.Save();
}

void DataManipulation::SaveArrayText(const std::string& key, const std::optional<std::string>& text, std::any array,
                                     bool isDefault) {
  // A null array arrives as an empty optional and is refused before anything is written.
  if (!text) throw NullReferenceError("No array given to save under key " + Quoted(key));
  engine::PrefStore& store = Store();
  store.SetText(key, *text);
  if (!isDefault) Defaults().insert_or_assign(key, std::move(array));
  store.Save();
}

void DataManipulation::SaveAtIndex(const std::string& key, const std::string& value, int index) {
  SaveElementAt(key, value, index);
}
// The overload picks the element type: an int32_t value fits only a cached int array, and a long
// array gives `InvalidCastError`.
void DataManipulation::SaveAtIndex(const std::string& key, int32_t value, int index) {
  SaveElementAt(key, value, index);
}
void DataManipulation::SaveAtIndex(const std::string& key, int64_t value, int index) {
  SaveElementAt(key, value, index);
}
void DataManipulation::SaveAtIndex(const std::string& key, float value, int index) { SaveElementAt(key, value, index); }
void DataManipulation::SaveAtIndex(const std::string& key, bool value, int index) { SaveElementAt(key, value, index); }

// Afterwards `GetData` returns the caller's default, not the cached value, yet `SaveAtIndex` still
// finds a cached array and writes it whole, which brings the key back.
void DataManipulation::Clear(const std::string& key) { Store().Delete(key); }

void DataManipulation::ClearAll() {
  Store().DeleteAll();
  Defaults().clear();
}

void DataManipulation::ResetCache() { Defaults().clear(); }

}  // namespace sdk
