// Main's side of a level: starting one (a fresh LevelRun each time), the
// keyboard while it runs, its tear-down, and its end (the results, then the
// interstitial's chance).
#include <cassert>

#include "LevelRun.h"
#include "Main.h"

void Main::playGame(int level) {
  removeAllChilds(*this);
  initiateGame(level);
}

void Main::initiateGame(int level) {
  // Every caller has torn the previous level down; a level still running here
  // is a mistake, mended by tearing it down now.
  assert(!run->running() && "initiateGame while a level runs");
  if (run->running()) resetLevel();
  // The run that ended stays until the next start: a handler of its own may
  // still be on the stack when a new level starts from it.
  endedRun_ = std::move(run);
  run = std::make_unique<LevelRun>(*this);
  run->build(level);
  keyDownSub_ = stage_.keyDown.connect([this](ts::KeyEvent& e) { keyPressed_handler(e); });
  keyUpSub_ = stage_.keyUp.connect([this](ts::KeyEvent& e) { keyReleased_handler(e); });
  stage_.focus = true;
}

void Main::resetLevel() {
  keyDownSub_.reset();
  keyUpSub_.reset();
  run->tearDown();
}

void Main::endLevel() {
  showResults();
  armInterstitial();
  showInterstitial();
}

std::size_t Main::bodyCount() const {
  return run->bodyCount();
}
