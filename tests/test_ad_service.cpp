// The ad services on their own: requests are logged whatever the service does,
// the house service's banner and card are placed and timed on the platform
// clock, notices come between frames only, and a released service takes
// everything and does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AdService.h"
#include "platform/HeadlessPlatform.h"
#include "platform/HouseAdService.h"
#include "platform/Stage.h"

namespace {

using ts::BannerPosition;
using ts::BannerSize;
using ts::InterstitialState;

// A stage of the given size with a house service, and the notices it delivers
// recorded in order.
struct HouseFixture {
  ts::HeadlessPlatform platform;
  ts::Stage stage;
  ts::HouseAdService ads;
  std::vector<std::string> notices;
  // Declared last, so the subscriptions are destroyed before the notices and the service their
  // handlers are tied to.
  std::vector<ts::Subscription> subs;

  // The comma expression resizes the stage before the service's constructor receives it, so the
  // service starts with the real screen size.
  explicit HouseFixture(int width = 1280, int height = 720, ts::HouseAdService::Options options = {})
      : ads((stage.resize(width, height), stage), platform, options) {
    subs.push_back(ads.interstitialReceived.connect([this] { notices.push_back("received"); }));
    subs.push_back(ads.interstitialPresented.connect([this] { notices.push_back("presented"); }));
    subs.push_back(ads.interstitialDismissed.connect([this] { notices.push_back("dismissed"); }));
    subs.push_back(ads.leftApplication.connect([this] { notices.push_back("left"); }));
  }
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      // The clock moves first, so the stage's tick already sees the new time. A frame here lasts a
      // thirtieth of a second: 15 frames make 500 ms.
      platform.advanceFrame();
      stage.tick();
    }
  }
  ts::Graphic* find(const std::string& path) { return stage.find(path); }
  // Taps the centre of the graphic at the path; returns what took the tap.
  ts::Graphic* tapCentre(const std::string& path) {
    // A wrong path gives null, the same result as a tap that nothing took, so tests that need the
    // graphic must check for it.
    ts::Graphic* g = find(path);
    if (!g) return nullptr;
    ts::Rect b = g->getBounds(nullptr);
    return stage.tap(b.x + b.width / 2, b.y + b.height / 2);
  }
  // Thirty frames are 1000 ms, long enough for the default load delay. The last tick delivers
  // "presented", so on return notices ends with "received", "presented" and the card has been up
  // for one frame.
  void loadAndShow() {
    ads.loadInterstitial();
    tick(30);
    ads.showInterstitial();
    tick();
  }
};

constexpr const char* CLOSE = "ads/HouseAdBackdrop/HouseInterstitial/close";
constexpr const char* LINK = "ads/HouseAdBackdrop/HouseInterstitial/link";

// Equal requests in a row share one log entry with a count. The 90 hideBanner calls form one run,
// and the later one starts another because other requests came between, while requestCount adds
// both runs up to 91.
TEST(AdService, EveryRequestIsLoggedInRunsAndCountedOnTheServiceThatDoesNotWork) {
  ts::NoAdService none;
  EXPECT_FALSE(none.worksOnThisDevice());
  none.setAdUnitIds("banner-unit", "interstitial-unit");
  none.showBanner(BannerSize::Smart, BannerPosition::BottomCenter);
  for (int i = 0; i < 90; ++i) none.hideBanner();
  none.loadInterstitial();
  none.showInterstitial();
  none.hideBanner();
  EXPECT_FALSE(none.bannerShown());
  EXPECT_FALSE(none.interstitialReady());
  EXPECT_EQ(none.requestCount("hideBanner"), 91);
  EXPECT_EQ(none.requestCount("showBanner"), 1);
  EXPECT_EQ(none.requestCount("release"), 0);

  nlohmann::json d = none.dump();
  EXPECT_EQ(d["works"], false);
  EXPECT_EQ(d["bannerShown"], false);
  EXPECT_EQ(d["interstitial"], "none");
  EXPECT_EQ(d["bannerUnit"], "banner-unit");
  EXPECT_EQ(d["interstitialUnit"], "interstitial-unit");
  EXPECT_EQ(d["requests"]["hideBanner"], 91);
  const nlohmann::json log = nlohmann::json::parse(
      R"([["setAdUnitIds",1],["showBanner",1],["hideBanner",90],["loadInterstitial",1],["showInterstitial",1],["hideBanner",1]])");
  EXPECT_EQ(d["log"], log);
  EXPECT_EQ(d["logDropped"], 0);
  EXPECT_TRUE(d["noticesDelivered"].empty());
}

// Alternating two requests makes every call a run of its own, so the loop produces 2 * (LOG_RUNS +
// 10) runs. If LOG_RUNS were 100, that would be 220 runs, with 100 kept and 120 dropped.
TEST(AdService, TheLogKeepsItsLastRunsAndCountsTheDroppedOnes) {
  ts::NoAdService none;
  for (std::size_t i = 0; i < ts::AdService::LOG_RUNS + 10; ++i) {
    none.showBanner(BannerSize::Smart, BannerPosition::BottomCenter);
    none.hideBanner();
  }
  nlohmann::json d = none.dump();
  EXPECT_EQ(d["log"].size(), ts::AdService::LOG_RUNS);
  EXPECT_EQ(d["logDropped"], 2 * (ts::AdService::LOG_RUNS + 10) - ts::AdService::LOG_RUNS);
  EXPECT_EQ(d["log"].back()[0], "hideBanner");
  // The totals per request are kept apart from the log, so dropped runs still count here.
  EXPECT_EQ(d["requests"]["showBanner"], ts::AdService::LOG_RUNS + 10);
}

TEST(HouseAdService, TheBannerHangsFromTheBottomCentreScaledWithTheScreen) {
  const struct { int width, height; } sizes[] = {{800, 480}, {1280, 720}, {2560, 1440}, {700, 525}, {480, 800}};
  for (const auto& size : sizes) {
    HouseFixture f(size.width, size.height);
    // The longer side is taken as the width, so the 480x800 screen is expected to lay out like
    // 800x480.
    const double w = std::max(size.width, size.height), h = std::min(size.width, size.height);
    f.ads.showBanner(BannerSize::Smart, BannerPosition::BottomCenter);
    ASSERT_TRUE(f.ads.bannerShown());
    ts::Graphic* banner = f.find("ads/HouseBanner");
    ASSERT_NE(banner, nullptr);
    ts::Rect b = banner->getBounds(nullptr);
    // The design size is 700x525 and the tighter direction decides: 1280x720 gives min(1.829,
    // 1.371) = 1.371.
    const double scale = std::min(w / 700, h / 525);
    EXPECT_NEAR(b.x + b.width / 2, w / 2, 1) << size.width << "x" << size.height;
    // Its lower edge lies just off the screen.
    EXPECT_GE(b.y + b.height, h) << size.width << "x" << size.height;
    // At 1280x720 the lower edge may lie between 720 and about 728.2; the next checks want a width
    // near 771 and a height below 72.
    EXPECT_LE(b.y + b.height, h + 6 * scale) << size.width << "x" << size.height;
    EXPECT_LT(b.width, w) << size.width << "x" << size.height;
    EXPECT_NEAR(b.width, 562 * scale, 2 * scale);
    EXPECT_LT(b.height, 0.1 * h) << "the banner leaves the screen to the game";
  }
}

// The ads live in a layer that exists only while something is shown, so layer() doubles as a check
// that nothing is left on the stage.
TEST(HouseAdService, OneBannerAtATimeAboveEverythingAndGoneWhenHidden) {
  HouseFixture f;
  f.ads.hideBanner();  // none up: nothing happens
  EXPECT_EQ(f.ads.layer(), nullptr);
  f.ads.showBanner(BannerSize::Smart, BannerPosition::BottomCenter);
  f.ads.showBanner(BannerSize::Smart, BannerPosition::BottomCenter);
  ASSERT_NE(f.ads.layer(), nullptr);
  // The second showBanner adds no second banner, yet it is still counted as a request at the end
  // of the test.
  EXPECT_EQ(f.ads.layer()->numChildren(), 1u);

  // Something the game puts on the stage later (the promotion graphic) lies
  // beneath the ads from the next frame on.
  auto promo = std::make_unique<ts::Graphic>("Logo");
  promo->name = "promo";
  // Bottom centre of the 1280x720 screen, where the banner hangs, so the order of the two matters
  // for the tap below.
  promo->x = 640;
  promo->y = 690;
  f.stage.addChild(std::move(promo));
  f.tick();
  EXPECT_EQ(f.stage.childIndex(*f.ads.layer()), static_cast<int>(f.stage.numChildren()) - 1);
  EXPECT_EQ(f.ads.dump()["house"]["layerOnTop"], true);
  ts::Rect b = f.find("ads/HouseBanner")->getBounds(nullptr);
  EXPECT_EQ(f.stage.hitTarget(b.x + b.width / 2, b.y + b.height / 2)->name, "HouseBanner");

  // A tap on the banner opens the game's page.
  EXPECT_EQ(f.tapCentre("ads/HouseBanner")->name, "HouseBanner");
  ASSERT_EQ(f.platform.openedUrls.size(), 1u);
  // rfind with position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(f.platform.openedUrls[0].rfind("https://", 0), 0u);

  f.ads.hideBanner();
  EXPECT_FALSE(f.ads.bannerShown());
  EXPECT_EQ(f.ads.layer(), nullptr);
  EXPECT_EQ(f.find("ads"), nullptr);
  EXPECT_EQ(f.ads.requestCount("showBanner"), 2);
}

TEST(HouseAdService, AnInterstitialLoadsInItsTimeOnTheClockAndIsReceivedBetweenFrames) {
  HouseFixture f(1280, 720, {.loadDelayMs = 500});
  EXPECT_FALSE(f.ads.interstitialReady());
  f.ads.showInterstitial();  // none ready: nothing happens
  // The early request isn't kept for later either: once the load finishes, the interstitial is
  // ready and not showing.
  EXPECT_EQ(f.ads.interstitialState(), InterstitialState::None);
  f.ads.loadInterstitial();
  f.ads.loadInterstitial();  // already loading: the same one
  EXPECT_EQ(f.ads.interstitialState(), InterstitialState::Loading);
  f.tick(14);  // 466 ms
  EXPECT_FALSE(f.ads.interstitialReady());
  EXPECT_TRUE(f.notices.empty());
  f.tick();  // 500 ms
  EXPECT_TRUE(f.ads.interstitialReady());
  // One notice for two load requests shows that the second did not queue another load.
  EXPECT_EQ(f.notices, std::vector<std::string>{"received"});

  // Showing it presents it at the next frame, not inside the request.
  f.ads.showInterstitial();
  // The state changes inside the request, but the notice waits for a frame, so a caller never gets
  // its handler run from within its own call.
  EXPECT_EQ(f.ads.interstitialState(), InterstitialState::Showing);
  EXPECT_FALSE(f.ads.interstitialReady());
  EXPECT_EQ(f.notices.size(), 1u);
  f.tick();
  EXPECT_EQ(f.notices, (std::vector<std::string>{"received", "presented"}));
  EXPECT_EQ(f.ads.dump()["noticesDelivered"]["presented"], 1);
  // The card covers the screen.
  ts::Rect backdrop = f.find("ads/HouseAdBackdrop")->getBounds(nullptr);
  EXPECT_NEAR(backdrop.width, 1280, 1);
  EXPECT_NEAR(backdrop.height, 720, 1);
}

// The two seconds run from showInterstitial, so the tick inside loadAndShow counts: 1 + 58 frames
// are 1.966 s, and one more makes exactly 2 s.
TEST(HouseAdService, TheCloseButtonWaitsTwoSecondsThenTheCardGoesAndIsDismissedNextFrame) {
  HouseFixture f;
  f.ads.showBanner(BannerSize::Smart, BannerPosition::BottomCenter);
  f.loadAndShow();
  f.notices.clear();
  // A button beneath the card takes no tap.
  ts::Graphic* took = f.tapCentre("ads/HouseBanner");
  ASSERT_NE(took, nullptr);
  // The backdrop takes the tap meant for the banner, so no page opens.
  EXPECT_EQ(took->name, "HouseAdBackdrop");
  EXPECT_TRUE(f.platform.openedUrls.empty());

  EXPECT_FALSE(f.ads.closeActive());
  // The button's frame shows its state: 1 while it waits, 2 once it can close the card.
  EXPECT_EQ(f.find(CLOSE)->currentFrame(), 1);
  f.tapCentre(CLOSE);
  f.tick(58);  // 1.966 s after it appeared
  f.tapCentre(CLOSE);
  EXPECT_EQ(f.ads.interstitialState(), InterstitialState::Showing);
  f.tick();
  EXPECT_TRUE(f.ads.closeActive());
  EXPECT_EQ(f.find(CLOSE)->currentFrame(), 2);
  f.tapCentre(CLOSE);
  EXPECT_EQ(f.ads.interstitialState(), InterstitialState::None);
  EXPECT_EQ(f.find("ads/HouseAdBackdrop"), nullptr);
  EXPECT_TRUE(f.ads.bannerShown());  // the banner beneath is still there
  // The card leaves the stage within the tap, but "dismissed" follows only at the next frame.
  EXPECT_TRUE(f.notices.empty());
  f.tick();
  EXPECT_EQ(f.notices, std::vector<std::string>{"dismissed"});
}

// Back has two outcomes while the card is up: too early it is swallowed, and after the wait it
// closes the card. In both cases defaultPrevented is set, so the platform's own Back action must
// not follow.
TEST(HouseAdService, WhileTheCardIsUpNoKeyReachesTheGameAndBackClosesItOnceItMay) {
  HouseFixture f;
  int gameKeys = 0;
  auto gameSub = f.stage.keyDown.connect([&](ts::KeyEvent&) { ++gameKeys; });
  EXPECT_FALSE(f.stage.pressKey("Back").defaultPrevented);  // no card: the game's
  EXPECT_EQ(gameKeys, 1);

  f.loadAndShow();
  ts::KeyEvent early = f.stage.pressKey("Back");
  EXPECT_TRUE(early.defaultPrevented);
  EXPECT_EQ(f.ads.interstitialState(), InterstitialState::Showing);
  // With the tick in loadAndShow this makes 61 frames, just over the two seconds.
  f.tick(60);
  f.stage.pressKey("Up");
  EXPECT_EQ(f.ads.interstitialState(), InterstitialState::Showing);
  ts::KeyEvent back = f.stage.pressKey("Back");
  EXPECT_TRUE(back.defaultPrevented);
  EXPECT_EQ(f.ads.interstitialState(), InterstitialState::None);
  // Still the one press from before the card: neither Back nor the Up between them was passed on.
  EXPECT_EQ(gameKeys, 1);
}

TEST(HouseAdService, ALoadAskedForWhileTheCardIsUpStartsWhenItCloses) {
  HouseFixture f;
  f.loadAndShow();
  f.ads.loadInterstitial();
  // The request is remembered without disturbing the card that is showing.
  EXPECT_EQ(f.ads.interstitialState(), InterstitialState::Showing);
  f.tick(60);
  f.tapCentre(CLOSE);
  // Loading starts within the closing tap, with no second loadInterstitial call from the game.
  EXPECT_EQ(f.ads.interstitialState(), InterstitialState::Loading);
  f.tick(30);
  EXPECT_TRUE(f.ads.interstitialReady());
}

// Covers a release made from inside the service's own notice, the hardest moment for it, since the
// service is still delivering when its banner and card are taken down.
TEST(HouseAdService, TheLinkOpensTheGamesPageAndAfterReleaseEveryRequestIsTakenAndDoesNothing) {
  HouseFixture f;
  bool releasedInHandler = false;
  // The game releases the service when the player has left (as Main does).
  auto leave = f.ads.leftApplication.connect([&] {
    // Runs after the fixture's own handler has noted "left", as the notices checked below show.
    f.ads.release();
    releasedInHandler = true;
  });
  f.ads.showBanner(BannerSize::Smart, BannerPosition::BottomCenter);
  f.loadAndShow();
  f.notices.clear();
  ASSERT_NE(f.tapCentre(LINK), nullptr);
  ASSERT_EQ(f.platform.openedUrls.size(), 1u);
  EXPECT_EQ(f.platform.openedUrls[0], ts::HouseAdService::Options{}.pageUrl);
  EXPECT_FALSE(releasedInHandler);  // not from inside the tap
  f.tick();
  EXPECT_TRUE(releasedInHandler);
  // Release removes the card without a "dismissed" notice, so "left" stands alone.
  EXPECT_EQ(f.notices, std::vector<std::string>{"left"});
  EXPECT_TRUE(f.ads.released());
  EXPECT_EQ(f.find("ads"), nullptr);
  EXPECT_FALSE(f.ads.bannerShown());

  f.ads.setAdUnitIds("a", "b");
  f.ads.showBanner(BannerSize::Smart, BannerPosition::BottomCenter);
  f.ads.loadInterstitial();
  f.ads.release();
  // Three seconds, well beyond the load delay: a load that had started in spite of the release
  // would show up as a "received" notice.
  f.tick(90);
  f.ads.showInterstitial();
  f.ads.hideBanner();
  f.tick(90);
  EXPECT_EQ(f.find("ads"), nullptr);
  EXPECT_FALSE(f.ads.interstitialReady());
  EXPECT_EQ(f.notices, std::vector<std::string>{"left"});
  EXPECT_TRUE(f.ads.worksOnThisDevice());  // the device has not changed
  nlohmann::json d = f.ads.dump();
  EXPECT_EQ(d["released"], true);
  // One release came from the handler and one from the test. Requests are counted even when they
  // no longer have an effect, as with the second showBanner.
  EXPECT_EQ(d["requests"]["release"], 2);
  EXPECT_EQ(d["requests"]["showBanner"], 2);
  EXPECT_EQ(d["bannerUnit"], "");  // taken after the release: not set
}

TEST(HouseAdService, ReleaseDropsNoticesNotYetDelivered) {
  HouseFixture f;
  f.ads.loadInterstitial();
  f.tick(30);
  f.ads.showInterstitial();  // "presented" waits for the next frame
  f.ads.release();
  f.tick();
  // The load's notice had already gone out; "presented" was still waiting and is discarded with
  // the release.
  EXPECT_EQ(f.notices, std::vector<std::string>{"received"});
  EXPECT_EQ(f.find("ads"), nullptr);
}

// The service doesn't own the stage's contents, so its layer can vanish without a request. It must
// then report nothing shown, and not reach for graphics that are gone.
TEST(HouseAdService, AStageEmptiedBeneathItTakesTheBannerAndCardWithIt) {
  HouseFixture f;
  f.ads.showBanner(BannerSize::Smart, BannerPosition::BottomCenter);
  f.loadAndShow();
  // Shut-down empties the stage before the game (and its service) goes.
  while (f.stage.numChildren() > 0) f.stage.removeChildAt(f.stage.numChildren() - 1);
  EXPECT_FALSE(f.ads.bannerShown());
  EXPECT_EQ(f.ads.interstitialState(), InterstitialState::None);
  // Hiding and ticking with the layer already gone must do nothing, and the next showBanner has to
  // build a fresh layer.
  f.ads.hideBanner();
  f.tick();
  f.ads.showBanner(BannerSize::Smart, BannerPosition::BottomCenter);
  EXPECT_TRUE(f.ads.bannerShown());
  EXPECT_NE(f.find("ads/HouseBanner"), nullptr);
}

}  // namespace
