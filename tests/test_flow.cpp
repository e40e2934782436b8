// The whole game as a player meets it, through the script interface: the
// preloader, the way from the title to a level and back, the garage and level
// pickers, the exit prompt over every screen, and the app going to the
// background and coming back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "code/CarSpecs.h"
#include "support/GameFixture.h"
#include "support/ScriptedGame.h"

namespace {

using Game = ScriptedGame;

// ---- the preloader -----------------------------------------------------------

struct Preloader : ::testing::Test {
  GameFixture game{1280, 720, true};
  // Looked up afresh on each call, because the preloader screen leaves Main once the title is up
  // and a pointer kept from before would outlive it. Use it only while the preloader shows.
  ts::Graphic* bar() { return game.main->find("preloaderScreen/preloaderBar"); }
  bool titleUp() { return game.main->titleScreen.get() != nullptr; }
};

// The timed path takes 177 ticks: after 176 the bar is at frame 98 and there is still no title,
// and one more tick brings it. At 60 ticks a second that is 177 * 1000 / 60 = 2950 ms, the figure
// checked on the platform clock. The rate drops to 30 only when the title arrives.
TEST_F(Preloader, WithoutProgressItLastsTimedTicksAtSixtyASecondAndIsNeverSeen) {
  ASSERT_NE(bar(), nullptr);
  EXPECT_FALSE(bar()->visible);
  EXPECT_EQ(game.stage.frameRate, 60);
  // Drawn at the measured scale from the first frame on.
  EXPECT_DOUBLE_EQ(game.main->child("preloaderScreen")->scaleX, 1280.0 / 700);
  game.tick(176);
  EXPECT_EQ(bar()->currentFrame(), 98);
  EXPECT_FALSE(titleUp());
  game.tick();
  EXPECT_TRUE(titleUp());
  EXPECT_EQ(game.stage.frameRate, 30);
  EXPECT_EQ(game.platform.millis(), 2950);
  // The preloader is not seen once the title is up.
  EXPECT_EQ(game.main->child("preloaderScreen"), nullptr);
}

// Reported progress takes the place of the timer. The 300 ticks at half load are well past the 177
// after which the timed preloader would end, yet the bar stays at frame 50 (500 of 1000) and the
// title waits for the full count.
TEST_F(Preloader, ReportedProgressHoldsTheBarUntilTheLoadIsDone) {
  game.stage.loadProgress.emit(0, 1000);
  game.tick();
  EXPECT_EQ(bar()->currentFrame(), 1);  // 0 % shows frame 1
  game.stage.loadProgress.emit(500, 1000);
  game.tick(300);
  EXPECT_EQ(bar()->currentFrame(), 50);
  EXPECT_FALSE(titleUp());
  game.stage.loadProgress.emit(1000, 1000);
  game.tick();
  EXPECT_TRUE(titleUp());
}

TEST_F(Preloader, TheBackKeyDoesNothingWhileItShows) {
  ts::KeyEvent back = game.stage.pressKey("Back");
  EXPECT_TRUE(back.defaultPrevented);  // the platform does not leave the game either
  EXPECT_FALSE(game.main->exitScreenPop);
  EXPECT_FALSE(game.platform.exitRequested());
  // The usual 177 ticks still suffice, so the key press neither delayed the preloader nor left a
  // prompt waiting to open on the title.
  game.tick(177);
  EXPECT_TRUE(titleUp());
  EXPECT_FALSE(game.main->exitScreenPop);
}

TEST(StartUpProper, TheRealLoadIsReportedAndTheTitleFollowsThePreloader) {
  // The ticks add up to the same 177 as the timed preloader: 2 + 28 + 147. Loading has reached 100
  // % by tick 30, and the title still comes at its usual time.
  Game g;
  // A file a frame: the level art after the first frame, then the level data.
  RUN_OK(g,
         "tick 2\nexpect /flow/preloader/percent > 0\nexpect /flow/preloader/percent < 100\ntick 28\n"
         "expect /flow/preloader/percent == 100\ntick 147\nexpect /flow/screens/0 == titleScreen\n");
  const auto d = g.dump();
  EXPECT_EQ(d["main"]["stageFocus"], true);
  EXPECT_EQ(d["main"]["bigAdContainer"], true);
  // The promotion graphic stands above Main.
  ts::Stage& stage = g.app.stage();
  EXPECT_EQ(stage.childAt(stage.numChildren() - 1)->name, "mobileBigAd");
  EXPECT_EQ(d["progress"]["updateNr"], 1);
}

// ---- the way to a level and back ------------------------------------------------

const char* TO_LEVEL_SELECT =
    "tick 177\n"
    "click TitleScreen/playTitle\nexpect /flow/screens/0 == instructionScreen\n"
    "click Instructions/playInstr\nexpect /flow/screens/0 == garageScreen\n"
    "click Garage/playGarage\nexpect /flow/screens/0 == selectLevelScreen\n";

TEST(Flow, FromTheTitleThroughTheMenusIntoALevel) {
  Game g;
  // The shared script begins with the 177 preloader ticks, so it fits only a freshly built game.
  // It checks the screen after each click, so a failure shows which step went wrong.
  RUN_OK(g, TO_LEVEL_SELECT);
  RUN_OK(g,
         "click SelectLevel/playLevel\nexpect /main/_world == true\nexpect /level/parkingNumber == 1\n"
         "expect /flow/touchMode == points\n");
}

TEST(Flow, ANewCarLeadsThroughTheGarageToTheNextLevel) {
  Game g(2);
  // With selectableLevel at 2 the level being won is the furthest one open, so this win unlocks
  // something new. That is why the next-level button goes by way of the garage, with car 2 already
  // chosen and level 3 waiting in the picker.
  RUN_OK(g, "set selectableLevel 2\n" + winLevel(2) + "expect /flow/screens/0 == winScreen\n");
  RUN_OK(g, "click Win/nextLevel\nexpect /flow/screens/0 == garageScreen\nexpect /main/currentCar == 2\n");
  EXPECT_TRUE(g.app.game().find("Garage/carSelect/car2/select")->visible);
  EXPECT_FALSE(g.app.game().find("Garage/carSelect/car1/select")->visible);
  RUN_OK(g, "click Garage/playGarage\nexpect /flow/screens/0 == selectLevelScreen\nexpect /main/currentLevel == 3\n");
  EXPECT_TRUE(g.app.game().find("SelectLevel/containerNivele/level3/selectedd")->visible);
  EXPECT_FALSE(g.app.game().find("SelectLevel/containerNivele/level1/selectedd")->visible);
}

// The garage shows each car's figures, locked or not, as the game works
// them out: the picker is handed them when the widgets are registered.
TEST(Flow, TheGarageShowsEachCarsFigures) {
  Game g;
  RUN_OK(g, "tick 177\nclick TitleScreen/playTitle\nclick Instructions/playInstr\n");
  // Cars are numbered from 1, in carSpecs as in the tile names, so the loop includes totalCars
  // itself.
  for (int i = 1; i <= GameState::totalCars; ++i) {
    SCOPED_TRACE("car " + std::to_string(i));
    const CarSpecs specs = carSpecs(i);
    // Without this, a car with no figures could pass: the expected text is built from the same
    // specs, and zero would match zero.
    ASSERT_GT(specs.topSpeed, 0);
    const std::string tile = "Garage/carSelect/car" + std::to_string(i);
    ASSERT_NE(g.app.game().find(tile + "/specSpeed"), nullptr);
    // The speed is rounded to the nearest whole number, so 87.6 would read as 88. Size and turn
    // are only checked for having some text.
    EXPECT_EQ(g.app.game().find(tile + "/specSpeed")->text(),
              "Top speed " + std::to_string(std::lround(specs.topSpeed)) + " km/h");
    EXPECT_FALSE(g.app.game().find(tile + "/specSize")->text().empty());
    EXPECT_FALSE(g.app.game().find(tile + "/specTurn")->text().empty());
  }
}

// A locked tile takes the tap as a whole but chooses nothing: it shakes, the
// "locked" sound plays and the screen says which win unlocks it.
TEST(Flow, LockedCarsAndLevelsShakeSoundAndSayWhatUnlocksThem) {
  Game g;
  RUN_OK(g, "tick 177\nclick TitleScreen/playTitle\nclick Instructions/playInstr\n");
  ts::Graphic* car3 = g.app.game().find("Garage/carSelect/car3");
  ASSERT_NE(car3, nullptr);
  // The resting place is noted before the tap, since the shake moves x and the later checks need
  // the original value.
  const double carX = car3->x;
  RUN_OK(g, "click Garage/carSelect/car3\nexpect /main/currentCar == 1\ntick 2\n");
  EXPECT_TRUE(g.app.game().find("Garage/lockNote")->visible);
  // Counts the "locked" entries in a fresh dump on each call; a true comparison adds 1.
  auto lockedPlaying = [&g] {
    int n = 0;
    // The dump needs a name of its own: looping straight over a part of a temporary would leave
    // the loop reading an object already destroyed.
    const nlohmann::json d = g.dump();
    for (const auto& p : d["sound"]["playbacks"]) n += p["sound"] == "locked";
    return n;
  };
  EXPECT_EQ(lockedPlaying(), 1);
  EXPECT_NE(car3->x, carX) << "the tile shakes";
  EXPECT_EQ(g.app.game().find("Garage/lockNote/text")->text(), "Win level 5 to unlock");
  RUN_OK(g, "tick 10\n");
  // The comparison is exact, so the shake has to put back the starting x itself; a tiny remainder
  // from adding and subtracting offsets would fail here.
  EXPECT_EQ(car3->x, carX) << "and comes to rest where it stood";
  // The note has already been up for 12 ticks by now, so a further LOCK_NOTE_FRAMES takes it past
  // its full time.
  RUN_OK(g, "tick " + std::to_string(Main::LOCK_NOTE_FRAMES) + "\n");
  EXPECT_FALSE(g.app.game().find("Garage/lockNote")->visible);
  RUN_OK(g, "click Garage/carSelect/car1\nexpect /main/currentCar == 1\nclick Garage/playGarage\n");
  RUN_OK(g,
         "click SelectLevel/containerNivele/level2\nexpect /flow/screens/0 == selectLevelScreen\n"
         "expect /main/_world == false\nexpect /main/currentLevel == 1\n");
  EXPECT_EQ(g.app.game().find("SelectLevel/lockNote/text")->text(), "Win level 1 to unlock");
  EXPECT_TRUE(g.app.game().find("SelectLevel/lockNote")->visible);
  // One again, not two: the car's sound must have left the list by now for this tap's to be the
  // one counted.
  EXPECT_EQ(lockedPlaying(), 1);
}

// ---- the result screens' ways on ------------------------------------------------

TEST(ResultScreens, WinReplaysTheLevelOrLeadsToTheLevelSelect) {
  Game g(3);
  RUN_OK(g, "set selectableLevel 3\n" + winLevel(3) + "expect /flow/screens/0 == winScreen\n");
  // A game time under 100 shows that the replay starts a new run and does not carry on the clock
  // of the one just won.
  RUN_OK(g,
         "click Win/replayBtn\nexpect /main/_world == true\nexpect /main/currentLevel == 3\n"
         "expect /level/parkingNumber == 1\nexpect /level/gameTime < 100\n");
  // This is the second win of level 3. The first raised selectableLevel from 3 to 4 and the repeat
  // leaves it at 4, so replaying a level does not unlock further ones.
  RUN_OK(g, winLevel(3) +
                "click Win/menuBtn\nexpect /flow/screens/0 == selectLevelScreen\n"
                "expect /main/_world == false\nexpect /main/currentLevel == 3\nexpect /main/selectableLevel == 4\n");
  EXPECT_TRUE(g.app.game().find("SelectLevel/containerNivele/level3/selectedd")->visible);
  // The store keeps the number as four bytes, highest first, so 4 is 0, 0, 0, 4.
  EXPECT_EQ(g.app.game().store().get("selectableLevel"), (ts::Bytes{0, 0, 0, 4})) << "the win is saved";
}

TEST(ResultScreens, LostAndCongratulationsLeadToTheLevelSelect) {
  Game g(1);
  // Setting life to 0 does not end the level by itself; the tick that follows notices it and
  // brings up the lost screen.
  RUN_OK(g, "tick 2\nset life 0\ntick 1\nexpect /flow/screens/0 == lostScreen\n");
  RUN_OK(g, "click Lost/menuBtn\nexpect /flow/screens/0 == selectLevelScreen\nexpect /main/_world == false\n");
  RUN_OK(g, "click SelectLevel/playLevel\nset life 0\ntick 1\nclick Lost/restart\nexpect /main/_world == true\n");
  // Level 20 needs a game of its own because winning it leads to the congratulations screen
  // instead of the win screen.
  Game last(20);
  RUN_OK(last, "set selectableLevel 20\n" + winLevel(20) + "expect /flow/screens/0 == congraScreen\n");
  RUN_OK(last, "click Congratulations/menuBtn\nexpect /flow/screens/0 == selectLevelScreen\n");
}

TEST(Flow, TheChosenCarIsSavedOnlyByTheGaragesPlayButton) {
  Game g;
  // Raising selectableCar to 3 unlocks the car, so the tap really chooses it. The store must still
  // hold car 1 afterwards, which separates choosing from saving.
  RUN_OK(g,
         "tick 177\nset selectableCar 3\nclick TitleScreen/playTitle\nclick Instructions/playInstr\n"
         "click Garage/carSelect/car3\nexpect /main/currentCar == 3\n");
  auto saved = [&] { return g.app.game().store().get("currentCar"); };
  EXPECT_EQ(saved(), (ts::Bytes{0, 0, 0, 1}));
  RUN_OK(g, "click Garage/playGarage\n");
  EXPECT_EQ(saved(), (ts::Bytes{0, 0, 0, 3}));
}

// ---- the level picker ------------------------------------------------------------

struct LevelPicker : ::testing::Test {
  Game g;
  // Call this once per test, on the new game the fixture provides. The levels are set after the
  // preloader's 177 ticks and before the picker opens, because the picker takes its first page
  // from currentLevel.
  void open(int currentLevel, int selectableLevel) {
    RUN_OK(g, "tick 177\nset selectableLevel " + std::to_string(selectableLevel) + "\nset currentLevel " +
                  std::to_string(currentLevel) +
                  "\nclick TitleScreen/playTitle\nclick Instructions/playInstr\n"
                  "click Garage/playGarage\n");
  }
};

// Level 11 lies on page 2, where the container rests at x = -627; page 1 rests at 0. A left swipe
// on the last page and a right swipe on the first must both leave the position as it was.
TEST_F(LevelPicker, OpensOnThePageOfTheCurrentLevelAndSwipesStopAtTheEnds) {
  open(11, 12);
  Main& m = g.app.game();
  EXPECT_TRUE(m.find("SelectLevel/prevBtn")->visible);
  EXPECT_FALSE(m.find("SelectLevel/nextBtn")->visible);
  RUN_OK(g,
         "expect /flow/levelSelect/currentZone == 2\nexpect /flow/levelSelect/x == -627\n"
         "swipe left\ntick 20\nexpect /flow/levelSelect/currentZone == 2\nexpect /flow/levelSelect/x == -627\n"
         "swipe right\ntick 15\nexpect /flow/levelSelect/currentZone == 1\nexpect /flow/levelSelect/x == 0\n"
         "swipe right\ntick 15\nexpect /flow/levelSelect/x == 0\n");
}

TEST_F(LevelPicker, PagingDuringTheSlideComesToRestOnTheNewPage) {
  open(1, 12);
  // Five ticks in, the container is somewhere between 0 and -627. The opposite swipe must turn it
  // round from there and end exactly on page 1, not finish the first slide or stop between pages.
  RUN_OK(g,
         "click SelectLevel/nextBtn\ntick 5\nexpect /flow/levelSelect/x < 0\nexpect /flow/levelSelect/x > -627\n"
         "swipe right\ntick 30\nexpect /flow/levelSelect/currentZone == 1\nexpect /flow/levelSelect/x == 0\n"
         "expect /flow/levelSelect/sliding == false\n");
}

TEST_F(LevelPicker, ATileStartsItsLevelAndSwipesAfterLeavingMoveNothing) {
  open(1, 12);
  // The 16 ticks let the slide end before the tile is tapped, so that level 12 is in place on page
  // 2.
  RUN_OK(g,
         "click SelectLevel/nextBtn\ntick 16\nclick SelectLevel/containerNivele/level12\n"
         "expect /main/currentLevel == 12\nexpect /main/_world == true\nexpect /flow/screens == []\n");
  // The picker is gone with its screen; a swipe reaches nothing of it.
  RUN_OK(g, "swipe left\ntick\nexpect /main/_world == true\n");
  EXPECT_FALSE(g.dump()["flow"].contains("levelSelect"));
}

// ---- the exit prompt ---------------------------------------------------------------

TEST(ExitPrompt, BackOpensItOnEveryScreenOnceAndNoBtnCloses) {
  Game g;
  RUN_OK(g, "tick 177\n");
  // Each step starts from the screen the previous row left behind, so the order of the rows
  // matters. The title needs no click, as it is already up after the preloader.
  const struct {
    const char* step;
    const char* screen;
  } screens[] = {{"", "titleScreen"},
                 {"click TitleScreen/playTitle\n", "instructionScreen"},
                 {"click Instructions/playInstr\n", "garageScreen"},
                 {"click Garage/playGarage\n", "selectLevelScreen"}};
  for (const auto& c : screens) {
    // The whole list is compared, for example ["titleScreen", "exitScreen"], so a second Back that
    // opened another prompt would show up as a third entry.
    const std::string both = std::string("[\"") + c.screen + "\", \"exitScreen\"]";
    RUN_OK(g, std::string(c.step) +
                  "key down Back\nkey up Back\nexpect /main/exitScreenPop == true\nexpect /flow/modal == ExitPopup\n"
                  "key down Back\ntick\nexpect /flow/screens == " +
                  both +
                  "\n"
                  "click ExitPopup/noBtn\nexpect /main/exitScreenPop == false\nexpect /flow/modal == null\n");
  }
  EXPECT_FALSE(g.app.finished());
}

TEST(ExitPrompt, NothingBeneathItActs) {
  Game g;
  RUN_OK(g, std::string(TO_LEVEL_SELECT) + "key down Back\n");
  // The dimmed backdrop shows what is beneath, and lets none of it act: not
  // the buttons, not the tiles, not a swipe.
  RUN_OK(g,
         "click SelectLevel/moreg\nclick SelectLevel/nextBtn\nswipe left\ntick 20\n"
         "click SelectLevel/containerNivele/level1\n"
         "expect /flow/openedUrls == []\nexpect /flow/levelSelect/currentZone == 1\nexpect /main/_world == false\n"
         "expect /main/exitScreenPop == true\n");
  // The same swipe that did nothing a moment ago now reaches page 2, which proves that the prompt
  // had held it back and not the picker.
  RUN_OK(g, "click ExitPopup/noBtn\nswipe left\ntick 20\nexpect /flow/levelSelect/currentZone == 2\n");
}

TEST(ExitPrompt, OverARunningLevelItFreezesAndNoBtnResumesWithoutCountingTheTime) {
  Game g(1);
  RUN_OK(g, "tick 30\nkey down Back\ntick 90\n");
  const auto before = g.dump();
  EXPECT_EQ(before["main"]["exitScreenPop"], true);
  // The dashboard still takes its fingers; the prompt's own panel keeps its touch.
  RUN_OK(g, "click ExitPopup/noBtn\ntick 30\n");
  const auto after = g.dump();
  // Thirty ticks at 30 a second are 1000 ms, and 34 allows for one frame of 33.3 ms. If the 90
  // ticks under the prompt were added on resuming, the difference would be near 4000.
  EXPECT_NEAR(after["level"]["gameTime"].get<double>() - before["level"]["gameTime"].get<double>(), 1000, 34);
  EXPECT_EQ(after["main"]["exitScreenPop"], false);
}

TEST(ExitPrompt, OverThePauseScreenNoBtnLeavesTheLevelPaused) {
  Game g(1);
  // The game was paused before the prompt opened, so closing the prompt must not clear pauseGame.
  // Only the pause screen's own resume button does that here.
  RUN_OK(g,
         "tick 5\nclick Interfata/topBtns/pauseBtn\nexpect /main/pauseGame == true\nkey down Back\n"
         "expect /flow/screens/0 == PauseScreen\nexpect /flow/screens/1 == exitScreen\n"
         "click ExitPopup/noBtn\nexpect /main/pauseGame == true\nexpect /flow/screens == [\"PauseScreen\"]\n"
         "click PauseScreen/resumeb\nexpect /main/pauseGame == false\n");
}

TEST(ExitPrompt, ATouchOnThePanelGoesToThePromptAloneOthersStillReachTheDashboard) {
  Game g(1);
  RUN_OK(g, "tick 2\nkey down Back\n");
  ts::Stage& stage = g.app.stage();
  int begins = 0;
  // Listens on the stage as the dashboard would: a touch that the prompt keeps for itself does not
  // raise the count.
  auto sub = stage.touchBegin.connect([&](const ts::TouchEvent&) { ++begins; });
  // The bounds are used directly as stage coordinates, and 20 units in from the corner puts the
  // touch on the panel wherever it is laid out.
  const ts::Rect panel = g.app.game().find("ExitPopup/panel")->getBounds(nullptr);
  stage.pointerDown(5, panel.x + 20, panel.y + 20);
  stage.pointerUp(5, panel.x + 20, panel.y + 20);
  EXPECT_EQ(begins, 0);
  stage.pointerDown(6, 5, 715);  // the corner, beside the wheel
  stage.pointerUp(6, 5, 715);
  EXPECT_EQ(begins, 1);
}

TEST(ExitPrompt, YesLeavesTheProgramWithStatusZero) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs going on at the same time from overwriting each
  // other's script.
  const fs::path script = fs::temp_directory_path() / ("ts_exit_" + std::to_string(::getpid()) + ".txt");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the program starts reading it.
  std::ofstream(script) << "tick 177\nkey down Back\nclick ExitPopup/yesBtn\ntick 1000\nexpect /main/frameRate == -1\n";
  // Leaving ends the whole process, so this has to run the real binary and not a game inside the
  // test. SDL's dummy drivers let it start without a screen or a sound device.
  const std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + TIGHTSPOT_BINARY +
                          " --headless --seed 1 --script " + script.string() + " >/dev/null";
  // The run ends at the click: the failing expect after it is never reached.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  fs::remove(script);
}

// ---- background and foreground ---------------------------------------------------

TEST(Background, DuringALevelItFreezesWithoutThePauseScreenAndResumesDirectly) {
  Game g(1);
  RUN_OK(g,
         "tick 10\ndeactivate\nexpect /main/frameRate == 0\nexpect /main/pauseGame == true\n"
         "expect /main/stageFocus == false\nexpect /flow/screens == []\n");
  // Read while the app is in the background, so the figure holds only the time driven before
  // leaving.
  const double driven = g.dump()["level"]["gameTime"];
  RUN_OK(g, "tick 300\nactivate\nexpect /main/frameRate == 30\nexpect /main/pauseGame == false\ntick 30\n");
  // Only the 30 ticks after the return count, about 1000 ms. With the 300 ticks away included it
  // would be near 11000.
  EXPECT_NEAR(g.dump()["level"]["gameTime"].get<double>() - driven, 1000, 34);  // the time away is not counted
}

TEST(Background, OverThePauseScreenItChangesNothing) {
  Game g(1);
  // The player's own pause must outlast the trip to the background. In a running level activating
  // clears pauseGame, but here it has to stay set, with the pause screen still up.
  RUN_OK(g,
         "tick 5\nclick Interfata/topBtns/pauseBtn\ndeactivate\nexpect /main/frameRate == 30\n"
         "expect /main/stageFocus == true\nactivate\nexpect /main/pauseGame == true\n"
         "expect /flow/screens/0 == PauseScreen\n");
}

TEST(Background, ThePauseScreensMenuButtonLeadsToTheGarage) {
  Game g(1);
  RUN_OK(g,
         "tick 5\nclick Interfata/topBtns/pauseBtn\nclick PauseScreen/menub\nexpect /main/pauseGame == false\n"
         "expect /main/_world == false\nexpect /flow/screens/0 == garageScreen\n");
}

// ---- more games -------------------------------------------------------------------

TEST(MoreGames, OpensTheGamesOwnPageOnTheDesktopOverHttps) {
  Game g;
  RUN_OK(g, "tick 177\nclick TitleScreen/moreg\nexpect /flow/screens/0 == titleScreen\n");
  const auto opened = g.dump()["flow"]["openedUrls"];
  // Stops the test unless exactly one page was opened, so that opened[0] exists below and a double
  // opening fails.
  ASSERT_EQ(opened.size(), 1u);
  // A desktop build has no store: not a phone store's page.
  ASSERT_FALSE(Main::MORE_GAMES_DESKTOP.empty());
  EXPECT_EQ(opened[0], Main::MORE_GAMES_DESKTOP);
  EXPECT_NE(opened[0], Main::MORE_GAMES_ANDROID);
  // Searching backwards from position 0 can only match at the very start, so this asks whether the
  // address begins with https.
  EXPECT_EQ(opened[0].get<std::string>().rfind("https://", 0), 0u);
}

}  // namespace
