// Screen scaling and the screen factory: sizes measured once in landscape,
// and the scale and placement rules of addStage.
#include <gtest/gtest.h>

#include "support/GameFixture.h"

namespace {

class ScreenScaling : public ::testing::Test {
 protected:
  void SetUp() override {
    library_.loadDirectory(ts::ArtLibrary::defaultAssetsDir() / "art");
    // Stand-ins where the game's own art has no such class yet.
    library_.loadText(R"({"classes": {
        "Level99": {"draw": [{"rect": [0, 0, 900, 600], "fill": "#333"}]},
        "PlainScreen": {"draw": [{"rect": [0, 0, 700, 525], "fill": "#123"}]}}})",
                      "fixture", true);
    if (!library_.has("ScreenControl"))
      library_.loadText(R"({"classes": {"ScreenControl": {"draw": [{"rect": [0, -200, 700, 200]}]}}})", "fixture");
    ts::Graphic::setLibrary(&library_);
  }
  void TearDown() override { ts::Graphic::setLibrary(nullptr); }
  ts::ArtLibrary library_;
};

TEST_F(ScreenScaling, LandscapeSizeAndRatiosWhateverTheDeviceReports) {
  struct Case {
    int reportedW, reportedH;
  } cases[] = {{1280, 720}, {720, 1280}};
  for (auto c : cases) {
    GameFixture game(c.reportedW, c.reportedH);
    EXPECT_EQ(game.main->STAGEWIDTHScale, 1280);
    EXPECT_EQ(game.main->STAGEHEIGHTScale, 720);
    EXPECT_NEAR(game.main->rescaleRatio, 1280.0 / 700, 1e-12);
    EXPECT_NEAR(game.main->rescaleRatioH, 720.0 / 525, 1e-12);
    // Measured once: a later resize changes nothing.
    game.stage.resize(800, 600);
    EXPECT_EQ(game.main->STAGEWIDTHScale, 1280);
  }
}

TEST_F(ScreenScaling, ScaleRulesOfTheScreenFactory) {
  GameFixture game(1280, 720);
  Main& main = *game.main;
  Main::removeAllChilds(main);
  EXPECT_EQ(main.numChildren(), 0u);

  ts::Graphic* menu = main.addStage("PlainScreen", true);
  // The background comes first, behind the screen, kept in proportion.
  ASSERT_EQ(main.numChildren(), 2u);
  EXPECT_EQ(main.childAt(0)->name, "Bginnterfete");
  EXPECT_EQ(main.childAt(1), menu);
  EXPECT_DOUBLE_EQ(main.childAt(0)->scaleX, main.rescaleRatio);
  EXPECT_DOUBLE_EQ(main.childAt(0)->scaleY, main.rescaleRatio);
  // Menus are stretched to fill the screen exactly.
  EXPECT_EQ(menu->name, "PlainScreen");
  ts::Rect b = menu->getBounds(nullptr);
  EXPECT_NEAR(b.width, 1280, 1e-9);
  EXPECT_NEAR(b.height, 720, 1e-9);

  // Level art stays unscaled; its container is scaled instead.
  ts::Graphic* level = main.addStage("Level99");
  EXPECT_DOUBLE_EQ(level->scaleX, 1);
  EXPECT_DOUBLE_EQ(level->scaleY, 1);

  // The dashboard keeps its proportions and hangs from the bottom-left corner.
  ts::Graphic* dash = main.addStage("ScreenControl");
  EXPECT_DOUBLE_EQ(dash->scaleX, main.rescaleRatio);
  EXPECT_DOUBLE_EQ(dash->scaleY, main.rescaleRatio);
  EXPECT_DOUBLE_EQ(dash->x, 0);
  EXPECT_DOUBLE_EQ(dash->y, 720);
  EXPECT_TRUE(game.stage.focus);
}

TEST_F(ScreenScaling, AdjustCentresAScaledGraphic) {
  GameFixture game(1280, 720);
  ts::Graphic* g = game.main->addStage("PlainScreen");
  g->scaleX = g->scaleY = 0.5;
  game.main->Adjust(*g);
  EXPECT_NEAR(g->x, (1280 - 350) / 2.0, 1e-9);
  EXPECT_NEAR(g->y, (720 - 262.5) / 2.0, 1e-9);
}

TEST_F(ScreenScaling, TheFirstScreenIsTheTitleOnTheMenuBackground) {
  GameFixture game(1280, 720);
  Main& main = *game.main;
  ASSERT_NE(main.titleScreen.get(), nullptr);
  EXPECT_EQ(main.child("TitleScreen"), main.titleScreen.get());
  EXPECT_EQ(main.childIndex(*main.child("Bginnterfete")), main.childIndex(*main.titleScreen.get()) - 1);
  EXPECT_NE(main.titleScreen.get()->child("playTitle"), nullptr);
  EXPECT_NE(main.titleScreen.get()->child("moreg"), nullptr);
}

TEST(RandomNumber, StaysWithinBoundsAndReachesBoth) {
  bool low = false, high = false;
  for (int i = 0; i < 2000; ++i) {
    int n = Main::randomNumber(1, 21);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 21);
    low |= n == 1;
    high |= n == 21;
  }
  EXPECT_TRUE(low && high);
  EXPECT_EQ(Main::randomNumber(5, 5), 5);
}

TEST(Rounding, IsHalfUpAlsoForNegatives) {
  const std::pair<double, double> cases[] = {{0.5, 1}, {-0.5, 0}, {-0.51, -1}, {2.49, 2}, {-2.5, -2}};
  for (auto [in, out] : cases) EXPECT_EQ(roundHalfUp(in), out) << in;
}

}  // namespace
