/*
 * Keeps the outside services with the run they were handed to and gives them back to the managers.
 * `UseOutsideServices` checks the whole set before storing it, which is why callers of `Outside`
 * use the members without null checks. It has to be called before anything in that run asks for a
 * service.
 */
#include "sdk/services/outside_services.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/run_context.h"

namespace sdk {
namespace {

struct Handed {
  std::optional<platform::OutsideServices> services;
};

// A service added to the struct needs a line here, or its absence goes unnoticed until its first
// use.
const char* FirstMissing(const platform::OutsideServices& s) {
  if (!s.haptics) return "haptics";
  if (!s.notifications) return "notifications";
  if (!s.remoteConfig) return "remoteConfig";
  if (!s.eventAnalytics) return "eventAnalytics";
  if (!s.attribution) return "attribution";
  if (!s.adRevenue) return "adRevenue";
  if (!s.social) return "social";
  if (!s.gameAnalytics) return "gameAnalytics";
  if (!s.makeAdNetwork) return "makeAdNetwork";
  return nullptr;
}

}  // namespace

void UseOutsideServices(engine::RunContext& run, const platform::OutsideServices& services) {
  if (const char* missing = FirstMissing(services)) {
    throw std::invalid_argument(std::string("outside services handed to a run without `") + missing + "`");
  }
  run.Get<Handed>().services = services;
}

const platform::OutsideServices& Outside() {
  const Handed* handed = engine::RunContext::Current().Find<Handed>();
  if (!handed || !handed->services) {
    throw std::logic_error(
        "the run going on was handed no outside services (the front-end hands them in with "
        "`sdk::UseOutsideServices` when it makes the run)");
  }
  return *handed->services;
}

}  // namespace sdk
