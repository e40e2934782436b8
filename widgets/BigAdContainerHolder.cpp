/*
 * Fetches a feed of promotion pictures, downloads what it lists and shows one picture at a time in
 * a sliding panel. The first time the panel reaches the stage it asks for the feed. Each parsed
 * list then starts its downloads, and every ended download is counted until the count reaches the
 * list's length, which sets the panel up or marks the mini pictures ready. Slots in the loader
 * vectors share their index with the feed's list, so picture and link stay paired. Opening and
 * closing share the game's freeze flag and a single tween.
 */
#include "BigAdContainerHolder.h"

#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>

#include "../platform/Platform.h"
#include "../platform/Random.h"
#include "../platform/Stage.h"
#include "../state/GameState.h"
#include "mobileSmallAd.h"

void registerPromoWidgets() {
  ts::Graphic::registerClass("BigAdContainerHolder", [] { return std::make_unique<BigAdContainerHolder>(); });
  ts::Graphic::registerClass("mobileSmallAd", [] { return std::make_unique<mobileSmallAd>(); });
}

BigAdContainerHolder::BigAdContainerHolder() : Graphic("BigAdContainerHolder") {
  // Hidden and inactive until set up, whatever the art says.
  visible = false;
  mouseEnabled = mouseChildren = false;
  // The signal can fire again if the panel is taken off the stage and put back; `started_` keeps
  // the feed from being fetched twice.
  addedSub_ = addedToStage.connect([this] {
    if (started_) return;
    started_ = true;
    initAD();
  });
}

int BigAdContainerHolder::randomNumber(int low, int high) const {
  // Both ends are included: for 1000 to 9999 there are 9000 values, so a draw of 0.5 gives 4500 +
  // 1000 = 5500.
  return static_cast<int>(std::floor(ts::Random::next01() * (1 + high - low))) + low;
}

int BigAdContainerHolder::nextFilled(const std::vector<ts::PictureHandle>& slots, int from) {
  const int n = static_cast<int>(slots.size());
  for (int k = 0; k < n; ++k) {
    // The second modulo keeps the index in range for a negative `from`: with three slots, -1
    // becomes 2. An empty vector skips the loop, so nothing is divided by zero.
    const int i = ((from + k) % n + n) % n;
    if (slots[static_cast<std::size_t>(i)]) return i;
  }
  return -1;
}

// ---- the feed -----------------------------------------------------------

void BigAdContainerHolder::initAD() {
  if (!environment.http || environment.server.empty()) return;
  // The changing number makes the address vary, so a cache keyed on the whole address seldom
  // answers with an old feed.
  XML_URL = environment.server + FEED_PATH + "?" + std::to_string(randomNumber(1000, 9999));
  feedRequest_ = environment.http->getText(XML_URL);
  feedDoneSub_ = feedRequest_->completed.connect([this](const std::string& document) { Complete(document); });
  feedFailSub_ = feedRequest_->failed.connect([this](const std::string&) { errorHandler(); });
}

// Also the clean-up after a feed that did arrive: Complete calls it once the document has been
// parsed.
void BigAdContainerHolder::errorHandler() {
  // Without the feed there is no panel and no mini picture; a machine
  // without a network is not worth a message.
  feedDoneSub_.reset();
  feedFailSub_.reset();
  feedRequest_.reset();
}

void BigAdContainerHolder::Complete(const std::string& document) {
  const PromoFeed feed =
      parsePromoFeed(document, PromoFilter{GameState::TYPE_DEVICE, GameState::TYPE_CATEGORY, GameState::gameName});
  for (const std::string& problem : feed.problems)
    std::cerr << "tightspot: promotion feed '" << XML_URL << "': " << problem << "\n";
  errorHandler();  // the request is done with
  // Each list replaces the one before it, so the fields end up describing the last list, while
  // downloads begun for earlier lists still run and report under their older generation.
  for (const auto& list : feed.bigLists) {
    _images = list;
    _total = static_cast<int>(list.size());
    LoadImages();
  }
  if (feed.miniActive) {
    mMiniAdsActive = true;
    _delayMiniAds = feed.delayMiniAds;
  }
  for (const auto& list : feed.miniLists) {
    _imagesMiniAd = list;
    _totalMiniAd = static_cast<int>(list.size());
    LoadMiniAdsImages();
  }
}

// ---- the pictures -----------------------------------------------------------

ts::PictureHandle BigAdContainerHolder::decode(const std::string& bytes, const std::string& url) {
  // Measured by the header before anything is decoded.
  ts::PictureInfo info;
  std::string error;
  std::size_t memory = 0;
  if (ts::readPictureHeader(bytes, info, error)) {
    // Widened before multiplying, so large dimensions do not overflow int. A 1024 x 1024 picture
    // counts 4 MiB, so four of them just fit the limit. A header that cannot be read leaves 0
    // here, and the decoder decides.
    memory = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height) * 4;
    if (pictureMemory_ + memory > MAX_PICTURE_MEMORY) {
      std::cerr << "tightspot: promotion picture '" << url << "' is skipped: with it the promotion's pictures would "
                << "take more than " << (MAX_PICTURE_MEMORY >> 20) << " MiB\n";
      return nullptr;
    }
  }
  ts::SizeOnlyPictureDecoder sizeOnly;
  ts::PictureHandle picture =
      environment.pictures ? environment.pictures->decode(bytes, url) : sizeOnly.decode(bytes, url);
  // Charged only for a picture that decoded, and never given back, because `kept_` holds on to
  // every picture.
  if (picture) pictureMemory_ += memory;
  return picture;
}

void BigAdContainerHolder::fetchPictures(const std::vector<PromoImage>& list, bool mini, int generation) {
  // All at once; a failed download counts like one that does not decode.
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    Download d;
    // A copy, because the handlers run later, when a following list may have replaced the one this
    // address came from.
    const std::string url = list[static_cast<std::size_t>(i)].URL;
    d.request = environment.http->getBytes(url);
    // Slot and generation are captured by value, so each download reports what it was started for,
    // not what is current when it ends.
    auto loaded = [this, i, mini, generation](ts::PictureHandle picture) {
      mini ? ImageMiniAdLoaded(i, generation, std::move(picture)) : ImageLoaded(i, generation, std::move(picture));
    };
    d.done =
        d.request->completed.connect([this, loaded, url](const std::string& bytes) { loaded(decode(bytes, url)); });
    d.failed = d.request->failed.connect([this, loaded, url](const std::string& why) {
      std::cerr << "tightspot: promotion picture '" << url << "': " << why << "\n";
      loaded(nullptr);
    });
    // The subscriptions must outlive this loop for the handlers to be called, so they move into a
    // member along with the request.
    downloads_.push_back(std::move(d));
  }
}

void BigAdContainerHolder::LoadImages() {
  _counter = 0;
  // Every slot exists, empty, before a download starts, so arrivals can fill them in any order.
  _loaders.assign(static_cast<std::size_t>(_total), nullptr);
  if (environment.http) fetchPictures(_images, false, ++generation_);
}

void BigAdContainerHolder::LoadMiniAdsImages() {
  _counterMiniAd = 0;
  _loadersMiniAd.assign(static_cast<std::size_t>(_totalMiniAd), nullptr);
  if (environment.http) fetchPictures(_imagesMiniAd, true, ++miniGeneration_);
}

void BigAdContainerHolder::ImageLoaded(int i, int generation, ts::PictureHandle picture) {
  if (picture) kept_.push_back(picture);
  // An earlier list's picture belongs to another link: it counts, it is not shown.
  if (picture && generation == generation_ && i >= 0 && i < _total) _loaders[static_cast<std::size_t>(i)] = picture;
  _counter += 1;
  // Equality lets set-up run on the one arrival that completes the count. An empty list starts no
  // download and so never gets here.
  if (_counter == _total) SetupImage();
}

void BigAdContainerHolder::ImageMiniAdLoaded(int i, int generation, ts::PictureHandle picture) {
  if (picture) kept_.push_back(picture);
  if (picture && generation == miniGeneration_ && i >= 0 && i < _totalMiniAd)
    _loadersMiniAd[static_cast<std::size_t>(i)] = picture;
  _counterMiniAd += 1;
  // Ready means that enough downloads have ended, not that any succeeded; the slots may still all
  // be empty.
  if (_counterMiniAd == _totalMiniAd) mMiniAdsReady = true;
}

// ---- the panel -----------------------------------------------------------

void BigAdContainerHolder::SetupImage() {
  // With no picture that decoded there is nothing to promote.
  if (nextFilled(_loaders, 0) < 0) return;
  // The random slot may be empty, so the search moves on from it: if 2 is drawn and only 0 and 3
  // are filled, 3 is shown.
  _next = nextFilled(_loaders, randomNumber(0, _total - 1));
  if (ts::Graphic* ad = find("container/ad")) {
    adClickSub_ = ad->clicked.connect([this](ts::Graphic&) { MouseClickHandler(); });
    ad->useHandCursor = true;
  }
  SetImage(_next);
  initContainer();
}

void BigAdContainerHolder::SetImage(int i) {
  ts::Graphic* ad = find("container/ad");
  if (!ad || i < 0 || i >= _total || !_loaders[static_cast<std::size_t>(i)]) return;
  ad->addChild(std::make_unique<ts::PictureGraphic>(_loaders[static_cast<std::size_t>(i)]));
  // Stretched to the area, whatever the picture's proportions.
  ad->scaleX = ad->scaleY = 1;
  // Measured at scale 1, or the previous picture's stretch would distort the result. A picture 900
  // wide and 700 high gets 0.5 both ways.
  const ts::Rect b = ad->getBounds(this);
  if (b.width > 0) ad->scaleX = AD_WIDTH / b.width;
  if (b.height > 0) ad->scaleY = AD_HEIGHT / b.height;
  _text = _images[static_cast<std::size_t>(i)].LINK;
}

void BigAdContainerHolder::ChangeImage() {
  ts::Graphic* ad = find("container/ad");
  if (ad)
    while (ad->numChildren() > 0) ad->removeChildAt(ad->numChildren() - 1);
  // Wraps past the end, so slot 2 of three is followed by 0. With a single filled slot the same
  // picture comes back.
  const int next = nextFilled(_loaders, _total > 0 ? (_next + 1) % _total : 0);
  if (next < 0) return;
  _next = next;
  SetImage(_next);
}

void BigAdContainerHolder::initContainer() {
  setUp_ = true;
  visible = true;
  // `mouseEnabled` stays false from the constructor: the buttons and the picture take clicks, the
  // panel itself does not.
  mouseChildren = true;
  x = CLOSED_X;
  ts::Graphic* openBtn = child("openBtn");
  ts::Graphic* closeBtn = child("closeBtn");
  if (openBtn) {
    openBtn->visible = true;
    openSub_ = openBtn->clicked.connect([this](ts::Graphic&) { Open(); });
  }
  if (closeBtn) {
    closeBtn->gotoAndStop(1);
    closeBtn->visible = false;
    closeSub_ = closeBtn->clicked.connect([this](ts::Graphic&) { Close(); });
  }
}

// A tap during the exit prompt is dropped, not remembered; the player has to tap again afterwards.
void BigAdContainerHolder::Open() {
  // The exit prompt stays above everything: the panel waits until it goes.
  if (game_ && game_->exitScreenPop) return;
  if (game_) game_->bigAdContainerOn = true;  // a running level freezes at once
  if (ts::Graphic* openBtn = child("openBtn")) openBtn->visible = false;
  if (ts::Graphic* closeBtn = child("closeBtn")) closeBtn->visible = true;
  if (ts::Stage* s = stage())
    mTween = ts::Tween(*s, *this, ts::TweenProperty::X, OPEN_X, SLIDE_SECONDS, ts::Easing::EaseInOut);
}

void BigAdContainerHolder::Close() {
  if (game_) game_->bigAdContainerOn = false;  // the level goes on while the panel slides out
  if (ts::Graphic* openBtn = child("openBtn")) openBtn->visible = true;
  if (ts::Graphic* closeBtn = child("closeBtn")) closeBtn->visible = false;
  if (ts::Stage* s = stage())
    mTween = ts::Tween(*s, *this, ts::TweenProperty::X, CLOSED_X, SLIDE_SECONDS, ts::Easing::EaseInOut);
  // Runs as the slide starts, without waiting for it to end, and puts the matching link in
  // `_text`.
  ChangeImage();
}

void BigAdContainerHolder::MouseClickHandler() {
  if (environment.platform && !_text.empty()) environment.platform->openUrl(_text);
}

nlohmann::json BigAdContainerHolder::dump() const {
  auto titles = [](const std::vector<PromoImage>& list) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& image : list) out.push_back({{"TITLE", image.TITLE}, {"URL", image.URL}, {"LINK", image.LINK}});
    return out;
  };
  auto slots = [](const std::vector<ts::PictureHandle>& list) {
    nlohmann::json out = nlohmann::json::array();
    // An empty slot is written as null rather than left out, so positions still match the list of
    // images.
    for (const auto& p : list)
      out.push_back(p ? nlohmann::json{{"width", p->width()}, {"height", p->height()}} : nullptr);
    return out;
  };
  return {{"XML_URL", XML_URL},
          {"_images", titles(_images)},
          {"_total", _total},
          {"_loaders", slots(_loaders)},
          {"_counter", _counter},
          {"_next", _next},
          {"_text", _text},
          {"mMiniAdsActive", mMiniAdsActive},
          {"_delayMiniAds", _delayMiniAds},
          {"_imagesMiniAd", titles(_imagesMiniAd)},
          {"_totalMiniAd", _totalMiniAd},
          {"_loadersMiniAd", slots(_loadersMiniAd)},
          {"_counterMiniAd", _counterMiniAd},
          {"mMiniAdsReady", mMiniAdsReady},
          {"mTween", mTween.running()},
          {"setUp", setUp_}};
}
