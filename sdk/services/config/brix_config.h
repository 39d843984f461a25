#pragma once
// The service layer's settings: which services start and with which keys. Stored as the resource
// "SDK Config File" (`resources/SDK Config File.json` in the content folder), a JSON object whose
// keys are the field names below letter for letter; the mediation is written by name
// ("ApplovinMAX" or "Ironsource"). A missing field keeps its default; a field of the wrong type or
// an unknown key is an error that names the file and the key. Several fields are carried for the
// settings format only and read by nothing at run time (marked "stored only").
//
// Keys in the settings are secrets: they are never written to the log.

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>

#include "sdk/services/ads/mediation.h"

namespace sdk {

/// A settings file that cannot be used; the message names the file and the key at fault.
class BrixConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BrixConfig {
 public:
  /// The resource name of the settings.
  static constexpr const char* kResourceName = "SDK Config File";

  bool Appsflyer = false;
  std::string AppsflyerDevKey;
  bool GameAnalytic = false;
  bool IOSGameAnalytics = false;             // stored only
  bool ANDROIDGameAnalytics = false;         // stored only
  std::string iOSGameAnalyticGameKey;        // stored only
  std::string iOSGameAnalyticSecretKey;      // stored only
  std::string AndroidGameAnalyticGameKey;    // stored only
  std::string AndroidGameAnalyticSecretKey;  // stored only
  bool Facebook = false;
  std::string FacebookAppName;  // stored only
  std::string FacebookAppId;    // stored only
  bool Ad = false;
  Mediation whichMediation = Mediation::Ironsource;
  bool isApplovinIOS = false;      // stored only
  bool isApplovinAndroid = false;  // stored only
  std::string AppLovinKey;
  std::string IOSApplovinIntersititialUnitId;  // stored only
  std::string ANDROIDApplovinIntersititialUnitId;
  std::string IOSApplovinRewarded_UnitId;  // stored only
  std::string ANDROIDApplovinRewarded_UnitId;
  std::string IOSApplovinBannerUnitId;  // stored only
  std::string ANDROIDApplovinBannerUnitId;
  bool isIronSourceIOS = false;      // stored only
  bool isIronSourceAndroid = false;  // stored only
  std::string IronsourceiOSKey;
  std::string IronsourceAndroidKey;
  std::string AndroidAdmobAppID = " ";   // stored only
  std::string IOSAdmobAppID = " ";       // stored only
  bool SelectAdValues = false;           // stored only
  bool fyber = false;                    // stored only
  bool googleAds = false;                // stored only
  bool LocalMobileNotification = false;  // stored only
  bool RateBox = false;                  // stored only
  std::string AppStoreAppId;
  bool Firebase = false;
  std::string UserTrackingUsageDescriptionEn;  // stored only
  bool amplitude = false;                      // stored only: event analytics always starts
  std::string amplitudeApiKey;                 // stored only: the key comes from `BrixSDKManager`

  /// The cached settings: loaded from the resource (or the override file) at the first call, or
  /// after `Reset`. nullptr when the file is missing. Throws `BrixConfigError` for a bad file.
  static BrixConfig* GetInstance();
  /// Drops the cached settings (the next `GetInstance` loads again).
  static void Reset();

  /// Reads settings from `json`; `source` names the file in errors.
  static BrixConfig FromJson(const nlohmann::json& json, const std::string& source);
  /// Reads a settings file. Throws `BrixConfigError` naming the file (and key).
  static BrixConfig Load(const std::filesystem::path& file);
  /// The file the resource stands for: the override if one is set, else the content folder's.
  static std::filesystem::path ResourceFile();
  /// Every field, as the settings file holds it.
  nlohmann::json ToJson() const;
};

/// Address of the privacy policy for a consent flow; nothing reads it at run time.
inline constexpr const char* ConsentFlowPrivacyPolicyUrl = "https://example.com/ropebowl/privacy";

/// Use `file` as the settings asset from now on (the runner's `--config`). Reads it at once and
/// throws `BrixConfigError` when it cannot be used; an empty path goes back to the resource.
void SetConfigOverride(const std::filesystem::path& file);

}  // namespace sdk
