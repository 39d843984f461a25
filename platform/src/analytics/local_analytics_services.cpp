// The local stand-ins of the analytics services. All of them share one outbox in the data folder:
// event analytics queues its events for batches, the other services' events go with the next
// delivery (the next frame, through the service queue).

#include <memory>
#include <stdexcept>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "common/main_thread.h"
#include "common/local_stand_ins.h"
#include "common/stand_in.h"
#include "platform/analytics/analytics_outbox.h"
#include "platform/analytics/analytics_services.h"

namespace platform {
namespace {

class Services;
Services& Get();

// Gives the same names in the same order with each value as text, so an int 5 is delivered with
// type "text" and value "5".
EventParams AsText(const EventParams& values) {
  EventParams out;
  for (const auto& v : values) out.Set(v.name, v.value.ToText());
  return out;
}

class LocalEventAnalytics final : public IEventAnalytics {
 public:
  void SetLogging(bool on) override { logging_ = on; }
  void SetSessionTracking(bool on) override { sessionTracking_ = on; }
  void Init(std::string_view apiKey) override {
    // The key only says that the service may send; it is kept nowhere else.
    if (apiKey.empty()) engine::Log::Warning("Event analytics started with an empty key");
    // Set even when the key is empty: the warning does not keep later events from being queued.
    initialized_ = true;
  }
  bool IsInitialized() const override { return initialized_; }
  void LogEvent(std::string_view name, const EventParams& params) override;
  void UploadNow() override;

 private:
  bool logging_ = false;
  bool sessionTracking_ = false;
  bool initialized_ = false;
};

// Init has to come before Start. A Start that comes too early is not remembered, so it must be
// called again after Init before SendEvent queues anything.
class LocalAttribution final : public IAttribution {
 public:
  void Init(std::string_view devKey, std::string_view appId) override {
    (void)appId;
    if (devKey.empty()) engine::Log::Warning("Attribution initialised with an empty developer key");
    initialized_ = true;
  }
  void Start() override {
    if (!initialized_) {
      engine::Log::Warning("Attribution started before it was initialised");
      return;
    }
    started_ = true;
  }
  bool IsStarted() const override { return started_; }
  void SendEvent(std::string_view name, const EventParams& values) override;

 private:
  bool initialized_ = false;
  bool started_ = false;
};

class LocalAdRevenue final : public IAdRevenue {
 public:
  void Start() override { started_ = true; }
  bool IsStarted() const override { return started_; }
  void LogAdRevenue(std::string_view networkName, MediationNetwork mediation, double amount, std::string_view currency,
                    const EventParams& extra) override;

 private:
  bool started_ = false;
};

// Start-up ends in a posted function, not inside Init. Until then starting_ is true and
// initialized_ keeps its earlier value, so on a first start app events are still dropped.
class LocalSocialPlatform final : public ISocialPlatform {
 public:
  bool IsInitialized() const override { return initialized_; }
  void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override;
  void ActivateApp() override;
  void SetAdvertiserTracking(bool on) override { tracking_ = on; }
  bool AdvertiserTracking() const override { return tracking_; }
  void LogAppEvent(std::string_view name, const EventParams& params) override;
  void Overlay(bool covered);

 private:
  bool initialized_ = false;
  bool starting_ = false;
  bool tracking_ = false;
  std::function<void(bool)> onHideGame_;
};

class LocalGameAnalytics final : public IGameAnalytics {
 public:
  void Initialize() override;
  bool IsInitialized() const override { return initialized_; }
  std::string Version() const override { return "local 1.0.0"; }

 private:
  bool initialized_ = false;
};

class Services {
 public:
  // The pump's callback captures this, so the object must stay at one address while the pump can
  // run.
  Services() : pump_([this] { return Pump(); }) {}

  AnalyticsOutbox& Outbox() {
    // Opened on first use. If the constructor throws, outbox_ stays null and the next call tries
    // again; the callers in this class catch the exception and log it.
    if (!outbox_) outbox_ = std::make_unique<AnalyticsOutbox>(engine::Paths::DataDir());
    return *outbox_;
  }
  /// Commits one event and makes sure it is delivered when due.
  void Queue(std::string_view service, std::string_view name, const EventParams& params, bool batched) {
    try {
      Outbox().Add(service, name, params, engine::Clock::Now(), batched);
    } catch (const std::exception& e) {
      // Analytics never stops the game: the event is lost, loudly.
      engine::Log::Error(std::string("Analytics event \"") + std::string(name) + "\" not queued: " + e.what());
      return;
    }
    // Asked for after each committed event, because Pump ends its own run by returning false once
    // nothing waits.
    pump_.Ensure();
  }
  // Can hold up the caller for about two seconds while another run on the same folder holds the
  // delivery lock; what is not delivered stays in the outbox.
  void DeliverAll() {
    try {
      Outbox().DeliverAll();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Analytics delivery failed: ") + e.what());
    }
  }

  LocalEventAnalytics eventAnalytics;
  LocalAttribution attribution;
  LocalAdRevenue adRevenue;
  LocalSocialPlatform social;
  LocalGameAnalytics gameAnalytics;
  LocalAnalyticsBehaviour behaviour;

 private:
  // One frame's look at the outbox; keeps running while events wait.
  bool Pump() {
    try {
      Outbox().DeliverDue();
      return Outbox().KnownWaiting() > 0;
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Analytics delivery failed: ") + e.what());
      // Ends the frame work after a failure, so the error is not logged again on every frame.
      // Committed events stay in the outbox, and the next queued event asks for the pump again.
      return false;
    }
  }

  std::unique_ptr<AnalyticsOutbox> outbox_;
  // Declared after outbox_ and therefore destroyed before it, so the pump is gone before the
  // outbox that its callback uses.
  detail::FramePump pump_;
};

/// Runs `fn` on the main thread with the services it was queued for, unless they were reset since.
void PostToServices(std::function<void(Services&)> fn) { detail::Shared<Services>().Post(std::move(fn)); }

Services& Get() { return detail::Shared<Services>().Get(); }

void LocalEventAnalytics::LogEvent(std::string_view name, const EventParams& params) {
  if (!initialized_) {
    engine::Log::Warning(std::string("Event analytics not started: dropped \"") + std::string(name) + "\"");
    return;
  }
  if (logging_) engine::Log::Debug(std::string("Event analytics: logged \"") + std::string(name) + "\"");
  // The last argument marks the event as batched: it waits until the batch is large or old enough,
  // or until UploadNow.
  Get().Queue(kEventAnalyticsService, name, params, true);
}

// Sends whatever waits in the shared outbox, the other services' events included, and does not ask
// for Init first, so events left by an earlier run can go too.
void LocalEventAnalytics::UploadNow() {
  // At once rather than on the next frame: this is what the game calls when it quits.
  Get().DeliverAll();
}

void LocalAttribution::SendEvent(std::string_view name, const EventParams& values) {
  if (!started_) {
    engine::Log::Debug(std::string("Attribution not started: dropped \"") + std::string(name) + "\"");
    return;
  }
  Get().Queue(kAttributionService, name, AsText(values), false);
}

void LocalAdRevenue::LogAdRevenue(std::string_view networkName, MediationNetwork mediation, double amount,
                                  std::string_view currency, const EventParams& extra) {
  if (!started_) {
    engine::Log::Debug("Ad revenue add-on not started: dropped a revenue report");
    return;
  }
  EventParams params;
  params.Set("network", networkName);
  params.Set("mediation_network", MediationNetworkName(mediation));
  params.Set("revenue", amount);
  params.Set("currency", currency);
  // Set last, so an extra named "currency" replaces the value given above but keeps its position
  // in the list. Only the extras are turned into text here.
  for (const auto& e : AsText(extra)) params.Set(e.name, e.value);
  Get().Queue(kAdRevenueService, "ad_revenue", params, false);
}

void LocalSocialPlatform::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
  onHideGame_ = std::move(onHideGame);
  // A call made while a start is pending replaces the hide callback and does nothing more. Once
  // that start has ended, Init can run again, whether it succeeded or not.
  if (starting_) return;
  starting_ = true;
  // Read now and carried along, so a behaviour set after this call affects the next Init and not
  // the pending one.
  const bool succeeds = Get().behaviour.socialInitSucceeds;
  PostToServices([succeeds, done = std::move(onInitComplete)](Services& services) {
    // Goes through the services handed in rather than a captured this, which a reset could leave
    // dangling. Both flags are set before the callback, so it can read the result or call Init
    // again.
    services.social.starting_ = false;
    services.social.initialized_ = succeeds;
    // Called after a failed start as well; the game learns the outcome from IsInitialized.
    if (done) done();
  });
}

void LocalSocialPlatform::ActivateApp() {
  if (!initialized_) return;
  Get().Queue(kSocialService, "activate_app", {}, false);
}

void LocalSocialPlatform::LogAppEvent(std::string_view name, const EventParams& params) {
  if (!initialized_) {
    engine::Log::Debug(std::string("Social platform not initialised: dropped \"") + std::string(name) + "\"");
    return;
  }
  Get().Queue(kSocialService, name, params, false);
}

// The callback receives the opposite of covered: an overlay that opens passes false, one that
// closes passes true. It is looked up again when the posted function runs, since another Init may
// have replaced or emptied it by then.
void LocalSocialPlatform::Overlay(bool covered) {
  if (!onHideGame_) return;
  PostToServices([covered](Services& services) {
    if (services.social.onHideGame_) services.social.onHideGame_(!covered);
  });
}

void LocalGameAnalytics::Initialize() {
  // Checked before initialized_, so with this behaviour set even a repeated call throws, and a
  // failed first call leaves the service uninitialised.
  if (Get().behaviour.gameAnalyticsInitThrows) throw std::runtime_error("game analytics could not start");
  if (initialized_) return;
  // Set before queueing, so a repeated call adds no second "initialize" event, even if the first
  // could not be stored.
  initialized_ = true;
  Get().Queue(kGameAnalyticsService, "initialize", {}, false);
}

}  // namespace

std::string_view MediationNetworkName(MediationNetwork network) {
  switch (network) {
    case MediationNetwork::ApplovinMax:
      return "applovin_max";
    case MediationNetwork::IronSource:
      return "ironsource";
    case MediationNetwork::Custom:
      return "custom";
  }
  // Reached for a value outside the enum, which is reported as "custom".
  return "custom";
}

void detail::AddLocalAnalytics(engine::RunContext& run, OutsideServices& services) {
  // The pointers set below lead into this one object held by the run, so they are valid only as
  // long as it lives.
  Services& local = run.Get<detail::StandIn<Services>>().Get();
  services.eventAnalytics = &local.eventAnalytics;
  services.attribution = &local.attribution;
  services.adRevenue = &local.adRevenue;
  services.social = &local.social;
  services.gameAnalytics = &local.gameAnalytics;
}

// Replaces the whole set of switches. They are read when Init or Initialize is called, so set them
// beforehand.
void SetLocalAnalyticsBehaviour(const LocalAnalyticsBehaviour& behaviour) { Get().behaviour = behaviour; }

void SimulateSocialOverlay(bool covered) { Get().social.Overlay(covered); }

void ResetAnalyticsServices() {
  detail::Shared<Services>().Reset();
}

}  // namespace platform
