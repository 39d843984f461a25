#pragma once
// How the simulated ad network behaves: a JSON profile, for example
//   {"network": "SimNet", "country": "US", "init_seconds": 0.5, "load_seconds": 1.0, "fill": 1.0,
//    "display_failure": 0.0, "display_failure_code": -1, "close_after_seconds": 2.0,
//    "earn_reward": true, "click": false,
//    "revenue": {"banner": 0.0005, "interstitial": 0.01, "video": 0.02}, "seed": 1,
//    "banner_refresh_seconds": 30}
// A missing key takes the value shown; an unknown key or a value of the wrong type or range is an
// `AdProfileError` naming the file and the key.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::ads {

struct AdRevenue {
  /// US dollars paid per impression of each kind ("video" is the rewarded ad).
  double banner = 0.0005;
  double interstitial = 0.01;
  double video = 0.02;
};

/// Times are seconds of unscaled game time (see simulated_mediation_network.h).
struct AdProfile {
  std::string network = "SimNet";
  std::string country = "US";
  double initSeconds = 0.5;
  double loadSeconds = 1.0;
  /// Chance, 0..1, that a load is filled.
  double fill = 1.0;
  /// Chance, 0..1, that a shown full-screen ad fails to display.
  double displayFailure = 0.0;
  /// The mediated network's error code reported with such a failure.
  int displayFailureCode = -1;
  /// The headless viewer closes a full-screen ad after this long.
  double closeAfterSeconds = 2.0;
  /// The headless viewer earns the reward of a rewarded ad before closing it.
  bool earnReward = true;
  /// The headless viewer clicks every ad it sees (full-screen ads and banner impressions).
  bool click = false;
  AdRevenue revenue;
  /// Seed of the generator that draws fill and display failures.
  uint32_t seed = 1;
  /// A shown banner makes a new paid impression this often; a banner load that found no ad is
  /// retried after the same time. Greater than 0.
  double bannerRefreshSeconds = 30.0;
};

class AdProfileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Reads a profile from JSON text; `source` names the file in error messages.
AdProfile ParseAdProfile(std::string_view json, const std::string& source);
AdProfile LoadAdProfile(const std::filesystem::path& file);

/// The shipped default profile: `resources/ad_network_profile.json` in the content folder.
std::filesystem::path DefaultAdProfileFile();

/// Loads `file` now (an `AdProfileError` when it is missing or bad) and makes it the profile of the
/// networks created from now on. The headless runner's `--ads FILE`.
void SetAdProfileFile(const std::filesystem::path& file);
/// Makes `profile` the profile of the networks created from now on.
void SetAdProfile(const AdProfile& profile);
/// The profile set last; when none was set, the shipped default file (or, when that file is
/// missing, the values above, with a warning in the log).
AdProfile CurrentAdProfile();
/// Forgets the profile set, so that the shipped default applies again. For tests.
void ResetAdProfile();

}  // namespace platform::ads
