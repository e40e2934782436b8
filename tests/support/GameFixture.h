#pragma once
// A game on a headless platform, measured at the given screen size, for tests
// that need Main and its screens. By default the start-up proper runs at once
// (the title is up when the fixture is made); with `preloader` set the game
// comes up as a player's does, through the preloader.
#include <memory>

#include "code/Main.h"
#include "platform/HeadlessPlatform.h"
#include "platform/Stage.h"

struct GameFixture {
  ts::HeadlessPlatform platform;
  ts::Stage stage;
  Main* main = nullptr;  // owned by the stage

  explicit GameFixture(int width = 1280, int height = 720, bool preloader = false) {
    auto m = std::make_unique<Main>(platform, stage);
    main = m.get();
    main->showPreloader = preloader;
    stage.addChild(std::move(m));
    stage.resize(width, height);
  }
  ~GameFixture() {
    while (stage.numChildren() > 0) stage.removeChildAt(stage.numChildren() - 1);
  }
  // One frame: virtual time passes and the stage ticks.
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      platform.advanceFrame(stage.frameRate);
      stage.tick();
    }
  }
};
