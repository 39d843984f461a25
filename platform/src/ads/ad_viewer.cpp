#include "platform/ads/ad_viewer.h"

#include <mutex>

#include "platform/ads/ad_profile.h"
#include "platform/ads/simulated_mediation_network.h"

namespace platform::ads {
namespace {

struct InstalledViewer {
  std::mutex mutex;
  std::shared_ptr<IAdViewer> viewer;
};

InstalledViewer& Installed() {
  static InstalledViewer installed;
  return installed;
}

}  // namespace

void SetAdViewer(std::shared_ptr<IAdViewer> viewer) {
  std::lock_guard lock(Installed().mutex);
  Installed().viewer = std::move(viewer);
}

std::shared_ptr<IAdViewer> GetAdViewer() {
  std::lock_guard lock(Installed().mutex);
  return Installed().viewer;
}

std::unique_ptr<IMediationNetwork> CreateMediationNetwork() {
  return std::make_unique<SimulatedMediationNetwork>(CurrentAdProfile(), GetAdViewer());
}

}  // namespace platform::ads
