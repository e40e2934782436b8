// The dashboard worked by a gamepad and by the mouse's right button: the same
// control state as the fingers write, and the same art shows it (the wheel
// turned, the pedals down).
#include <cmath>

#include "ScreenControl.h"

double ScreenControl::stickSteer(double deflection) {
  const double d = std::abs(deflection);
  if (!(d > PAD_DEAD_ZONE)) return 0;  // also a value that is not a number
  return std::copysign(std::min(1.0, (d - PAD_DEAD_ZONE) / (1 - PAD_DEAD_ZONE)), deflection);
}

void ScreenControl::padAxis(const ts::PadEvent& e) {
  if (e.name == "leftx") {
    padSteer_ = stickSteer(e.value);
  } else if (e.name == "righttrigger") {
    const bool held = (accHolders_ & PAD_TRIGGER) != 0;
    if (!held && e.value >= TRIGGER_PRESS) holdAccelerator(PAD_TRIGGER, true);
    if (held && e.value < TRIGGER_RELEASE) holdAccelerator(PAD_TRIGGER, false);
  } else if (e.name == "lefttrigger") {
    if (!reverseHeld_ && e.value >= TRIGGER_PRESS) holdReverse(true);
    if (reverseHeld_ && e.value < TRIGGER_RELEASE) holdReverse(false);
  }
}

void ScreenControl::padButton(const ts::PadEvent& e) {
  const bool down = e.value > 0;
  if (e.name == "a")
    holdAccelerator(PAD_A, down);
  else if (e.name == "b")
    holdBrake(PAD_B, down);
  else if (e.name == "x")
    holdBrake(PAD_X, down);
  else if (e.name == "y")
    padMap_ = down;
  else if (e.name == "dpleft" || e.name == "dpright") {
    const int way = e.name == "dpleft" ? -1 : 1;
    (way < 0 ? padLeft_ : padRight_) = down;
    if (down)
      padLock_ = way;
    else if (padLock_ == way)
      padLock_ = 0;
  }
}

void ScreenControl::secondaryButton(bool down) {
  holdAccelerator(MOUSE_RIGHT, down);
}

// The wheel follows the pad while no finger holds it: the d-pad to full lock,
// else the stick in proportion. Returns whether the pad turned the wheel this
// frame; once the pad lets go the wheel is straight at once, as the stick is.
bool ScreenControl::padSteps() {
  const double steer = padLock_ != 0 ? padLock_ : padSteer_;
  if (steer == 0 && !padSteering_) return false;
  padSteering_ = steer != 0;
  continuousAngle = steer * PAD_FULL_TURN;
  time = padSteering_ ? 0 : RETURN_DELAY;
  showWheelTurn();
  return true;
}

// As a finger on the accelerator: power in the current gear, the pedal down.
// The mouse, and the pad's A and right trigger together, each give their own
// power: the first of them to press chooses it by the gear, the last to let
// go clears it. The pedal shows pressed while anyone holds it.
void ScreenControl::holdAccelerator(unsigned holder, bool on) {
  const unsigned before = accHolders_;
  accHolders_ = on ? accHolders_ | holder : accHolders_ & ~holder;
  if (before == accHolders_) return;
  const unsigned group = holder == MOUSE_RIGHT ? MOUSE_RIGHT : PAD_A | PAD_TRIGGER;
  Power& power = holder == MOUSE_RIGHT ? mousePower_ : padPower_;
  if (on && (before & group) == 0) power = forwardGear() ? Power{true, false} : Power{false, true};
  if (!on && (accHolders_ & group) == 0) power = {};
  Graphic* acc = part("accPedal");
  if (on && before == 0) {
    if (acc) acc->gotoAndStop(2);
  } else if (!on && accHolders_ == 0) {
    if (acc && touchIDA == 0 && !reverseHeld_) acc->gotoAndStop(1);
  }
}

// The left trigger: reverse power whatever the gear, as the Down key gives.
void ScreenControl::holdReverse(bool on) {
  reverseHeld_ = on;
  padReverse_ = on;
  if (Graphic* acc = part("accPedal"))
    if (on || (touchIDA == 0 && accHolders_ == 0)) acc->gotoAndStop(on ? 2 : 1);
}

void ScreenControl::holdBrake(unsigned holder, bool on) {
  const unsigned before = brakeHolders_;
  brakeHolders_ = on ? brakeHolders_ | holder : brakeHolders_ & ~holder;
  if ((before == 0) == (brakeHolders_ == 0)) return;
  padBrake_ = brakeHolders_ != 0;
  if (Graphic* brake = part("backPedal"))
    if (brakeHolders_ != 0 || touchIDF == 0) brake->gotoAndStop(brakeHolders_ != 0 ? 2 : 1);
}
