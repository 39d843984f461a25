/*
 * Converts adapter values to their settings names and back; matching is exact and case-sensitive.
 */
#include "sdk/services/ads/mediation.h"

namespace sdk {

std::string_view MediationName(Mediation mediation) {
  switch (mediation) {
    case Mediation::Ironsource: return "Ironsource";
    case Mediation::ApplovinMAX: return "ApplovinMAX";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

std::optional<Mediation> MediationFromName(std::string_view name) {
  if (name == "Ironsource") return Mediation::Ironsource;
  if (name == "ApplovinMAX") return Mediation::ApplovinMAX;
  return std::nullopt;
}

}  // namespace sdk
