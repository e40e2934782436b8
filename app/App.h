#pragma once
// The tightspot program: the platform (a window or headless), the stage, Main
// and, when asked for, a script that drives them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../code/Main.h"
#include "../code/ScriptRunner.h"
#include "../platform/HeadlessPlatform.h"
#include "../platform/Renderer.h"
#include "../platform/Sound.h"
#include "../platform/Stage.h"

namespace ts {
class SdlPlatform;
class AppWarnings;
enum class AppWarning;
class KeyValueStore;
class Gamepads;
class HttpClient;
class PictureDecoder;
}  // namespace ts

struct AppOptions {
  bool headless = false;
  std::string script;              // file, or "-" for standard input; empty: none
  int width = 1280, height = 720;  // 0 x 0 in full screen: the display's size
  bool fullscreen = false;
  double density = 1;  // headless: output pixels per screen pixel of the screenshots
  std::optional<std::uint64_t> seed;
  std::string dataDir;  // where saved data lives; empty: the platform's preference path (headless: memory only)
  std::string data;     // where the game's data is read from; empty: found beside the program (ts::findDataRoot)
  // Where the settings file lives; empty: the user's configuration folder
  // (headless: memory only).
  std::string configDir;
  std::string lang;       // the language of the texts; empty: the settings', else the system's
  bool windowed = false;  // --windowed: a window, whatever the settings say
  int level = 0;          // start this level at once (1 to 20); 0: the title screen
  bool debugPhysics = false;
  std::string ads = "none";       // the ad service: "none" (no ads on this device) or "house" (the game's own)
  std::int64_t adsLoadMs = 1000;  // house service: how long an interstitial takes to load
  // The promotion feed: its server (empty: the build setting in a window, none
  // headless), or a directory whose files stand in for the server.
  std::string promoServer;
  std::string promoDir;
  std::string record;    // write each finished run here, as a replay
  std::string replay;    // play this replay (headless: check it and print its result)
  bool offline = false;  // no network request at all: no feed, no pictures
};

class App : public ScriptHost {
 public:
  explicit App(const AppOptions& options);
  ~App() override;
  int run();

  Main& game() { return *main_; }
  ts::Stage& stage() { return stage_; }
  ts::Platform& platform() { return *platform_; }

  // ScriptHost
  void runTicks(int count) override;
  ts::Stage& scriptStage() override { return stage_; }
  nlohmann::json dumpState() override;
  bool screenshot(const std::string& pngPath, std::string& error) override;
  void keyDown(const std::string& key) override;
  void keyUp(const std::string& key) override;
  void loadProgress(double loaded, double total) override { stage_.loadProgress.emit(loaded, total); }
  void activate() override { stage_.activated.emit(); }
  void deactivate() override { stage_.deactivated.emit(); }
  bool finished() const override { return platform_->exitRequested(); }

  // Watches each tick that runTicks runs, for the tests, benchmarks and tools
  // that look at the game tick by tick: `before` just before the tick, `after`
  // once the tick (and, in a window, its frame) is done. Either may be empty.
  struct TickWatch {
    std::function<void()> before, after;
  };
  void watchTicks(TickWatch watch) { tickWatch_ = std::move(watch); }

  // Adds the script commands of the game's own concerns.
  void addGameCommands(ScriptRunner& runner);
  // The pads: the window's, or in a headless run SDL's game-controller layer
  // started on first use (for the virtual controller).
  ts::Gamepads& gamepads();

 private:
  int runScript();
  // --replay: the file read and its level started; headless, driven to its
  // end and its result printed.
  bool prepareReplay();
  int runReplay();
  std::string replayProblem_;  // why the replay cannot be played
  std::optional<Replay> replay_;
  void tickOnce();
  void prepareLoading();
  void openSoundAfterFirstFrame(const std::function<std::int64_t()>& clock);
  ts::Subscription soundOpenSub_;
  TickWatch tickWatch_;

  // What the game loads while the preloader shows, one step a frame, each
  // reported on the stage's load progress, counted in files.
  struct LoadStep {
    std::uintmax_t files = 0;  // its share of the load
    std::function<void()> run;
  };
  std::vector<LoadStep> loadSteps_;
  std::size_t nextLoadStep_ = 0;
  std::uintmax_t filesLoaded_ = 0, filesTotal_ = 0;
  ts::Subscription loadSub_;
  void setUpPromotion();
  // "wait net [MS]": ticks until no download is in flight.
  std::string waitNet(const std::vector<std::string>& args);

  AppOptions options_;
  ts::Stage stage_;
  std::unique_ptr<ts::Platform> platform_;
  ts::HeadlessPlatform* headless_ = nullptr;    // non-owning view of platform_ in headless runs
  ts::SdlPlatform* window_ = nullptr;           // non-owning view of platform_ with a window
  std::unique_ptr<ts::SoundMixer> sound_;       // outlives Main's sounds (the display goes first)
  std::unique_ptr<ts::Renderer> offscreen_;     // headless screenshots, made on first use
  std::unique_ptr<ts::Gamepads> headlessPads_;  // made on first use
  std::string padCommand(const std::vector<std::string>& args);
  Main* main_ = nullptr;                  // owned by the stage's display list
  std::unique_ptr<ts::HttpClient> http_;  // the promotion's downloads; none without a feed server
  std::unique_ptr<ts::PictureDecoder> pictures_;
  // The system's warnings that the app may be ended (a window's run).
  void onAppWarning(ts::AppWarning warning);
  ts::KeyValueStore* store_ = nullptr;  // Main's, non-owning
  std::unique_ptr<ts::AppWarnings> warnings_;
};
