// The settings asset: the shipped file switches every service on over AppLovin MAX; a missing field
// keeps its default; a wrong type or unknown key is refused, naming the file and the key but never
// the value (values include keys).

#include "sdk/services/config/brix_config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/paths.h"
#include "engine/store/store_test_support.h"

namespace sdk {
namespace {

class BrixConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    // An empty path clears the override, and the reset drops the cached settings. Both are
    // process-wide, so they would otherwise carry over from one test to the next.
    SetConfigOverride({});
    BrixConfig::Reset();
  }
  // The same cleanup runs afterwards, before dir_ is removed, so no later test is left with an
  // override that points at a deleted file.
  void TearDown() override { SetUp(); }
  store_test::TempDir dir_;
};

TEST_F(BrixConfigTest, ShippedSettingsSwitchEveryServiceOnOverApplovinMAX) {
  const BrixConfig* config = BrixConfig::GetInstance();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(BrixConfig::ResourceFile(), engine::Paths::ContentDir() / "resources" / "SDK Config File.json");
  EXPECT_TRUE(config->Appsflyer);
  EXPECT_TRUE(config->Facebook);
  EXPECT_TRUE(config->Firebase);
  EXPECT_TRUE(config->Ad);
  EXPECT_TRUE(config->GameAnalytic);
  EXPECT_EQ(config->whichMediation, Mediation::ApplovinMAX);
  // Checks just that the texts are filled in. A failure then prints the expression and not the key
  // itself.
  for (const std::string* key :
       {&config->AppsflyerDevKey, &config->AppLovinKey, &config->ANDROIDApplovinBannerUnitId,
        &config->ANDROIDApplovinIntersititialUnitId, &config->ANDROIDApplovinRewarded_UnitId, &config->AppStoreAppId}) {
    EXPECT_FALSE(key->empty());
  }
  EXPECT_EQ(config->AppsflyerDevKey.size(), 22u);
  EXPECT_EQ(BrixConfig::GetInstance(), config) << "cached";
}

TEST_F(BrixConfigTest, MissingFieldsKeepTheirDefaultsAndEveryFieldRoundTrips) {
  // The second argument stands in for the file name in error messages. The two AdMob ids default
  // to a single space and not to an empty text, so an emptiness test alone does not recognise them
  // as unset.
  const BrixConfig empty = BrixConfig::FromJson(nlohmann::json::object(), "test");
  EXPECT_FALSE(empty.Ad);
  EXPECT_EQ(empty.whichMediation, Mediation::Ironsource);
  EXPECT_EQ(empty.AndroidAdmobAppID, " ");
  EXPECT_EQ(empty.IOSAdmobAppID, " ");
  EXPECT_EQ(empty.AppLovinKey, "");

  const nlohmann::json all = empty.ToJson();
  // Adding or removing a settings field changes this count, and the shipped file has to follow, as
  // the second count below requires.
  EXPECT_EQ(all.size(), 39u);
  const nlohmann::json shipped = BrixConfig::Load(BrixConfig::ResourceFile()).ToJson();
  EXPECT_EQ(BrixConfig::FromJson(shipped, "test").ToJson(), shipped);
  EXPECT_EQ(shipped.size(), 39u) << "the shipped file lists every field";
  EXPECT_EQ(BrixConfig::FromJson({{"Ad", true}}, "test").ToJson().at("Ad"), true);
}

TEST_F(BrixConfigTest, BadSettingsNameFileAndKeyButNotTheValue) {
  struct Case {
    std::string json;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"Ad": "SECRET-VALUE"})", "key \"Ad\": expected true or false"},
      {R"({"AppLovinKey": true})", "key \"AppLovinKey\": expected a text"},
      {R"({"whichMediation": "SECRET-VALUE"})", "key \"whichMediation\""},
      {R"({"whichMediation": 1})", "key \"whichMediation\""},
      {R"({"AppLovinkey": "SECRET-VALUE"})", "unknown key \"AppLovinkey\""},
      {R"(["Ad"])", "expected a JSON object"},
      {R"({"Ad": tru)", "not valid JSON at line 1"},
      {"{\n  \"Appsflyer\": true,\n  \"Ad\": tru\n}", "not valid JSON at line 3"},
      {R"({"AppLovinKey": "SECRET-VALUE)", "not valid JSON at line 1"},
      {R"({"SECRET-VALUE": 1e999})", "not valid JSON: a number beyond the range of a double"},
      {R"({"SECRET-VALUE": )" + std::string(50000, '[') + std::string(50000, ']') + "}", "nested deeper than 32"},
      {R"({"AppLovinKey": 1, "SECRET-VALUE": ")" + std::string(1 << 17, 'x') + "\"}",
       "key \"AppLovinKey\": expected a text"},
  };
  for (const Case& c : cases) {
    // Cut to 60 characters, because the largest rows would flood a failure message.
    SCOPED_TRACE(c.json.substr(0, 60));
    const auto file = dir_ / "Settings.json";
    store_test::WriteFile(file, c.json);
    try {
      // Has to throw; going on to the next statement means the bad file was accepted. An exception
      // of another type is not caught here and fails the test too.
      BrixConfig::Load(file);
      ADD_FAILURE() << "accepted";
    } catch (const BrixConfigError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
      EXPECT_EQ(message.find("SECRET-VALUE"), std::string::npos) << message;
    }
  }
}

TEST_F(BrixConfigTest, OverrideIsCheckedAtOnceAndThenUsed) {
  const auto bad = dir_ / "bad.json";
  store_test::WriteFile(bad, R"({"Ad": 1})");
  // The file is read and checked inside this call, so the error appears where the override is set
  // and not at the first later use.
  EXPECT_THROW(SetConfigOverride(bad), BrixConfigError);
  EXPECT_TRUE(BrixConfig::GetInstance()->Ad) << "a refused override leaves the shipped settings";

  const auto good = dir_ / "good.json";
  store_test::WriteFile(good, R"({"Ad": false, "Firebase": true})");
  // The check above has already cached the shipped settings, so the new override must displace
  // that instance. Ad turning from true to false shows that it did.
  SetConfigOverride(good);
  ASSERT_NE(BrixConfig::GetInstance(), nullptr);
  EXPECT_FALSE(BrixConfig::GetInstance()->Ad);
  EXPECT_TRUE(BrixConfig::GetInstance()->Firebase);
}

}  // namespace
}  // namespace sdk
