// The camera: the focus rectangle's glide to the screen centre, and the scroll
// that keeps the car on it without pulling a background edge into view.
#include <gtest/gtest.h>

#include "code/LevelRun.h"
#include "support/GameFixture.h"

namespace {

// A level container with a background of the given on-screen size (the
// container unscaled, so level pixels are screen pixels) and the car's graphic,
// wired into a game's camera.
struct Yard {
  ts::ArtLibrary art;
  GameFixture game;
  Main& main;
  std::unique_ptr<ts::Graphic> container = std::make_unique<ts::Graphic>();
  ts::Graphic* actor = nullptr;

  Yard(int screenW, int screenH, double bgW, double bgH, ts::Point car, ts::Point focus)
      : game(screenW, screenH), main(*game.main) {
    art.loadText(R"({"classes": {"YardFloor": {"draw": [{"rect": [0, 0, 100, 100], "fill": "#000"}]}}})", "yard");
    ts::Graphic::setLibrary(&art);
    auto level = std::make_unique<ts::Graphic>();
    level->name = "graphics";
    auto bg = ts::Graphic::create("YardFloor");
    bg->name = "bg";
    bg->scaleX = bgW / 100;
    bg->scaleY = bgH / 100;
    level->addChild(std::move(bg));
    container->addChild(std::move(level));
    auto hull = std::make_unique<ts::Graphic>();
    hull->x = car.x;
    hull->y = car.y;
    actor = &container->addChild(std::move(hull));
    main.rescaleRatio = 1;
    main.run->levelContainer = container.get();
    main.run->playerCar = actor;
    main.run->dreptunghi = ts::Rect{focus.x, focus.y, 1, 1};
    main.run->createViewport();
  }
  ~Yard() {
    main.run->releaseViewport();
    main.run->levelContainer = main.run->playerCar = nullptr;
    ts::Graphic::setLibrary(nullptr);
  }
  // One frame of the camera, as the level update runs it.
  void frame() {
    main.run->modifyDreptunghi(main.STAGEWIDTHScale / 2, main.STAGEHEIGHTScale / 2);
    main.run->updateViewport();
  }
  ts::Point carOnScreen() const { return actor->localToGlobal({0, 0}); }
};

struct GlideCase {
  int w, h;
  int framesX, framesY;  // frames until each axis is on the centre
};

TEST(Glide, ReachesTheCentreExactlyAtTwoPixelsAFrame) {
  const GlideCase cases[] = {{1280, 720, 320, 180}, {854, 480, 214, 120}, {855, 481, 214, 121}};
  for (const GlideCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    GameFixture game(c.w, c.h);
    Main& m = *game.main;
    const double cx = c.w / 2, cy = c.h / 2;
    m.run->dreptunghi = ts::Rect{static_cast<double>(c.w), static_cast<double>(c.h), 1, 1};
    int arrivedX = 0, arrivedY = 0;
    for (int frame = 1; frame <= 400; ++frame) {
      m.run->modifyDreptunghi(c.w / 2, c.h / 2);
      ASSERT_GE(m.run->dreptunghi.x, cx);  // never past the centre
      ASSERT_GE(m.run->dreptunghi.y, cy);
      if (!arrivedX && m.run->dreptunghi.x == cx) arrivedX = frame;
      if (!arrivedY && m.run->dreptunghi.y == cy) arrivedY = frame;
    }
    EXPECT_EQ(arrivedX, c.framesX);
    EXPECT_EQ(arrivedY, c.framesY);
    EXPECT_EQ(m.run->dreptunghi.x, cx);
    EXPECT_EQ(m.run->dreptunghi.y, cy);
  }
}

TEST(Glide, StartPointsOfTheLevels) {
  const std::pair<int, ts::Point> cases[] = {{1, {427, 240}}, {2, {855, 240}},  {5, {855, 481}},
                                             {9, {427, 240}}, {14, {855, 240}}, {20, {855, 481}}};
  for (const auto& [level, start] : cases) {
    ts::Point p = LevelRun::viewportStart(level, 855, 481);
    EXPECT_EQ(p.x, start.x) << "level " << level;
    EXPECT_EQ(p.y, start.y) << "level " << level;
  }
}

struct EdgeCase {
  const char* what;
  double bgX, bgY;  // the background's top-left corner on screen
  double bgW, bgH;  // its size on screen
  ts::Point car;    // on screen
  int scrollX, scrollY;
};

// 1280 x 720 screen, focus on the centre (640, 360).
TEST(Scroll, OnlyWhereTheBackgroundReachesPastTheMargin) {
  const EdgeCase cases[] = {
      {"no wider than W + 20: never sideways", 0, 0, 1300, 3000, {1200, 360}, 0, 0},
      {"one pixel wider: follows the car", 0, 0, 1301, 3000, {1200, 360}, -559, 0},
      {"no taller than H + 20: never up or down", 0, 0, 3000, 740, {640, 700}, 0, 0},
      {"one pixel taller", 0, 0, 3000, 741, {640, 700}, 0, -339},
      {"left edge 10 px past the screen: stays", -10, 0, 3000, 720, {100, 360}, 0, 0},
      {"left edge 11 px past: scrolls in", -11, 0, 3000, 720, {100, 360}, 540, 0},
      {"top edge 10.5 px past: scrolls in", 0, -10.5, 1280, 3000, {640, 50}, 0, 310},
      {"on the rectangle or its right neighbour: still", -500, -500, 3000, 3000, {641.9, 360.7}, 0, 0},
      {"a pixel beyond", -500, -500, 3000, 3000, {642, 361}, -1, 0},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Yard yard(1280, 720, c.bgW, c.bgH, {c.car.x - c.bgX, c.car.y - c.bgY}, {640, 360});
    yard.container->x = c.bgX;
    yard.container->y = c.bgY;
    yard.main.run->updateViewport();
    EXPECT_EQ(yard.container->x - c.bgX, c.scrollX);
    EXPECT_EQ(yard.container->y - c.bgY, c.scrollY);
  }
}

TEST(Scroll, FromTheCornerTheCarIsPulledInThenDrifts) {
  Yard yard(1280, 720, 3000, 2000, {1500, 900}, {1280, 720});
  yard.frame();
  EXPECT_EQ(yard.carOnScreen().x, 1279);
  EXPECT_EQ(yard.carOnScreen().y, 719);
  yard.frame();
  EXPECT_EQ(yard.carOnScreen().x, 1277);
  EXPECT_EQ(yard.carOnScreen().y, 717);
}

TEST(Scroll, ACarInsideTheScreenWaitsForTheGlide) {
  Yard yard(1280, 720, 3000, 2000, {1000, 600}, {1280, 720});
  int firstX = 0, firstY = 0;
  for (int frame = 1; frame <= 400; ++frame) {
    yard.frame();
    if (!firstX && yard.container->x != 0) firstX = frame;
    if (!firstY && yard.container->y != 0) firstY = frame;
  }
  EXPECT_EQ(firstY, 61);   // the rectangle's bottom edge passes y 600
  EXPECT_EQ(firstX, 141);  // and its right edge x 1000
  // Carried along to the centre.
  EXPECT_EQ(yard.carOnScreen().x, 641);
  EXPECT_EQ(yard.carOnScreen().y, 361);
}

// At a level's start the background's left edge is on the screen's: a car
// left of the centre is never reached by the glide from the right.
TEST(Scroll, ACarLeftOfTheCentreStaysPut) {
  Yard yard(1280, 720, 3000, 720, {300, 360}, {1280, 360});
  for (int frame = 0; frame < 400; ++frame) yard.frame();
  EXPECT_EQ(yard.container->x, 0);
  EXPECT_EQ(yard.carOnScreen().x, 300);
}

}  // namespace
