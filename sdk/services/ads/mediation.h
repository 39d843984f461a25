#pragma once
// Which mediation adapter the ad manager runs over; chosen in the settings asset by name.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sdk {

enum class Mediation : int32_t {
  Ironsource = 0,
  ApplovinMAX = 1,
};

/// "Ironsource" or "ApplovinMAX" (the names the settings asset uses).
std::string_view MediationName(Mediation mediation);
/// The value of a name as written by `MediationName`; nothing for any other text.
std::optional<Mediation> MediationFromName(std::string_view name);

}  // namespace sdk
