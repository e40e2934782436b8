#pragma once
// ScreenControl: the touch dashboard of a level. A steering wheel turned by
// circling a finger around it, an accelerator, a hand brake and a
// forward/reverse switch, each following the one finger that pressed it. It
// writes the shared control state of Main (isUp, isDown, spacePress,
// steeringWheel, directionPedal).
//
// The art "ScreenControl" has its origin at the bottom-left corner of the
// screen; the screen factory scales it by rescaleRatio and pins it there.
// Its parts: RotaryDial (turns about its own origin, the pivot), accPedal and
// backPedal (frame 1 up, 2 pressed), switchBtn (frame 1 forward; the change to
// reverse plays from frame 2, the change to forward from frame 9, each
// stopping by itself at the end of its part).
//
// Life cycle: init runs once, when the dashboard is first put on the stage;
// from then on it takes the stage's touch points and steps every frame tick,
// frozen game or not, until it leaves the stage (remove).
#include <nlohmann/json_fwd.hpp>

#include "../platform/Graphic.h"
#include "../platform/Input.h"
#include "../platform/Signal.h"

class ScreenControl : public ts::Graphic {
 public:
  ScreenControl();

  void init();
  // Stage-wide touch handlers; positions in screen pixels.
  void TouchStart(const ts::TouchEvent& touch);
  void TouchMove(const ts::TouchEvent& touch);
  void TouchEnd(const ts::TouchEvent& touch);
  // The per-frame step: turns the wheel's finger into steeringWheel.
  void step();
  // Ends every subscription; runs when the dashboard leaves the stage.
  void remove();

  // The angle of (x, y) about the origin in radians, (-pi, pi], by a fast
  // approximation: exact on the axes and the diagonals, within about 4.1
  // degrees elsewhere; not a number at (0, 0).
  static double arctan2(double y, double x);

  // The wheel's greatest turn either way, in degrees (never reached).
  static constexpr double MAX_TURN = 620;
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
  void turnWheel();
  void returnWheel();
  void showWheelTurn();
  Graphic* part(const char* partName) const { return child(partName); }

  ts::Subscription addedSub_, removedSub_, beginSub_, moveSub_, endSub_, frameSub_;
};

// Binds the class name "ScreenControl" to this widget, so that
// Graphic::create("ScreenControl") makes one. Called once by Main.
void registerScreenControl();
