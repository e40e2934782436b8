// Frames that change nothing on screen are neither composed nor presented;
// a frame that changes part of it composes that part again, and the pixels are
// those a whole composition gives.
#include <functional>
#include <string>
#include <vector>

#include "support/RendererFixture.h"
#include "support/ScriptedGame.h"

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
  std::unique_ptr<SdlRenderer> whole_ = SdlRenderer::createOffscreen(W, H);
};

// A stage at rest is composed and presented once; each kind of change draws
// one frame again, and what that frame shows is what a whole drawing shows.
TEST_F(FrameChanges, OnlyAChangeIsComposedAndPresentedAgain) {
  add("Cover", 0, 0).alpha = 0.7;
  Graphic& blinker = add("Blinker", 10, 10);
  Graphic& paper = add("Paper", 20, 110);
  Graphic& box = add("RedBox", 150, 20);
  Graphic& ring = add("Ring", 120, 80);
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
  const std::string a = (std::filesystem::temp_directory_path() / "tightspot_frames_a.png").string();
  const std::string b = (std::filesystem::temp_directory_path() / "tightspot_frames_b.png").string();
  // Forward, turning, then coasting to rest: scrolled frames and frames in
  // which only the car and the clock change.
  int checked = 0;
  for (int t = 0; t < 150; ++t) {
    if (t == 0) level.app.keyDown("Up");
    if (t == 30) level.app.keyDown("Left");
    if (t == 50) level.app.keyUp("Up");
    if (t == 70) level.app.keyUp("Left");
    level.app.runTicks(1);
    incremental->render(level.app.stage());
    whole->invalidate();
    whole->render(level.app.stage());
    if (t % 15 != 14) continue;
    std::string error;
    ASSERT_TRUE(incremental->screenshot(level.app.stage(), a, error)) << error;
    ASSERT_TRUE(whole->screenshot(level.app.stage(), b, error)) << error;
    EXPECT_TRUE(samePixels(Picture(a), Picture(b))) << "tick " << t;
    ++checked;
  }
  EXPECT_EQ(checked, 10);
  EXPECT_GT(incremental->framesComposedInPart(), 5u) << "frames in which only the car and the HUD changed";
  std::remove(a.c_str());
  std::remove(b.c_str());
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
  const std::string a = (std::filesystem::temp_directory_path() / "tightspot_threads_a.png").string();
  const std::string b = (std::filesystem::temp_directory_path() / "tightspot_threads_b.png").string();
  int checked = 0;
  for (int t = 0; t < 80; ++t) {
    if (t == 0) level.app.keyDown("Up");
    if (t == 20) level.app.keyDown("Left");
    if (t == 60) level.app.keyUp("Left");
    level.app.runTicks(1);
    shared->render(level.app.stage());
    alone->render(level.app.stage());
    if (t % 20 != 19 && t != 25) continue;
    std::string error;
    ASSERT_TRUE(shared->screenshot(level.app.stage(), a, error)) << error;
    ASSERT_TRUE(alone->screenshot(level.app.stage(), b, error)) << error;
    EXPECT_TRUE(samePixels(Picture(a), Picture(b))) << "tick " << t;
    ++checked;
  }
  EXPECT_EQ(checked, 5);
  std::remove(a.c_str());
  std::remove(b.c_str());
}

}  // namespace
