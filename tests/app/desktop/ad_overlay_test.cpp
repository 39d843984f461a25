/*
 * Shows ads to the viewer without a window and checks what the overlay makes of them. `Show`
 * presents an ad together with a session, `Wait` moves the runtime's clock, and `Now` hands that
 * clock to the overlay, so a countdown runs only while frames are stepped. Acts the viewer accepts
 * end up in the session's log, which the tests compare as a whole to prove both order and absence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/desktop/ad_overlay.h"
#include "app/runner/player_ad_viewer.h"
#include "engine/core/runtime.h"

namespace desktop {
namespace {

using platform::ads::AdFormat;

// The network's side of a shown ad, as far as the viewer uses it: what it was told, in order.
struct SessionLog final : platform::ads::AdViewerSession {
  std::vector<std::string> acts;
  bool open = true;
  void Click() override { acts.emplace_back("click"); }
  void EarnReward() override { acts.emplace_back("reward"); }
  void Close() override {
    acts.emplace_back("close");
    open = false;
  }
  bool IsOpen() const override { return open; }
};

struct AdOverlayTest : ::testing::Test {
  engine::Runtime runtime;
  app::PlayerAdViewer viewer;
  // Built from `viewer`, so it must stay declared after it: members are initialised in declaration
  // order.
  AdOverlay overlay{viewer};
  std::shared_ptr<SessionLog> session = std::make_shared<SessionLog>();
  const engine::Vec2 size{540, 960};

  void Show(AdFormat format, double countdown) {
    viewer.Present({format, "unit", "SimNet", countdown}, session);
  }
  double Now() const { return runtime.GetTime().UnscaledTimeSinceStart(); }
  // Rounds to whole frames of a tenth of a second: 1.5 becomes 15 steps. The steps are floats,
  // hence the tolerance when times are compared.
  void Wait(double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 10)); ++i) runtime.StepFrame(0.1f);
  }
};

TEST_F(AdOverlayTest, RewardedAdEarnsItsRewardOnceWhenTheCountdownEndsAndThenOffersTheClose) {
  Show(AdFormat::Rewarded, 2.0);
  EXPECT_TRUE(overlay.IsOpen());
  Wait(1.0);
  EXPECT_NEAR(viewer.SecondsLeft(Now()), 1.0, 1e-4);
  EXPECT_FALSE(overlay.Update(Now()));
  EXPECT_FALSE(overlay.CanClose(Now()));
  // Before the countdown ends the whole screen is the ad: a press on the close corner is a click.
  const engine::Vec2 corner{size.x - 0.05f * size.y, size.y - 0.05f * size.y};
  // The point is (492, 912), 48 in from the right and top edges.
  EXPECT_EQ(overlay.HitTest(corner, size, Now()), AdHit::Body);
  Wait(1.0);
  EXPECT_TRUE(overlay.Update(Now()));
  EXPECT_FALSE(overlay.Update(Now())) << "the reward comes once";
  EXPECT_TRUE(viewer.Current()->rewardEarned);
  EXPECT_EQ(overlay.HitTest(corner, size, Now()), AdHit::Close);
  EXPECT_EQ(overlay.HitTest({size.x / 2, size.y / 2}, size, Now()), AdHit::Body);
  EXPECT_TRUE(viewer.Close());
  EXPECT_FALSE(overlay.IsOpen());
  EXPECT_EQ(overlay.HitTest(corner, size, Now()), AdHit::None);
  // No click is logged although two hit tests answered `Body`: a hit test only classifies the
  // point.
  EXPECT_EQ(session->acts, (std::vector<std::string>{"reward", "close"}));
}

TEST_F(AdOverlayTest, InterstitialNeverEarnsARewardAndActsOnAClosedAdDoNothing) {
  Show(AdFormat::Interstitial, 1.0);
  Wait(1.5);
  // The countdown of 1.0 has run out by now, so it is the format that withholds the reward.
  EXPECT_FALSE(overlay.Update(Now()));
  EXPECT_FALSE(viewer.EarnReward());
  EXPECT_TRUE(viewer.Act("click"));
  EXPECT_TRUE(viewer.Act("close"));
  EXPECT_FALSE(viewer.Act("close"));
  EXPECT_FALSE(viewer.Act("click"));
  EXPECT_FALSE(viewer.Act("dance"));
  // The second close and the late click were refused before they reached the session.
  EXPECT_EQ(session->acts, (std::vector<std::string>{"click", "close"}));
}

TEST_F(AdOverlayTest, BannerImpressionsNameTheUnitToDraw) {
  EXPECT_TRUE(viewer.BannerUnit().empty());
  viewer.BannerImpression({AdFormat::Banner, "banner-unit", "SimNet", 0}, session);
  EXPECT_EQ(viewer.BannerUnit(), "banner-unit");
  EXPECT_EQ(viewer.BannerImpressions(), 1);
  EXPECT_FALSE(overlay.IsOpen()) << "a banner is no full-screen ad";
  // No ad manager runs in this test, so there is no banner to draw.
  EXPECT_FALSE(ShownBannerColor(viewer));
}

}  // namespace
}  // namespace desktop
