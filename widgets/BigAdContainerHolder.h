#pragma once
// BigAdContainerHolder: the promotion panel, child `container` of the
// `mobileBigAd` graphic that start-up keeps above Main for the whole run.
// At start it fetches the maker's feed (PromoFeed.h), downloads the pictures
// it lists for this device and category, and once every big picture has
// arrived (or failed) it sets itself up: closed at x = -700 with its `openBtn`
// tab showing. `Open` slides it to x = 0 and freezes a running level
// (the game's `bigAdContainerOn`); `Close` slides it back, lets the level go on at
// once and puts the next picture in place. Tapping the picture opens its link.
// The mini pictures are downloaded here too, for the `mobileSmallAd` tiles.
//
// Art children: `bg`, `openBtn`, `closeBtn` and `container` with the empty
// image area `ad`. x is in `mobileBigAd`'s coordinates (design pixels). The
// panel stays hidden and takes no clicks until it is set up; without a
// picture that decoded it never is.
//
// Everything runs on the game's thread: downloads complete between frames
// (Http.h), the slides run on the stage's ticks.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "../platform/Graphic.h"
#include "../platform/Http.h"
#include "../platform/Picture.h"
#include "../platform/Tween.h"
#include "../state/GameState.h"
#include "../state/PromoFeed.h"

namespace ts {
class Platform;
}

class BigAdContainerHolder : public ts::Graphic {
 public:
  // What the panel works with, given by the program (none of it owned; each
  // must outlive the panel). Without `http` or with an empty `server` nothing
  // is fetched: no panel, no mini picture.
  struct Environment {
    ts::Platform* platform = nullptr;        // the clock, the browser
    ts::HttpClient* http = nullptr;          // downloads
    ts::PictureDecoder* pictures = nullptr;  // decoding of the downloads
    std::string server;                      // the feed server, ending in '/'
  };
  Environment environment;
  // The game the panel freezes (its `bigAdContainerOn`, `exitScreenPop`) and
  // what it works with; given before the panel is first shown.
  void attach(GameState& game, const Environment& env) {
    game_ = &game;
    environment = env;
  }

  static inline const std::string FEED_PATH = "reclm/mobilegames.xml";
  static constexpr double CLOSED_X = -700, OPEN_X = 0;  // design pixels
  // The most memory the decoded pixels of all promotion pictures together may
  // take (4 bytes a pixel); a picture past it is skipped like one that does
  // not decode.
  static constexpr std::size_t MAX_PICTURE_MEMORY = std::size_t{16} << 20;
  static constexpr double SLIDE_SECONDS = 0.3;
  static constexpr double AD_WIDTH = 450, AD_HEIGHT = 350;  // in the panel's coordinates

  BigAdContainerHolder();

  // ---- the feed
  void initAD();
  void Complete(const std::string& document);
  void errorHandler();
  // ---- the pictures
  void LoadImages();
  void LoadMiniAdsImages();
  // Download `generation` of slot i has ended; `picture` is null when it
  // failed or did not decode. Only the current list's downloads fill slots;
  // every one counts.
  void ImageLoaded(int i, int generation, ts::PictureHandle picture);
  void ImageMiniAdLoaded(int i, int generation, ts::PictureHandle picture);
  // ---- the panel
  void SetupImage();
  void SetImage(int i);
  void ChangeImage();
  void initContainer();
  void Open();
  void Close();
  void MouseClickHandler();

  int randomNumber(int low = 1, int high = 21) const;
  // The first slot from `from` on (wrapping) that holds a picture, or -1.
  static int nextFilled(const std::vector<ts::PictureHandle>& slots, int from);

  // ---- fields, under their own names
  std::string XML_URL;
  std::vector<PromoImage> _images;
  int _total = 0;
  std::vector<ts::PictureHandle> _loaders;
  int _counter = 0;
  int _next = 0;
  std::string _text;
  bool mMiniAdsActive = false;
  int _delayMiniAds = 0;  // seconds
  std::vector<PromoImage> _imagesMiniAd;
  int _totalMiniAd = 0;
  std::vector<ts::PictureHandle> _loadersMiniAd;
  int _counterMiniAd = 0;
  bool mMiniAdsReady = false;
  ts::Tween mTween;

  bool isSetUp() const { return setUp_; }
  // The fields for the state dump.
  nlohmann::json dump() const;

 private:
  GameState* game_ = nullptr;
  struct Download {
    ts::HttpRequestHandle request;
    ts::Subscription done, failed;
  };
  void fetchPictures(const std::vector<PromoImage>& list, bool mini, int generation);
  // Decodes a downloaded picture, or refuses it (null) when the promotion's
  // pictures together would pass MAX_PICTURE_MEMORY.
  ts::PictureHandle decode(const std::string& bytes, const std::string& url);
  std::size_t pictureMemory_ = 0;  // bytes of decoded pixels of every picture taken

  bool started_ = false, setUp_ = false;
  int generation_ = 0, miniGeneration_ = 0;
  ts::HttpRequestHandle feedRequest_;
  ts::Subscription addedSub_, feedDoneSub_, feedFailSub_, openSub_, closeSub_, adClickSub_;
  std::vector<Download> downloads_;
  // Every picture ever held: the renderer may still hold its bitmaps.
  std::vector<ts::PictureHandle> kept_;
};

// Binds the art classes "BigAdContainerHolder" and "mobileSmallAd" to their
// widgets. Called once by Main.
void registerPromoWidgets();
