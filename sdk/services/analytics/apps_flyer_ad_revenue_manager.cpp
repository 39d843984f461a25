#include "sdk/services/analytics/apps_flyer_ad_revenue_manager.h"

#include "platform/analytics/analytics_services.h"

namespace sdk {

void AppsFlyerAdRevenueManager::InitSDK() { platform::SharedAdRevenue().Start(); }

void AppsFlyerAdRevenueManager::LogRevenue(const std::string& adNetworkName, float adRevenueAmount) {
  platform::SharedAdRevenue().LogAdRevenue(adNetworkName, platform::MediationNetwork::ApplovinMax, adRevenueAmount,
                                           "USD", {{"af_quantity", "1"}});
}

}  // namespace sdk
