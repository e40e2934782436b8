/*
 * Puts the game on one of two platforms, a headless one or an SDL window, and advances it. The
 * constructor seeds the random source, then builds the platform, Main and the stage's content in
 * that order, since Main takes the platform by reference. From there run() hands control to a
 * script, the window's loop or a plain headless loop, while runTicks() lets a caller step a fixed
 * number of frames.
 */
#include "App.h"

#include <fstream>
#include <iostream>

#include "../platform/Random.h"
#include "../platform/sdl/SdlPlatform.h"

App::App(const AppOptions& options) : options_(options) {
  if (options_.seed)
    ts::Random::seed(*options_.seed);
  else
    ts::Random::seedFromDevice();
  if (options_.headless) {
    auto headless = std::make_unique<ts::HeadlessPlatform>();
    // The raw pointer is taken before ownership moves to platform_. Just one of headless_ and
    // window_ gets set, and the other methods test them to tell the modes apart.
    headless_ = headless.get();
    platform_ = std::move(headless);
  } else {
    auto window = std::make_unique<ts::SdlPlatform>(stage_, options_.width, options_.height, Main::gameName);
    window_ = window.get();
    platform_ = std::move(window);
  }
  stage_.redrawNow = [this] { platform_->renderNow(); };
  auto main = std::make_unique<Main>(*platform_, stage_);
  main_ = main.get();
  stage_.addChild(std::move(main));
  // The device reports its size once the app is on screen.
  stage_.resize(options_.width, options_.height);
}

App::~App() {
  // The display goes before the platform it draws with.
  while (stage_.numChildren() > 0) stage_.removeChildAt(stage_.numChildren() - 1);
}

void App::tickOnce() {
  if (headless_) headless_->advanceFrame();
  stage_.tick();
}

void App::runTicks(int count) {
  // An exit request is checked before each tick, so fewer than count ticks may run.
  for (int i = 0; i < count && !platform_->exitRequested(); ++i) {
    tickOnce();
    if (window_) {
      window_->pumpEvents();
      if (stage_.frameRate > 0) window_->renderer().render(stage_);
    }
  }
}

nlohmann::json App::dumpState() { return main_->dump(); }

bool App::screenshot(const std::string& pngPath, std::string& error) {
  if (window_) return window_->renderer().screenshot(stage_, pngPath, error);
  // Without a window, the first screenshot creates the offscreen renderer, and later ones reuse
  // it.
  if (!offscreen_) offscreen_ = ts::createOffscreenRenderer(Main::STAGEWIDTHScale, Main::STAGEHEIGHTScale);
  return offscreen_->screenshot(stage_, pngPath, error);
}

void App::keyDown(const std::string& key) {
  ts::KeyEvent e = stage_.pressKey(key);
  // The Back key's default action leaves the application.
  if (key == "Back" && !e.defaultPrevented) platform_->exitApplication();
}

void App::keyUp(const std::string& key) { stage_.releaseKey(key); }

void App::addGameCommands(ScriptRunner&) {}

int App::runScript() {
  ScriptRunner runner(*this, std::cout, std::cerr);
  addGameCommands(runner);
  if (options_.script == "-") return runner.run(std::cin);
  std::ifstream in(options_.script);
  if (!in) {
    std::cerr << "tightspot: cannot read script '" << options_.script << "'\n";
    // An unreadable script file returns the same code as a malformed script.
    return ScriptRunner::MALFORMED;
  }
  return runner.run(in);
}

int App::run() {
  if (!options_.script.empty()) return runScript();
  if (window_) {
    window_->runLoop();
    return 0;
  }
  while (!platform_->exitRequested()) tickOnce();
  return 0;
}
