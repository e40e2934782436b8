#pragma once
// The house ad service: the desktop's stand-in for an ad network, so that a
// player and the tests can see the ad policy at work. It draws the game's own
// banner and interstitial (art classes "HouseBanner" and "HouseInterstitial",
// assets/art/ads.json) in a layer of its own above everything on the stage,
// the promotion graphic included.
//
// - The banner: a strip at the bottom centre of the screen, scaled uniformly
//   with it (the smart size).
// - The interstitial: a full-screen card. Loading it takes `loadDelayMs` of the
//   platform's clock (virtual in headless runs), then the "received" notice
//   comes. Shown, it covers the screen and takes every key and click; its
//   `close` button becomes active `closeDelayMs` after it appeared, and then it
//   (or the Back key) dismisses the card. Its `link` button opens the game's
//   page in the browser and sends "left the application".
// - Notices are delivered at the start of each frame tick, before the game's
//   own tick handlers: the service subscribes to the tick when it is made, at
//   start-up, before anything of the game does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AdService.h"
#include "Graphic.h"
#include "GraphicRef.h"
#include "Input.h"

namespace ts {

class Platform;
class Stage;

class HouseAdService : public AdService {
 public:
  struct Options {
    std::int64_t loadDelayMs = 1000;                     // time an interstitial takes to load
    std::int64_t closeDelayMs = 2000;                    // the close button waits this long
    std::string pageUrl = "https://tightspot.example/";  // placeholder: the game's own page
  };

  // `stage` and `platform` outlive the service.
  HouseAdService(Stage& stage, Platform& platform, Options options);
  HouseAdService(Stage& stage, Platform& platform) : HouseAdService(stage, platform, Options{}) {}
  ~HouseAdService() override;

  bool worksOnThisDevice() const override { return true; }
  bool bannerShown() const override { return banner_ != nullptr && layer() != nullptr; }
  InterstitialState interstitialState() const override {
    return state_ == InterstitialState::Showing && !layer() ? InterstitialState::None : state_;
  }
  bool closeActive() const;

  // The layer on the stage while something is shown (instance name "ads"), or
  // nullptr.
  Graphic* layer() const { return layer_.get(); }
  static constexpr const char* LAYER_NAME = "ads";

 protected:
  void doShowBanner(BannerSize size, BannerPosition position) override;
  void doHideBanner() override;
  void doLoadInterstitial() override;
  void doShowInterstitial() override;
  void doRelease() override;
  void dumpOwn(nlohmann::json& out) const override;

 private:
  void onTick();
  void onKey(KeyEvent& event);
  Graphic& ensureLayer();
  // Forgets the layer if something else destroyed it (the stage emptied at
  // shut-down): the banner and the card went with it.
  void checkLayer();
  void dropLayerIfEmpty();
  void keepOnTop();
  void placeBanner();
  void placeCard();
  void closeCard();
  void followLink();
  double screenWidth() const;
  double screenHeight() const;

  Stage& stage_;
  Platform& platform_;
  Options options_;
  InterstitialState state_ = InterstitialState::None;
  std::int64_t loadedAt_ = 0;    // clock time the loading interstitial is ready
  std::int64_t shownAt_ = 0;     // clock time the card appeared
  bool loadAfterClose_ = false;  // a load asked for while the card was up
  GraphicRef layer_;             // on the stage while something is shown; see layer()
  Graphic* banner_ = nullptr;    // non-owning, in the layer
  Graphic* card_ = nullptr;      // non-owning, in the layer
  Subscription tickSub_, keySub_;
  std::vector<Subscription> cardSubs_;
  Subscription bannerSub_;
};

}  // namespace ts
