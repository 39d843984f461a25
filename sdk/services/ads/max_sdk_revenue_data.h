#pragma once
// The record of one paid ad impression, as the AppLovin MAX adapter keeps it (the last one only).

#include <string>

namespace sdk {

class MaxSDKRevenueData {
 public:
  /// Country code from the SDK's configuration.
  std::string country;
  /// The network that served the ad.
  std::string network_name;
  std::string adunit_id;
  /// "interstitial", "banner" or "video".
  std::string adunit_format;
  std::string placement;
  std::string creative_id;
  /// Paid revenue of the impression in US dollars.
  float revenue = 0;
};

}  // namespace sdk
