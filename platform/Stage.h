#pragma once
// The root of the display tree and the source of the frame tick and of input.
// Platform back ends feed it (pointer, key, life-cycle events); game code
// subscribes to its signals. Everything runs on one thread.
#include <map>
#include <set>

#include "Graphic.h"
#include "GraphicRef.h"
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
  // The window went to full screen (true) or back (false) by the window's own
  // keys (F11, Alt+Enter), not by the game.
  Signal<bool> fullscreenSwitched;

  // --- keyboard ---------------------------------------------------------
  Signal<KeyEvent&> keyDown;
  Signal<KeyEvent&> keyUp;
  // Returns the event after dispatch, so the caller can apply the default.
  // A key the handlers let pass then works the focus (below): the arrows move
  // it, "Return", "Keypad Enter" and "Space" press the focused graphic.
  KeyEvent pressKey(const std::string& key);
  KeyEvent releaseKey(const std::string& key);

  // --- gamepad ------------------------------------------------------------
  // The platform reports pads attached and what their sticks, triggers and
  // buttons do. Handlers run first; a button press or a left-stick tilt they
  // let pass then works the focus: the d-pad and the stick move it, A presses.
  Signal<PadEvent&> padAxis, padButton;
  Signal<> padsChanged;
  void padAxisMoved(const std::string& axis, double value);
  void padButtonChanged(const std::string& button, bool down);
  void setPadsAttached(int count);
  int padsAttached() const { return padsAttached_; }
  // The last value of every axis reported, and the buttons held.
  const std::map<std::string, double>& padAxes() const { return padAxes_; }
  const std::set<std::string>& padButtonsHeld() const { return padButtons_; }

  // --- touch and pointer -----------------------------------------------
  TouchMode touchMode = TouchMode::Points;
  Signal<const TouchEvent&> touchBegin, touchMove, touchEnd;
  // Horizontal and vertical direction of a swipe: -1, 0 or +1.
  Signal<int, int> swipe;
  // A finger (or the pressed mouse, as one more finger) goes down, moves, comes up. In point
  // mode this raises touch events; in either mode a press and release on the
  // same graphic clicks it, and in gesture mode a long enough drag swipes.
  void pointerDown(int id, double x, double y);
  void pointerMove(int id, double x, double y);
  void pointerUp(int id, double x, double y);
  // A tap at the point: press and release. Returns the graphic clicked, if any.
  Graphic* tap(double x, double y);
  void swipeGesture(int dx, int dy);
  // A tap or a press of the focused graphic clicked a button (a graphic that
  // takes clicks under a hand cursor, or a part of one): emitted once its
  // click handlers have run, whatever they did to the screen.
  Signal<> buttonPressed;
  // Under the pointer: whether a hand cursor is wanted there.
  bool handCursorAt(double x, double y);
  // The mouse is at the point (pressed or not): the button beneath it shows
  // its hover look. pointerLeft: the mouse left the game.
  void pointerHover(double x, double y);
  void pointerLeft();
  // The mouse's second (right) button goes down or up (desktop).
  Signal<bool> secondaryButton;
  void secondaryButtonChanged(bool down) { secondaryButton.emit(down); }

  // --- keyboard and pad focus ----------------------------------------------
  // The graphic that Enter, Space and the pad's A press; it shows its focus
  // ring. Focusable are graphics on stage whose art has a focus ring and that
  // take clicks with a hand cursor, shown, on screen, and inside the modal
  // while there is one. When the focused graphic stops being focusable (its
  // screen went, it was hidden or slid away), the focus goes to the first
  // focusable graphic, in drawing order, whose art is marked primary, or else
  // to the first focusable one.
  Graphic* focused() const { return focused_.get(); }
  void setFocus(Graphic* graphic);  // nullptr: none
  bool isFocusable(const Graphic& graphic) const;
  // Moves the focus to the nearest focusable graphic that way (dx, dy: -1, 0
  // or +1). Returns whether it moved.
  bool moveFocus(int dx, int dy);
  // Clicks the focused graphic, as a tap would. Returns whether there was one.
  bool pressFocused();
  // Brings the focus and the hover look up to date with the display; runs
  // after every tick and before the keys and buttons that work the focus.
  // `force`: look for a focus even when the display did not change.
  void refreshFocus(bool force = false);
  // A graphic was added to or removed from the stage's tree.
  void noteTreeChange() { treeChanged_ = true; }
  // A graphic whose art has a focus look joined (+1) or left (-1) the tree:
  // with none on the stage, nothing can take the focus and no key looks.
  void noteFocusLook(int delta) { focusLooks_ += delta; }

  // --- modal overlay ------------------------------------------------------
  // While a modal graphic is on stage, only it and its descendants take clicks,
  // no swipe is reported, and a finger that lands on it is kept from the touch
  // point handlers (fingers elsewhere still reach them). The modal is not
  // owned; it ends by itself when the graphic is destroyed. nullptr: none.
  void setModal(Graphic* graphic);
  Graphic* modal() const { return modal_.get(); }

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
    GraphicRef target;
    double x = 0, y = 0;
  };
  bool onModal(const Graphic* target) const;
  // Clicks the target and then reports a button pressed, if it was one.
  void clickTarget(Graphic& target);
  Graphic* buttonAt(double x, double y);
  void setHovered(Graphic* graphic);
  // Calls visit(graphic) for each focusable graphic in g's subtree, in
  // drawing order, while it returns true; false once a visit said stop.
  template <typename Visit>
  bool forEachFocusable(Graphic& g, Visit& visit) const;
  bool navigate(const std::string& action);
  std::map<std::string, double> padAxes_;
  std::set<std::string> padButtons_;
  // The left stick walks the menus like the d-pad: a tilt past
  // STICK_STEP_TILT is one step that way, and the next step needs the stick
  // back inside STICK_REST_TILT first.
  static constexpr double STICK_STEP_TILT = 0.6, STICK_REST_TILT = 0.3;
  int stickStepX_ = 0, stickStepY_ = 0;  // the step taken by the tilt held, -1, 0 or 1
  int padsAttached_ = 0;
  GraphicRef focused_;
  GraphicRef hovered_;
  std::map<int, GraphicRef> pressedLooks_;  // by finger
  bool mouseInside_ = false;
  double mouseX_ = 0, mouseY_ = 0;
  bool treeChanged_ = true;
  int focusLooks_ = 0;  // graphics on the stage whose art has a focus look (at most: see noteFocusLook)
  std::map<int, Press> presses_;
  GraphicRef modal_;
  std::set<int> modalFingers_;  // fingers that landed on the modal
  std::uint64_t ticks_ = 0;
};

}  // namespace ts
