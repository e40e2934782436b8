#pragma once
// ScreenControl: the touch dashboard of a level. A steering wheel turned by
// circling a finger around it, an accelerator, a hand brake and a
// forward/reverse switch, each following the one finger that pressed it. It
// keeps its own share of the driver's controls, and the pad's (touchControls,
// padControls; merged with the keyboard's once a frame by the level, see
// state/Controls.h); the gear switch writes directionPedal.
//
// The art "ScreenControl" has its origin at the bottom-left corner of the
// screen; the screen factory scales it by rescaleRatio and pins it there.
// Its parts: RotaryDial (turns about its own origin, the pivot), accPedal and
// backPedal (frame 1 up, 2 pressed), switchBtn (frame 1 forward; the change to
// reverse plays from frame 2, the change to forward from frame 9, each
// stopping by itself at the end of its part).
//
// A gamepad works the dashboard as a finger would, and the dashboard shows it
// (ScreenControlPad.cpp): the left stick turns the wheel in proportion to its
// deflection, the d-pad to full lock (and holds the full lock itself, as the
// arrow keys do); the right trigger or A presses
// the accelerator in the current gear, the left trigger presses it in
// reverse; B or X holds the hand brake. The mouse's right button is the
// accelerator too, so a mouse player can steer and drive at once. A finger on
// the wheel wins over the pad.
//
// Life cycle: init runs once, when the dashboard is first put on the stage;
// from then on it takes the stage's touch points and pad events until it
// leaves the stage (remove). Its step is called by the level's frame, every
// frame tick, frozen game or not.
#include <nlohmann/json_fwd.hpp>

#include "../platform/Graphic.h"
#include "../platform/Input.h"
#include "../platform/Signal.h"
#include "../state/Controls.h"
#include "../state/GameState.h"

class ScreenControl : public ts::Graphic {
 public:
  ScreenControl();

  void init();
  // Stage-wide touch handlers; positions in screen pixels.
  void TouchStart(const ts::TouchEvent& touch);
  void TouchMove(const ts::TouchEvent& touch);
  void TouchEnd(const ts::TouchEvent& touch);
  // The per-frame step: turns the wheel's finger (or the pad) into the wheel.
  void step();
  // The dashboard's own controls (fingers and the mouse: the pedals, the
  // wheel, the gear) and the pad's (its buttons, triggers and d-pad).
  Controls touchControls() const;
  Controls padControls() const;
  // Every power and brake let go, whoever holds them; the fingers and buttons
  // keep their controls, which act again when pressed anew.
  void releaseAll();
  // Ends every subscription; runs when the dashboard leaves the stage.
  void remove();

  // The angle of (x, y) about the origin in radians, (-pi, pi], by a fast
  // approximation: exact on the axes and the diagonals, within about 4.1
  // degrees elsewhere; not a number at (0, 0).
  static double arctan2(double y, double x);

  // The wheel's greatest turn either way, in degrees (never reached).
  static constexpr double MAX_TURN = 620;
  // The pad: the wheel's turn at full deflection (degrees), the stick's
  // dead zone about the centre (beyond it the turn grows in proportion from
  // 0), and how far a trigger goes down before it presses (and back before it
  // lets go).
  static constexpr double PAD_FULL_TURN = MAX_TURN - 1;
  static constexpr double PAD_DEAD_ZONE = 0.1;
  static constexpr double TRIGGER_PRESS = 0.5, TRIGGER_RELEASE = 0.4;
  // The pad's stick, its dead zone taken out: -1..1.
  static double stickSteer(double deflection);

  void padAxis(const ts::PadEvent& e);
  void padButton(const ts::PadEvent& e);
  void secondaryButton(bool down);
  // Frames the wheel waits after it was let go before it returns.
  static constexpr int RETURN_DELAY = 5;

  // Touch identifiers of the fingers holding the wheel, the accelerator, the
  // brake and the switch; 0 for none.
  int touchIDV = 0, touchIDA = 0, touchIDF = 0, touchIDS = 0;
  bool dragging = false;                    // a finger holds the wheel
  double initx = 0, inity = 0;              // the wheel's pivot, screen pixels
  double touchPointX = 0, touchPointY = 0;  // the wheel's finger about the pivot, screen pixels
  double PI = 0;                            // degrees per radian
  double oldRot = 0;                        // the finger's angle last frame, degrees
  double rot = 0;                           // the finger's angle, then this frame's turn, degrees
  double accr = 0;                          // the smoothed turn per frame, degrees
  double continuousAngle = 0;               // the wheel's total turn, degrees, clockwise positive
  int time = 0;                             // frames since the wheel was let go, up to RETURN_DELAY

  // The dashboard's fields for the state dump.
  nlohmann::json dump() const;

 private:
  // The game the dashboard drives in (found when it is first shown): its
  // gear is the game's `directionPedal`. Without one, forward.
  GameState* game_ = nullptr;
  bool forwardGear() const { return !game_ || game_->directionPedal; }
  void turnWheel();
  void returnWheel();
  void showWheelTurn();
  bool padSteps();
  // Who holds the accelerator, reverse and the brake besides the fingers.
  enum Holder : unsigned { PAD_A = 1, PAD_TRIGGER = 2, MOUSE_RIGHT = 4, PAD_B = 8, PAD_X = 16 };
  void holdAccelerator(unsigned holder, bool on);
  void holdReverse(bool on);
  void holdBrake(unsigned holder, bool on);
  unsigned accHolders_ = 0, brakeHolders_ = 0;
  bool reverseHeld_ = false;
  // The power each holder gives, chosen by the gear when it pressed.
  struct Power {
    bool up = false, down = false;
  };
  Power fingerPower_, mousePower_, padPower_;
  bool fingerBrake_ = false, padBrake_ = false;
  bool padReverse_ = false;                  // the left trigger's reverse power
  bool padLeft_ = false, padRight_ = false;  // the d-pad's full lock
  bool padMap_ = false;                      // Y holds the map up
  double padSteer_ = 0;                      // the stick, -1..1, dead zone taken out
  int padLock_ = 0;                          // the d-pad: -1 left, +1 right, 0 neither
  bool padSteering_ = false;                 // the pad turned the wheel last frame
  Graphic* part(const char* partName) const { return child(partName); }

  ts::Subscription addedSub_, removedSub_, beginSub_, moveSub_, endSub_;
  ts::Subscription padAxisSub_, padButtonSub_, secondarySub_;
};

// Binds the class name "ScreenControl" to this widget, so that
// Graphic::create("ScreenControl") makes one. Called once by Main.
void registerScreenControl();
