/*
 * Checks how JSON text and files become an ad profile, and what happens when they are refused. The
 * first two tests pass text straight to the parser, so they touch no disk and no shared state. The
 * last two go through the functions that hold one current profile for the whole process, which a
 * test has to reset so that its choice does not leak into others. A refusal is an AdProfileError
 * whose message names the file.
 */
#include "platform/ads/ad_profile.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/paths.h"
#include "engine/store/store_test_support.h"

namespace {

using platform::ads::AdProfile;
using platform::ads::AdProfileError;
using platform::ads::ParseAdProfile;

TEST(AdProfile, ReadsEveryFieldAndTakesDefaultsForMissingOnes) {
  // 4294967295 is the largest 32-bit unsigned value, so a seed read through a signed int would not
  // survive. The zero for init_seconds shows that the lower bound itself is accepted.
  const AdProfile p = ParseAdProfile(R"({"network": "Other", "country": "DE", "init_seconds": 0, "load_seconds": 2,
      "fill": 0.25, "display_failure": 0.5, "display_failure_code": 17, "close_after_seconds": 5,
      "earn_reward": false, "click": true, "revenue": {"banner": 0.001, "interstitial": 0.05, "video": 0.1},
      "seed": 4294967295, "banner_refresh_seconds": 10})",
                                     "p.json");
  EXPECT_EQ(p.network, "Other");
  EXPECT_EQ(p.country, "DE");
  EXPECT_EQ(p.initSeconds, 0);
  EXPECT_EQ(p.loadSeconds, 2);
  EXPECT_EQ(p.fill, 0.25);
  EXPECT_EQ(p.displayFailure, 0.5);
  EXPECT_EQ(p.displayFailureCode, 17);
  EXPECT_EQ(p.closeAfterSeconds, 5);
  EXPECT_FALSE(p.earnReward);
  EXPECT_TRUE(p.click);
  EXPECT_EQ(p.revenue.banner, 0.001);
  EXPECT_EQ(p.revenue.interstitial, 0.05);
  EXPECT_EQ(p.revenue.video, 0.1);
  EXPECT_EQ(p.seed, 4294967295u);
  EXPECT_EQ(p.bannerRefreshSeconds, 10);

  // Defaults apply inside the nested object too: giving only revenue.video leaves revenue.banner
  // at 0.0005. The whole numbers 0 and 1 are accepted where a fraction is allowed.
  const AdProfile partial = ParseAdProfile(R"({"fill": 0, "revenue": {"video": 1}})", "p.json");
  EXPECT_EQ(partial.fill, 0);
  EXPECT_EQ(partial.revenue.video, 1);
  EXPECT_EQ(partial.revenue.banner, 0.0005);
  EXPECT_EQ(partial.network, "SimNet");
  EXPECT_EQ(partial.closeAfterSeconds, 2.0);
  EXPECT_TRUE(partial.earnReward);
}

TEST(AdProfile, BadInputNamesTheFileAndTheKey) {
  struct Case {
    std::string json;
    std::string mentions;
  };
  // 20,000 bytes stay below 64 KiB (65,536), so this text gets past the size check and is refused
  // for its depth.
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  const std::string large(60000, 'x');  // within the size limit of a profile
  // Sizes count the whole text: 12 bytes of opening, 100,000 brackets and the closing brace make
  // 100013. Column 10 is the place just after the nine characters of the cut-off text. 3000000000
  // is a whole number but exceeds a 32-bit int.
  const Case cases[] = {
      {R"({"fil": 1})", "unknown key \"fil\""},
      {R"({"fill": "1"})", "\"fill\""},
      {R"({"fill": 1.5})", "\"fill\""},
      {R"({"display_failure": -0.1})", "\"display_failure\""},
      {R"({"load_seconds": -1})", "\"load_seconds\""},
      {R"({"init_seconds": true})", "\"init_seconds\""},
      {R"({"display_failure_code": 1.5})", "\"display_failure_code\""},
      {R"({"display_failure_code": 3000000000})", "\"display_failure_code\""},
      {R"({"seed": -1})", "\"seed\""},
      {R"({"earn_reward": 1})", "\"earn_reward\""},
      {R"({"network": ""})", "\"network\""},
      {R"({"revenue": 1})", "\"revenue\""},
      {R"({"revenue": {"banner": -1}})", "\"revenue.banner\""},
      {R"({"revenue": {"rewarded": 1}})", "unknown key \"revenue.rewarded\""},
      {R"({"banner_refresh_seconds": 0})", "\"banner_refresh_seconds\""},
      {R"([1, 2])", "expected a JSON object"},
      {R"({"fill": )", "expected valid JSON (at line 1, column 10"},
      // Deep, huge and out-of-range input: refused with the file and the place, quoted short.
      {R"({"revenue": )" + deep + "}", "profiles/bad.json: /revenue/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0: expected at most 32 levels"},
      {R"({"fill": 1e309})", "profiles/bad.json: /fill: expected a number within the range of a double"},
      {R"({"network": )" + deep + "}", "at most 32 levels"},
      {R"({"network": )" + std::string(50000, '[') + std::string(50000, ']') + "}",
       "expected an ad network profile of at most 64 KiB (this one has 100013 bytes)"},
      {R"({"country": ")" + std::string(size_t{10} * 1024 * 1024, 'x') + "\"}", "of at most 64 KiB (this one has 10485775 bytes)"},
      {R"({"network": 7, "country": ")" + large + "\"}", "key \"network\": expected a non-empty text, got 7"},
      {R"({"country": [")" + large + "\"]}", "got [\"xxx"},
      {R"({"fill": ")" + large + "\"}", "key \"fill\": expected a number from 0 to 1, got \"xxxx"},
      {"[\"" + large + "\"]", "expected a JSON object, got [\"xxx"},
  };
  for (const Case& c : cases) {
    // Some inputs run to megabytes, so the trace shows only their start.
    SCOPED_TRACE(c.json.substr(0, 60));
    try {
      ParseAdProfile(c.json, "profiles/bad.json");
      // Reached only when nothing was thrown, that is, when the bad input was accepted.
      ADD_FAILURE() << "accepted";
    } catch (const AdProfileError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("profiles/bad.json"), std::string::npos) << message;
      EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
      // Keeps a 60,000-character value from being echoed whole: the message has to quote a
      // shortened form.
      EXPECT_LT(message.size(), 400u);
    }
  }
}

TEST(AdProfile, ShippedDefaultFillsEveryRequestAndNeverFailsToDisplay) {
  engine::Paths::SetContentDir(std::filesystem::path(ROPEBOWL_SOURCE_DIR) / "content");
  // Drops a profile that an earlier test in this process may have set, so that the last check sees
  // the default one.
  platform::ads::ResetAdProfile();
  const AdProfile p = platform::ads::LoadAdProfile(platform::ads::DefaultAdProfileFile());
  EXPECT_EQ(p.fill, 1.0);
  EXPECT_EQ(p.displayFailure, 0.0);
  EXPECT_EQ(platform::ads::CurrentAdProfile().network, p.network);
}

TEST(AdProfile, SetFileLoadsAtOnceAndRefusesAMissingOrBadFile) {
  store_test::TempDir dir;
  store_test::WriteFile(dir / "good.json", R"({"network": "FromFile", "fill": 0.5})");
  store_test::WriteFile(dir / "bad.json", R"({"fill": 2})");

  platform::ads::SetAdProfileFile(dir / "good.json");
  EXPECT_EQ(platform::ads::CurrentAdProfile().network, "FromFile");

  // A fill of 2 lies outside 0 to 1. The load has to succeed before the current profile is
  // touched.
  EXPECT_THROW(platform::ads::SetAdProfileFile(dir / "bad.json"), AdProfileError);
  EXPECT_EQ(platform::ads::CurrentAdProfile().network, "FromFile") << "a bad file must not replace the profile";
  std::filesystem::create_directory(dir / "folder.json");
  for (const char* name : {"missing.json", "folder.json"}) {
    try {
      platform::ads::SetAdProfileFile(dir / name);
      ADD_FAILURE() << name << " was accepted";
    } catch (const AdProfileError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
  // The loop above already checks that the folder is refused; this pass looks at the wording,
  // which should tell a directory from a missing file.
  try {
    platform::ads::SetAdProfileFile(dir / "folder.json");
  } catch (const AdProfileError& e) {
    EXPECT_NE(std::string(e.what()).find("expected an ad network profile, not a directory"), std::string::npos)
        << e.what();
  }
  // The current profile outlives this test, so "FromFile" would otherwise stay in force for later
  // ones.
  platform::ads::ResetAdProfile();
}

}  // namespace
