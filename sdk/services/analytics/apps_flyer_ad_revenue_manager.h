#pragma once
// Paid ad revenue to the attribution service's ad-revenue add-on.

#include <string>

namespace sdk {

class AppsFlyerAdRevenueManager {
 public:
  /// Starts the ad-revenue add-on.
  static void InitSDK();
  /// One paid impression served by `adNetworkName` through AppLovin MAX, in USD, with
  /// "af_quantity" = "1".
  static void LogRevenue(const std::string& adNetworkName, float adRevenueAmount);
};

}  // namespace sdk
