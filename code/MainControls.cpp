// The controls: the keyboard's share (the arrow keys and Space, through the
// key table of KeyboardControls), held while a level runs (subscribed at its
// start, released at its tear-down); the merge of every source once a frame
// (takeControls); and the release of all of them when a bay is reached or a
// level starts (resetKeys).
//
// The gamepad's buttons that are Main's (the dashboard takes the rest, see
// ScreenControl): for the whole run from start-up, Back/Select opens the exit
// prompt as the Back key does, and Start pauses and resumes a level as the
// HUD's pause button does. While the app is in the background no pad event
// goes further than here: the pad changes nothing then.
#include "../widgets/ScreenControl.h"
#include "LevelRun.h"
#include "Main.h"

void Main::keyPressed_handler(const ts::KeyEvent& event) {
  keyboard.press(event.key);
  // The player's pause key works as the HUD's pause button, which lies
  // beneath the exit prompt and the settings, out of reach.
  if (isKeyFor("pause", event.key) && !exitScreenPop && !settingsScreen.get()) PauseG();
}

void Main::keyReleased_handler(const ts::KeyEvent& event) {
  keyboard.release(event.key);
}

ScreenControl* Main::dashboard() const {
  return dynamic_cast<ScreenControl*>(child("ScreenControl"));
}

void Main::takeControls() {
  const ScreenControl* dash = dashboard();
  Controls touch, pad;
  touch.forward = pad.forward = directionPedal;
  touch.wheel = steeringWheel;  // without a dashboard the wheel stays as it is
  if (dash) {
    touch = dash->touchControls();
    pad = dash->padControls();
  }
  controls = mergeControls(keyboard.controls(), touch, pad);
  publishControls();
}

void Main::publishControls() {
  isUp = controls.up;
  isDown = controls.down;
  isLeft = controls.left;
  isRight = controls.right;
  spacePress = controls.handBrake;
  steeringWheel = controls.wheel;
}

void Main::resetKeys() {
  keyboard.releaseAll();
  if (ScreenControl* dash = dashboard()) dash->releaseAll();
  isUp = isDown = isLeft = isRight = spacePress = false;
  controls.up = controls.down = controls.left = controls.right = controls.handBrake = false;
}

void Main::onPadButton(ts::PadEvent& event) {
  if (!stageFocus) {
    event.stopImmediatePropagation();
    return;
  }
  const bool down = event.value > 0;
  const bool levelRuns = run->running();
  if (event.name == "back") {
    if (!down) return;
    event.stopImmediatePropagation();
    ShowExitScreen();
  } else if (event.name == "start") {
    // The pause button lies beneath the exit prompt, out of reach.
    if (down && levelRuns && !exitScreenPop) PauseG();
  }
}

void Main::onPadAxis(ts::PadEvent& event) {
  if (!stageFocus) event.stopImmediatePropagation();
}
