// Frames that change nothing on screen are neither composed nor presented;
// a frame that changes part of it composes that part again, and the pixels are
// those a whole composition gives.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/sdl/Presenter.h"
#include "support/RendererFixture.h"
#include "support/ScriptedGame.h"
#include "support/TempDir.h"

namespace {

using namespace rendertest;

// Every pixel of the two pictures, the first that differs named.
::testing::AssertionResult samePixels(const Picture& a, const Picture& b) {
  if (!a.ok() || !b.ok()) return ::testing::AssertionFailure() << "a picture could not be read";
  if (a.width() != b.width() || a.height() != b.height()) return ::testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const Rgb p = a.at(x, y), q = b.at(x, y);
      if (p.r != q.r || p.g != q.g || p.b != q.b)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << "): " << p.r << "," << p.g << "," << p.b
                                             << " against " << q.r << "," << q.g << "," << q.b;
    }
  return ::testing::AssertionSuccess();
}

// Two renderers' screenshots of the same stage, compared pixel for pixel
// through files of a folder of the check's own.
class SamePicture {
 public:
  ::testing::AssertionResult operator()(SdlRenderer& x, SdlRenderer& y, const Stage& stage) const {
    const std::string a = (dir_.path / "a.png").string(), b = (dir_.path / "b.png").string();
    std::string error;
    if (!x.screenshot(stage, a, error) || !y.screenshot(stage, b, error))
      return ::testing::AssertionFailure() << "no screenshot: " << error;
    return samePixels(Picture(a), Picture(b));
  }

 private:
  TempDir dir_;
};

// Tick t of a drive forward, turning, then coasting to rest: scrolled frames,
// then frames in which only the car and the clock change.
void coastingTurn(ScriptedGame& level, int t) {
  if (t == 0) level.app.keyDown("Up");
  if (t == 30) level.app.keyDown("Left");
  if (t == 50) level.app.keyUp("Up");
  if (t == 70) level.app.keyUp("Left");
  level.app.runTicks(1);
}

// Buffers in memory going round as a window's do, and the display they are
// presented on: each present copies its boxes of the buffer onto the display,
// as an X server does. A buffer made anew is filled with a pattern no frame
// has, so pixels left uncomposed show.
class MemoryPresenter : public Presenter {
 public:
  explicit MemoryPresenter(int buffers) : buffers_(static_cast<std::size_t>(buffers)) {}
  ~MemoryPresenter() override { release(); }
  int buffers() const override { return static_cast<int>(buffers_.size()); }
  Buffer acquire(SDL_Surface* output) override {
    if (output != surface_) surface_ = output, own_ = output->pixels;
    Buffer b;
    const std::size_t bytes = static_cast<std::size_t>(output->pitch) * output->h;
    if (display_.size() != bytes) {
      for (auto& buffer : buffers_) buffer.assign(bytes, 0x5a);
      display_.assign(bytes, 0);
      pitch_ = output->pitch, width_ = output->w, height_ = output->h;
      b.lost = true;
    }
    output->pixels = buffers_[next_].data();
    b.index = static_cast<int>(next_);
    return b;
  }
  bool present(int index, const std::vector<SDL_Rect>& boxes) override {
    EXPECT_EQ(static_cast<std::size_t>(index), next_) << "the buffer acquired last";
    const auto& buffer = buffers_[next_];
    for (const SDL_Rect& r : boxes) {
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= width_ && r.y + r.h <= height_);
      for (int y = r.y; y < r.y + r.h; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * pitch_ + static_cast<std::size_t>(r.x) * 4;
        std::memcpy(display_.data() + at, buffer.data() + at, static_cast<std::size_t>(r.w) * 4);
      }
    }
    presented_ = next_;
    next_ = (next_ + 1) % buffers_.size();
    ++presents_;
    return true;
  }
  void release() override {
    if (surface_) surface_->pixels = own_;
    surface_ = nullptr;
  }

  const std::vector<unsigned char>& display() const { return display_; }
  const std::vector<unsigned char>& presented() const { return buffers_[presented_]; }
  int presents() const { return presents_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return pitch_; }

 private:
  std::vector<std::vector<unsigned char>> buffers_;
  std::vector<unsigned char> display_;
  std::size_t next_ = 0, presented_ = 0;
  int presents_ = 0, width_ = 0, height_ = 0, pitch_ = 0;
  SDL_Surface* surface_ = nullptr;  // not owned
  void* own_ = nullptr;
};

// The same colours at every pixel of two w x h pictures of 32-bit pixels.
::testing::AssertionResult samePixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int w,
                                      int h, int pitch) {
  if (a.size() != b.size() || a.size() < static_cast<std::size_t>(pitch) * h)
    return ::testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t p, q;
      const std::size_t at = static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * 4;
      std::memcpy(&p, a.data() + at, 4);
      std::memcpy(&q, b.data() + at, 4);
      if ((p & 0xffffff) != (q & 0xffffff))
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << "): " << std::hex << (p & 0xffffff) << " against " << (q & 0xffffff);
    }
  return ::testing::AssertionSuccess();
}

// A renderer presenting through two buffers, and a twin drawing every frame
// whole into one: after every frame, the buffer presented and the display
// are the twin's frame.
struct TwoBuffers {
  TwoBuffers(std::unique_ptr<SdlRenderer> twoRenderer, std::unique_ptr<SdlRenderer> wholeRenderer)
      : renderer(std::move(twoRenderer)), whole(std::move(wholeRenderer)) {
    auto p = std::make_unique<MemoryPresenter>(2);
    two = p.get();
    renderer->presentThrough(std::move(p));
    auto q = std::make_unique<MemoryPresenter>(1);
    one = q.get();
    whole->presentThrough(std::move(q));
  }
  void frame(const Stage& stage) {
    renderer->render(stage);
    whole->invalidate();
    whole->render(stage);
  }
  ::testing::AssertionResult shownAsDrawnWhole() const {
    const auto& expected = one->presented();
    if (auto r = samePixels(two->presented(), expected, one->width(), one->height(), one->pitch()); !r)
      return r << " (the buffer presented)";
    if (auto r = samePixels(two->display(), expected, one->width(), one->height(), one->pitch()); !r)
      return r << " (the display)";
    return ::testing::AssertionSuccess();
  }
  std::unique_ptr<SdlRenderer> renderer, whole;
  MemoryPresenter* two = nullptr;  // owned by `renderer`
  MemoryPresenter* one = nullptr;  // owned by `whole`
};

// Beside the renderer under test, a twin that draws every frame whole: the
// same frames in the same order, so the same bitmaps.
class FrameChanges : public RendererTest {
 protected:
  void frame() {
    renderer_->render(stage_);
    whole_->invalidate();
    whole_->render(stage_);
  }
  ::testing::AssertionResult asDrawnWhole() {
    const std::string path = png_ + ".whole.png";
    std::string error;
    if (!whole_->screenshot(stage_, path, error)) return ::testing::AssertionFailure() << error;
    Picture whole(path);
    std::remove(path.c_str());
    return samePixels(*shoot(), whole);
  }
  // The graphics each kind of change works on, over a faded cover.
  struct Scene {
    Graphic &blinker, &paper, &box, &ring;
  };
  Scene addScene() {
    add("Cover", 0, 0).alpha = 0.7;
    Graphic& blinker = add("Blinker", 10, 10);
    Graphic& paper = add("Paper", 20, 110);
    Graphic& box = add("RedBox", 150, 20);
    return {blinker, paper, box, add("Ring", 120, 80)};
  }
  std::unique_ptr<SdlRenderer> whole_ = SdlRenderer::createOffscreen(W, H);
};

// A stage at rest is composed and presented once; each kind of change draws
// one frame again, and what that frame shows is what a whole drawing shows.
TEST_F(FrameChanges, OnlyAChangeIsComposedAndPresentedAgain) {
  const Scene scene = addScene();
  Graphic &blinker = scene.blinker, &paper = scene.paper, &box = scene.box, &ring = scene.ring;
  Graphic& button = add("Button", 160, 100);
  button.useHandCursor = true;
  for (int i = 0; i < 3; ++i) frame();  // the cover's fade is baked by the second frame
  const auto composed = renderer_->framesComposed();
  const int presented = renderer_->framesPresented();
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(renderer_->framesComposed(), composed) << "a stage at rest is not composed again";
  EXPECT_EQ(renderer_->framesPresented(), presented) << "nor presented";

  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a timeline frame", [&] { blinker.gotoAndStop(2); }},
      {"a hover", [&] { stage_.pointerHover(170, 110); }},
      {"the hover left", [&] { stage_.pointerLeft(); }},
      {"a text", [&] { paper.child("label")->setText("WORLD"); }},
      {"a moved graphic", [&] { box.x += 7; }},
      {"a turn", [&] { ring.setRotation(20); }},
      {"a fade", [&] { box.alpha = 0.5; }},
      {"a graphic hidden", [&] { ring.visible = false; }},
      {"a graphic gone", [&] { stage_.removeChild(paper); }},
  };
  for (const auto& [what, change] : changes) {
    const auto before = renderer_->framesComposed();
    const int shown = renderer_->framesPresented();
    change();
    frame();
    EXPECT_EQ(renderer_->framesComposed(), before + 1) << what;
    EXPECT_EQ(renderer_->framesPresented(), shown + 1) << what;
    EXPECT_TRUE(asDrawnWhole()) << what;
  }
  EXPECT_GE(renderer_->framesComposedInPart(), changes.size() - 1) << "changes composed as boxes of the screen";
  // The faded box's alpha is baked in the frame after the fade began: one
  // more change, then rest.
  frame();
  EXPECT_TRUE(asDrawnWhole());
  const auto settled = renderer_->framesComposed();
  frame();
  EXPECT_EQ(renderer_->framesComposed(), settled);

  renderer_->invalidate();  // a window exposed
  frame();
  EXPECT_EQ(renderer_->framesComposed(), settled + 1) << "an exposed output is drawn again";
  EXPECT_TRUE(asDrawnWhole());
}

// With two buffers a frame is composed into the one that holds the frame
// before last: after each kind of change, one right after another (each
// change is in one buffer and not yet in the other), the buffer presented and
// the display show the whole frame; a stage at rest presents nothing.
TEST_F(FrameChanges, TwoBuffersPresentEveryFrameWhole) {
  const Scene scene = addScene();
  Graphic &blinker = scene.blinker, &paper = scene.paper, &box = scene.box, &ring = scene.ring;
  Graphic& backdrop = add("Backdrop", 40, 60);  // a cached subtree: SDL draws it when turned
  backdrop.setRotation(10);
  Graphic& button = add("Button", 160, 100);
  button.useHandCursor = true;
  TwoBuffers buffers(SdlRenderer::createOffscreen(W, H), SdlRenderer::createOffscreen(W, H));
  EXPECT_EQ(buffers.renderer->buffers(), 2);
  for (int i = 0; i < 3; ++i) {
    buffers.frame(stage_);
    EXPECT_TRUE(buffers.shownAsDrawnWhole()) << "frame " << i;
  }
  const int presents = buffers.two->presents();
  for (int i = 0; i < 3; ++i) buffers.frame(stage_);
  EXPECT_EQ(buffers.two->presents(), presents) << "a stage at rest";

  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a moved graphic", [&] { box.x += 7; }},
      {"a timeline frame", [&] { blinker.gotoAndStop(2); }},
      {"a hover", [&] { stage_.pointerHover(170, 110); }},
      {"the hover left", [&] { stage_.pointerLeft(); }},
      {"a turned copy", [&] { backdrop.setRotation(25); }},
      {"a text", [&] { paper.child("label")->setText("WORLD"); }},
      {"a turn", [&] { ring.setRotation(20); }},
      {"a fade", [&] { box.alpha = 0.5; }},
      {"the fade baked", [] {}},
      {"a graphic hidden", [&] { ring.visible = false; }},
      {"a moved copy", [&] { backdrop.x -= 9; }},
      {"a graphic gone", [&] { stage_.removeChild(paper); }},
      {"the output exposed", [&] { buffers.renderer->invalidate(); }},
      {"a moved graphic again", [&] { box.y += 5; }},
  };
  for (const auto& [what, change] : changes) {
    const int before = buffers.two->presents();
    change();
    buffers.frame(stage_);
    EXPECT_EQ(buffers.two->presents(), before + 1) << what;
    EXPECT_TRUE(buffers.shownAsDrawnWhole()) << what;
  }
  EXPECT_GT(buffers.renderer->framesComposedInPart(), changes.size() / 2) << "changes composed as boxes of the buffers";
}

// A presenter that fails, as it acquires a buffer or as it presents one, is
// let go: the frame after is drawn whole on the output's own pixels.
TEST_F(FrameChanges, AFailingPresenterIsLetGo) {
  struct Failing : MemoryPresenter {
    explicit Failing(bool atAcquire) : MemoryPresenter(2), atAcquire(atAcquire) {}
    Buffer acquire(SDL_Surface* output) override {
      ++acquired;
      return atAcquire && acquired > 1 ? Buffer{} : MemoryPresenter::acquire(output);
    }
    bool present(int index, const std::vector<SDL_Rect>& boxes) override {
      MemoryPresenter::present(index, boxes);
      return atAcquire || presentsLeft-- > 0;
    }
    bool atAcquire;
    int acquired = 0, presentsLeft = 1;
  };
  Graphic& box = add("RedBox", 10, 10);
  add("Ring", 120, 80);
  for (const bool atAcquire : {true, false}) {
    auto renderer = SdlRenderer::createOffscreen(W, H);
    renderer->presentThrough(std::make_unique<Failing>(atAcquire));
    for (int i = 0; i < 4; ++i) {
      box.x += 3;
      renderer->render(stage_);
      whole_->invalidate();
      whole_->render(stage_);
    }
    EXPECT_EQ(renderer->buffers(), 1) << "failing at " << (atAcquire ? "acquire" : "present");
    renderer_ = std::move(renderer);  // its own surface shot as it stands
    EXPECT_TRUE(asDrawnWhole()) << "failing at " << (atAcquire ? "acquire" : "present");
  }
}

// A frame drawn but not presented (draw) is presented by the next render
// even though nothing changed after it.
TEST_F(FrameChanges, ADrawnFrameIsPresentedByTheNextRender) {
  add("RedBox", 10, 10);
  renderer_->render(stage_);
  stage_.childAt(0)->x = 40;
  renderer_->draw(stage_);
  const int presented = renderer_->framesPresented();
  renderer_->render(stage_);
  EXPECT_EQ(renderer_->framesPresented(), presented + 1);
  renderer_->render(stage_);
  EXPECT_EQ(renderer_->framesPresented(), presented + 1);
}

// The game's own screens: the title menu at rest composes nothing after its
// first frames, and a level's frames composed in part are, pixel for pixel,
// what a renderer drawing each of them whole shows.
TEST(GameFrames, ARestingMenuIsComposedOnceAndADriveAsAWholeDrawingShowsIt) {
  ScriptedGame game;
  RUN_OK(game, "tick 240");  // the preloader done, the title up
  auto renderer = SdlRenderer::createOffscreen(1280, 720);
  for (int i = 0; i < 40; ++i) {
    game.app.runTicks(1);
    renderer->render(game.app.stage());
  }
  const auto composed = renderer->framesComposed();
  for (int i = 0; i < 60; ++i) {
    game.app.runTicks(1);
    renderer->render(game.app.stage());
  }
  EXPECT_EQ(renderer->framesComposed(), composed) << "the title menu at rest";

  ScriptedGame level(13, 1);
  auto incremental = SdlRenderer::createOffscreen(1280, 720);
  auto whole = SdlRenderer::createOffscreen(1280, 720);  // every frame drawn whole
  const SamePicture samePicture;
  int checked = 0;
  for (int t = 0; t < 150; ++t) {
    coastingTurn(level, t);
    incremental->render(level.app.stage());
    whole->invalidate();
    whole->render(level.app.stage());
    if (t % 15 != 14) continue;
    EXPECT_TRUE(samePicture(*incremental, *whole, level.app.stage())) << "tick " << t;
    ++checked;
  }
  EXPECT_EQ(checked, 10);
  EXPECT_GT(incremental->framesComposedInPart(), 5u) << "frames in which only the car and the HUD changed";
}

// A large frame is composed on several threads, a band of rows each; the
// pixels are those of one thread composing it alone, through scrolled and
// turning frames of a drive.
TEST(GameFrames, ALargeFrameOnSeveralThreadsIsTheOneThreadsPicture) {
  ScriptedGame level(13, 1);
  auto shared = SdlRenderer::createOffscreen(1280, 720, 2);  // 2560 x 1440
  auto alone = SdlRenderer::createOffscreen(1280, 720, 2);
  shared->setComposeHelpers(3);
  alone->setComposeHelpers(0);
  const SamePicture samePicture;
  int checked = 0;
  for (int t = 0; t < 80; ++t) {
    if (t == 0) level.app.keyDown("Up");
    if (t == 20) level.app.keyDown("Left");
    if (t == 60) level.app.keyUp("Left");
    level.app.runTicks(1);
    shared->render(level.app.stage());
    alone->render(level.app.stage());
    if (t % 20 != 19 && t != 25) continue;
    EXPECT_TRUE(samePicture(*shared, *alone, level.app.stage())) << "tick " << t;
    ++checked;
  }
  EXPECT_EQ(checked, 5);
}

// A drive through two buffers: every frame presented, scrolled or changed
// in part, is what a renderer drawing it whole shows.
TEST(GameFrames, ADriveThroughTwoBuffersPresentsEveryFrameWhole) {
  ScriptedGame level(13, 1);
  TwoBuffers buffers(SdlRenderer::createOffscreen(1280, 720), SdlRenderer::createOffscreen(1280, 720));
  for (int t = 0; t < 150; ++t) {
    coastingTurn(level, t);
    buffers.frame(level.app.stage());
    const auto shown = buffers.shownAsDrawnWhole();
    EXPECT_TRUE(shown) << "tick " << t;
    if (!shown) break;
  }
  EXPECT_GT(buffers.renderer->framesComposedInPart(), 5u) << "frames in which only the car and the HUD changed";
}

}  // namespace
