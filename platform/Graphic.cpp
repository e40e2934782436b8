/*
 * Builds and runs the display tree: making a graphic from art makes its declared children, which
 * make theirs. A frame change ends in syncFrameChildren, which matches the declared children to
 * the new frame and leaves those added by code alone. Adding or removing a child updates three
 * things together: the parent link, the counts of playing graphics up the tree, and the stage of
 * the whole subtree. Bounds and hit tests walk down the tree through matrices composed from parent
 * to child, while clicks travel up from the graphic that was hit.
 */
#include "Graphic.h"

#include <algorithm>
#include <cassert>
#include <map>

#include "Stage.h"

namespace ts {
namespace {

// Made on the first call, so a static initializer in another source file can register a class
// before this file's own globals exist.
std::map<std::string, Graphic::Factory>& registry() {
  static std::map<std::string, Graphic::Factory> r;
  return r;
}
const ArtLibrary* gLibrary = nullptr;
const std::string kEmpty;

}  // namespace

// Registering a name again replaces its factory; graphics already made keep their type.
void Graphic::registerClass(const std::string& className, Factory factory) {
  registry()[className] = std::move(factory);
}
void Graphic::setLibrary(const ArtLibrary* lib) {
  gLibrary = lib;
}
const ArtLibrary& Graphic::library() {
  return gLibrary ? *gLibrary : ArtLibrary::shared();
}

Graphic::Graphic() = default;

// Keeps the address of the library's entry, not a copy, so the entry must outlive the graphic.
Graphic::Graphic(const std::string& className) : className_(className), art_(&library().get(className)) {
  buildFromArt();
}

Graphic::Graphic(const ArtClass& art) : className_(art.name), art_(&art) {
  buildFromArt();
}

Graphic::~Graphic() {
  // Children go first, so that nothing of theirs can reach a half-destroyed parent.
  while (!children_.empty()) {
    children_.back()->parent_ = nullptr;
    children_.pop_back();
  }
}

std::unique_ptr<Graphic> Graphic::create(const std::string& className) {
  // Children are made inside their parent's making; art whose classes contain
  // each other would never end.
  constexpr int MAX_NESTING = 64;
  static int nesting = 0;
  // The count spans the recursion create, constructor, buildFromArt, syncFrameChildren, create.
  // With A containing B and B containing A, 64 calls get in and the 65th throws, before it has
  // raised the count.
  if (nesting >= MAX_NESTING)
    throw ArtError("art class '" + className + "' is nested more than " + std::to_string(MAX_NESTING) +
                   " deep: do its classes contain each other?");
  ++nesting;
  // Lowers the count on each way out, an ArtError from a deeper child included; otherwise one
  // failed creation would use up levels for good.
  struct Leave {
    ~Leave() { --nesting; }
  } leave;
  auto it = registry().find(className);
  if (it != registry().end()) return it->second();
  return std::make_unique<Graphic>(className);
}

std::unique_ptr<Graphic> Graphic::createTextField(const TextFieldSpec& spec) {
  auto g = std::make_unique<Graphic>();
  g->textSpec_ = std::make_unique<TextFieldSpec>(spec);
  g->mouseEnabled = false;  // labels never swallow the clicks meant for what lies beneath
  return g;
}

void Graphic::buildFromArt() {
  cacheAsBitmap = art_->cacheAsBitmap;
  if (art_->button) {
    mouseChildren = false;
    useHandCursor = true;
  }
  if (art_->clickThrough) mouseEnabled = false;
  frame_ = 1;
  // Art with a single frame, or with a stop on frame 1, starts at rest.
  setPlaying(art_->frames > 1 && !art_->isStop(1));
  syncFrameChildren();
}

void Graphic::syncFrameChildren() {
  if (!art_) return;
  // Drop declared children that do not stand in this frame.
  for (std::size_t i = children_.size(); i-- > 0;) {
    // Walking backwards keeps the indices still to be visited valid after a removal. The removed
    // child is destroyed here, so coming back to its frame makes a fresh one, while a child
    // present in both frames keeps whatever code changed on it.
    int d = declIndex_[i];
    if (d >= 0 && !art_->children[d].inFrame(frame_)) removeChildAt(i);
  }
  // Add the declared children of this frame that are missing, keeping
  // declaration order among the declared ones.
  for (int d = 0; d < static_cast<int>(art_->children.size()); ++d) {
    const ChildSpec& spec = art_->children[d];
    if (!spec.inFrame(frame_)) continue;
    // Finds the place before the first child declared later. With declared indices [0, -1, 2] and
    // 1 missing, the scan passes 0 and -1 and stops at 2, giving [0, -1, 1, 2]. A declared child
    // that code removed counts as missing and is made again.
    std::size_t insertAt = children_.size();
    bool present = false;
    for (std::size_t i = 0; i < children_.size(); ++i) {
      if (declIndex_[i] == d) {
        present = true;
        break;
      }
      if (declIndex_[i] > d) {
        insertAt = i;
        break;
      }
    }
    if (present) continue;
    std::unique_ptr<Graphic> c;
    if (spec.textField) {
      c = createTextField(*spec.textField);
    } else if (!spec.className.empty()) {
      c = create(spec.className);
    } else {
      c = std::make_unique<Graphic>();
    }
    c->name = spec.name;
    c->x = spec.x;
    c->y = spec.y;
    c->setRotation(spec.rotation);
    c->scaleX = spec.scaleX;
    c->scaleY = spec.scaleY;
    c->keepProportions = spec.keepProportions;
    c->alpha = spec.alpha;
    c->visible = spec.visible && stateShown(spec);
    // Frame 0 leaves the child as its own art started it. The label is set after this, because the
    // frame change can replace the child that holds it.
    if (spec.frame > 0) c->gotoAndStop(spec.frame);
    if (!spec.label.empty())
      if (Graphic* label = c->child("label")) label->setText(spec.label);
    addChildAt(std::move(c), insertAt);
    // addChildAt marks every newcomer as added by code (-1); the true index must be written over
    // that, or the next sync would add a duplicate.
    declIndex_[insertAt] = d;
  }
}

bool Graphic::stateShown(const ChildSpec& spec) const {
  switch (spec.state) {
    case ChildSpec::State::Over:
      // Pressing wins over hovering: with OVER and DOWN both set, "over" children hide and "down"
      // children show.
      return (uiState_ & OVER) && !(uiState_ & DOWN);
    case ChildSpec::State::Down:
      return (uiState_ & DOWN) != 0;
    case ChildSpec::State::Focus:
      return (uiState_ & FOCUS) != 0;
    case ChildSpec::State::Always:
      break;
  }
  return true;
}

void Graphic::setUiState(unsigned state, bool on) {
  const unsigned now = on ? uiState_ | state : uiState_ & ~state;
  if (now == uiState_) return;
  uiState_ = now;
  showStateChildren();
}

void Graphic::showStateChildren() {
  if (!art_) return;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    const int d = declIndex_[i];
    if (d < 0) continue;
    const ChildSpec& spec = art_->children[static_cast<std::size_t>(d)];
    // Only children with a state are touched, so a visible flag that code set on an ordinary child
    // survives pointer and focus changes.
    if (spec.state != ChildSpec::State::Always) children_[i]->visible = spec.visible && stateShown(spec);
  }
}

bool Graphic::hasFocusLook() const {
  // Most art has no focus ring at all: its children are not looked through.
  if (!art_ || !art_->focusLook) return false;
  for (const ChildSpec& spec : art_->children)
    if (spec.state == ChildSpec::State::Focus && spec.inFrame(frame_)) return true;
  return false;
}

Graphic* Graphic::child(std::string_view childName) const {
  for (const auto& c : children_)
    if (c->name == childName) return c.get();
  return nullptr;
}

// Empty path parts are skipped, so "a//b" and "/a/b" both mean "a/b", and an empty path gives this
// graphic itself.
Graphic* Graphic::find(std::string_view path) const {
  const Graphic* g = this;
  while (g && !path.empty()) {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (!head.empty()) g = g->child(head);
  }
  return const_cast<Graphic*>(g);
}

int Graphic::childIndex(const Graphic& c) const {
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == &c) return static_cast<int>(i);
  return -1;
}

bool Graphic::contains(const Graphic& other) const {
  for (const Graphic* g = &other; g; g = g->parent_)
    if (g == this) return true;
  return false;
}

Graphic& Graphic::addChild(std::unique_ptr<Graphic> c) {
  return addChildAt(std::move(c), children_.size());
}

// The child must be non-null and have no parent; an index past the end appends.
Graphic& Graphic::addChildAt(std::unique_ptr<Graphic> c, std::size_t index) {
  assert(c && !c->parent_);
  index = std::min(index, children_.size());
  Graphic& ref = *c;
  c->parent_ = this;
  // The whole subtree's count moves at once: a child with 2 playing graphics raises this one and
  // each ancestor by 2.
  addPlayingBelow(ref.playingBelow_);
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(c));
  declIndex_.insert(declIndex_.begin() + static_cast<std::ptrdiff_t>(index), -1);
  if (stage_) {
    stage_->noteTreeChange();
    // Comes last, so that addedToStage handlers find the child already in its place in the tree.
    ref.setStage(stage_);
  }
  return ref;
}

// The caller receives ownership, and dropping the result destroys the child. It is unlinked before
// it leaves the stage, so removedFromStage handlers see no parent.
std::unique_ptr<Graphic> Graphic::removeChildAt(std::size_t index) {
  if (index >= children_.size()) return nullptr;
  std::unique_ptr<Graphic> c = std::move(children_[index]);
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
  declIndex_.erase(declIndex_.begin() + static_cast<std::ptrdiff_t>(index));
  c->parent_ = nullptr;
  addPlayingBelow(-c->playingBelow_);
  if (c->stage_) {
    c->stage_->noteTreeChange();
    c->setStage(nullptr);
  }
  return c;
}

std::unique_ptr<Graphic> Graphic::removeChild(Graphic& c) {
  int i = childIndex(c);
  return i < 0 ? nullptr : removeChildAt(static_cast<std::size_t>(i));
}

void Graphic::setStage(Stage* stage) {
  if (stage_ == stage) return;
  Stage* old = stage_;
  stage_ = stage;
  if (art_ && art_->focusLook) {
    if (old) old->noteFocusLook(-1);
    if (stage) stage->noteFocusLook(+1);
  }
  // Notify parents before children, as a display list does; a handler may
  // change the tree, so walk a snapshot of raw pointers checked for presence.
  if (stage && !old) addedToStage.emit();
  if (!stage && old) removedFromStage.emit();
  std::vector<Graphic*> snapshot;
  for (auto& c : children_) snapshot.push_back(c.get());
  // Passes on stage_ rather than the argument, since a handler may have moved this graphic again
  // in the meantime.
  for (Graphic* c : snapshot)
    if (childIndex(*c) >= 0) c->setStage(stage_);
}

void Graphic::setPlaying(bool playing) {
  // Without this check a repeated play or stop would count the same graphic twice in
  // playingBelow_.
  if (playing == playing_) return;
  playing_ = playing;
  addPlayingBelow(playing ? 1 : -1);
}

void Graphic::addPlayingBelow(int delta) {
  if (delta == 0) return;
  for (Graphic* g = this; g; g = g->parent_) g->playingBelow_ += delta;
}

void Graphic::gotoAndStop(int frame) {
  // Out-of-range frames go to the nearest end: in art of 3 frames, 0 becomes 1 and 9 becomes 3.
  // contentBounds indexes by frame_ and relies on this.
  frame_ = std::clamp(frame, 1, totalFrames());
  setPlaying(false);
  syncFrameChildren();
}

void Graphic::gotoAndPlay(int frame) {
  frame_ = std::clamp(frame, 1, totalFrames());
  setPlaying(!(art_ && art_->isStop(frame_)));
  syncFrameChildren();
}

void Graphic::play() {
  // Stops are not consulted here, so playback can leave a frame it was stopped on.
  setPlaying(totalFrames() > 1);
}

void Graphic::advanceFrame() {
  if (!playing_) return;
  // The last frame wraps to 1. In 4-frame art with a stop on 4, the tick from 3 stops at 4, and
  // after play() the next tick shows 1.
  frame_ = frame_ >= totalFrames() ? 1 : frame_ + 1;
  if (art_ && art_->isStop(frame_)) setPlaying(false);
  syncFrameChildren();
}

Matrix Graphic::proportionalMatrix() const {
  const Matrix own = Matrix::fromTransform(x, y, rotation_, scaleX, scaleY);
  if (!parent_) return own;
  // Undo the parents' stretch (a plain one: no turn, no mirror) down to the
  // smaller of its two scales, in the parent's space, before the own turn.
  const Matrix p = parent_->concatenatedMatrix();
  if (p.b != 0 || p.c != 0 || p.a <= 0 || p.d <= 0 || p.a == p.d) return own;
  const double s = std::min(p.a, p.d);
  // Under parents scaled 2 by 1, s is 1 and the correction is 0.5 by 1, so the drawing ends up at
  // 1 by 1. The position is not corrected: an x of 10 still lands 20 along.
  return Matrix::fromTransform(x, y, 0, s / p.a, s / p.d) * Matrix::fromTransform(0, 0, rotation_, scaleX, scaleY);
}

Matrix Graphic::concatenatedMatrix() const {
  Matrix m = localMatrix();
  for (const Graphic* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
  return m;
}

Rect Graphic::contentBounds() const {
  if (textSpec_) return textSpec_->box;
  if (!art_) return Rect{};
  return art_->frameBounds[static_cast<std::size_t>(frame_ - 1)];
}

namespace {
bool hasArea(const Rect& r) {
  return r.width > 0 || r.height > 0;
}

void accumulate(const Graphic& g, const Matrix& toSpace, BoundsBuilder& bb) {
  Rect own = g.contentBounds();
  // An empty box would still add its origin as a point and stretch the bounds of a mere group
  // towards it.
  if (hasArea(own)) bb.add(toSpace.apply(own));
  for (std::size_t i = 0; i < g.numChildren(); ++i) {
    const Graphic* c = g.childAt(i);
    if (!c->visible) continue;
    // A marker (no drawing, no children) adds nothing: its matrix is not needed.
    if (c->numChildren() == 0 && !hasArea(c->contentBounds())) continue;
    accumulate(*c, toSpace * c->localMatrix(), bb);
  }
}
}  // namespace

Rect Graphic::getBounds(const Graphic* space) const {
  Matrix toSpace = concatenatedMatrix();
  // A space scaled to zero has no inverse; Matrix::inverse then gives all zeros and the bounds
  // collapse to a point at 0, 0.
  if (space) toSpace = space->concatenatedMatrix().inverse() * toSpace;
  return boundsThrough(toSpace);
}

Rect Graphic::boundsThrough(const Matrix& toSpace) const {
  BoundsBuilder bb;
  accumulate(*this, toSpace, bb);
  if (bb.empty()) {
    // With nothing drawn, the result is a box of no size at the graphic's origin, so its position
    // can still be read.
    Point p = toSpace.apply(Point{0, 0});
    return Rect{p.x, p.y, 0, 0};
  }
  return bb.rect();
}

double Graphic::width() const {
  return parent_ ? getBounds(parent_).width : getBounds(nullptr).width;
}
double Graphic::height() const {
  return parent_ ? getBounds(parent_).height : getBounds(nullptr).height;
}

void Graphic::setWidth(double w) {
  double cur = width();
  // Scales by ratio: an unturned graphic 50 wide at scaleX 1, set to 100, gets scaleX 2. One
  // without width is left alone, as there is nothing to divide by.
  if (cur > 0) scaleX *= w / cur;
}

void Graphic::setHeight(double h) {
  double cur = height();
  if (cur > 0) scaleY *= h / cur;
}

bool Graphic::hitTestPoint(double sx, double sy) const {
  // Tests the upright box on screen, so the empty corners around a turned graphic count as inside;
  // mouse flags play no part.
  return getBounds(nullptr).contains(sx, sy);
}

Graphic* Graphic::hitTarget(double sx, double sy) {
  return hitTargetImpl(Point{sx, sy}, false);
}

Graphic* Graphic::hitTargetImpl(Point screen, bool anyContent) {
  if (!visible) return nullptr;
  // anyContent: inside a graphic whose children take no clicks, any drawn
  // part counts, whatever its own flags say.
  const bool childrenCount = anyContent || !mouseChildren;
  // Goes from the top child down, as the last one is drawn over the others.
  for (std::size_t i = children_.size(); i-- > 0;) {
    Graphic* c = children_[i].get();
    Graphic* h = c->hitTargetImpl(screen, childrenCount);
    if (!h) continue;
    if (anyContent) return h;
    // The hit part only proves that something is drawn here; this graphic takes the click in its
    // place. If it takes none either, nullptr lets the caller try what lies beneath.
    if (!mouseChildren) return mouseEnabled ? this : nullptr;
    return h;
  }
  if (!anyContent && !mouseEnabled) return nullptr;
  Rect own = contentBounds();
  // Rect::contains includes its edges, so an empty box would otherwise be hit exactly at its
  // origin.
  if (own.width <= 0 && own.height <= 0) return nullptr;
  Point local = globalToLocal(screen);
  return own.contains(local.x, local.y) ? this : nullptr;
}

void Graphic::dispatchClick(Graphic& target) {
  // Keep the chain as raw pointers; a handler may tear the tree down, so stop
  // as soon as the next ancestor is no longer in it.
  std::vector<std::pair<Graphic*, std::weak_ptr<const int>>> chain;
  for (Graphic* g = this; g; g = g->parent_) chain.emplace_back(g, g->lifeToken());
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (chain[i].second.expired()) break;
    // A handler may have moved the previous graphic elsewhere with both still alive; the old
    // ancestors then no longer get the click. Expiry is checked first because parent_ is read
    // through the raw pointer.
    if (i > 0 && (chain[i - 1].second.expired() || chain[i - 1].first->parent_ != chain[i].first)) break;
    chain[i].first->clicked.emit(target);
  }
}

const std::string& Graphic::text() const {
  return textSpec_ ? textSpec_->text : kEmpty;
}

void Graphic::setText(std::string value) {
  if (!textSpec_) return;
  // Setting the same text keeps the version, so a changed textVersion() means the text was really
  // replaced.
  if (textSpec_->text == value) return;
  textSpec_->text = std::move(value);
  ++textVersion_;
}

}  // namespace ts
