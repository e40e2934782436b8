/*
 * Shows the panel's mini pictures in turn and opens the link of the current one on a tap. The
 * first showing runs initAD, which hides the tile, shows a picture if they are ready and starts
 * the timer; TimerListener then steps _next and calls SetImage. The pictures belong to the panel,
 * which is looked up afresh each time.
 */
#include "mobileSmallAd.h"

#include "../platform/Picture.h"
#include "../platform/Platform.h"
#include "../platform/Stage.h"
#include "../state/GameState.h"
#include "BigAdContainerHolder.h"

mobileSmallAd::mobileSmallAd() : Graphic("mobileSmallAd") {
  addedSub_ = addedToStage.connect([this] {
    // addedSub_ stays connected, so this flag keeps a later showing from starting again.
    if (started_) return;
    started_ = true;
    _timer = ts::Timer();
    isInit = false;
    _next = 0;
    initAD();
  });
}

// Null outside a game, without a bigAdContainer, or when its child is of another type.
BigAdContainerHolder* mobileSmallAd::panel() const {
  const GameState* game = GameState::of(*this);
  ts::Graphic* big = game ? game->bigAdContainer.get() : nullptr;
  return big ? dynamic_cast<BigAdContainerHolder*>(big->child("container")) : nullptr;
}

void mobileSmallAd::initAD() {
  ts::Graphic* adHolder = child("adHolder");
  ts::Graphic* frame = child("frame");
  if (adHolder) adHolder->visible = false;
  if (frame) frame->visible = false;
  BigAdContainerHolder* p = panel();
  if (!p || !p->mMiniAdsActive) return;  // before the feed: nothing, ever
  if (p->mMiniAdsReady) {
    _next = p->randomNumber(0, p->_totalMiniAd - 1);
    firstTime();
    SetImage(_next);
  }
  // Starts even if the pictures are not ready, as TimerListener checks that at each tick. The cast
  // comes before the multiplication, so the milliseconds are computed in 64 bits.
  const ts::Platform* clock = p->environment.platform;
  if (p->_delayMiniAds > 0 && clock && stage())
    _timer =
        ts::Timer(*stage(), *clock, static_cast<std::int64_t>(p->_delayMiniAds) * 1000, [this] { TimerListener(); });
  removedSub_ = removedFromStage.connect([this] { deleteG(); });
}

void mobileSmallAd::TimerListener() {
  BigAdContainerHolder* p = panel();
  if (!p || !p->mMiniAdsReady || p->_totalMiniAd <= 1) return;
  _next += 1;
  // With 3 pictures the slots run 0, 1, 2 and back to 0.
  if (_next >= p->_totalMiniAd) _next = 0;
  SetImage(_next);
}

void mobileSmallAd::SetImage(int i) {
  BigAdContainerHolder* p = panel();
  ts::Graphic* adHolder = child("adHolder");
  if (!p || !adHolder) return;
  // A slot whose download failed is passed over; with none filled, nothing shows.
  const int shown = BigAdContainerHolder::nextFilled(p->_loadersMiniAd, i);
  if (shown < 0 || shown >= static_cast<int>(p->_imagesMiniAd.size())) return;
  // Keeps the slot really shown, so the next tick steps on from it and not from an empty one.
  _next = shown;
  firstTime();
  lastAD = newAD;
  newAD = &adHolder->addChild(std::make_unique<ts::PictureGraphic>(p->_loadersMiniAd[static_cast<std::size_t>(shown)]));
  // Taken out before the measuring below, or the old picture would count in the bounds.
  if (lastAD) adHolder->removeChild(*lastAD);
  lastAD = nullptr;
  adHolder->visible = true;
  if (ts::Graphic* frame = child("frame")) frame->visible = true;
  // Stretched to the area in the tile's own coordinates.
  adHolder->scaleX = adHolder->scaleY = 1;
  // Measured at scale 1, so an earlier stretch does not count: a picture 127 wide gets scaleX 2.
  const ts::Rect b = adHolder->getBounds(this);
  if (b.width > 0) adHolder->scaleX = HOLDER_WIDTH / b.width;
  if (b.height > 0) adHolder->scaleY = HOLDER_HEIGHT / b.height;
  _textMiniAd = p->_imagesMiniAd[static_cast<std::size_t>(shown)].LINK;
}

void mobileSmallAd::firstTime() {
  if (isInit) return;
  isInit = true;
  if (ts::Graphic* adHolder = child("adHolder")) {
    clickSub_ = adHolder->clicked.connect([this](ts::Graphic&) { MiniAd_MouseClickHandler(); });
    adHolder->useHandCursor = true;
  }
}

void mobileSmallAd::MiniAd_MouseClickHandler() {
  BigAdContainerHolder* p = panel();
  if (p && p->environment.platform && !_textMiniAd.empty()) p->environment.platform->openUrl(_textMiniAd);
}

void mobileSmallAd::deleteG() {
  removedSub_.reset();
  clickSub_.reset();
  _timer.stop();
}
