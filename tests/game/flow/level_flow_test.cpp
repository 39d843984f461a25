// The level flow in a small scene built here: the service component, a game manager, a level
// manager with plain levels, and a UI manager with its two panels. Which level the counter picks,
// what a load and a reset switch, the delays of the panels and the switch item, the development
// keys, the remote "new_ads_time" and the game context the session end reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/ui/text_label.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_controller.h"
#include "game/flow/level_manager.h"
#include "game/flow/multiply_manager.h"
#include "game/flow/ui_manager.h"
#include "sdk/services/analytics/analytics_test_support.h"

namespace game {
namespace {

// A level item that writes what it is told, and whether its level was on at the time.
class ItemLog : public engine::Component, public ILevelItem {
 public:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  void OnLevelINIT() override { Note("init"); }
  void OnLevelRESET() override { Note("reset"); }

 private:
  void Note(const std::string& what) {
    Lines().push_back(GetNode().Name() + " " + what + (GetNode().IsActiveInHierarchy() ? " on" : " off"));
  }
};

class LevelFlowTest : public services_test::ServicesTest {
 protected:
  /// Builds the scene with `levelCount` levels and runs its first frame (the start-up).
  void Launch(int levelCount, int32_t counter = 0) {
    sdk::DataModel::CurrentLevel().Value(counter);
    engine::Scene& scene = Scene();
    auto& services = scene.CreateNode("Services").AddComponent<sdk::BrixSDKManager>();
    services.isDevelopmentAmplitude = true;
    services.amplitude_DEVID = "dev-key";
    engine::Node& game = scene.CreateNode("Game");
    gameManager = &game.AddComponent<GameManager>();
    engine::Node& levelsNode = scene.CreateNode("Levels");
    levelManager = &levelsNode.AddComponent<LevelManager>();
    levels.clear();
    for (int i = 0; i < levelCount; ++i) {
      engine::Node& level = levelsNode.CreateChild("Level " + std::to_string(i));
      level.AddComponent<LevelController>();
      levels.push_back(&level);
    }
    swichItem = &scene.CreateNode("Get Ready");
    swichItem->SetActive(false);
    levelManager->swichItem = swichItem;
    engine::Node& uiNode = scene.CreateNode("UI");
    ui = &uiNode.AddComponent<UIManager>();
    ui->levelText = &uiNode.CreateChild("Level Text").AddComponent<engine::TextLabel>();
    ui->coinText = &uiNode.CreateChild("Coin Text").AddComponent<engine::TextLabel>();
    ui->successPanel = &uiNode.CreateChild("Success");
    ui->failPanel = &uiNode.CreateChild("Fail");
    gameManager->levelManager = levelManager;
    gameManager->multiplyManager = &game.CreateChild("Bar").AddComponent<MultiplyManager>();
    scene.Build();
    Frames(1);
  }
  /// A new process over a fresh scene (the data folder stays).
  void Relaunch(int levelCount, int32_t counter) {
    runtime_.reset();
    FreshProcess();
    runtime_.emplace();
    Launch(levelCount, counter);
  }
  std::vector<int> ActiveLevels() const {
    std::vector<int> out;
    for (size_t i = 0; i < levels.size(); ++i) {
      if (levels[i]->IsActiveSelf()) out.push_back(static_cast<int>(i));
    }
    return out;
  }
  void Key(engine::Key key) {
    Rt().GetInput().InjectKeyDown(key);
  }

  GameManager* gameManager = nullptr;
  LevelManager* levelManager = nullptr;
  UIManager* ui = nullptr;
  std::vector<engine::Node*> levels;
  engine::Node* swichItem = nullptr;
};

TEST_F(LevelFlowTest, TheCounterModuloTheLevelsPicksTheOneLevelSwitchedOn) {
  struct Case {
    int32_t counter;
    int level;
  };
  for (const Case c : {Case{0, 0}, Case{4, 4}, Case{5, 0}, Case{12, 2}}) {
    SCOPED_TRACE(c.counter);
    Relaunch(5, c.counter);
    EXPECT_EQ(levelManager->levelID, c.level);
    EXPECT_EQ(ActiveLevels(), std::vector<int>{c.level});
    // The display shows the counter, not the wrapped index.
    EXPECT_EQ(ui->levelText->Text(), "LEVEL " + std::to_string(c.counter + 1));
    EXPECT_EQ(LevelManager::Instance, levelManager);
    EXPECT_EQ(levelManager->levelControllers.size(), 5u);
    EXPECT_EQ(Rt().GetTime().TargetFrameRate(), 60);
  }
}

TEST_F(LevelFlowTest, ALoadStartsTheLevelsItemsInOrderWithTheLevelOnAndAResetStopsThemWithItOff) {
  ItemLog::Lines().clear();
  Launch(2, 1);
  // Two items of level 1, listed in the opposite order of their nodes.
  LevelController& level = *levels[1]->GetComponent<LevelController>();
  engine::Node& first = levels[1]->CreateChild("Lamp");
  engine::Node& second = levels[1]->CreateChild("Crate");
  first.AddComponent<ItemLog>();
  second.AddComponent<ItemLog>();
  level.levelItems = {&second, &first};
  levelManager->ResetLevel();
  levelManager->LoadLevel();
  EXPECT_EQ(ItemLog::Lines(), (std::vector<std::string>{"Crate reset off", "Lamp reset off", "Crate init on",
                                                        "Lamp init on"}));
}

TEST_F(LevelFlowTest, AResetAfterTheCounterWasRaisedTearsDownTheLevelLoadedBefore) {
  Launch(5, 1);
  sdk::DataModel::CurrentLevel().Value(3);
  levelManager->ResetLevel();
  EXPECT_EQ(ActiveLevels(), std::vector<int>{});
  levelManager->LoadLevel();
  EXPECT_EQ(ActiveLevels(), std::vector<int>{3});
}

TEST_F(LevelFlowTest, ZLoadsTheNextLevelAndRReloadsTheSameOne) {
  Launch(3, 2);
  Key(engine::Key::Z);
  Frames(1);
  EXPECT_EQ(sdk::DataModel::CurrentLevel().Value(), 3);
  EXPECT_EQ(ActiveLevels(), std::vector<int>{0});
  EXPECT_EQ(ui->levelText->Text(), "LEVEL 4");

  const int64_t loads = levelManager->LoadCount();
  Key(engine::Key::R);
  Frames(1);
  EXPECT_EQ(sdk::DataModel::CurrentLevel().Value(), 3);
  EXPECT_EQ(ActiveLevels(), std::vector<int>{0});
  EXPECT_EQ(levelManager->LoadCount(), loads + 1);

  // Both in one frame: Z first, then R reloads the level Z loaded.
  Key(engine::Key::R);
  Key(engine::Key::Z);
  Frames(1);
  EXPECT_EQ(sdk::DataModel::CurrentLevel().Value(), 4);
  EXPECT_EQ(ActiveLevels(), std::vector<int>{1});
  EXPECT_EQ(levelManager->LoadCount(), loads + 3);
}

TEST_F(LevelFlowTest, TheSwitchItemIsOnForTheFirst125SecondsOfALoad) {
  Launch(2);
  EXPECT_TRUE(swichItem->IsActiveSelf());
  Frames(73);  // 1.233 s after the load
  EXPECT_TRUE(swichItem->IsActiveSelf());
  Frames(3);  // 1.283 s
  EXPECT_FALSE(swichItem->IsActiveSelf());
}

TEST_F(LevelFlowTest, TheSuccessPanelOpens15SecondsOfGameTimeAfterTheWinAndTheFailPanelAtOnce) {
  Launch(2);
  gameManager->OnLevelSuccess();
  EXPECT_EQ(levelManager->game_context, 2);
  // The frame of the win counts (1/60 s); the sum first exceeds 1.5 s when the 91st frame after it
  // resumes the delay.
  Frames(90);
  EXPECT_FALSE(ui->successPanel->IsActiveSelf());
  Frames(1);
  EXPECT_TRUE(ui->successPanel->IsActiveSelf());
  EXPECT_EQ(MultiplyManager::Instance->endGameAmount, 50);

  levelManager->ResetLevel();
  levelManager->LoadLevel();
  EXPECT_FALSE(ui->successPanel->IsActiveSelf());
  EXPECT_EQ(levelManager->game_context, 1);
  gameManager->OnLevelFailed();
  EXPECT_TRUE(ui->failPanel->IsActiveSelf());
  EXPECT_EQ(levelManager->game_context, 3);
}

TEST_F(LevelFlowTest, TheSessionEndReportsTheStateOfTheLevel) {
  Launch(2);
  gameManager->OnLevelFailed();
  Rt().Quit();
  std::vector<platform::DeliveredEvent> ends;
  for (auto& e : DeliveredBy("event-analytics")) {
    if (e.name == "SessionEnd") ends.push_back(e);
  }
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].params.ToJson().dump().find("\"end_level_fail\"") != std::string::npos, true)
      << ends[0].params.ToJson().dump();
}

TEST_F(LevelFlowTest, StartUpReportsTheFourthBootstrapStepWithTheSecondsSinceTheServicesStarted) {
  // The clock moves on 0.25 s inside the service start, after its start time was taken.
  struct Sink : engine::LogSink {
    void Write(engine::LogLevel, std::string_view message) override {
      if (message.find("GA INIT End!!!") != std::string_view::npos) engine::Clock::Advance(0.25);
    }
  };
  engine::LogSink* sink = engine::Log::AddSink(std::make_unique<Sink>());
  Launch(2);
  engine::Log::RemoveSink(sink);
  std::vector<platform::DeliveredEvent> boots;
  for (auto& e : DeliveredBy("event-analytics")) {
    if (e.name == "Bootstrap") boots.push_back(e);
  }
  ASSERT_EQ(boots.size(), 4u);
  EXPECT_EQ(boots[3].params, (platform::EventParams{{"bootstrap_step_nb", 4},
                                                    {"bootstrap_step_name", "pass_menu_completed"},
                                                    {"duration", 0.25f}}));
}

TEST_F(LevelFlowTest, TheRemoteAdsTimeIsStoredOnlyFromASuccessfulAnswerThatHoldsIt) {
  using Response = sdk::FirebaseManager::RemoteConfigResponse;
  using platform::ConfigValue;
  using platform::ValueSource;
  struct Case {
    const char* name;
    Response response;
    float stored;
  };
  const std::vector<Case> cases = {
      {"failed", Response{std::nullopt, false}, 60},
      {"success without the key", Response{std::map<std::string, ConfigValue>{{"other", {"5", ValueSource::Remote}}}, true}, 60},
      {"a failure that still carries values", Response{std::map<std::string, ConfigValue>{{"new_ads_time", {"30", ValueSource::Remote}}}, false}, 60},
      {"90", Response{std::map<std::string, ConfigValue>{{"new_ads_time", {"90", ValueSource::Remote}}}, true}, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sdk::DataModel::AdsTime().Value(60);
    GameManager::OnRemoteConfig(c.response);
    EXPECT_EQ(sdk::DataModel::AdsTime().Value(), c.stored);
  }
}

TEST_F(LevelFlowTest, WithoutLevelsTheLoadShowsTheDisplayAndLoadsNothing) {
  Launch(0, 6);
  EXPECT_EQ(levelManager->levelID, -1);
  EXPECT_EQ(ui->levelText->Text(), "LEVEL 7");
  levelManager->ResetLevel();  // nothing loaded, nothing to tear down
  Key(engine::Key::Z);
  Frames(1);
  EXPECT_EQ(sdk::DataModel::CurrentLevel().Value(), 7);
}

}  // namespace
}  // namespace game
