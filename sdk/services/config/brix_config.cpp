/*
 * Turns a JSON settings file into a `BrixConfig` and back, and keeps one loaded copy per run. One
 * table pairs the key names with member pointers, and reading and writing both walk it, so they
 * agree on names and types. `GetInstance` finds the file through `ResourceFile`, reads it through
 * `Load` and `FromJson`, and keeps the result in the run's cache. `SetConfigOverride` changes
 * which file is used and empties that cache.
 */
#include "sdk/services/config/brix_config.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "engine/core/json_file.h"
#include "engine/core/paths.h"
#include "engine/core/run_context.h"

namespace sdk {
namespace {

using BoolField = bool BrixConfig::*;
using TextField = std::string BrixConfig::*;
using MediationField = Mediation BrixConfig::*;

// The alternative held by the variant decides which JSON type the key must have, so a row needs no
// separate type tag. A field of a fourth type needs a new alternative and a branch in both
// `FromJson` and `ToJson`.
struct FieldEntry {
  const char* name;
  std::variant<BoolField, TextField, MediationField> member;
};

// Every field, in the order of declaration (the order the settings file is written in).
const std::vector<FieldEntry>& Fields() {
  // Built on first use and shared afterwards. A new setting needs a row here: without one,
  // `FromJson` rejects its key as unknown and `ToJson` leaves it out.
  static const std::vector<FieldEntry> fields = {
      {"Appsflyer", &BrixConfig::Appsflyer},
      {"AppsflyerDevKey", &BrixConfig::AppsflyerDevKey},
      {"GameAnalytic", &BrixConfig::GameAnalytic},
      {"IOSGameAnalytics", &BrixConfig::IOSGameAnalytics},
      {"ANDROIDGameAnalytics", &BrixConfig::ANDROIDGameAnalytics},
      {"iOSGameAnalyticGameKey", &BrixConfig::iOSGameAnalyticGameKey},
      {"iOSGameAnalyticSecretKey", &BrixConfig::iOSGameAnalyticSecretKey},
      {"AndroidGameAnalyticGameKey", &BrixConfig::AndroidGameAnalyticGameKey},
      {"AndroidGameAnalyticSecretKey", &BrixConfig::AndroidGameAnalyticSecretKey},
      {"Facebook", &BrixConfig::Facebook},
      {"FacebookAppName", &BrixConfig::FacebookAppName},
      {"FacebookAppId", &BrixConfig::FacebookAppId},
      {"Ad", &BrixConfig::Ad},
      {"whichMediation", &BrixConfig::whichMediation},
      {"isApplovinIOS", &BrixConfig::isApplovinIOS},
      {"isApplovinAndroid", &BrixConfig::isApplovinAndroid},
      {"AppLovinKey", &BrixConfig::AppLovinKey},
      {"IOSApplovinIntersititialUnitId", &BrixConfig::IOSApplovinIntersititialUnitId},
      {"ANDROIDApplovinIntersititialUnitId", &BrixConfig::ANDROIDApplovinIntersititialUnitId},
      {"IOSApplovinRewarded_UnitId", &BrixConfig::IOSApplovinRewarded_UnitId},
      {"ANDROIDApplovinRewarded_UnitId", &BrixConfig::ANDROIDApplovinRewarded_UnitId},
      {"IOSApplovinBannerUnitId", &BrixConfig::IOSApplovinBannerUnitId},
      {"ANDROIDApplovinBannerUnitId", &BrixConfig::ANDROIDApplovinBannerUnitId},
      {"isIronSourceIOS", &BrixConfig::isIronSourceIOS},
      {"isIronSourceAndroid", &BrixConfig::isIronSourceAndroid},
      {"IronsourceiOSKey", &BrixConfig::IronsourceiOSKey},
      {"IronsourceAndroidKey", &BrixConfig::IronsourceAndroidKey},
      {"AndroidAdmobAppID", &BrixConfig::AndroidAdmobAppID},
      {"IOSAdmobAppID", &BrixConfig::IOSAdmobAppID},
      {"SelectAdValues", &BrixConfig::SelectAdValues},
      {"fyber", &BrixConfig::fyber},
      {"googleAds", &BrixConfig::googleAds},
      {"LocalMobileNotification", &BrixConfig::LocalMobileNotification},
      {"RateBox", &BrixConfig::RateBox},
      {"AppStoreAppId", &BrixConfig::AppStoreAppId},
      {"Firebase", &BrixConfig::Firebase},
      {"UserTrackingUsageDescriptionEn", &BrixConfig::UserTrackingUsageDescriptionEn},
      {"amplitude", &BrixConfig::amplitude},
      {"amplitudeApiKey", &BrixConfig::amplitudeApiKey},
  };
  return fields;
}

// `config` and `loaded` change together, while `overrideFile` is independent of them: `Reset`
// leaves it alone, so the next load still reads the chosen file.
struct Cache {
  std::unique_ptr<BrixConfig> config;
  bool loaded = false;
  std::filesystem::path overrideFile;
};

// The run's settings: loaded once per run, or from the file the run names.
Cache& GetCache() { return engine::RunContext::Current().Get<Cache>(); }

}  // namespace

// Starts from the defaults and overwrites just the keys present: `{"Ad": true}` gives ads switched
// on with `whichMediation` still `Ironsource`. The first bad key throws, and as the object is
// local, half-read settings never reach the caller.
BrixConfig BrixConfig::FromJson(const nlohmann::json& json, const std::string& source) {
  if (!json.is_object()) throw BrixConfigError(source + ": expected a JSON object of settings");
  BrixConfig config;
  for (const auto& [key, value] : json.items()) {
    const FieldEntry* entry = nullptr;
    for (const auto& f : Fields()) {
      if (key == f.name) entry = &f;
    }
    if (!entry) throw BrixConfigError(source + ": unknown key " + engine::QuoteExcerpt(key));
    // Values are left out of the messages: several of them are keys.
    const std::string where = source + ": key \"" + key + "\": expected ";
    if (auto* b = std::get_if<BoolField>(&entry->member)) {
      if (!value.is_boolean()) throw BrixConfigError(where + "true or false");
      config.*(*b) = value.get<bool>();
    } else if (auto* t = std::get_if<TextField>(&entry->member)) {
      if (!value.is_string()) throw BrixConfigError(where + "a text");
      config.*(*t) = value.get<std::string>();
    } else if (auto* m = std::get_if<MediationField>(&entry->member)) {
      // Stays empty both for a value that is not a string and for a name without a match, so the
      // one check below rejects either.
      std::optional<Mediation> mediation;
      if (value.is_string()) mediation = MediationFromName(value.get<std::string>());
      if (!mediation) throw BrixConfigError(where + "\"Ironsource\" or \"ApplovinMAX\"");
      config.*(*m) = *mediation;
    }
  }
  return config;
}

nlohmann::json BrixConfig::ToJson() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& f : Fields()) {
    if (auto* b = std::get_if<BoolField>(&f.member))
      out[f.name] = this->*(*b);
    else if (auto* t = std::get_if<TextField>(&f.member))
      out[f.name] = this->*(*t);
    else if (auto* m = std::get_if<MediationField>(&f.member))
      out[f.name] = std::string(MediationName(this->*(*m)));
  }
  // The ordered object becomes the return type by way of its text. `dump` throws when a text field
  // is not valid UTF-8, so this call can fail even though it only reads the fields.
  return nlohmann::json::parse(out.dump());
}

BrixConfig BrixConfig::Load(const std::filesystem::path& file) {
  // A flat object of some forty switches and keys.
  constexpr engine::JsonLimits kSettingsLimits{"settings file", 256 * engine::kKiB, 32};
  const std::string name = file.string();
  nlohmann::json json;
  try {
    json = engine::ReadJsonFile(file, kSettingsLimits);
  } catch (const engine::JsonFileError& e) {
    // Where, but never a value nor the text read there: several values are keys (and so may be the
    // member names of a file written wrong).
    using Fault = engine::JsonFileError::Fault;
    // Only a file fault passes its own message on. The other kinds are reworded from the file
    // name, a position or the depth limit, so no text from inside the file gets into the error.
    switch (e.Kind()) {
      case Fault::File:
        throw BrixConfigError(e.what());
      case Fault::Syntax:
        throw BrixConfigError(name + ": not valid JSON at line " + std::to_string(e.Line()) + ", column " +
                              std::to_string(e.Column()));
      case Fault::Depth:
        throw BrixConfigError(name + ": not valid settings: arrays and objects nested deeper than " +
                              std::to_string(kSettingsLimits.maxDepth));
      case Fault::Number:
        throw BrixConfigError(name + ": not valid JSON: a number beyond the range of a double");
    }
    // Reached when the kind matches none of the cases. The exception then keeps its own type, and
    // a handler for `BrixConfigError` alone does not see it as one.
    throw;
  }
  return FromJson(json, name);
}

// Only builds the path and does not look whether the file exists; `GetInstance` makes that check.
std::filesystem::path BrixConfig::ResourceFile() {
  const Cache& cache = GetCache();
  if (!cache.overrideFile.empty()) return cache.overrideFile;
  return engine::Paths::ContentDir() / "resources" / (std::string(kResourceName) + ".json");
}

// The cache owns the object. `Reset` and `SetConfigOverride` destroy it, so a pointer obtained
// earlier must not be used after either of them.
BrixConfig* BrixConfig::GetInstance() {
  Cache& cache = GetCache();
  if (!cache.loaded) {
    const std::filesystem::path file = ResourceFile();
    // Passing an error code selects the overload of `exists` that does not report a failed look-up
    // by throwing.
    std::error_code ec;
    // A missing resource caches nothing; the next call looks again.
    if (!std::filesystem::exists(file, ec)) return nullptr;
    // `Load` may throw, and it does so before either member changes. A bad file is therefore not
    // remembered, and the next call reads it again.
    cache.config = std::make_unique<BrixConfig>(Load(file));
    cache.loaded = true;
  }
  return cache.config.get();
}

void BrixConfig::Reset() {
  Cache& cache = GetCache();
  cache.config.reset();
  cache.loaded = false;
}

// The trial load comes first, so a bad file throws while the former override and cached settings
// are still in place. Its result is dropped; the file is read again at the next `GetInstance`. The
// reset is needed because the cache may still hold settings from the former file.
void SetConfigOverride(const std::filesystem::path& file) {
  if (!file.empty()) (void)BrixConfig::Load(file);
  GetCache().overrideFile = file;
  BrixConfig::Reset();
}

}  // namespace sdk
