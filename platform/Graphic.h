#pragma once
// The display tree. A Graphic is an instance of a piece of art created by its
// class name (see ArtLibrary), or an empty group, or a text field. A parent owns
// its children. Positions are in the parent's coordinates (pixels, y down),
// rotation in degrees clockwise, held in [-180, 180].
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ArtLibrary.h"
#include "Geometry.h"
#include "Signal.h"

namespace ts {

class Stage;

class Graphic {
 public:
  // An empty group with no art.
  Graphic();
  // An instance of the art class `className` from the current library; its
  // declared children are created (through the class registry, so a child whose
  // class has a widget type becomes that widget). Throws ArtError for an unknown
  // class name.
  explicit Graphic(const std::string& className);
  virtual ~Graphic();
  Graphic(const Graphic&) = delete;
  Graphic& operator=(const Graphic&) = delete;

  // Creates a graphic of the class, as the widget type registered for it if any.
  static std::unique_ptr<Graphic> create(const std::string& className);
  static std::unique_ptr<Graphic> createTextField(const TextFieldSpec& spec);
  // Widget types bound to a class name; create() and declared children use it.
  using Factory = std::function<std::unique_ptr<Graphic>()>;
  static void registerClass(const std::string& className, Factory factory);
  // The art library graphics are created from (ArtLibrary::shared() by default).
  static void setLibrary(const ArtLibrary* library);
  static const ArtLibrary& library();

  std::string name;
  const std::string& className() const { return className_; }
  const ArtClass* art() const { return art_; }

  // Tree. Indices are drawing order, bottom first.
  Graphic* parent() const { return parent_; }
  std::size_t numChildren() const { return children_.size(); }
  Graphic* childAt(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  // First child with this instance name, or nullptr.
  Graphic* child(std::string_view childName) const;
  // Descendant by a path of instance names separated by '/', or nullptr.
  Graphic* find(std::string_view path) const;
  int childIndex(const Graphic& c) const;
  Graphic& addChild(std::unique_ptr<Graphic> c);
  Graphic& addChildAt(std::unique_ptr<Graphic> c, std::size_t index);
  std::unique_ptr<Graphic> removeChild(Graphic& c);
  std::unique_ptr<Graphic> removeChildAt(std::size_t index);
  bool contains(const Graphic& other) const;  // other is this or a descendant
  // The stage this graphic is on, or nullptr.
  Stage* stage() const { return stage_; }

  // Frames, numbered from 1. Entering a frame listed among the art's stops
  // (by playing or by gotoAndPlay) stops playback there.
  int currentFrame() const { return frame_; }
  int totalFrames() const { return art_ ? art_->frames : 1; }
  bool isPlaying() const { return playing_; }
  void gotoAndStop(int frame);
  void gotoAndPlay(int frame);
  void play();
  void stop() { setPlaying(false); }
  // One frame tick of the timeline (called by the stage for graphics on it).
  void advanceFrame();

  // Transform, relative to the parent.
  double x = 0, y = 0, scaleX = 1, scaleY = 1, alpha = 1;
  bool visible = true;
  double rotation() const { return rotation_; }
  void setRotation(double degrees) { rotation_ = normalizeDegrees(degrees); }
  // Size of the bounds in the parent's coordinates; setting it scales.
  double width() const;
  double height() const;
  void setWidth(double w);
  void setHeight(double h);

  Matrix localMatrix() const {
    if (keepProportions) return proportionalMatrix();
    return Matrix::fromTransform(x, y, rotation_, scaleX, scaleY);
  }
  // Local to the root of the tree (the stage: screen pixels).
  Matrix concatenatedMatrix() const;
  // localMatrix of a graphic that keeps its proportions.
  Matrix proportionalMatrix() const;
  Point localToGlobal(Point p) const { return concatenatedMatrix().apply(p); }
  Point globalToLocal(Point p) const { return concatenatedMatrix().inverse().apply(p); }
  // Bounds of the own drawing (current frame) in local coordinates.
  Rect contentBounds() const;
  // Axis-aligned bounds of this graphic and its visible descendants, in the
  // coordinates of `space` (nullptr: screen coordinates).
  Rect getBounds(const Graphic* space = nullptr) const;
  // The same through `toSpace`, this graphic's own matrix into the space
  // wanted (its localMatrix() for its parent's coordinates).
  Rect boundsThrough(const Matrix& toSpace) const;
  // Point (screen pixels) inside the screen-space bounding box.
  bool hitTestPoint(double screenX, double screenY) const;
  // Topmost graphic that takes a click at the screen point, or nullptr.
  Graphic* hitTarget(double screenX, double screenY);

  // Text fields.
  bool isTextField() const { return textSpec_ != nullptr; }
  const TextFieldSpec* textSpec() const { return textSpec_.get(); }
  const std::string& text() const;
  void setText(std::string value);
  std::uint64_t textVersion() const { return textVersion_; }

  // Interaction. A graphic with mouseEnabled false takes no clicks itself; with
  // mouseChildren false its children take none and it reports them as its own.
  bool mouseEnabled = true;
  bool mouseChildren = true;
  bool useHandCursor = false;
  // Emitted on the clicked graphic and then on each ancestor; the argument is
  // the graphic that was clicked (the target).
  Signal<Graphic&> clicked;
  Signal<> addedToStage;
  Signal<> removedFromStage;
  // Drawn once into a bitmap that is then only moved and stretched.
  bool cacheAsBitmap = false;
  // Keeps a uniform scale where its parents stretch it more one way than the
  // other: its own scale is taken at the smaller of their two (the art's
  // "keepProportions").
  bool keepProportions = false;

  // Pointer and keyboard states, set by the stage. Children the art declares
  // with a "state" are shown only in theirs: "over" while the pointer is over
  // the graphic and not pressing it, "down" while it presses it, "focus" while
  // the keyboard and the pad act on it (the focus ring).
  enum UiState : unsigned { OVER = 1, DOWN = 2, FOCUS = 4 };
  unsigned uiState() const { return uiState_; }
  void setUiState(unsigned state, bool on);
  // The art shows a focus ring: the keyboard and the pad can reach it.
  bool hasFocusLook() const;

  // Expires when the graphic is destroyed; lets callers that run handlers see
  // whether a graphic they hold a raw pointer to still exists.
  std::weak_ptr<const int> lifeToken() const { return life_; }

  // Opaque per-graphic data of the renderer (its cached textures).
  mutable std::shared_ptr<void> renderCache;

 protected:
  // An instance of art that is not in the library (a downloaded picture's);
  // `art` must outlive the graphic.
  explicit Graphic(const ArtClass& art);
  // Emits a click on this graphic and its ancestors.
  void dispatchClick(Graphic& target);
  friend class Stage;

 private:
  void buildFromArt();
  void syncFrameChildren();
  void showStateChildren();
  bool stateShown(const ChildSpec& spec) const;
  // Sets playing_, keeping the counts of playing graphics up the tree.
  void setPlaying(bool playing);
  void addPlayingBelow(int delta);
  void setStage(Stage* stage);
  Graphic* hitTargetImpl(Point screen, bool anyContent);

  std::string className_;
  const ArtClass* art_ = nullptr;
  std::vector<std::unique_ptr<Graphic>> children_;
  std::vector<int> declIndex_;  // parallel to children_: index into art_->children, -1 if added by code
  Graphic* parent_ = nullptr;   // non-owning
  Stage* stage_ = nullptr;      // non-owning
  int frame_ = 1;
  bool playing_ = false;
  unsigned uiState_ = 0;
  // Graphics playing in this subtree, this one included: the stage's tick
  // advances only the subtrees that have one.
  int playingBelow_ = 0;
  double rotation_ = 0;
  std::unique_ptr<TextFieldSpec> textSpec_;
  std::uint64_t textVersion_ = 0;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace ts
