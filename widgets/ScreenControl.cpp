#include "ScreenControl.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <numbers>

#include "../platform/Stage.h"

namespace {

// A finger that moves further than this about the pivot between two frames
// (crossing the +-180 degree seam, say) does not count as a turn.
constexpr double MAX_FRAME_TURN = 160;  // degrees
// How fast the let-go wheel comes back, per half step.
constexpr double RETURN_STEP = 20;  // degrees
// steeringWheel per degree of wheel turn.
constexpr double STEERING_PER_DEGREE = 0.001;  // radians

}  // namespace

ScreenControl::ScreenControl() : ts::Graphic("ScreenControl") {
  addedSub_ = addedToStage.connect([this] { init(); });
}

void registerScreenControl() {
  ts::Graphic::registerClass("ScreenControl", [] { return std::make_unique<ScreenControl>(); });
}

void ScreenControl::init() {
  addedSub_.reset();  // once, when first shown
  game_ = GameState::of(*this);
  ts::Stage* s = stage();
  assert(s);
  if (!s) return;
  s->touchMode = ts::TouchMode::Points;
  PI = 180 / std::numbers::pi;
  continuousAngle = rot = oldRot = accr = 0;
  time = 0;
  dragging = false;
  touchIDV = touchIDA = touchIDF = touchIDS = 0;
  if (Graphic* wheel = part("RotaryDial")) {
    ts::Point pivot = wheel->localToGlobal(ts::Point{0, 0});
    initx = pivot.x;
    inity = pivot.y;
  }
  beginSub_ = s->touchBegin.connect([this](const ts::TouchEvent& t) { TouchStart(t); });
  moveSub_ = s->touchMove.connect([this](const ts::TouchEvent& t) { TouchMove(t); });
  endSub_ = s->touchEnd.connect([this](const ts::TouchEvent& t) { TouchEnd(t); });
  padAxisSub_ = s->padAxis.connect([this](ts::PadEvent& e) { padAxis(e); });
  padButtonSub_ = s->padButton.connect([this](ts::PadEvent& e) { padButton(e); });
  secondarySub_ = s->secondaryButton.connect([this](bool down) { secondaryButton(down); });
  // A pad already held when the level starts counts from its next move.
  removedSub_ = removedFromStage.connect([this] { remove(); });
}

void ScreenControl::remove() {
  beginSub_.reset();
  moveSub_.reset();
  endSub_.reset();
  padAxisSub_.reset();
  padButtonSub_.reset();
  secondarySub_.reset();
  removedSub_.reset();
}

// Four independent tests: a touch inside several controls takes every one of
// them that is free, in this order.
void ScreenControl::TouchStart(const ts::TouchEvent& touch) {
  // Identifier 0 stands for "no finger"; the platform never sends it.
  assert(touch.id != 0);
  if (touch.id == 0) return;
  Graphic* wheel = part("RotaryDial");
  if (wheel && touchIDV == 0 && wheel->hitTestPoint(touch.x, touch.y)) {
    dragging = true;
    touchPointX = touch.x - initx;
    touchPointY = touch.y - inity;
    oldRot = arctan2(touchPointY, touchPointX) * PI;
    touchIDV = touch.id;
  }
  Graphic* acc = part("accPedal");
  if (acc && touchIDA == 0 && acc->hitTestPoint(touch.x, touch.y)) {
    fingerPower_ = forwardGear() ? Power{true, false} : Power{false, true};
    acc->gotoAndStop(2);
    touchIDA = touch.id;
  }
  Graphic* brake = part("backPedal");
  if (brake && touchIDF == 0 && brake->hitTestPoint(touch.x, touch.y)) {
    brake->gotoAndStop(2);
    fingerBrake_ = true;
    touchIDF = touch.id;
  }
  Graphic* gear = part("switchBtn");
  if (gear && touchIDS == 0 && gear->hitTestPoint(touch.x, touch.y)) {
    if (game_) game_->directionPedal = !game_->directionPedal;
    gear->gotoAndPlay(forwardGear() ? 9 : 2);
    touchIDS = touch.id;
  }
}

// The finger keeps the wheel wherever it goes; the angle is read once per
// frame, so only the last move before a frame counts.
void ScreenControl::TouchMove(const ts::TouchEvent& touch) {
  if (touchIDV == 0 || touch.id != touchIDV) return;
  touchPointX = touch.x - initx;
  touchPointY = touch.y - inity;
}

void ScreenControl::TouchEnd(const ts::TouchEvent& touch) {
  if (touch.id == 0) return;
  if (touch.id == touchIDV) {
    touchIDV = 0;
    dragging = false;
  }
  if (touch.id == touchIDA) {
    touchIDA = 0;
    if (Graphic* acc = part("accPedal"); acc && accHolders_ == 0 && !reverseHeld_) acc->gotoAndStop(1);
    fingerPower_ = {};  // whichever one the pedal set
  }
  if (touch.id == touchIDF) {
    touchIDF = 0;
    if (Graphic* brake = part("backPedal"); brake && brakeHolders_ == 0) brake->gotoAndStop(1);
    fingerBrake_ = false;
  }
  if (touch.id == touchIDS) touchIDS = 0;  // the gear stays as it is
}

void ScreenControl::step() {
  if (dragging)
    turnWheel();
  else if (padSteps())
    ;
  else if (time == RETURN_DELAY)
    returnWheel();
  else
    time += 1;
}

Controls ScreenControl::touchControls() const {
  Controls c;
  c.up = fingerPower_.up || mousePower_.up;
  c.down = fingerPower_.down || mousePower_.down;
  c.handBrake = fingerBrake_;
  c.wheel = continuousAngle * STEERING_PER_DEGREE;
  c.forward = forwardGear();
  return c;
}

Controls ScreenControl::padControls() const {
  Controls c;
  c.up = padPower_.up;
  c.down = padPower_.down || padReverse_;
  c.left = padLeft_;
  c.right = padRight_;
  c.handBrake = padBrake_;
  c.map = padMap_;
  c.forward = forwardGear();
  return c;
}

void ScreenControl::releaseAll() {
  fingerPower_ = mousePower_ = padPower_ = {};
  fingerBrake_ = padBrake_ = padReverse_ = false;
  padLeft_ = padRight_ = false;
}

// A finger exactly on the pivot has no angle (arctan2 gives NaN): such a frame
// turns the wheel by nothing, and the next angle is compared with the last
// real one. A grab that starts on the pivot has no last angle; the range test
// below fails for a NaN difference, so its first real angle only carries the
// smoothed turn on.
void ScreenControl::turnWheel() {
  time = 0;
  const double angle = arctan2(touchPointY, touchPointX) * PI;
  if (std::isnan(angle)) return;
  rot = angle;
  const double delta = rot - oldRot;
  if (-MAX_FRAME_TURN < delta && delta < MAX_FRAME_TURN) accr = (delta + accr) * 0.5;
  oldRot = rot;
  rot = std::fmod(360 + accr, 360);
  if (rot >= 180) rot -= 360;
  const double turned = continuousAngle + rot;
  // A turn that would reach the limit is dropped whole, not clamped.
  if (-MAX_TURN < turned && turned < MAX_TURN) continuousAngle = turned;
  showWheelTurn();
}

// Back toward the centre: 40 degrees a frame from the left, 20 from the right.
void ScreenControl::returnWheel() {
  if (continuousAngle < 0) {
    continuousAngle += RETURN_STEP;
    if (continuousAngle + RETURN_STEP > 0)
      continuousAngle = 0;
    else
      continuousAngle += RETURN_STEP;
  }
  if (continuousAngle > 0) {
    if (continuousAngle - RETURN_STEP < 0)
      continuousAngle = 0;
    else
      continuousAngle -= RETURN_STEP;
  }
  showWheelTurn();
}

void ScreenControl::showWheelTurn() {
  if (Graphic* wheel = part("RotaryDial")) wheel->setRotation(continuousAngle);
}

double ScreenControl::arctan2(double y, double x) {
  constexpr double q = 0.7853981633974483;  // pi/4
  constexpr double q3 = 2.356194490192345;  // 3 pi/4
  // The pivot itself has no direction; said without dividing zero by zero.
  if (x == 0 && y == 0) return std::numeric_limits<double>::quiet_NaN();
  if (y > 0) {
    if (x >= 0) return q - q * (x - y) / (x + y);
    return q3 - q * (x + y) / (y - x);
  }
  if (x >= 0) return -q + q * (x + y) / (x - y);
  return -q3 - q * (x - y) / (y + x);
}

nlohmann::json ScreenControl::dump() const {
  const Graphic* wheel = part("RotaryDial");
  return {{"continuousAngle", continuousAngle},
          {"accr", accr},
          {"time", time},
          {"dragging", dragging},
          {"touchIDV", touchIDV},
          {"touchIDA", touchIDA},
          {"touchIDF", touchIDF},
          {"touchIDS", touchIDS},
          {"initx", initx},
          {"inity", inity},
          {"RotaryDial", {{"rotation", wheel ? wheel->rotation() : 0.0}}},
          {"pad",
           {{"steer", padSteer_},
            {"lock", padLock_},
            {"accelerator", (accHolders_ & (PAD_A | PAD_TRIGGER)) != 0},
            {"reverse", reverseHeld_},
            {"brake", brakeHolders_ != 0}}},
          {"mouseAccelerator", (accHolders_ & MOUSE_RIGHT) != 0}};
}
