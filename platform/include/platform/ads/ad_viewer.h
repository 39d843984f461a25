#pragma once
// Who watches a shown ad. The network hands each full-screen ad and each banner impression to the
// installed viewer, which acts for the player through the session: a headless run uses a viewer
// that follows the ad profile; the desktop window installs its own (an overlay with a countdown and
// a close button).

#include <memory>
#include <string>

#include "platform/ads/mediation_network.h"

namespace platform::ads {

/// One ad on screen.
struct ShownAd {
  AdFormat format = AdFormat::Interstitial;
  std::string adUnit;
  std::string networkName;
  /// Seconds the ad plays before it may be closed (the countdown of a full-screen ad).
  double closeAfterSeconds = 0;
};

/// The network's side of one shown ad. Call on the main thread; the network reports each act
/// through its events from the service queue.
class AdViewerSession {
 public:
  virtual ~AdViewerSession() = default;
  /// The player tapped the ad.
  virtual void Click() = 0;
  /// The player watched far enough for the reward; rewarded ads only, once. Report it before `Close`.
  virtual void EarnReward() = 0;
  /// The player closed the ad; full-screen ads only. Later calls on this session do nothing.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
};

class IAdViewer {
 public:
  virtual ~IAdViewer() = default;
  /// A full-screen ad is on screen until the viewer calls `session->Close()`.
  virtual void Present(const ShownAd& ad, std::shared_ptr<AdViewerSession> session) = 0;
  /// A banner began a paid impression; the viewer may call `session->Click()`.
  virtual void BannerImpression(const ShownAd& ad, std::shared_ptr<AdViewerSession> session) = 0;
};

/// Installs the viewer of networks created from now on; nullptr goes back to the viewer that
/// follows the ad profile.
void SetAdViewer(std::shared_ptr<IAdViewer> viewer);
std::shared_ptr<IAdViewer> GetAdViewer();

}  // namespace platform::ads
