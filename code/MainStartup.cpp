// Start-up: the preloader, paced by its hidden bar while the application loads,
// then, once, the start-up proper: state, sounds, ads and saved progress
// (initiateOnce), the promotion graphic above Main, the title screen, and the
// subscriptions that last for the whole run.
#include <cmath>

#include "../widgets/BigAdContainerHolder.h"
#include "Main.h"

namespace {

constexpr int RUNNING_FRAME_RATE = 30;
constexpr int PRELOADER_LAST_FRAME = 99;

// A graphic that is never shown: the flows that want the display redrawn at
// once send it a click.
class RedrawRecipient : public ts::Graphic {
 public:
  void poke() { dispatchClick(*this); }
};

}  // namespace

// The first resize has been handled: the preloader can be drawn at its size,
// and the start-up proper may run once the preloader is over.
void Main::armStartUp() {
  measured_ = true;
  if (!showPreloader) preloaderOver_ = true;
  if (!preloaderOver_ && !preloaderScreen_.get() && !preloaderSub_.active()) beginPreloader();
  if (preloaderOver_) startUp();
}

void Main::beginPreloader() {
  ts::Graphic& screen = addChild(ts::Graphic::create("preloaderScreen"));
  screen.name = "preloaderScreen";
  preloaderScreen_.show(&screen);
  timeP = 3;
  fpsP = 60;
  loadingTime = 0;
  stage_.frameRate = fpsP;
  screen.scaleX = screen.scaleY = rescaleRatio;
  Adjust(screen);
  progressSub_ = stage_.loadProgress.connect([this](double loaded, double total) { onProgress(loaded, total); });
  preloaderSub_ = stage_.enterFrame.connect([this] { updatePreloader(); });
}

void Main::onProgress(double bytesLoaded, double bytesTotal) {
  percent = bytesTotal == 0 ? NAN : roundHalfUp(bytesLoaded / bytesTotal * 100);
}

void Main::updatePreloader() {
  loadingTime += 100 / (timeP * fpsP);
  ts::Graphic* screen = preloaderScreen_.get();
  ts::Graphic* bar = screen ? screen->child("preloaderBar") : nullptr;
  if (!bar) {
    // Without its bar the preloader cannot pace itself; it ends on time.
    if (loadingTime >= PRELOADER_LAST_FRAME) endPreloader();
    return;
  }
  // A not-a-number percent compares false: the timed value is shown.
  const double shown = percent < loadingTime ? percent : std::ceil(loadingTime);
  bar->gotoAndStop(std::max(1, static_cast<int>(shown)));
  if (bar->currentFrame() >= PRELOADER_LAST_FRAME) endPreloader();
}

void Main::endPreloader() {
  preloaderSub_.reset();
  progressSub_.reset();
  preloaderOver_ = true;
  if (measured_) startUp();
}

void Main::initiateOnce() {
  setUpAds();
  soundOn = true;
  createSounds();
  applySettings();
  pauseMusicPosition = 0;
  stageFocus = true;
  stage_.focus = true;
  exitScreenPop = false;
  adsExiste = false;
  timeStep = 1.0 / 30;
  velocityIterations = 8;
  positionIterations = 3;
  startProgress();  // defaults, the saved progress, its migration, saved back
}

// The start-up proper, once.
void Main::startUp() {
  if (startedUp_) return;
  startedUp_ = true;
  stage_.frameRate = RUNNING_FRAME_RATE;
  initiateOnce();
  createBigAdContainer();
  showTitle();
  showSettingsNotice();
  addAds();
  playMusic();
  backGuardSub_.reset();
  backSub_ = stage_.keyDown.connect([this](ts::KeyEvent& e) { onBackBtn(e); });
  escapeSub_ = stage_.keyDown.connect([this](ts::KeyEvent& e) { onEscape(e); });
  // F11 is the settings' full screen too: kept for the next run.
  fullscreenSub_ = stage_.fullscreenSwitched.connect([this](bool on) {
    if (on != settings().fullscreen) changeSetting("fullscreen", on ? "on" : "off");
  });
  padSub_ = stage_.padButton.connect([this](ts::PadEvent& e) { onPadButton(e); });
  padAxisSub_ = stage_.padAxis.connect([this](ts::PadEvent& e) { onPadAxis(e); });
  activateSub_ = stage_.activated.connect([this] { onActivate(); });
  deactivateSub_ = stage_.deactivated.connect([this] { onDeactivate(); });
  pausedRecipient = std::make_unique<RedrawRecipient>();
  redrawSub_ = pausedRecipient->clicked.connect([this](ts::Graphic&) { uae(); });
}

// The promotion graphic stands above Main, not in it, so clearing Main never
// removes it.
void Main::createBigAdContainer() {
  ts::Graphic* top = parent();
  if (!top) return;
  std::unique_ptr<ts::Graphic> big = ts::Graphic::create("mobileBigAd");
  big->name = "mobileBigAd";
  big->scaleX = rescaleRatio;
  big->scaleY = rescaleRatioH;
  if (auto* panel = dynamic_cast<BigAdContainerHolder*>(big->child("container"))) panel->attach(*this, promotion_);
  bigAdContainer = &top->addChild(std::move(big));
}

void Main::showTitle() {
  // The preloader is not seen once the title is up.
  removeAllChilds(*this);
  preloaderScreen_.leave();
  showScreen(titleScreen, "TitleScreen", {"playTitle", "moreg", "settingsBtn"});
}

void Main::backToTitle() {
  removeAllChilds(*this);
  showScreen(titleScreen, "TitleScreen", {"playTitle", "moreg", "settingsBtn"});
}

void Main::uae() {
  stage_.requestRedraw();
}

void Main::renderOneFrameAtOnce() {
  if (pausedRecipient) static_cast<RedrawRecipient&>(*pausedRecipient).poke();
}
