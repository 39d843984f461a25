/*
 * Defines the constructor with an empty body, so the keys and failure callbacks are dropped.
 */
#include "sdk/services/ads/mediation_ironsource.h"

namespace sdk {

MediationIronsource::MediationIronsource(const std::string&, const std::string&, const LoadResultCallback&,
                                         const LoadResultCallback&) {}

}  // namespace sdk
