// The keyboard: the arrow keys and Space set the shared control state while a
// level runs (subscribed at its start, released at its tear-down). Each event
// stands on its own: a key-up clears its input whoever set it.
//
// The gamepad's buttons that are Main's (the dashboard takes the rest, see
// ScreenControl): for the whole run from start-up, Back/Select opens the exit
// prompt as the Back key does, and Start pauses and resumes a level as the
// HUD's pause button does; while a level runs, the d-pad gives full lock as
// the arrow keys do.
#include "Main.h"

namespace {

// The input a key drives, or nullptr for keys that drive nothing.
bool* inputOf(Main& main, const std::string& key) {
  if (key == "Up") return &Main::isUp;
  if (key == "Down") return &Main::isDown;
  if (key == "Left") return &main.isLeft;
  if (key == "Right") return &main.isRight;
  if (key == "Space") return &Main::spacePress;
  return nullptr;
}

}  // namespace

void Main::keyPressed_handler(const ts::KeyEvent& event) {
  if (bool* input = inputOf(*this, event.key)) *input = true;
}

void Main::keyReleased_handler(const ts::KeyEvent& event) {
  if (bool* input = inputOf(*this, event.key)) *input = false;
}

void Main::resetKeys() {
  isUp = isDown = isLeft = isRight = spacePress = false;
}

void Main::onPadButton(ts::PadEvent& event) {
  const bool down = event.value > 0;
  const bool levelRuns = updateSub_.active();
  if (event.name == "back") {
    if (!down) return;
    event.stopImmediatePropagation();
    ShowExitScreen();
  } else if (event.name == "start") {
    // The pause button lies beneath the exit prompt, out of reach.
    if (down && levelRuns && !exitScreenPop) PauseG();
  } else if (event.name == "dpleft" || event.name == "dpright") {
    if (levelRuns || !down) (event.name == "dpleft" ? isLeft : isRight) = down;
  }
}
