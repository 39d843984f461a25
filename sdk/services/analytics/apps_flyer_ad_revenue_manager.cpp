/*
 * Forwards ad revenue to the add-on held by the outside services and keeps no state of its own.
 */
#include "sdk/services/analytics/apps_flyer_ad_revenue_manager.h"

#include "platform/analytics/analytics_services.h"
#include "sdk/services/outside_services.h"

namespace sdk {

void AppsFlyerAdRevenueManager::InitSDK() { Outside().adRevenue->Start(); }

// The amount is passed on unconverted, so it must already be in US dollars.
void AppsFlyerAdRevenueManager::LogRevenue(const std::string& adNetworkName, float adRevenueAmount) {
  Outside().adRevenue->LogAdRevenue(adNetworkName, platform::MediationNetwork::ApplovinMax, adRevenueAmount,
                                           "USD", {{"af_quantity", "1"}});
}

}  // namespace sdk
