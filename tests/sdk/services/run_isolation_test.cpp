// Two runs in one process: each has its own values, events and timers, with no reset call between
// them, whether the second runs after the first or inside it.

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/run_context.h"
#include "engine/core/runtime.h"
#include "engine/store/store_test_support.h"
#include "platform/analytics/analytics_outbox.h"
#include "sdk/data/data_model.h"
#include "sdk/data/helper.h"
#include "sdk/feedback/brix_tween_utils.h"
#include "sdk/services/ads/ad_manager.h"
#include "sdk/services/analytics/amplitude_manager.h"
#include "sdk/services/remote/firebase_manager.h"
#include "support/test_run.h"

namespace sdk {
namespace {

namespace fs = std::filesystem;

// One run of the game: its own context and runtime, on its own data folder.
struct GameRun {
  explicit GameRun(const fs::path& dataDir) {
    test_support::HandLocalStandIns(context);
    engine::Paths::SetDataDir(dataDir);
    engine::Clock::Fix(engine::DateTime::FromParts(2026, 12, 23, 9));
    runtime.emplace();
  }
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60); ++i) runtime->StepFrame(1.0f / 60);
  }
  std::vector<std::string> Delivered() const {
    AmplitudeManager::OnEndSession();
    std::vector<std::string> names;
    const fs::path file = engine::Paths::DataDir() / platform::AnalyticsOutbox::kEventsFileName;
    if (fs::exists(file)) {
      for (const auto& e : platform::ReadDeliveredEvents(file)) names.push_back(e.name);
    }
    return names;
  }

  engine::RunContext context;  // first: the settings above are this run's
  std::optional<engine::Runtime> runtime;
};

// What the first run leaves behind in every kind of state it keeps.
void Dirty(GameRun& run, int& answers) {
  DataModel::GoldCount().Value(120);
  AdManager::isTest = true;
  Helper::isNextVibrateReady = false;
  BrixTweenUtils::TweenCallbackParams->emplace(engine::TweenHandle{7}, std::any(1));
  AmplitudeManager::InitSDK("first-run-key");
  AmplitudeManager::LogAdEvent(AnalyticsValue(std::string("menu")), AnalyticsValue(1), AnalyticsValue(std::string("rv")));
  AmplitudeManager::SendSessionEvent("first_run_event", {});
  // A fetch whose answer is still on its way when the run ends or a second one starts.
  FirebaseManager::Init([&answers](const FirebaseManager::RemoteConfigResponse&) { ++answers; });
  (void)run;
}

void ExpectFresh(GameRun& run, int answersBefore, const int& answers) {
  EXPECT_EQ(DataModel::GoldCount().Value(), 0);
  EXPECT_FALSE(static_cast<bool>(AdManager::isTest));
  EXPECT_TRUE(static_cast<bool>(Helper::isNextVibrateReady));
  EXPECT_TRUE(BrixTweenUtils::TweenCallbackParams->empty());
  EXPECT_EQ(AmplitudeManager::amplitude.Get(), nullptr);
  EXPECT_FALSE(AmplitudeManager::adEventLoggedParams.Get().has_value());
  EXPECT_FALSE(static_cast<bool>(FirebaseManager::configCallback.Get()));
  AmplitudeManager::SendSessionEvent("dropped_before_init", {});
  run.Seconds(2);  // well past the first run's fetch latency
  EXPECT_EQ(answers, answersBefore) << "the first run's fetch answered in the second";
  EXPECT_TRUE(run.Delivered().empty());
}

TEST(Runs, ALaterRunSeesNoneOfAnEarlierOnesValuesEventsOrTimers) {
  store_test::TempDir first, second;
  int answers = 0;
  {
    GameRun run(first.path());
    Dirty(run, answers);
  }
  GameRun run(second.path());
  ExpectFresh(run, 0, answers);
}

TEST(Runs, ARunInsideAnotherLeavesItsValuesEventsAndTimersAsTheyWere) {
  store_test::TempDir outer, inner;
  int answers = 0;
  GameRun first(outer.path());
  Dirty(first, answers);
  {
    GameRun second(inner.path());
    ExpectFresh(second, 0, answers);
    DataModel::GoldCount().Value(7);
    AdManager::isTest = false;
  }
  EXPECT_EQ(engine::Paths::DataDir(), outer.path());
  EXPECT_EQ(DataModel::GoldCount().Value(), 120);
  EXPECT_TRUE(static_cast<bool>(AdManager::isTest));
  EXPECT_FALSE(static_cast<bool>(Helper::isNextVibrateReady));
  EXPECT_EQ(BrixTweenUtils::TweenCallbackParams->size(), 1u);
  ASSERT_TRUE(AmplitudeManager::adEventLoggedParams.Get().has_value());
  first.Seconds(1);
  EXPECT_EQ(answers, 1) << "the first run's own fetch still answers it";
  EXPECT_EQ(first.Delivered(), (std::vector<std::string>{"first_run_event"}));
}

}  // namespace
}  // namespace sdk
