/*
 * Reads the ad network profile from JSON and keeps the one set for the run. The text is parsed
 * under a size limit, unknown keys are refused, and the known keys then overwrite fields of a
 * default-built AdProfile, so a key left out keeps its default. Parse errors and bad values both
 * reach the caller as AdProfileError. CurrentAdProfile prefers the profile set for the run;
 * without one it reads the default file again at each call and stores nothing.
 */
#include "platform/ads/ad_profile.h"

#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "common/stand_in.h"
#include "engine/core/json_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace platform::ads {
namespace {

using nlohmann::json;

// A profile is a dozen numbers and switches.
constexpr engine::JsonLimits kProfileLimits{"ad network profile", 64 * engine::kKiB, 32};

// Keeps a reference to the JSON object, which must therefore outlive the reader. The typed readers
// leave `out` as it was when the key is absent, and check the value before they assign it.
class Reader {
 public:
  Reader(const json& object, std::string source, std::string prefix)
      : object_(object), source_(std::move(source)), prefix_(std::move(prefix)) {}

  // The prefix gives the full path of a nested key: "banner" read with the prefix "revenue." is
  // reported as "revenue.banner".
  [[noreturn]] void Fail(const std::string& key, const std::string& expected, const json& got) const {
    throw AdProfileError(source_ + ": key \"" + prefix_ + key + "\": expected " + expected + ", got " +
                         engine::JsonExcerpt(got));
  }

  // The pointer leads into the object. A key whose value is JSON null is found, so it fails the
  // type check instead of counting as left out.
  const json* Find(const std::string& key) const {
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }

  void Text(const std::string& key, std::string& out, bool allowEmpty) const {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_string() || (!allowEmpty && v->get<std::string>().empty())) {
      Fail(key, allowEmpty ? "a text" : "a non-empty text", *v);
    }
    out = v->get<std::string>();
  }

  void Flag(const std::string& key, bool& out) const {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_boolean()) Fail(key, "true or false", *v);
    out = v->get<bool>();
  }

  /// A number in [low, high]; `strictLow` excludes `low` itself.
  void Number(const std::string& key, double& out, double low, double high, bool strictLow,
              const std::string& expected) const {
    const json* v = Find(key);
    if (!v) return;
    if (!v->is_number()) Fail(key, expected, *v);
    const double value = v->get<double>();
    // With low 0, a value of 0 passes for "init_seconds" but fails for "banner_refresh_seconds",
    // which sets `strictLow`.
    if (value < low || value > high || (strictLow && value == low)) Fail(key, expected, *v);
    out = value;
  }

  /// A whole number in [low, high].
  void Whole(const std::string& key, int64_t& out, int64_t low, int64_t high, const std::string& expected) const {
    const json* v = Find(key);
    if (!v) return;
    // A number written with a fraction is refused even when it is whole: 5 passes, 5.0 does not.
    if (!v->is_number_integer()) Fail(key, expected, *v);
    // Unsigned values are compared as uint64_t, because 18446744073709551615 read as int64_t would
    // turn into -1 and slip under `high`. `low` is not tested here, so it must be 0 or less, and
    // `high` must not be negative.
    if (v->is_number_unsigned()) {
      if (v->get<uint64_t>() > static_cast<uint64_t>(high)) Fail(key, expected, *v);
      out = static_cast<int64_t>(v->get<uint64_t>());
      return;
    }
    const int64_t value = v->get<int64_t>();
    if (value < low || value > high) Fail(key, expected, *v);
    out = value;
  }

  // Without this check a misspelt key would silently leave its field at the default.
  void RejectUnknown(std::initializer_list<const char*> known) const {
    for (const auto& [key, value] : object_.items()) {
      bool found = false;
      for (const char* k : known) found = found || key == k;
      if (!found) throw AdProfileError(source_ + ": unknown key " + engine::QuoteExcerpt(prefix_ + key));
    }
  }

 private:
  const json& object_;
  std::string source_;
  std::string prefix_;
};

constexpr double kMax = std::numeric_limits<double>::max();

// The profile set for the run (main thread only, like every stand-in).
struct RunProfile {
  std::optional<AdProfile> profile;
};
// Returns a reference, so callers set or clear the profile through it; an empty optional means
// that none was set.
std::optional<AdProfile>& RunProfileSetting() { return detail::InThisRun<RunProfile>().profile; }

}  // namespace

AdProfile ParseAdProfile(std::string_view text, const std::string& source) {
  json root;
  try {
    root = engine::ParseJsonText(text, source, kProfileLimits);
  } catch (const engine::JsonFileError& e) {
    throw AdProfileError(e.what());
  }
  if (!root.is_object()) throw AdProfileError(source + ": expected a JSON object, got " + engine::JsonExcerpt(root));

  const Reader r(root, source, "");
  r.RejectUnknown({"network", "country", "init_seconds", "load_seconds", "fill", "display_failure",
                   "display_failure_code", "close_after_seconds", "earn_reward", "click", "revenue", "seed",
                   "banner_refresh_seconds"});
  AdProfile p;
  const std::string seconds = "a number of seconds, 0 or more";
  const std::string chance = "a number from 0 to 1";
  r.Text("network", p.network, false);
  r.Text("country", p.country, true);
  r.Number("init_seconds", p.initSeconds, 0, kMax, false, seconds);
  r.Number("load_seconds", p.loadSeconds, 0, kMax, false, seconds);
  r.Number("fill", p.fill, 0, 1, false, chance);
  r.Number("display_failure", p.displayFailure, 0, 1, false, chance);
  // Whole writes an int64_t, so the field goes through a wider copy that starts from the default.
  // The range check makes the cast back lossless.
  int64_t code = p.displayFailureCode;
  r.Whole("display_failure_code", code, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
          "a whole number (32-bit)");
  p.displayFailureCode = static_cast<int>(code);
  r.Number("close_after_seconds", p.closeAfterSeconds, 0, kMax, false, seconds);
  r.Flag("earn_reward", p.earnReward);
  r.Flag("click", p.click);
  int64_t seed = p.seed;
  r.Whole("seed", seed, 0, std::numeric_limits<uint32_t>::max(), "a whole number from 0 to 4294967295");
  p.seed = static_cast<uint32_t>(seed);
  // Zero is excluded because the simulated network waits this long between banner impressions and
  // before it retries a failed banner load.
  r.Number("banner_refresh_seconds", p.bannerRefreshSeconds, 0, kMax, true, "a number of seconds above 0");

  if (const json* revenue = r.Find("revenue")) {
    if (!revenue->is_object()) r.Fail("revenue", "an object of \"banner\", \"interstitial\", \"video\"", *revenue);
    const Reader rr(*revenue, source, "revenue.");
    rr.RejectUnknown({"banner", "interstitial", "video"});
    const std::string usd = "US dollars, 0 or more";
    rr.Number("banner", p.revenue.banner, 0, kMax, false, usd);
    rr.Number("interstitial", p.revenue.interstitial, 0, kMax, false, usd);
    rr.Number("video", p.revenue.video, 0, kMax, false, usd);
  }
  return p;
}

AdProfile LoadAdProfile(const std::filesystem::path& file) {
  std::string text;
  try {
    text = engine::ReadTextFile(file, kProfileLimits);
  } catch (const engine::JsonFileError& e) {
    throw AdProfileError(e.what());
  }
  return ParseAdProfile(text, file.string());
}

std::filesystem::path DefaultAdProfileFile() {
  return engine::Paths::ContentDir() / "resources" / "ad_network_profile.json";
}

// The file is loaded first, so a load that throws leaves the earlier profile in force.
void SetAdProfileFile(const std::filesystem::path& file) { SetAdProfile(LoadAdProfile(file)); }

void SetAdProfile(const AdProfile& profile) {
  RunProfileSetting() = profile;
}

AdProfile CurrentAdProfile() {
  if (RunProfileSetting()) return *RunProfileSetting();
  const std::filesystem::path file = DefaultAdProfileFile();
  // A missing default file only brings a warning and the built-in values; one that exists but is
  // bad throws from LoadAdProfile.
  if (!std::filesystem::exists(file)) {
    engine::Log::Warning("Ad network: no profile at " + file.string() + "; using the built-in values");
    return AdProfile{};
  }
  return LoadAdProfile(file);
}

void ResetAdProfile() {
  RunProfileSetting().reset();
}

}  // namespace platform::ads
