// The banner and interstitial policy, played through scripts with the house ad
// service (which really shows and hides its art) and with no service at all:
// where the banner is asked for and hidden, when an interstitial comes, and
// that a released service takes every later request.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/App.h"
#include "platform/HouseAdService.h"

namespace {

AppOptions options(const std::string& ads, int level = 0) {
  AppOptions o;
  o.headless = true;
  o.seed = 3;
  o.ads = ads;
  o.level = level;
  return o;
}

struct ScriptRun {
  int status;
  std::string err;
};

ScriptRun script(App& app, const std::string& text) {
  std::ostringstream out, err;
  ScriptRunner runner(app, out, err);
  app.addGameCommands(runner);
  std::istringstream in(text);
  return {runner.run(in), err.str()};
}

#define RUN(app, text)                 \
  do {                                 \
    ScriptRun r_ = script(app, text);  \
    ASSERT_EQ(r_.status, 0) << r_.err; \
  } while (0)

int requests(App& app, const char* name) {
  const nlohmann::json r = app.dumpState()["ads"]["service"]["requests"];
  return r.contains(name) ? r[name].get<int>() : 0;
}
bool bannerShown(App& app) {
  return app.dumpState()["ads"]["service"]["bannerShown"].get<bool>();
}
std::string interstitial(App& app) {
  return app.dumpState()["ads"]["service"]["interstitial"];
}

const char* const TO_LEVEL_SELECT =
    "tick 200\n"  // the preloader, then the title
    "click TitleScreen/playTitle\ntick\n"
    "click Instructions/playInstr\ntick\n"
    "click Garage/playGarage\ntick\n";

constexpr const char* PAUSE = "click Interfata/topBtns/pauseBtn\n";
constexpr const char* RESUME = "click PauseScreen/resumeb\n";
constexpr const char* CLOSE_CARD = "click ads/HouseAdBackdrop/HouseInterstitial/close\n";
// A crash that empties the car's life: the next update ends the level.
constexpr const char* LOSE = "set life 0\ntick\n";

TEST(AdPolicy, TheMenusAtStartUpKeepOneBannerUntilTheLevelsFirstUpdate) {
  App app(options("house"));
  RUN(app, TO_LEVEL_SELECT);
  EXPECT_EQ(requests(app, "showBanner"), 1);
  EXPECT_EQ(requests(app, "hideBanner"), 0);
  EXPECT_TRUE(bannerShown(app));
  nlohmann::json d = app.dumpState();
  EXPECT_EQ(d["ads"]["adsExiste"], true);
  EXPECT_EQ(d["ads"]["service"]["bannerUnit"], Main::ANDROID_BANNER_AD_UNIT);
  EXPECT_EQ(d["ads"]["service"]["interstitialUnit"], Main::ANDROID_INTERSTITIAL_AD_UNIT);
  EXPECT_EQ(d["ads"]["service"]["requests"]["loadInterstitial"], 1);  // the pre-load of the set-up
  // The banner stands above the promotion graphic.
  EXPECT_EQ(d["ads"]["service"]["house"]["layerOnTop"], true);

  RUN(app, "click SelectLevel/playLevel\n");
  EXPECT_TRUE(bannerShown(app));  // until the level's first update
  RUN(app, "tick\n");
  EXPECT_FALSE(bannerShown(app));
  EXPECT_EQ(app.dumpState()["ads"]["adsExiste"], false);
  // Every update that is not frozen sends the hide request.
  RUN(app, "tick 29\n");
  EXPECT_EQ(requests(app, "hideBanner"), 30);
  EXPECT_EQ(requests(app, "showBanner"), 1);
}

TEST(AdPolicy, PauseShowsTheBannerResumeHidesItAndThePauseMenuKeepsItToTheNextLevel) {
  App app(options("house", 1));
  RUN(app, std::string("tick 5\n") + PAUSE + "tick 10\n");
  EXPECT_TRUE(bannerShown(app));
  const int hides = requests(app, "hideBanner");
  RUN(app, "tick 30\n");
  EXPECT_EQ(requests(app, "hideBanner"), hides) << "a paused level sends no hide requests";
  RUN(app, RESUME);
  EXPECT_FALSE(bannerShown(app));
  EXPECT_EQ(app.dumpState()["ads"]["adsExiste"], false);

  // The pause screen's menu button: garage and level select keep the banner.
  RUN(app, std::string("tick 5\n") + PAUSE + "click PauseScreen/menub\ntick\n");
  EXPECT_TRUE(bannerShown(app));
  RUN(app, "click Garage/playGarage\ntick 30\n");
  EXPECT_TRUE(bannerShown(app));
  RUN(app, "click SelectLevel/playLevel\ntick\n");
  EXPECT_FALSE(bannerShown(app));
}

TEST(AdPolicy, TheExitPromptShowsTheBannerOnlyWhereNoneIsWanted) {
  // During a running level: shown with the prompt, hidden by noBtn.
  {
    App app(options("house", 1));
    RUN(app, "tick 5\nkey down Back\nkey up Back\ntick\n");
    EXPECT_TRUE(bannerShown(app));
    EXPECT_EQ(app.dumpState()["ads"]["adsExiste"], false);
    RUN(app, "click ExitPopup/noBtn\n");
    EXPECT_FALSE(bannerShown(app));
    RUN(app, "tick\n");
    EXPECT_FALSE(bannerShown(app));
  }
  // On a menu where the banner is up: no second banner, and noBtn leaves it.
  {
    App app(options("house"));
    RUN(app, std::string(TO_LEVEL_SELECT) + "key down Back\nkey up Back\ntick\n");
    EXPECT_EQ(requests(app, "showBanner"), 1);
    RUN(app, "click ExitPopup/noBtn\ntick\n");
    EXPECT_EQ(requests(app, "hideBanner"), 0);
    EXPECT_TRUE(bannerShown(app));
  }
  // Over the pause screen: the pause's banner stays when noBtn closes the prompt.
  {
    App app(options("house", 1));
    RUN(app, std::string("tick 5\n") + PAUSE);
    const int shows = requests(app, "showBanner");
    RUN(app, "key down Back\nkey up Back\ntick\n");
    EXPECT_EQ(requests(app, "showBanner"), shows) << "no second banner";
    RUN(app, "click ExitPopup/noBtn\ntick 10\n");
    EXPECT_TRUE(bannerShown(app));
    EXPECT_EQ(app.dumpState()["main"]["pauseGame"], true);
  }
}

TEST(AdPolicy, AResultScreenFromTheLevelUpdateShowsNoBannerUntilTheNextPauseOrPrompt) {
  App app(options("house", 1));
  RUN(app, std::string("tick 5\n") + LOSE);
  nlohmann::json d = app.dumpState();
  ASSERT_EQ(d["flow"]["screens"], nlohmann::json::array({"lostScreen"}));
  // showResults asked for it and the same update hid it.
  EXPECT_EQ(d["ads"]["service"]["log"].back(), nlohmann::json::array({"hideBanner", 1}));
  EXPECT_EQ(d["ads"]["service"]["log"][d["ads"]["service"]["log"].size() - 2],
            nlohmann::json::array({"showBanner", 1}));
  EXPECT_FALSE(bannerShown(app));
  RUN(app, "tick 30\n");
  EXPECT_FALSE(bannerShown(app));
  RUN(app, "click Lost/restart\ntick 5\n");
  EXPECT_FALSE(bannerShown(app));
  RUN(app, PAUSE);
  EXPECT_TRUE(bannerShown(app));
}

// Plays level ends (losses, with the retry button) every `gapTicks`, dismissing
// each interstitial once its close button is active; returns the clock times
// at which interstitials appeared.
std::vector<std::int64_t> playLevelEnds(App& app, int levelEnds, int gapTicks) {
  std::vector<std::int64_t> shownAt;
  for (int i = 0; i < levelEnds; ++i) {
    ScriptRun r = script(app, std::string("tick ") + std::to_string(gapTicks) + "\n" + LOSE);
    EXPECT_EQ(r.status, 0) << r.err;
    // Shown at once when one has loaded; otherwise as soon as it loads.
    r = script(app, "tick 2\n");
    if (interstitial(app) == "showing") {
      shownAt.push_back(app.dumpState()["main"]["millis"].get<std::int64_t>());
      EXPECT_EQ(app.dumpState()["flow"]["screens"], nlohmann::json::array({"lostScreen"}));
      r = script(app, std::string("tick 61\n") + CLOSE_CARD + "tick\n");
      EXPECT_EQ(r.status, 0) << r.err;
    }
    r = script(app, "click Lost/restart\ntick\n");
    EXPECT_EQ(r.status, 0) << r.err;
  }
  return shownAt;
}

// Past the first ten minutes, the third level end in a row brings an
// interstitial over the "Lost" screen.
void showInterstitialOverALoss(App& app) {
  RUN(app, "tick 18000\n");
  playLevelEnds(app, 2, 30);
  RUN(app, std::string("tick 30\n") + LOSE + "tick\n");
  ASSERT_EQ(interstitial(app), "showing");
}

TEST(AdPolicy, InterstitialsComeOnlyAtLevelEndsPacedByLevelCountAndClockOverAnHourOfPlay) {
  App app(options("house", 1));
  // A level end every 20 s for an hour.
  std::vector<std::int64_t> shownAt = playLevelEnds(app, 180, 600);
  const nlohmann::json d = app.dumpState();
  const std::int64_t startedAt = d["ads"]["startedAt"];
  ASSERT_FALSE(shownAt.empty());
  EXPECT_GE(shownAt.front() - startedAt, Main::INTERSTITIAL_FIRST_AFTER_MS);
  for (std::size_t i = 1; i < shownAt.size(); ++i)
    EXPECT_GE(shownAt[i] - shownAt[i - 1], Main::INTERSTITIAL_MIN_GAP_MS) << i;
  // Level ends every 20 s: the clock rule decides, one every three minutes
  // after the first ten, i.e. 10:00 .. 60:00 gives at most 17.
  EXPECT_GE(shownAt.size(), 15u);
  EXPECT_LE(shownAt.size(), 17u);
  EXPECT_EQ(d["ads"]["service"]["requests"]["showInterstitial"], shownAt.size());
  EXPECT_EQ(d["ads"]["service"]["noticesDelivered"]["presented"], shownAt.size());
  EXPECT_EQ(d["ads"]["service"]["noticesDelivered"]["dismissed"], shownAt.size());
  EXPECT_EQ(d["ads"]["interstitialsArmed"], shownAt.size());
}

TEST(AdPolicy, SlowLevelEndsArePacedByTheirCount) {
  App app(options("house", 1));
  // Past the first ten minutes, then a level end every four minutes: the
  // clock allows each one, the count every third.
  RUN(app, "tick 18000\n");
  std::vector<std::int64_t> shownAt = playLevelEnds(app, 9, 7200);
  EXPECT_EQ(shownAt.size(), 3u);
}

TEST(AdPolicy, DismissingAnInterstitialReturnsToItsResultScreenWithNoSecondResults) {
  App app(options("house", 1));
  ASSERT_NO_FATAL_FAILURE(showInterstitialOverALoss(app));
  nlohmann::json d = app.dumpState();
  EXPECT_EQ(d["ads"]["canShowInterstitial"], false);  // used
  EXPECT_EQ(d["ads"]["canShowResults"], false);
  ts::Graphic* lost = app.game().child("Lost");
  ASSERT_NE(lost, nullptr);
  // Nothing beneath the card takes a tap.
  ScriptRun covered = script(app, "click Lost/restart\n");
  EXPECT_EQ(covered.status, 1);
  RUN(app, std::string("tick 61\n") + CLOSE_CARD + "tick\n");
  EXPECT_EQ(interstitial(app), "loading");  // the next is pre-loaded
  d = app.dumpState();
  EXPECT_EQ(d["flow"]["screens"], nlohmann::json::array({"lostScreen"}));
  EXPECT_EQ(app.game().child("Lost"), lost);  // the same screen, not a second one
  EXPECT_FALSE(bannerShown(app));
}

// An interstitial takes four minutes to load: the first (pre-loaded at
// start-up) is shown at once at the first allowed level end; the next allowed
// one, three minutes on, finds none loaded and wishes for it. Leaves the run on
// that "Lost" screen with the wish made.
void toAWishedInterstitial(App& app) {
  RUN(app, "tick 18000\n");
  playLevelEnds(app, 3, 30);
  ASSERT_EQ(app.dumpState()["ads"]["interstitialsArmed"], 1);
  ASSERT_EQ(interstitial(app), "loading");
  RUN(app, std::string(LOSE) + "click Lost/restart\ntick\n" + LOSE + "click Lost/restart\ntick\n" + "tick 5400\n" +
               LOSE + "tick\n");
  nlohmann::json d = app.dumpState();
  ASSERT_EQ(d["ads"]["interstitialsArmed"], 2);
  ASSERT_EQ(d["ads"]["showInterstitialAfterLoad"], true);
  ASSERT_EQ(d["ads"]["service"]["interstitial"], "loading");
  ASSERT_EQ(d["flow"]["screens"], nlohmann::json::array({"lostScreen"}));
}

AppOptions slowLoading() {
  AppOptions o = options("house", 1);
  o.adsLoadMs = 4 * 60 * 1000;
  return o;
}

TEST(AdPolicy, AnInterstitialNotYetLoadedIsShownAsSoonAsItArrivesOverItsResults) {
  App app(slowLoading());
  ASSERT_NO_FATAL_FAILURE(toAWishedInterstitial(app));
  const int received = app.dumpState()["ads"]["service"]["noticesDelivered"]["received"];
  // Tick by tick until it has loaded: it is shown in the frame it arrives.
  for (int i = 0; i < 2400 && app.dumpState()["ads"]["service"]["noticesDelivered"]["received"] == received; ++i)
    RUN(app, "tick\n");
  nlohmann::json d = app.dumpState();
  ASSERT_EQ(d["ads"]["service"]["noticesDelivered"]["received"], received + 1);
  EXPECT_EQ(d["ads"]["service"]["interstitial"], "showing");
  EXPECT_EQ(d["ads"]["showInterstitialAfterLoad"], false);
  RUN(app, std::string("tick 61\n") + CLOSE_CARD + "tick\n");
  d = app.dumpState();
  EXPECT_EQ(d["flow"]["screens"], nlohmann::json::array({"lostScreen"}));
  EXPECT_EQ(d["ads"]["service"]["noticesDelivered"]["dismissed"], 2);
}

TEST(AdPolicy, AnInterstitialThatArrivesOnceThePlayerHasLeftItsResultsWaitsForTheNextChance) {
  App app(slowLoading());
  ASSERT_NO_FATAL_FAILURE(toAWishedInterstitial(app));
  RUN(app, "click Lost/restart\ntick 2400\n");
  nlohmann::json d = app.dumpState();
  EXPECT_EQ(d["ads"]["service"]["interstitial"], "ready");  // loaded, not shown over the level
  EXPECT_EQ(d["ads"]["showInterstitialAfterLoad"], false);
  EXPECT_EQ(d["level"]["canShowResults"], true);  // the level runs on
  EXPECT_EQ(d["flow"]["screens"], nlohmann::json::array());
}

TEST(AdPolicy, AfterThePlayerLeftThroughAnInterstitialEveryRequestIsTakenAndNothingFails) {
  App app(options("house", 1));
  ASSERT_NO_FATAL_FAILURE(showInterstitialOverALoss(app));
  RUN(app, "click ads/HouseAdBackdrop/HouseInterstitial/link\ntick\n");
  nlohmann::json d = app.dumpState();
  EXPECT_EQ(d["ads"]["service"]["released"], true);
  EXPECT_EQ(d["flow"]["openedUrls"].back(), ts::HouseAdService::Options{}.pageUrl);
  EXPECT_EQ(app.stage().child("ads"), nullptr);

  // The flows go on: results, pause, resume, exit prompt, level updates.
  const int before = d["ads"]["service"]["log"].size();
  RUN(app, std::string("click Lost/restart\ntick 5\n") + PAUSE + "tick\n" + RESUME +
               "key down Back\nkey up Back\ntick\nclick ExitPopup/noBtn\ntick 30\n" + LOSE + "tick 60\n");
  d = app.dumpState();
  EXPECT_GT(d["ads"]["service"]["log"].size(), before);
  EXPECT_EQ(d["ads"]["service"]["bannerShown"], false);
  EXPECT_EQ(d["ads"]["service"]["interstitial"], "none");
  EXPECT_EQ(d["ads"]["service"]["requests"]["release"], 1);
  EXPECT_EQ(app.stage().child("ads"), nullptr);
}

TEST(AdPolicy, WithNoServiceTheSameFlowsRunAndOnlyTheHideRequestsAreMade) {
  App app(options("none"));
  RUN(app, std::string(TO_LEVEL_SELECT) + "click SelectLevel/playLevel\ntick 10\n" + PAUSE + "tick\n" + RESUME +
               "tick 5\nkey down Back\nkey up Back\ntick\nclick ExitPopup/noBtn\ntick 5\n" + LOSE + "tick 5\n");
  nlohmann::json d = app.dumpState();
  EXPECT_EQ(d["ads"]["service"]["works"], false);
  EXPECT_EQ(d["flow"]["screens"], nlohmann::json::array({"lostScreen"}));
  const nlohmann::json& r = d["ads"]["service"]["requests"];
  // Ten updates, five after resuming, five after the prompt, the losing one;
  // noBtn's own.
  EXPECT_EQ(r["hideBanner"], 10 + 5 + 5 + 1 + 1);
  EXPECT_EQ(r.size(), 1u) << r.dump();  // no set-up, banner or interstitial requests
  EXPECT_EQ(d["ads"]["adsExiste"], false);
  EXPECT_EQ(app.stage().child("ads"), nullptr);
}

}  // namespace
