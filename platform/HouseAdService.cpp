#include "HouseAdService.h"

#include <algorithm>

#include "Platform.h"
#include "Stage.h"

namespace ts {

namespace {

constexpr double DESIGN_WIDTH = 700;  // the art's design screen
constexpr double DESIGN_HEIGHT = 525;
constexpr int CLOSE_INACTIVE_FRAME = 1;
constexpr int CLOSE_ACTIVE_FRAME = 2;

}  // namespace

HouseAdService::HouseAdService(Stage& stage, Platform& platform, Options options)
    : stage_(stage), platform_(platform), options_(std::move(options)) {
  // Made at start-up, before the game subscribes anything: this handler runs
  // first in every tick, so the notices arrive between frames.
  tickSub_ = stage_.enterFrame.connect([this] { onTick(); });
  keySub_ = stage_.keyDown.connect([this](KeyEvent& e) { onKey(e); });
}

HouseAdService::~HouseAdService() {
  cardSubs_.clear();
  bannerSub_.reset();
  checkLayer();
  if (layer_) stage_.removeChild(*layer_);
}

void HouseAdService::checkLayer() {
  if (!layer_.gone()) return;
  layer_.reset();
  banner_ = card_ = nullptr;
  cardSubs_.clear();
  bannerSub_.reset();
  if (state_ == InterstitialState::Showing) state_ = InterstitialState::None;
}

double HouseAdService::screenWidth() const {
  return std::max(stage_.fullScreenWidth, stage_.fullScreenHeight);
}
double HouseAdService::screenHeight() const {
  return std::min(stage_.fullScreenWidth, stage_.fullScreenHeight);
}

bool HouseAdService::closeActive() const {
  return interstitialState() == InterstitialState::Showing && platform_.millis() - shownAt_ >= options_.closeDelayMs;
}

Graphic& HouseAdService::ensureLayer() {
  checkLayer();
  if (!layer_) {
    auto layer = std::make_unique<Graphic>();
    layer->name = LAYER_NAME;
    layer_ = &stage_.addChild(std::move(layer));
  }
  keepOnTop();
  return *layer_;
}

void HouseAdService::dropLayerIfEmpty() {
  if (!layer_ || layer_->numChildren() > 0) return;
  Graphic* layer = layer_.get();
  layer_.reset();
  stage_.removeChild(*layer);
}

// Whatever the game adds to the stage later (the promotion graphic) goes
// beneath the ads.
void HouseAdService::keepOnTop() {
  if (!layer_ || stage_.childIndex(*layer_) == static_cast<int>(stage_.numChildren()) - 1) return;
  layer_ = &stage_.addChild(stage_.removeChild(*layer_));
}

void HouseAdService::placeBanner() {
  // Scaled uniformly with the screen, hanging from the bottom centre.
  const double s = std::min(screenWidth() / DESIGN_WIDTH, screenHeight() / DESIGN_HEIGHT);
  banner_->scaleX = banner_->scaleY = s;
  banner_->x = screenWidth() / 2;
  banner_->y = screenHeight();
}

void HouseAdService::placeCard() {
  // The backdrop covers the whole screen; the card keeps its proportions in
  // the middle of it.
  Graphic* backdrop = card_->parent();
  backdrop->scaleX = screenWidth() / DESIGN_WIDTH;
  backdrop->scaleY = screenHeight() / DESIGN_HEIGHT;
  const double s = std::min(backdrop->scaleX, backdrop->scaleY);
  card_->scaleX = s / backdrop->scaleX;
  card_->scaleY = s / backdrop->scaleY;
  card_->x = DESIGN_WIDTH / 2;
  card_->y = DESIGN_HEIGHT / 2;
}

void HouseAdService::doShowBanner(BannerSize, BannerPosition) {
  checkLayer();
  if (banner_) {
    keepOnTop();
    return;
  }
  auto banner = Graphic::create("HouseBanner");
  banner->name = "HouseBanner";
  Graphic& layer = ensureLayer();
  // Beneath a card that is up: the card covers the whole screen.
  banner_ = &layer.addChildAt(std::move(banner), 0);
  placeBanner();
  bannerSub_ = banner_->clicked.connect([this](Graphic&) { platform_.openUrl(options_.pageUrl); });
}

void HouseAdService::doHideBanner() {
  checkLayer();
  if (!banner_) return;
  bannerSub_.reset();
  Graphic* banner = banner_;
  banner_ = nullptr;
  layer_->removeChild(*banner);
  dropLayerIfEmpty();
}

void HouseAdService::doLoadInterstitial() {
  if (state_ == InterstitialState::Showing) {
    loadAfterClose_ = true;
    return;
  }
  if (state_ != InterstitialState::None) return;  // loading or ready already
  state_ = InterstitialState::Loading;
  loadedAt_ = platform_.millis() + options_.loadDelayMs;
}

void HouseAdService::doShowInterstitial() {
  if (state_ != InterstitialState::Ready) return;
  state_ = InterstitialState::Showing;
  shownAt_ = platform_.millis();
  auto backdrop = Graphic::create("HouseAdBackdrop");
  backdrop->name = "HouseAdBackdrop";
  auto card = Graphic::create("HouseInterstitial");
  card->name = "HouseInterstitial";
  card_ = &backdrop->addChild(std::move(card));
  ensureLayer().addChild(std::move(backdrop));
  placeCard();
  if (Graphic* close = card_->child("close")) {
    close->gotoAndStop(CLOSE_INACTIVE_FRAME);
    cardSubs_.push_back(close->clicked.connect([this](Graphic&) {
      if (closeActive()) closeCard();
    }));
  }
  if (Graphic* link = card_->child("link"))
    cardSubs_.push_back(link->clicked.connect([this](Graphic&) { followLink(); }));
  post(Notice::Presented);
}

void HouseAdService::closeCard() {
  checkLayer();
  if (!card_) return;
  cardSubs_.clear();
  Graphic* backdrop = card_->parent();
  card_ = nullptr;
  layer_->removeChild(*backdrop);
  dropLayerIfEmpty();
  state_ = InterstitialState::None;
  post(Notice::Dismissed);
  if (loadAfterClose_) {
    loadAfterClose_ = false;
    doLoadInterstitial();
  }
}

void HouseAdService::followLink() {
  // The player leaves for the game's page; the card stays until the game
  // releases the service or the card is closed.
  platform_.openUrl(options_.pageUrl);
  post(Notice::LeftApplication);
}

void HouseAdService::doRelease() {
  doHideBanner();
  checkLayer();
  cardSubs_.clear();
  if (card_) {
    Graphic* backdrop = card_->parent();
    card_ = nullptr;
    layer_->removeChild(*backdrop);
    dropLayerIfEmpty();
  }
  state_ = InterstitialState::None;
  loadAfterClose_ = false;
}

void HouseAdService::onTick() {
  if (released()) return;
  checkLayer();
  if (state_ == InterstitialState::Loading && platform_.millis() >= loadedAt_) {
    state_ = InterstitialState::Ready;
    post(Notice::Received);
  }
  if (card_) {
    if (Graphic* close = card_->child("close"))
      close->gotoAndStop(closeActive() ? CLOSE_ACTIVE_FRAME : CLOSE_INACTIVE_FRAME);
  }
  keepOnTop();
  deliverNotices();
}

void HouseAdService::onKey(KeyEvent& event) {
  checkLayer();
  if (!card_) return;
  // The card has the screen: no key reaches the game, and Back (once the
  // close button is active) closes the card instead of leaving.
  event.preventDefault();
  event.stopImmediatePropagation();
  if ((event.key == "Back" || event.key == "Escape") && closeActive()) closeCard();
}

void HouseAdService::dumpOwn(nlohmann::json& out) const {
  nlohmann::json house = {
      {"loadDelayMs", options_.loadDelayMs},
      {"closeDelayMs", options_.closeDelayMs},
      {"closeActive", closeActive()},
      {"layerOnTop", layer() != nullptr && stage_.childIndex(*layer_) == static_cast<int>(stage_.numChildren()) - 1},
  };
  auto bounds = [](const Graphic& g) {
    Rect b = g.getBounds(nullptr);
    return nlohmann::json{{"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}};
  };
  if (layer() && banner_) house["banner"] = bounds(*banner_);
  if (layer() && card_) house["card"] = bounds(*card_);
  out["house"] = std::move(house);
}

}  // namespace ts
