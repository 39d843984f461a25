// The ad network profile (`--ads`): any text is a profile or an `AdProfileError` naming the file.

#include "fuzz/fuzz_target.h"
#include "platform/ads/ad_profile.h"

ROPEBOWL_FUZZ_TARGET(ad_profile) {
  try {
    const platform::ads::AdProfile profile = platform::ads::ParseAdProfile(fuzz::Text(data, size), "fuzzed.json");
    FUZZ_EXPECT(profile.bannerRefreshSeconds > 0, "a banner refresh of more than 0 seconds");
  } catch (const platform::ads::AdProfileError& e) {
    FUZZ_EXPECT(std::string_view(e.what()).find("fuzzed.json") != std::string_view::npos, "the error names the file");
  }
}
