#include "App.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

#include "../code/Car.h"
#include "../code/CarSpecs.h"
#include "../code/LevelRun.h"
#include "../code/LevelStore.h"
#include "../platform/ArtLibrary.h"
#include "../platform/HeadlessSound.h"
#include "../platform/HouseAdService.h"
#include "../platform/Http.h"
#include "../platform/PhysicsMemory.h"
#include "../platform/Random.h"
#include "../platform/TextCatalog.h"
#include "../platform/box2d/PhysicsHeap.h"
#include "../platform/curl/CurlHttpClient.h"
#include "../platform/sdl/DeferredSound.h"
#include "../platform/sdl/SdlDataFiles.h"
#include "../platform/sdl/SdlGamepads.h"
#include "../platform/sdl/SdlLocales.h"
#include "../platform/sdl/SdlPictureDecoder.h"
#include "../platform/sdl/SdlPlatform.h"
#include "../platform/sdl/SdlSound.h"
#include "../platform/sdl/SdlSystem.h"
#include "../platform/store/ConfigFile.h"
#include "../platform/store/EncryptedFileStore.h"
#include "../platform/store/FileDataFolder.h"
#include "../widgets/BigAdContainerHolder.h"
#include "../widgets/Widgets.h"

// The saved progress: in --data-dir, else in the platform's folder for it
// (ts::progressDirectory: the user's data directory on the desktop); a
// headless run without --data-dir keeps it in memory and touches no file.
static std::unique_ptr<ts::KeyValueStore> openProgressStore(const AppOptions& options) {
  std::filesystem::path dir = options.dataDir;
  if (dir.empty() && !options.headless) dir = ts::progressDirectory();
  if (dir.empty()) return std::make_unique<ts::MemoryKeyValueStore>();
  return std::make_unique<ts::EncryptedFileStore>(dir);
}

// The ghosts of the best drives: beside the saved progress, or in memory.
static std::unique_ptr<ts::DataFolder> openDataFolder(const AppOptions& options) {
  std::filesystem::path dir = options.dataDir;
  if (dir.empty() && !options.headless) dir = ts::progressDirectory();
  if (dir.empty()) return std::make_unique<ts::MemoryDataFolder>();
  return std::make_unique<ts::FileDataFolder>(dir);
}

// The settings: in --config-dir, else in the user's configuration folder; a
// headless run without --config-dir keeps them in memory.
static std::unique_ptr<SettingsKeeper> openSettings(const AppOptions& options) {
  std::filesystem::path dir = options.configDir;
  if (dir.empty() && !options.headless) dir = ts::defaultConfigDirectory();
  auto keeper = dir.empty() ? std::make_unique<SettingsKeeper>()
                            : std::make_unique<SettingsKeeper>(std::make_unique<ts::ConfigFile>(dir));
  keeper->load();
  return keeper;
}

// The texts' language, chosen before any art is read: --lang, else the
// settings', else the system's (a headless run is English unless told, so
// that scripts read the same everywhere).
static void chooseLanguage(const AppOptions& options, const Settings& settings) {
  std::vector<std::string> preferred;
  if (!options.headless) preferred = ts::preferredLocales();
  const std::string chosen = !options.lang.empty() ? options.lang : settings.language;
  const auto available = ts::TextCatalog::available();
  if (!options.lang.empty() && std::find(available.begin(), available.end(), options.lang) == available.end())
    std::cerr << "tightspot: no texts in the language '" << options.lang << "'; English is shown\n";
  ts::TextCatalog::shared().use(ts::TextCatalog::pick(chosen, preferred, available));
}

App::App(const AppOptions& options) : options_(options) {
  // Every level's world takes its memory from the physics heap.
  ts::setPhysicsReserve(&ts::physics_heap::reserve);
  // The game is played in landscape: a portrait size is the same screen turned.
  if (options_.height > options_.width) std::swap(options_.width, options_.height);
  ts::setDataFiles(ts::openSdlDataFiles(ts::findDataRoot(options_.data)));
  auto settings = openSettings(options_);
  chooseLanguage(options_, settings->values);
  // Full screen as last chosen, unless the command line says otherwise.
  if (settings->values.fullscreen && !options_.windowed && !options_.fullscreen && !options_.headless) {
    options_.fullscreen = true;
    if (options.width == AppOptions().width && options.height == AppOptions().height)
      options_.width = options_.height = 0;
  }
  registerWidgets(carSpecs);
  if (!options_.replay.empty()) prepareReplay();
  if (!options_.seed) {
    std::random_device device;
    options_.seed = (std::uint64_t{device()} << 32) ^ device();
  }
  ts::Random::seed(*options_.seed);
  if (options_.headless && (options_.width <= 0 || options_.height <= 0)) {
    options_.width = AppOptions().width;
    options_.height = AppOptions().height;
  }
  if (options_.headless) {
    auto headless = std::make_unique<ts::HeadlessPlatform>();
    headless_ = headless.get();
    platform_ = std::move(headless);
  } else {
    auto window =
        std::make_unique<ts::SdlPlatform>(stage_, options_.width, options_.height, Main::gameName, options_.fullscreen);
    window_ = window.get();
    options_.width = window_->width();
    options_.height = window_->height();
    platform_ = std::move(window);
  }
  stage_.redrawNow = [this] { platform_->renderNow(); };
  // The ad service comes first, so its notices arrive before anything of the
  // game runs in a tick.
  std::unique_ptr<ts::AdService> ads;
  if (options_.ads == "house") {
    ts::HouseAdService::Options house;
    house.loadDelayMs = options_.adsLoadMs;
    ads = std::make_unique<ts::HouseAdService>(stage_, *platform_, house);
  }
  prepareLoading();
  // Headless runs keep time for their sounds without a device; a window plays
  // them, or keeps time silently where no audio device opens.
  auto clock = [this] { return platform_->millis(); };
  if (headless_)
    sound_ = std::make_unique<ts::HeadlessSound>(clock);
  else
    openSoundAfterFirstFrame(clock);
  auto main = std::make_unique<Main>(*platform_, stage_);
  main_ = main.get();
  main_->setAdService(std::move(ads));
  setUpPromotion();
  {
    std::unique_ptr<ts::KeyValueStore> store = openProgressStore(options_);
    store_ = store.get();
    main_->setStore(std::move(store));
  }
  main_->setDataFolder(openDataFolder(options_));
  main_->setSettings(std::move(settings));
  main_->setSoundMixer(sound_.get());
  main_->debug = options_.debugPhysics;
  main_->gameVersion = TIGHTSPOT_VERSION;
  main_->runSeed = *options_.seed;
  if (!options_.record.empty()) {
    main_->onRunEnded = [file = options_.record](const Replay& run) {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << run.write();
      if (!out) std::cerr << "tightspot: cannot write the replay to '" << file << "'\n";
    };
  }
  // A level asked for on the command line skips the preloader and the menus,
  // not the start-up proper: everything is loaded first.
  const bool direct = options_.level > 0;
  main_->showPreloader = !direct;
  if (direct)
    while (nextLoadStep_ < loadSteps_.size()) loadSteps_[nextLoadStep_++].run();
  else
    loadSub_ = stage_.enterFrame.connect([this] {
      if (nextLoadStep_ >= loadSteps_.size()) return loadSub_.reset();
      const LoadStep& step = loadSteps_[nextLoadStep_++];
      step.run();
      filesLoaded_ += step.files;
      stage_.loadProgress.emit(static_cast<double>(filesLoaded_), static_cast<double>(filesTotal_));
    });
  stage_.addChild(std::move(main));
  if (window_) warnings_ = std::make_unique<ts::AppWarnings>([this](ts::AppWarning w) { onAppWarning(w); });
  // The device reports its size once the app is on screen.
  stage_.resize(options_.width, options_.height);
  if (direct) {
    main_->currentLevel = options_.level;
    if (replay_) {
      main_->currentCar = replay_->car;
      main_->startPlayback(*replay_);
    }
    main_->playGame(main_->currentLevel);
  }
}

// The audio device is not needed before the title screen's music: it opens on
// a thread of its own once the first frame is on screen (the second tick
// begins after the first frame was presented), or at once if a sound is asked
// for earlier (a level started from the command line).
void App::openSoundAfterFirstFrame(const std::function<std::int64_t()>& clock) {
  auto deferred = std::make_unique<ts::DeferredSoundMixer>(
      [clock, gameThread = std::this_thread::get_id()] { return ts::openSoundMixer(clock, gameThread); });
  ts::DeferredSoundMixer* mixer = deferred.get();
  sound_ = std::move(deferred);
  soundOpenSub_ = stage_.betweenFrames.connect([this, mixer] {
    if (stage_.tickCount() < 2) return;
    mixer->beginOpening();
    soundOpenSub_.reset();
  });
}

// The art of the first screens comes first (the preloader is drawn with it),
// then the per-level art a file a frame, then the level data; each step counts
// its files. Bad shipped data stops the start, naming the file and the record.
void App::prepareLoading() {
  const auto artFiles = ts::dataFiles().namesUnder(ts::ArtLibrary::ART_FOLDER).size();
  const std::size_t later = ts::ArtLibrary::shared().laterFiles();
  loadSteps_.push_back({artFiles - std::min(later, artFiles), [] { ts::ArtLibrary::shared(); }});
  for (std::size_t i = 0; i < later; ++i) loadSteps_.push_back({1, [] { ts::ArtLibrary::shared().loadLater(1); }});
  loadSteps_.push_back({LevelStore::LEVEL_COUNT, [this] { main_->levelStore.loadDefault(); }});
  for (const LoadStep& step : loadSteps_) filesTotal_ += step.files;
}

// The system may end the app after this without another word. The progress
// stands as the game's last save point left it (a choice not yet saved, such
// as a car tapped in the garage, stays unsaved as on leaving); it is
// committed again, so a save that failed is written now if it can be. Going
// to the background or short of memory, the bitmaps not on screen go too.
void App::onAppWarning(ts::AppWarning warning) {
  if (store_) store_->commit();
  if (warning != ts::AppWarning::Terminating && window_) window_->dropCaches();
}

App::~App() {
  warnings_.reset();
  // The display goes before the platform it draws with and the downloads it waits for.
  while (stage_.numChildren() > 0) stage_.removeChildAt(stage_.numChildren() - 1);
  headlessPads_.reset();
}

// The feed server: --promo-server, else the build setting in a window; a
// headless run fetches nothing unless told to. --promo-dir serves files instead.
// Offline, there is no download client at all.
void App::setUpPromotion() {
  if (options_.offline) return;
  std::string server = options_.promoServer;
  if (server.empty() && (!options_.headless || !options_.promoDir.empty())) server = TIGHTSPOT_PROMO_SERVER;
  if (server.empty()) return;
  if (server.back() != '/') server += '/';
  if (!options_.promoDir.empty())
    http_ = std::make_unique<ts::DirectoryHttpClient>(options_.promoDir);
  else
    http_ = std::make_unique<ts::CurlHttpClient>();
  pictures_ = std::make_unique<ts::SdlPictureDecoder>();
  main_->setPromotion({platform_.get(), http_.get(), pictures_.get(), server});
}

void App::tickOnce() {
  if (headless_) headless_->advanceFrame(stage_.frameRate);
  if (headlessPads_) headlessPads_->pump();
  if (http_) http_->deliver();  // downloads end between frames
  stage_.tick();
}

void App::runTicks(int count) {
  for (int i = 0; i < count && !platform_->exitRequested(); ++i) {
    if (tickWatch_.before) tickWatch_.before();
    tickOnce();
    if (window_) {
      window_->pumpEvents();
      if (stage_.frameRate > 0) window_->renderer().render(stage_);
    }
    if (tickWatch_.after) tickWatch_.after();
  }
}

nlohmann::json App::dumpState() {
  nlohmann::json out = main_->dump();
  // The window: full screen, and the output's real pixels per screen pixel.
  int ow = static_cast<int>(std::lround(main_->STAGEWIDTHScale * options_.density));
  int oh = static_cast<int>(std::lround(main_->STAGEHEIGHTScale * options_.density));
  if (window_) window_->outputSize(ow, oh);
  const double density =
      std::min(static_cast<double>(ow) / main_->STAGEWIDTHScale, static_cast<double>(oh) / main_->STAGEHEIGHTScale);
  out["window"] = {{"fullscreen", platform_->fullscreen()},
                   {"outputWidth", ow},
                   {"outputHeight", oh},
                   {"density", density},
                   {"buffers", window_ ? window_->buffers() : 1}};
  return out;
}

ts::Gamepads& App::gamepads() {
  if (window_) return window_->gamepads();
  if (!headlessPads_) headlessPads_ = std::make_unique<ts::SdlGamepads>(stage_);
  return *headlessPads_;
}

std::string App::padCommand(const std::vector<std::string>& a) {
  const char* usage = "pad attach|detach, pad axis NAME VALUE, pad button NAME down|up";
  if (a.empty()) return usage;
  std::string problem;
  if (a[0] == "attach" && a.size() == 1) {
    problem = gamepads().attachVirtual();
  } else if (a[0] == "detach" && a.size() == 1) {
    problem = gamepads().detachVirtual();
  } else if (a[0] == "axis" && a.size() == 3) {
    double value = 0;
    if (!parseScriptNumber(a[2], value)) return usage;
    problem = gamepads().setVirtualAxis(a[1], value);
  } else if (a[0] == "button" && a.size() == 3 && (a[2] == "down" || a[2] == "up")) {
    problem = gamepads().setVirtualButton(a[1], a[2] == "down");
  } else {
    return usage;
  }
  // A name SDL does not know is a malformed line; a controller that is not
  // there fails the run.
  if (problem.empty() || problem.rfind("unknown", 0) == 0 || problem.find(" takes ") != std::string::npos)
    return problem;
  return "!pad " + a[0] + ": " + problem;
}

bool App::screenshot(const std::string& pngPath, std::string& error) {
  if (window_) return window_->renderer().screenshot(stage_, pngPath, error);
  if (!offscreen_)
    offscreen_ = ts::createOffscreenRenderer(main_->STAGEWIDTHScale, main_->STAGEHEIGHTScale, options_.density);
  return offscreen_->screenshot(stage_, pngPath, error);
}

void App::keyDown(const std::string& key) {
  ts::KeyEvent e = stage_.pressKey(key);
  // The Back key's default action leaves the application.
  if (key == "Back" && !e.defaultPrevented) platform_->exitApplication();
}

void App::keyUp(const std::string& key) {
  stage_.releaseKey(key);
}

void App::addGameCommands(ScriptRunner& runner) {
  // The level run's: place the car, set a game-wide variable.
  runner.addCommand("car", [this](const auto& a) { return main_->scriptCar(a); });
  runner.addCommand("set", [this](const auto& a) { return main_->scriptSet(a); });
  // The virtual gamepad.
  runner.addCommand("pad", [this](const auto& a) { return padCommand(a); });
  // Progress: save it now, as the game's save points do.
  runner.addCommand("save", [this](const auto& a) -> std::string {
    if (!a.empty()) return "save takes no arguments";
    if (!main_->progressLoaded()) return "!save: the saved progress is not loaded yet (the preloader is up)";
    main_->Save();
    return "";
  });
  runner.addCommand("wait", [this](const auto& a) { return waitNet(a); });
  runner.addCommand("ghost", [this](const auto& a) { return main_->scriptGhost(a); });
  // A setting, as the settings screen sets it (and saves it).
  runner.addCommand("settings", [this](const auto& a) { return main_->scriptSettings(a); });
  // The map held up (as its key M holds it) or let go.
  runner.addCommand("map", [this](const auto& a) -> std::string {
    if (a.size() != 1 || (a[0] != "down" && a[0] != "up")) return "map down|up";
    main_->keyboard.hold(ControlAction::Map, a[0] == "down");
    return "";
  });
}

std::string App::waitNet(const std::vector<std::string>& a) {
  double limitMs = 5000;
  if (a.size() == 1 && a[0] != "net") {
    // "wait MS": MS real milliseconds of ticks at about the real frame rate
    // (the audio device plays in real time while the ticks run).
    if (!parseScriptNumber(a[0], limitMs) || limitMs < 0 || limitMs > 600000 || limitMs != std::floor(limitMs))
      return "wait MS: MS is a whole number of milliseconds from 0 to 600000";
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(static_cast<long>(limitMs));
    for (int n = 1; !platform_->exitRequested(); ++n) {
      const auto due = start + std::chrono::milliseconds(n * 1000 / 30);
      if (due > end) break;
      std::this_thread::sleep_until(due);
      runTicks(1);
    }
    return "";
  }
  if (a.empty() || a[0] != "net" || a.size() > 2) return "wait net [MS] or wait MS";
  if (a.size() == 2 && (!parseScriptNumber(a[1], limitMs) || limitMs < 0 || limitMs != std::floor(limitMs)))
    return "wait net [MS]: MS is a whole number of milliseconds from 0 to 1e6";
  // Downloads take real time while headless ticks do not: tick at about the
  // real frame rate until nothing is in flight (at least one tick, so what
  // has arrived is delivered).
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(limitMs));
  do {
    runTicks(1);
    if (!http_ || http_->inFlight() == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / 30));
  } while (std::chrono::steady_clock::now() < until && !platform_->exitRequested());
  return "";
}

int App::runScript() {
  ScriptRunner runner(*this, std::cout, std::cerr);
  addGameCommands(runner);
  if (options_.script == "-") return runner.run(std::cin);
  std::error_code ec;
  // A directory would open, and read as nothing at all.
  const bool directory = std::filesystem::is_directory(options_.script, ec);
  std::ifstream in;
  if (!directory) in.open(options_.script);
  if (directory || !in) {
    std::cerr << "tightspot: cannot read script '" << options_.script << "'\n";
    return ScriptRunner::MALFORMED;
  }
  return runner.run(in);
}

// Reads --replay's file: a replay starts its level at once, with its car and
// seed. A file that cannot be read or is malformed leaves the reason.
bool App::prepareReplay() {
  std::ifstream in(options_.replay, std::ios::binary);
  std::error_code ec;
  const auto size = std::filesystem::file_size(options_.replay, ec);
  if (!in || ec || std::filesystem::is_directory(options_.replay, ec) || size > (64u << 20)) {
    replayProblem_ = "cannot read '" + options_.replay + "'";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string why;
  replay_ = Replay::read(text.str(), why);
  if (!replay_) {
    replayProblem_ = "'" + options_.replay + "' is not a valid replay: " + why;
    return false;
  }
  options_.level = replay_->level;
  options_.seed = replay_->seed;
  return true;
}

// Headless: the replay driven to its end, checked against what it recorded,
// and its result printed as one line of JSON.
int App::runReplay() {
  if (!replay_) {
    std::cerr << "tightspot: " << replayProblem_ << "\n";
    return ScriptRunner::MALFORMED;
  }
  Main& game = *main_;
  if (!game.playbackRefused.empty()) {
    std::cerr << "tightspot: '" << options_.replay << "' cannot be replayed: " << game.playbackRefused << "\n";
    return ScriptRunner::MALFORMED;
  }
  // The level ends in the frame after the last recorded one at the latest;
  // frames past it are a replay that does not end as it says.
  const std::size_t frames = replay_->controls.size();
  while (game.playingBack() && static_cast<std::size_t>(game.dumpReplay()["tick"].get<int>()) <= frames) runTicks(1);
  const bool ended = !game.playingBack();
  const double life = game.run->life;
  const bool won = ended && life > 0;
  const nlohmann::json result = {{"level", replay_->level},
                                 {"car", replay_->car},
                                 {"won", won},
                                 {"timeMs", static_cast<std::int64_t>(std::floor(game.run->gameTime))},
                                 {"life", life},
                                 {"stars", game.starsNow}};
  std::cout << result.dump() << "\n";
  if (!ended || won != replay_->won || result["timeMs"] != replay_->timeMs || life != replay_->life) {
    std::cerr << "tightspot: '" << options_.replay << "' does not end as it was recorded ("
              << (replay_->won ? "won" : "lost") << " in " << replay_->timeMs << " ms with life " << replay_->life
              << ")\n";
    return ScriptRunner::MALFORMED;
  }
  return ScriptRunner::OK;
}

int App::run() {
  if (!options_.replay.empty() && headless_) return runReplay();
  if (!replayProblem_.empty() || !main_->playbackRefused.empty()) {
    std::cerr << "tightspot: "
              << (replayProblem_.empty() ? "the replay cannot be played: " + main_->playbackRefused : replayProblem_)
              << "\n";
    return ScriptRunner::MALFORMED;
  }
  if (!options_.script.empty()) return runScript();
  if (window_) {
    window_->runLoop([this] {
      if (http_) http_->deliver();
    });
    return 0;
  }
  // Nothing would ever end it.
  std::cerr << "tightspot: a headless run needs --script\n";
  return ScriptRunner::MALFORMED;
}
