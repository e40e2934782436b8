#pragma once
// The root of the display tree and the source of the frame tick and of input.
// Platform back ends feed it (pointer, key, life-cycle events); game code
// subscribes to its signals. Everything runs on one thread.
#include <map>
#include <set>

#include "Graphic.h"
#include "Input.h"

namespace ts {

class Stage : public Graphic {
 public:
  Stage();
  ~Stage() override;

  // --- frame tick -------------------------------------------------------
  // Ticks per second; 0 stops the ticks (the app is in the background).
  int frameRate = 30;
  // One tick: first what waited for the frame to begin (betweenFrames: the
  // sound completions), then advances the timelines of the graphics on stage,
  // then runs the tick handlers. Does nothing while the frame rate is 0.
  void tick();
  Signal<> betweenFrames;
  Signal<> enterFrame;
  std::uint64_t tickCount() const { return ticks_; }

  // --- screen -----------------------------------------------------------
  int fullScreenWidth = 700, fullScreenHeight = 525;
  void resize(int width, int height);
  Signal<> resized;
  bool focus = false;  // the stage has the keyboard focus

  // --- keyboard ---------------------------------------------------------
  Signal<KeyEvent&> keyDown;
  Signal<KeyEvent&> keyUp;
  // Returns the event after dispatch, so the caller can apply the default.
  KeyEvent pressKey(const std::string& key);
  KeyEvent releaseKey(const std::string& key);

  // --- touch and pointer -----------------------------------------------
  TouchMode touchMode = TouchMode::Points;
  Signal<const TouchEvent&> touchBegin, touchMove, touchEnd;
  // Horizontal and vertical direction of a swipe: -1, 0 or +1.
  Signal<int, int> swipe;
  // A finger (or the mouse, as finger 1) goes down, moves, comes up. In point
  // mode this raises touch events; in either mode a press and release on the
  // same graphic clicks it, and in gesture mode a long enough drag swipes.
  void pointerDown(int id, double x, double y);
  void pointerMove(int id, double x, double y);
  void pointerUp(int id, double x, double y);
  // A tap at the point: press and release. Returns the graphic clicked, if any.
  Graphic* tap(double x, double y);
  void swipeGesture(int dx, int dy);
  // Under the pointer: whether a hand cursor is wanted there.
  bool handCursorAt(double x, double y);

  // --- modal overlay ------------------------------------------------------
  // While a modal graphic is on stage, only it and its descendants take clicks,
  // no swipe is reported, and a finger that lands on it is kept from the touch
  // point handlers (fingers elsewhere still reach them). The modal is not
  // owned; it ends by itself when the graphic is destroyed. nullptr: none.
  void setModal(Graphic* graphic);
  Graphic* modal() const { return modalAlive_.expired() ? nullptr : modal_; }

  // --- application life cycle ----------------------------------------------
  Signal<> activated, deactivated;
  // The application's load progress: bytes loaded so far and in all.
  Signal<double, double> loadProgress;

  // --- immediate redraw -------------------------------------------------
  // Set by the platform: draws the display at once.
  std::function<void()> redrawNow;
  void requestRedraw() {
    if (redrawNow) redrawNow();
  }

  static constexpr double SWIPE_MIN_DISTANCE = 40;  // screen pixels

 private:
  void advanceTimelines(Graphic& g);
  struct Press {
    Graphic* target = nullptr;
    std::weak_ptr<const int> alive;
    double x = 0, y = 0;
  };
  bool onModal(const Graphic* target) const;
  std::map<int, Press> presses_;
  Graphic* modal_ = nullptr;  // non-owning; see modal()
  std::weak_ptr<const int> modalAlive_;
  std::set<int> modalFingers_;  // fingers that landed on the modal
  std::uint64_t ticks_ = 0;
};

}  // namespace ts
