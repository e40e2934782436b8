// The banner and interstitial policy. Main holds the run's one ad service and
// decides when the banner shows and hides and when an interstitial may come;
// the service only does what it is asked (platform/AdService.h).
//
// The banner is asked for on the menus at start-up, on the pause screen and
// at the end of every result screen, shown under the exit prompt, and hidden
// by every level update that is not frozen. An interstitial comes only at a
// level's end, paced by armInterstitial, over the result screen.
#include <nlohmann/json.hpp>
#include <utility>

#include "LevelRun.h"
#include "Main.h"

namespace {

constexpr ts::BannerSize BANNER_SIZE = ts::BannerSize::Smart;
constexpr ts::BannerPosition BANNER_POSITION = ts::BannerPosition::BottomCenter;

}  // namespace

void Main::setAdService(std::unique_ptr<ts::AdService> service) {
  adSubs_.clear();
  ads_ = service ? std::move(service) : std::make_unique<ts::NoAdService>();
}

bool Main::adServiceWorks() const {
  return ads_->worksOnThisDevice();
}

void Main::setUpAds() {
  adsStartedAt_ = platform_.millis();
  if (!adServiceWorks()) return;
  if (TYPE_DEVICE == ANDROID_DEVICE)
    ads_->setAdUnitIds(ANDROID_BANNER_AD_UNIT, ANDROID_INTERSTITIAL_AD_UNIT);
  else
    ads_->setAdUnitIds(IOS_BANNER_AD_UNIT, IOS_INTERSTITIAL_AD_UNIT);
  adSubs_.clear();
  adSubs_.push_back(ads_->interstitialReceived.connect([this] { onAdReceived(); }));
  adSubs_.push_back(ads_->leftApplication.connect([this] { onLeave(); }));
  adSubs_.push_back(ads_->interstitialPresented.connect([this] { onInterstitialOnScreen(); }));
  adSubs_.push_back(ads_->interstitialDismissed.connect([this] { onInterstitialClosed(); }));
  ads_->loadInterstitial();
}

void Main::addAds() {
  if (!adServiceWorks() || adsExiste) return;
  adsExiste = true;
  showBanner();
}

void Main::showBanner() {
  ads_->showBanner(BANNER_SIZE, BANNER_POSITION);
}

void Main::hideBanner() {
  ads_->hideBanner();
}

void Main::armInterstitial() {
  // The end of an instant replay is no level's end.
  if (std::exchange(instantReplayEnded_, false)) return;
  ++levelEndsSinceInterstitial_;
  if (!adServiceWorks()) return;
  const std::int64_t now = platform_.millis();
  if (levelEndsSinceInterstitial_ < INTERSTITIAL_LEVEL_ENDS) return;
  if (now - adsStartedAt_ < INTERSTITIAL_FIRST_AFTER_MS) return;
  if (interstitialsArmed_ > 0 && now - lastInterstitialArmedAt_ < INTERSTITIAL_MIN_GAP_MS) return;
  canShowInterstitial = true;
  levelEndsSinceInterstitial_ = 0;
  lastInterstitialArmedAt_ = now;
  ++interstitialsArmed_;
}

void Main::showInterstitial() {
  if (!canShowInterstitial || !adServiceWorks()) return;
  canShowInterstitial = false;
  if (ads_->interstitialReady()) {
    ads_->showInterstitial();
    return;
  }
  showInterstitialAfterLoad = true;
  // Called right after the results: the wish holds while their screen does.
  interstitialWantedOver_.reset();
  for (const ShownScreen* screen : {&winScreen, &lostScreen, &congraScreen})
    if (ts::Graphic* shown = screen->get()) interstitialWantedOver_ = shown;
  ads_->loadInterstitial();
}

void Main::onAdReceived() {
  if (!showInterstitialAfterLoad) return;
  showInterstitialAfterLoad = false;
  // The player has left the result screen it was wanted over, perhaps for the
  // next level: an interstitial now would interrupt the game, and its
  // dismissal could end a level through canShowResults. It stays loaded for
  // the next level end that is allowed one.
  if (!interstitialWantedOver_) return;
  interstitialWantedOver_.reset();
  ads_->showInterstitial();
}

void Main::onInterstitialOnScreen() {
  if (adsExiste) hideBanner();  // adsExiste stays set
}

void Main::onInterstitialClosed() {
  if (run->canShowResults) {
    run->canShowResults = false;
    showResults();
  }
  if (adsExiste) showBanner();
  ads_->loadInterstitial();
}

void Main::onLeave() {
  // Nothing obtains the service again in this run; the flows go on making
  // their requests, which the released service takes and ignores.
  ads_->release();
}

nlohmann::json Main::dumpAds() const {
  return {
      {"adsExiste", adsExiste},
      {"canShowInterstitial", canShowInterstitial},
      {"showInterstitialAfterLoad", showInterstitialAfterLoad},
      {"canShowResults", run->canShowResults},
      {"levelEndsSinceInterstitial", levelEndsSinceInterstitial_},
      {"interstitialsArmed", interstitialsArmed_},
      {"lastInterstitialArmedAt",
       interstitialsArmed_ > 0 ? nlohmann::json(lastInterstitialArmedAt_) : nlohmann::json()},
      {"startedAt", adsStartedAt_},
      {"pacing",
       {{"INTERSTITIAL_LEVEL_ENDS", INTERSTITIAL_LEVEL_ENDS},
        {"INTERSTITIAL_MIN_GAP_MS", INTERSTITIAL_MIN_GAP_MS},
        {"INTERSTITIAL_FIRST_AFTER_MS", INTERSTITIAL_FIRST_AFTER_MS}}},
      {"service", ads_->dump()},
  };
}
