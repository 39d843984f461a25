#pragma once
// The ad-mediation network as the service layer sees it: SDK start with a key, banners,
// interstitials and rewarded ads, and the events the network raises about them. Every event is
// raised on the main thread, from the engine's service queue, never inside the call that caused it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ads {

/// A list of handlers for one kind of network event; every handler runs, in subscription order.
template <class... Args>
class NetworkEvent {
 public:
  using Handler = std::function<void(const Args&...)>;

  void Subscribe(Handler handler) { handlers_.push_back(std::move(handler)); }
  size_t HandlerCount() const { return handlers_.size(); }
  void Raise(const Args&... args) const {
    // A handler may subscribe more handlers; they hear the next event, not this one.
    const auto handlers = handlers_;
    for (const auto& handler : handlers) handler(args...);
  }

 private:
  std::vector<Handler> handlers_;
};

/// The three kinds of ad; `FormatName` gives "banner", "interstitial", "rewarded".
enum class AdFormat { Banner, Interstitial, Rewarded };
const char* FormatName(AdFormat format);

/// What the network tells about one ad with each of its events.
struct AdInfo {
  std::string adUnitIdentifier;
  AdFormat format = AdFormat::Interstitial;
  /// The network that served the ad.
  std::string networkName;
  /// Revenue of the impression in US dollars.
  double revenue = 0;
  std::string placement;
  std::string creativeIdentifier;
};

/// Why a load or a display failed.
struct AdError {
  /// The mediation network's own code (see the `kError...` constants).
  int code = 0;
  std::string message;
  /// The code reported by the network that was asked for the ad; 0 when none was asked.
  int mediatedNetworkErrorCode = 0;
  std::string mediatedNetworkErrorMessage;
};

inline constexpr int kErrorNoFill = 204;
inline constexpr int kErrorNotInitialised = -5;
inline constexpr int kErrorDisplayFailed = -23;
inline constexpr int kErrorNotReady = -24;
inline constexpr int kErrorAlreadyShowing = -25;

struct AdReward {
  std::string label;
  int amount = 0;
};

/// What the SDK knows once it is initialised.
struct SdkConfiguration {
  bool isInitialised = false;
  /// Two-letter country code of the player; empty before initialisation.
  std::string countryCode;
};

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

enum class BannerPosition { TopCenter, BottomCenter };

/// A created banner view, for the front-end that draws it and for tools.
struct BannerState {
  BannerPosition position = BannerPosition::BottomCenter;
  Color background;
  bool visible = false;
  /// An ad fills the view.
  bool loaded = false;
  /// Paid impressions so far.
  int impressions = 0;
};

/// Events of a full-screen kind (interstitial or rewarded). The first argument is the ad unit.
struct FullScreenEvents {
  NetworkEvent<std::string, AdInfo> loaded;
  NetworkEvent<std::string, AdError> loadFailed;
  NetworkEvent<std::string, AdInfo> displayed;
  NetworkEvent<std::string, AdError, AdInfo> displayFailed;
  NetworkEvent<std::string, AdInfo> clicked;
  /// The player closed the ad.
  NetworkEvent<std::string, AdInfo> hidden;
  NetworkEvent<std::string, AdInfo> revenuePaid;
};

struct RewardedEvents : FullScreenEvents {
  /// Raised before `hidden` when the player earned the reward.
  NetworkEvent<std::string, AdReward, AdInfo> rewardReceived;
};

struct BannerEvents {
  NetworkEvent<std::string, AdInfo> loaded;
  NetworkEvent<std::string, AdError> loadFailed;
  NetworkEvent<std::string, AdInfo> clicked;
  NetworkEvent<std::string, AdInfo> revenuePaid;
};

struct MediationNetworkEvents {
  /// Raised once, when the SDK finished its initialisation.
  NetworkEvent<SdkConfiguration> sdkInitialised;
  FullScreenEvents interstitial;
  RewardedEvents rewarded;
  BannerEvents banner;
};

/// Counts of what the network did, per kind of ad; for the runner's summary and for tests.
struct AdFormatStats {
  int loadRequests = 0;
  int loadsFilled = 0;
  int loadsFailed = 0;
  int shows = 0;
  int displayFailures = 0;
  int clicks = 0;
  int rewards = 0;
  int closes = 0;
  /// Paid impressions and their revenue in US dollars.
  int impressions = 0;
  double revenue = 0;
};

struct AdNetworkStats {
  AdFormatStats banner, interstitial, rewarded;
  AdFormatStats& Of(AdFormat format) {
    return format == AdFormat::Banner ? banner : format == AdFormat::Interstitial ? interstitial : rewarded;
  }
  const AdFormatStats& Of(AdFormat format) const { return const_cast<AdNetworkStats*>(this)->Of(format); }
};

class IMediationNetwork {
 public:
  virtual ~IMediationNetwork() = default;

  virtual MediationNetworkEvents& Events() = 0;

  /// The key is kept for the network's requests and never written to a log or an event.
  virtual void SetSdkKey(const std::string& key) = 0;
  /// Starts the SDK; `sdkInitialised` follows later. A second call does nothing.
  virtual void Initialize() = 0;
  virtual bool IsInitialized() const = 0;
  virtual SdkConfiguration Configuration() const = 0;

  /// Creates the banner view of `unit` (hidden) and starts loading an ad into it.
  virtual void CreateBanner(const std::string& unit, BannerPosition position) = 0;
  virtual void SetBannerBackgroundColor(const std::string& unit, Color color) = 0;
  virtual void ShowBanner(const std::string& unit) = 0;
  virtual void HideBanner(const std::string& unit) = 0;
  virtual void DestroyBanner(const std::string& unit) = 0;
  /// The banner view of `unit`, or nothing when none was created.
  virtual std::optional<BannerState> Banner(const std::string& unit) const = 0;

  virtual void LoadInterstitial(const std::string& unit) = 0;
  virtual bool IsInterstitialReady(const std::string& unit) const = 0;
  virtual void ShowInterstitial(const std::string& unit, const std::string& placement,
                                const std::string& customData) = 0;

  virtual void LoadRewarded(const std::string& unit) = 0;
  virtual bool IsRewardedReady(const std::string& unit) const = 0;
  virtual void ShowRewarded(const std::string& unit, const std::string& placement,
                            const std::string& customData) = 0;

  virtual const AdNetworkStats& Stats() const = 0;
};

/// The network this build talks to: the simulated one, behaving as the current ad profile says
/// (see ad_profile.h) and shown through the installed ad viewer (see ad_viewer.h).
std::unique_ptr<IMediationNetwork> CreateMediationNetwork();

}  // namespace platform::ads
