#pragma once
// Main: the application object. It owns everything that outlives a screen: the
// screen stack (its own children), the sounds, the ad service, progress, the
// settings, and the level played now (`run`, a LevelRun: its world, car,
// camera, HUD and frame). It is the game's GameState (derived from it) and
// hands that by reference to what it makes.
//
// The definition is split by concern, one file each (MainStartup.cpp,
// MainFlow.cpp, MainLevel.cpp, ...): docs/ARCHITECTURE.md's table "Where each
// concern lives" says which.
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "../platform/AdService.h"
#include "../platform/ChildRef.h"
#include "../platform/DataFolder.h"
#include "../platform/Graphic.h"
#include "../platform/GraphicRef.h"
#include "../platform/KeyValueStore.h"
#include "../platform/Platform.h"
#include "../platform/Sound.h"
#include "../platform/Stage.h"
#include "../state/Controls.h"
#include "../state/GameState.h"
#include "../widgets/BigAdContainerHolder.h"
#include "Ghost.h"
#include "LevelStore.h"
#include "ProgressMerge.h"
#include "Replay.h"
#include "Settings.h"
#include "Stars.h"

class b2World;
class b2Body;
class ScreenControl;
class LevelRun;

class Main : public ts::Graphic, public GameState {
 public:
  // `platform` and `stage` outlive Main. Main subscribes its start-up to being
  // added to the stage; the caller adds it and then reports the screen size.
  Main(ts::Platform& platform, ts::Stage& stage);
  ~Main() override;

  // ---- screen scaling and the screen factory (the sizes are GameState's) --
  void init();
  void resize();
  // Creates the screen of the class, scales it by its rule, optionally puts the
  // menu background behind it, and adds it to Main. Returns the screen (owned
  // by Main's display list).
  ts::Graphic* addStage(const std::string& className, bool withBackground = false);
  static bool removeAllChilds(ts::Graphic& group);
  // Centres an already scaled graphic on the screen.
  void Adjust(ts::Graphic& graphic) const;

  // A uniformly drawn whole number from low to high inclusive.
  static int randomNumber(int low = 1, int high = 21);

  // ---- scripted runs --------------------------------------------------------
  // One JSON object describing the game's state (see docs/SCRIPTING.md).
  nlohmann::json dump() const;

  ts::Platform& platform() { return platform_; }

  // ==== start-up and the preloader (MainStartup.cpp) =========================
  // Construction registers the preloader as the first thing shown; it begins
  // once the screen has been measured (the first resize), so it is never drawn
  // at scale 0. The start-up proper runs once both the preloader has ended and
  // the screen has been measured. With `showPreloader` false (set before Main
  // goes on stage: a level started from the command line, tests) the start-up
  // proper runs at the first resize.
  bool showPreloader = true;
  double timeP = 3;        // seconds the timed progress takes to reach 100
  int fpsP = 60;           // ticks a second while the preloader shows
  double loadingTime = 0;  // timed progress, percent
  double percent = NAN;    // load progress, whole percent; not a number until reported
  void onProgress(double bytesLoaded, double bytesTotal);
  void updatePreloader();
  void initiateOnce();
  bool startedUp() const { return startedUp_; }

  // ==== screen flow (MainFlow.cpp, MainOverlays.cpp) ===========================
  // A screen Main has shown, with the button subscriptions that end when it
  // is left (or simply die with it when Main is cleared).
  struct ShownScreen {
    ts::Graphic* get() const { return graphic.get(); }
    void show(ts::Graphic* screen);
    void leave();
    ts::GraphicRef graphic;
    std::vector<ts::Subscription> buttons;
  };
  ShownScreen titleScreen, instructionScreen, garageScreen, selectLevelScreen;
  ShownScreen winScreen, lostScreen, congraScreen, PauseScreen, exitScreen;
  bool stageFocus = false;  // the app is in the foreground (from start-up on)

  void showInstructions();
  void showGarage();
  void showLevelSelect();
  // A locked car or level tile tapped on the screen (MainLocked.cpp): the
  // "locked" sound and the screen's `lockNote` saying which win unlocks it.
  static constexpr int LOCK_NOTE_FRAMES = 75;
  void answerLockedTaps(ShownScreen& screen);
  void showLockNote(ShownScreen& screen, int winToUnlock);
  // Every menu and result button, the HUD's restart, the pause screen's menu
  // button and the exit prompt's buttons, by the clicked graphic's name.
  void buttonClick(ts::Graphic& clicked);
  void PauseG();
  void onBackBtn(ts::KeyEvent& key);
  void ShowExitScreen();
  void onActivate();
  void onDeactivate();
  // The immediate redraw, asked for by a click sent to pausedRecipient.
  void uae();
  void renderOneFrameAtOnce();

  // The store pages of the maker's games behind every "more games" button:
  // build settings, one per device type; only https addresses are opened.
  static const std::string MORE_GAMES_ANDROID;
  static const std::string MORE_GAMES_IOS;
  // A desktop build's page instead of either store (empty in phone builds).
  static const std::string MORE_GAMES_DESKTOP;
  static const std::string& moreGamesUrl();
  void openMoreGames();
  nlohmann::json dumpFlow() const;
  nlohmann::json focusPath() const;
  nlohmann::json dumpPad() const;

  // ==== sound and music (MainSound.cpp) =========================================
  // The mixer the sounds are made with (non-owning, outlives Main); given by
  // the program before start-up. Without one, a simulated mixer on the
  // platform's clock is made.
  void setSoundMixer(ts::SoundMixer* mixer);
  ts::SoundMixer& soundMixer();
  // Music, acc and hit, once per run; from then on the mixer's completions
  // are delivered at the start of every tick (the stage's betweenFrames).
  void createSounds();
  void playMusic();       // from pauseMusicPosition, unless playing or sound is off
  void stopMusic();       // keeps the position in pauseMusicPosition
  void soundCompletes();  // the music's natural end: again from 0
  void soundComplete();   // the engine's start-up has played: its steady part
  void stopAllSounds();   // every playback; accIsPlaying is left as it is
  void processSound();    // the HUD's soundBtn
  void soundCues();       // the level update's crash and engine cues
  void stopEngine();      // stops accCh and clears accIsPlaying
  nlohmann::json dumpSound() const;

  std::unique_ptr<ts::Sound> musicSnd, accSnd, hitSnd;
  std::shared_ptr<ts::SoundChannel> musicCh, accCh, hitCh;  // the current playbacks
  bool soundisplaying = false;                              // the music is playing
  double pauseMusicPosition = 0;                            // where the music was last stopped, ms

  // One crash, one crash sound: after it starts, the crash latch hitIsPlaying
  // is let go only once the hull has been clear of walls for CRASH_REARM_MS,
  // and never sooner than CRASH_MIN_GAP_MS after the last start.
  static constexpr std::int64_t CRASH_REARM_MS = 150;
  static constexpr std::int64_t CRASH_MIN_GAP_MS = 500;
  int crashStarts = 0;  // crash sounds started in this level
  void rearmCrash();    // in soundCues, before the crash cue
  // The engine's rate follows the car's speed: 1 at rest, rising by
  // ENGINE_RATE_PER_MPS for each metre per second up to ENGINE_RATE_MAX, the
  // step of each update taken half-way (the mixer glides between them).
  static constexpr double ENGINE_RATE_PER_MPS = 0.07;
  static constexpr double ENGINE_RATE_MAX = 1.9;
  double engineRate = 1;
  void followEngine();
  // The button click and the answer of a locked car or level tile.
  std::unique_ptr<ts::Sound> clickSnd, lockedSnd;
  void playClick();
  void playLocked();

 private:
  std::int64_t hullFreeSince_ = -1;       // clock since the hull touches no wall; -1: touching
  std::int64_t lastCrashStart_ = -10000;  // clock at the last crash sound's start
  ts::Subscription clickSub_;

 public:
 private:
  ts::GraphicRef lockNote_;
  int lockNoteFrames_ = 0;
  ts::Subscription lockNoteTick_;
  ts::SoundMixer* mixer_ = nullptr;  // non-owning, or ownMixer_
  std::unique_ptr<ts::SoundMixer> ownMixer_;
  ts::Subscription deliverSub_, musicCompleteSub_, accCompleteSub_;

 public:
  // ==== ads (MainAds.cpp) =======================================================
  // What the promotion panel downloads with; given before start-up (without
  // it there is no panel).
  void setPromotion(const BigAdContainerHolder::Environment& env) { promotion_ = env; }
  // Main holds the run's one ad service and decides when the banner shows and
  // hides and when an interstitial may come. setAdService hands it over before
  // start-up; without it the service is the one of a device without ads.
  void setAdService(std::unique_ptr<ts::AdService> service);
  void setUpAds();  // in initiateOnce: ad units, notices, the first pre-load
  bool adServiceWorks() const;
  void addAds();
  void showBanner();  // smart size, bottom centre
  void hideBanner();  // made whether or not the service works
  // Right after the results of a level's end: the armed latch shows the
  // loaded interstitial, or asks for one to be shown once it has loaded.
  void showInterstitial();
  // The service's notices.
  void onAdReceived();
  void onInterstitialOnScreen();
  void onInterstitialClosed();
  void onLeave();
  // In the update that ends a level, just before showInterstitial: arms
  // canShowInterstitial when the pacing below allows.
  void armInterstitial();
  nlohmann::json dumpAds() const;

  bool canShowInterstitial = false;        // one-shot latch: an interstitial may come
  bool showInterstitialAfterLoad = false;  // wanted as soon as one has loaded

  // When an interstitial may come: only at a level's end (won or lost), at
  // most once every INTERSTITIAL_LEVEL_ENDS level ends, no sooner than
  // INTERSTITIAL_MIN_GAP_MS after the last one, and not in the first
  // INTERSTITIAL_FIRST_AFTER_MS of the run (milliseconds of the clock since
  // start-up).
  static constexpr int INTERSTITIAL_LEVEL_ENDS = 3;
  static constexpr std::int64_t INTERSTITIAL_MIN_GAP_MS = 3 * 60 * 1000;
  static constexpr std::int64_t INTERSTITIAL_FIRST_AFTER_MS = 10 * 60 * 1000;

  // Ad-unit identifiers, a pair per device type: the banner's, then the
  // interstitial's. Build settings; these are placeholders until the network
  // issues the game's own.
  static inline const std::string ANDROID_BANNER_AD_UNIT = "placeholder-android-banner-unit";
  static inline const std::string ANDROID_INTERSTITIAL_AD_UNIT = "placeholder-android-interstitial-unit";
  static inline const std::string IOS_BANNER_AD_UNIT = "placeholder-ios-banner-unit";
  static inline const std::string IOS_INTERSTITIAL_AD_UNIT = "placeholder-ios-interstitial-unit";

 private:
  std::unique_ptr<ts::AdService> ads_ = std::make_unique<ts::NoAdService>();
  std::vector<ts::Subscription> adSubs_;
  std::int64_t adsStartedAt_ = 0;       // clock at set-up
  int levelEndsSinceInterstitial_ = 0;  // level ends since the last arming
  int interstitialsArmed_ = 0;
  std::int64_t lastInterstitialArmedAt_ = 0;
  // The result screen an interstitial is wanted over; once it is gone, an
  // interstitial that loads is not shown.
  ts::GraphicRef interstitialWantedOver_;

 public:
  // ==== the level (MainLevel.cpp, MainControls.cpp; the run: LevelRun.h) =====
  // playGame clears Main and starts the level; initiateGame builds and starts
  // it (Main must have no children) in a fresh `run`; resetLevel tears it
  // down. After resetLevel none of the level's frame handlers runs again, not
  // even later in the same tick, and the crash flag `hit` is clear.
  void playGame(int level);
  void initiateGame(int level);
  void resetLevel();
  // The level played now, or last (its results stay readable after the
  // tear-down); an empty run before the first level. Never null.
  std::unique_ptr<LevelRun> run;
  // The level has ended in its frame (lost, or over the finish line): the
  // results, then the interstitial's chance.
  void endLevel();
  // Number of bodies in the running level's world (0 without a level).
  std::size_t bodyCount() const;
  // The level geometry and par times every level is built from.
  mutable LevelStore levelStore;  // loads at its first use

  // Keyboard (MainControls.cpp): the player's keys to the control state.
  void keyPressed_handler(const ts::KeyEvent& event);
  void keyReleased_handler(const ts::KeyEvent& event);
  void resetKeys();
  bool isLeft = false, isRight = false;  // full left / right lock (keyboard, d-pad)
  // The keyboard's own share of the controls; the dashboard (and the pad
  // through it) keeps the rest. takeControls merges them (state/Controls.h)
  // into `controls`, and sets isUp, isDown, isLeft, isRight, spacePress and
  // steeringWheel from it; the level's frame calls it once a tick.
  KeyboardControls keyboard;
  Controls controls;
  void takeControls();
  // The frame's `controls` written into the game-wide names the dump and the
  // scripts read (`isUp`, `isDown`, `isLeft`, `isRight`, `spacePress`,
  // `steeringWheel`).
  void publishControls();
  ScreenControl* dashboard() const;
  // The gamepad's Back and Start (MainControls.cpp); and, while the app is in
  // the background, every pad event stopped here (onPadAxis too).
  void onPadButton(ts::PadEvent& event);
  void onPadAxis(ts::PadEvent& event);

  // Script commands: "car X Y DEG" puts the car at
  // rest at level pixels (X, Y), heading DEG degrees clockwise; "set NAME
  // VALUE" sets a game-wide variable, the car's life or the crash flag hit.
  // Each returns "" or what was wrong, ScriptRunner style.
  std::string scriptCar(const std::vector<std::string>& args);
  std::string scriptSet(const std::vector<std::string>& args);
  nlohmann::json dumpLevel() const;
  nlohmann::json dumpCar() const;
  nlohmann::json dumpGuide() const;

  // How every level runs (set at start-up).
  double timeStep = 1.0 / 30;  // seconds per world step
  int velocityIterations = 8;
  int positionIterations = 3;
  bool debug = false;  // draw the physics shapes over the level

  // Per level, set afresh by the run's initiateEveryTime.
  bool goToGarage = false;    // a win unlocked a car: the garage comes next
  bool accIsPlaying = false;  // the engine sound plays
  bool adsExiste = false;     // the banner is wanted on screen (ad policy)

  // ==== the level's end, flow, progress (MainResults.cpp, MainFlow.cpp, ...)
  // Ends the level: tears it down, shows "Win", "Congratulations" or "Lost",
  // records and saves a win.
  void showResults();
  void showWinScreen(bool lastLevel, double time, bool beaten);
  ts::Stage& stage() { return stage_; }

 private:
  ts::Subscription keyDownSub_, keyUpSub_;
  std::unique_ptr<LevelRun> endedRun_;  // the run before `run`, see initiateGame

 public:
  // -- progress
  int updateNr = 0;                                            // revision of the saved data
  std::array<int, totalCars> carAvailability = {1, 3, 6, 11};  // first level of each car
  // The saved keys, in order.
  static constexpr std::array<const char*, 5> saveData = {"currentLevel", "selectableLevel", "currentCar",
                                                          "selectableCar", "updateNr"};
  // The store behind Save and Load; in memory until setStore gives the real one
  // (before start-up).
  void setStore(std::unique_ptr<ts::KeyValueStore> store) { store_ = std::move(store); }
  ts::KeyValueStore& store() { return *store_; }
  void setProgressDefaults();
  // Refused (nothing written, false) until start-up has loaded the saved
  // progress: a save before would write the defaults over it.
  bool Save();
  bool progressLoaded() const { return progressLoaded_; }
  void Load();
  // The best times are kept under a key of their own beside the five: 20
  // values of 4 bytes each in the same big-endian form, level 1 first, whole
  // milliseconds, 0 for no time yet. A save without it has no times yet.
  static constexpr const char* bestTimesKey = "bestTimes";
  static constexpr int MAX_BEST_TIME = progress_merge::MAX_BEST_TIME;  // a day: longer is damaged data
  // After a win of currentLevel in `milliseconds`: keeps it when it is the
  // level's first time or beats its best; true when it beat an earlier best.
  bool recordBestTime(double milliseconds);
  bool newBestTime = false;  // the last win beat the level's earlier best
  void loadBestTimes();
  // The stars are one more key in the same form: 20 values, level 1 first,
  // each 0 to 3, the most ever earned in the level. A save without it has
  // none yet.
  static constexpr const char* starsKey = "stars";
  void loadStars();
  // After a level's end: starsNow := the stars of that end; a win keeps them
  // in `stars` when they are more than the level had.
  void recordStars(const stars::Earned& earned);
  int starsTotal() const;   // of all levels, out of 3 x 20
  int starsNow = 0;         // the stars of the level that ended last
  stars::Earned earnedNow;  // which ones
  // At a level's end, before its result screen: works out the stars of the
  // drive (none for a loss), and with `keep` records them.
  void endStars(bool won, bool keep = true);
  // On a result screen that has them: the stars `star1`..`star3` appear in
  // turn, `starsNeed` says what the missing ones need, `starsTotal` shows the
  // total ("★ 23 / 60").
  void showStars(ShownScreen& screen);
  std::string starsTotalText() const;
  // Start-up: defaults, Load, the one-time migration, the checks of the
  // values against each other, Save.
  void startProgress();
  // A won level that is not the last: may unlock the next level and a car.
  void recordWin();
  nlohmann::json dumpProgress() const;
  // The last Save: whether one was made, whether it reached the store, and
  // why not (the store's reason).
  struct SaveResult {
    bool made = false, ok = false;
    std::string reason;
  };
  const SaveResult& lastSave() const { return lastSave_; }
  // A failed Save (or a damaged save set aside at start-up) puts the notice
  // "SaveNotice" on top of the screen shown then, or of the next one if that
  // goes before a frame; addStage calls this after every screen it adds, which also
  // keeps a notice already shown above the screen's later parts. It goes
  // with its screen, or after 8 seconds.
  void showSaveNotice();
  ShownScreen saveNotice;  // the notice while shown
  nlohmann::json dumpViewport() const;

  // -- replays (MainReplay.cpp)
  // The game's version, written into recordings; and the seed of the run's
  // random source (both given by the program).
  std::string gameVersion = "unknown";
  std::uint64_t runSeed = 0;
  // The fingerprint of the running level's world as built: bodies, shapes,
  // joints, the car's tuning, the step, and the physics version of the code.
  std::uint32_t physicsFingerprint() const;
  void startReplayFrame();  // at a level's start, once its world is built
  void replayFrame();       // in each level frame that runs, before the drive
  void endRecording(bool won);
  // The next level started drives `replay` (the program sets the level and
  // the car); `instant`: the instant replay of "Win".
  void startPlayback(const Replay& replay, bool instant = false);
  bool playingBack() const;
  void setReplaySpeed(int speed);  // 1 or 2 level frames a tick
  void watchReplay();              // "Win"'s watchBtn
  void endInstantReplay();
  void dropPlayback();  // a replay being driven ends where it is (the car chosen before it again)
  nlohmann::json dumpReplay() const;
  // Each run that ends, recorded (not a playback's): for --record.
  std::function<void(const Replay&)> onRunEnded;
  std::optional<Replay> lastRun;  // the run that ended last
  int replaySpeed = 1;
  std::string playbackRefused;  // why the last playback asked for was not driven

 private:
  Replay recording_;
  std::optional<Replay> playback_;
  bool instantReplay_ = false;
  bool instantReplayEnded_ = false;  // in the update it ended in, for the ad policy
  bool lastResultBeaten_ = false;
  int replayTick_ = 0;
  double clockAtFrame_ = 0;  // the level clock when the frame last recorded began
  void closeClockStep();
  int carBeforeReplay_ = 1;
  ShownScreen replayBar_;
  ts::Subscription replaySpeedSub_, replayKeySub_;

 public:
  // -- the ghost of the best drive (MainGhost.cpp)
  // The data folder the ghosts are kept in; in memory until given (before
  // start-up).
  void setDataFolder(std::unique_ptr<ts::DataFolder> folder);
  ts::DataFolder& dataFolder() { return *dataFolder_; }
  // At a level's start, with the car built: the drive's poses begin with the
  // start, the level's ghost (from its file, once per level) is shown.
  void startGhost();
  // After each world step: the car's pose is kept and the ghost moves on.
  void ghostStep();
  // At a win, once the best time is recorded: a drive that set the level's
  // best becomes its ghost.
  void keepGhost();
  void showGhost(bool on);  // ghostOn, for the ghost shown now too
  std::string scriptGhost(const std::vector<std::string>& args);
  nlohmann::json dumpGhost() const;
  ts::Graphic* ghostGraphic() const;     // the ghost in the running level, or nullptr
  std::vector<GhostPose> drivePoses;     // of the drive under way (or just ended)
  std::optional<GhostTrack> ghostTrack;  // the ghost of the level played last
  int ghostTick = 0;                     // world steps of the drive under way

 private:
  void placeGhost();
  std::unique_ptr<ts::DataFolder> dataFolder_ = std::make_unique<ts::MemoryDataFolder>();
  ts::GraphicRef ghostGraphic_;  // see ghostGraphic()
  std::unique_ptr<ts::KeyValueStore> store_ = std::make_unique<ts::MemoryKeyValueStore>();
  SaveResult lastSave_;
  bool saveNoticeDue_ = false;
  bool progressLoaded_ = false;  // startProgress has read the saved progress
  std::string noticeText_;       // what the notice says: the last failed save, or a damaged save set aside
  ts::Subscription saveNoticeFrame_;
  int saveNoticeFrames_ = 0;
  void placeSaveNotice(ts::Graphic& notice);
  // Start-up, after Load and the migration: saved values that contradict
  // each other fall back to their defaults, as damaged ones do.
  void checkLoadedProgress();
  ts::Subscription scrollSub_;
  // Shows the screen of the class (on the menu background when asked) and
  // subscribes the named buttons to buttonClick.
  void showScreen(ShownScreen& screen, const char* className, std::initializer_list<const char*> buttons,
                  bool withBackground = true);
  void showResultScreen(ShownScreen& screen, const char* className, std::initializer_list<const char*> buttons) {
    showScreen(screen, className, buttons);
  }

 public:
  // ==== the player's settings (MainSettings.cpp) ==============================
  // The values and the file they live in; handed over by the program before
  // start-up (the file is read there, before the art, for the language).
  // Without it, settings of their defaults kept in memory.
  void setSettings(std::unique_ptr<SettingsKeeper> keeper);
  SettingsKeeper& settingsKeeper() { return *settings_; }
  Settings& settings() { return settings_->values; }
  // Puts every setting that acts at once into effect: the volumes and mute,
  // full screen.
  void applySettings();
  void applySoundSettings();
  void applyDashboardSettings();  // the running level's dashboard, at once
  void applyKeyBindings();        // the keyboard's key table
  // Whether `key` is one of the player's keys for the action ("pause").
  bool isKeyFor(const std::string& action, const std::string& key);
  // The gains given to the mixer, 0..1: volume / 100, 0 while muted.
  double musicGain() const;
  double effectsGain() const;
  // Changes one setting as the settings screen does, applies and saves it;
  // returns "" or why it was refused. The script command "settings KEY VALUE".
  std::string changeSetting(const std::string& key, const std::string& value);
  std::string scriptSettings(const std::vector<std::string>& args);
  nlohmann::json dumpSettings() const;
  // The settings screen, over the title or the pause screen (modal), and its
  // page of keys; back closes the page, then the screen.
  void showSettings();
  void showKeySettings();
  bool settingsBack();  // Escape on the settings: one page back; false when none is open
  void closeSettings();
  ShownScreen settingsScreen, keysScreen;
  // Hooks for parts that may not exist: a ghost car, a map overview. The
  // screen shows their settings only when they do.
  static constexpr bool ghostAvailable = true;
  static constexpr bool mapAvailable = true;  // M, the HUD's map button, the pad's Y
  // The dashboard's side and size settings, read by the level's dashboard.
  bool dashboardLeftHanded() const { return settings_->values.dashboard == "left"; }
  double dashboardScale() const { return settings_->values.dashboardScale(); }

 private:
  std::unique_ptr<SettingsKeeper> settings_ = std::make_unique<SettingsKeeper>();
  std::string waitingFor_;  // the key slot waiting for a key ("left2": its second), or ""
  std::string keysMessage_;
  ts::Subscription keyCaptureSub_, escapeSub_, fullscreenSub_;
  // The notice that the settings file could not be used, on the title.
  ShownScreen settingsNotice_;
  ts::Subscription settingsNoticeSub_;
  int settingsNoticeFrames_ = 0;
  void showSettingsNotice();
  void refreshSettingsScreen();
  void refreshKeysScreen();
  void settingsClick(const std::string& name);
  void keysClick(const std::string& name);
  void onCaptureKey(ts::KeyEvent& key);
  void onEscape(ts::KeyEvent& key);
  void restoreModal();

 private:
  void armStartUp();
  void beginPreloader();
  void endPreloader();
  void startUp();
  void showTitle();
  void backToTitle();  // from the instructions
  void createBigAdContainer();
  BigAdContainerHolder::Environment promotion_;
  void closeExitScreen();

  ts::Platform& platform_;
  ts::Stage& stage_;
  ts::Subscription initSub_, resizeSub_;
  ts::Subscription preloaderSub_, progressSub_;
  ts::Subscription padSub_, padAxisSub_;
  ts::Subscription backGuardSub_, backSub_, activateSub_, deactivateSub_, redrawSub_;
  ShownScreen preloaderScreen_;
  std::unique_ptr<ts::Graphic> pausedRecipient;  // never shown; its clicks ask for the immediate redraw
  bool measured_ = false, preloaderOver_ = false, startedUp_ = false;
};

// Rounding half up, floor(x + 0.5), also for negative values.
double roundHalfUp(double x);
