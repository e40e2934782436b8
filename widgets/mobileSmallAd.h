#pragma once
// mobileSmallAd: a small promotion tile the art places on menu screens. It
// shows the feed's mini pictures, which the promotion panel downloads
// (the game's `bigAdContainer`'s `container`, a BigAdContainerHolder), changes to
// the next one every `_delayMiniAds` seconds of the platform's clock, and
// opens the picture's link when tapped.
//
// Art children: `adHolder` (the empty image area) and `frame` (clickThrough,
// so taps reach the picture). The tile starts when it is first put on the
// stage and stays hidden until it shows a picture; it ends when it leaves the
// stage (every showing of a screen brings a fresh tile). A delay of 0 or less
// would change the picture at every frame: the tile then keeps its first.
#include "../platform/Graphic.h"
#include "../platform/Signal.h"
#include "../platform/Timer.h"

class BigAdContainerHolder;

class mobileSmallAd : public ts::Graphic {
 public:
  static constexpr double HOLDER_WIDTH = 254, HOLDER_HEIGHT = 194;  // in the tile's coordinates

  mobileSmallAd();

  void initAD();
  void TimerListener();
  void SetImage(int i);
  void firstTime();
  void MiniAd_MouseClickHandler();
  void deleteG();

  ts::Timer _timer;  // not running: none
  bool isInit = false;
  int _next = 0;
  ts::Graphic* newAD = nullptr;   // the picture shown, in adHolder; non-owning
  ts::Graphic* lastAD = nullptr;  // the one before, while it is being replaced; non-owning
  std::string _textMiniAd;

 private:
  BigAdContainerHolder* panel() const;

  bool started_ = false;
  ts::Subscription addedSub_, removedSub_, clickSub_;
};
