#include "platform/ads/ad_viewer.h"

#include "common/stand_in.h"
#include "platform/ads/ad_profile.h"
#include "platform/ads/simulated_mediation_network.h"

namespace platform::ads {
namespace {

// The viewer installed for the run (main thread only, like every stand-in).
struct RunViewer {
  std::shared_ptr<IAdViewer> viewer;
};
std::shared_ptr<IAdViewer>& Installed() { return detail::InThisRun<RunViewer>().viewer; }

}  // namespace

void SetAdViewer(std::shared_ptr<IAdViewer> viewer) {
  Installed() = std::move(viewer);
}

std::shared_ptr<IAdViewer> GetAdViewer() {
  return Installed();
}

std::unique_ptr<IMediationNetwork> CreateMediationNetwork() {
  return std::make_unique<SimulatedMediationNetwork>(CurrentAdProfile(), GetAdViewer());
}

}  // namespace platform::ads
