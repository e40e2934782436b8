// Playing with a gamepad and walking the menus with the pad or the keyboard
// alone, through the virtual controller of headless runs and the script
// interface: the stick steers in proportion, the triggers drive, Start
// pauses, Back opens the exit prompt, and the d-pad (or the arrows) with A
// (or Enter, Space) lead from the title to a level and from a result screen
// onward.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/ScriptedGame.h"
#include "widgets/ScreenControl.h"

namespace {

// The pad's tests play with their own seed.
struct Game : ScriptedGame {
  explicit Game(int level = 0) : ScriptedGame(level, 5) {}
};

// The wheel's turn for a stick deflection as the virtual controller carries it
// (16-bit steps).
double wheelFor(double deflection) {
  return ScreenControl::stickSteer(std::lround(deflection * 32767) / 32767.0) * ScreenControl::PAD_FULL_TURN;
}

TEST(Gamepad, TheStickTurnsTheWheelInProportionAndTheDpadToFullLock) {
  Game game(1);
  RUN_OK(game, "pad attach\ntick\n");
  EXPECT_EQ(game.at("/pad/attached"), 1);
  struct Case {
    double stick;
    const char* what;
  } cases[] = {{1, "full right"}, {0.55, "part right"}, {-0.3, "part left"}, {0.05, "inside the dead zone"}};
  for (const Case& c : cases) {
    RUN_OK(game, "pad axis leftx " + std::to_string(c.stick) + "\ntick\n");
    const double angle = game.at("/dashboard/continuousAngle").get<double>();
    EXPECT_NEAR(angle, wheelFor(c.stick), 1e-9) << c.what;
    // A graphic's rotation is held in [-180, 180].
    EXPECT_NEAR(game.at("/dashboard/RotaryDial/rotation").get<double>(), std::remainder(angle, 360), 1e-9)
        << "the wheel shows it: " << c.what;
    EXPECT_NEAR(game.at("/main/steeringWheel").get<double>(), angle * 0.001, 1e-12) << c.what;
  }
  EXPECT_NEAR(wheelFor(0.55) / wheelFor(1), (0.55 - ScreenControl::PAD_DEAD_ZONE) / (1 - ScreenControl::PAD_DEAD_ZONE),
              1e-4);
  // Back to the centre: straight at once.
  RUN_OK(game, "pad axis leftx 0.8\ntick\npad axis leftx 0\ntick\n");
  EXPECT_EQ(game.at("/dashboard/continuousAngle"), 0.0);
  // The d-pad: the wheel shown at full lock, the car steered at its full lock
  // as by the arrow keys.
  RUN_OK(game, "pad button dpleft down\ntick 10\n");
  EXPECT_EQ(game.at("/level/isLeft"), true);
  EXPECT_NEAR(game.at("/dashboard/continuousAngle").get<double>(), -ScreenControl::PAD_FULL_TURN, 1e-9);
  EXPECT_LT(game.at("/car/steeringAngle").get<double>(), -0.5);
  RUN_OK(game, "pad button dpleft up\ntick\n");
  EXPECT_EQ(game.at("/level/isLeft"), false);
  EXPECT_EQ(game.at("/dashboard/continuousAngle"), 0.0);
}

TEST(Gamepad, TriggersAndButtonsWorkThePedalsAndTheDashboardShowsThem) {
  Game game(1);
  RUN_OK(game, "pad attach\ntick\npad axis righttrigger 1\ntick 20\n");
  EXPECT_EQ(game.at("/main/isUp"), true);
  auto pedal = [&](const char* name) {
    for (const auto& screen : game.at("/display/children"))
      if (screen["name"] == "ScreenControl")
        for (const auto& c : screen["children"])
          if (c["name"] == name) return c["frame"].get<int>();
    return 0;
  };
  EXPECT_EQ(pedal("accPedal"), 2);
  const double vx = game.at("/car/hull/vx").get<double>(), vy = game.at("/car/hull/vy").get<double>();
  EXPECT_GT(std::hypot(vx, vy), 0.5) << "the car drives";
  RUN_OK(game, "pad axis righttrigger 0.45\ntick\n");
  EXPECT_EQ(game.at("/main/isUp"), true) << "a trigger eased a little stays pressed";
  RUN_OK(game, "pad axis righttrigger 0\ntick\n");
  EXPECT_EQ(game.at("/main/isUp"), false);
  EXPECT_EQ(pedal("accPedal"), 1);
  // The left trigger reverses, whatever the gear; A drives in the gear.
  RUN_OK(game, "pad axis lefttrigger 1\ntick\n");
  EXPECT_EQ(game.at("/main/isDown"), true);
  EXPECT_EQ(pedal("accPedal"), 2);
  RUN_OK(game, "pad axis lefttrigger 0\nset directionPedal false\npad button a down\ntick\n");
  EXPECT_EQ(game.at("/main/isDown"), true) << "A in reverse gear";
  EXPECT_EQ(game.at("/main/isUp"), false);
  RUN_OK(game, "pad button a up\npad button b down\ntick\n");
  EXPECT_EQ(game.at("/main/spacePress"), true);
  EXPECT_EQ(pedal("backPedal"), 2);
  // Unplugged while held: nothing stays held.
  RUN_OK(game, "pad button x down\npad axis righttrigger 1\npad detach\ntick\n");
  EXPECT_EQ(game.at("/pad/attached"), 0);
  EXPECT_EQ(game.at("/main/spacePress"), false);
  EXPECT_EQ(game.at("/main/isUp"), false);
  EXPECT_EQ(pedal("backPedal"), 1);
  // Plugged in again, it drives again.
  RUN_OK(game, "set directionPedal true\npad attach\npad button a down\ntick\n");
  EXPECT_EQ(game.at("/main/isUp"), true);
}

TEST(Gamepad, StartPausesAndResumesAndBackOpensTheExitPrompt) {
  Game game(1);
  RUN_OK(game, "pad attach\ntick\npad button start down\npad button start up\ntick\n");
  EXPECT_EQ(game.at("/main/pauseGame"), true);
  EXPECT_EQ(game.at("/flow/focus"), "PauseScreen/resumeb");
  RUN_OK(game, "pad button back down\npad button back up\ntick\n");
  EXPECT_EQ(game.at("/main/exitScreenPop"), true);
  EXPECT_EQ(game.at("/flow/focus"), "ExitPopup/noBtn");
  RUN_OK(game, "pad button start down\npad button start up\ntick\n");
  EXPECT_EQ(game.at("/main/pauseGame"), true) << "the pause button is out of reach beneath the prompt";
  RUN_OK(game, "pad button a down\npad button a up\ntick\n");  // No
  EXPECT_EQ(game.at("/main/exitScreenPop"), false);
  EXPECT_EQ(game.at("/flow/focus"), "PauseScreen/resumeb");
  RUN_OK(game, "pad button start down\npad button start up\ntick\n");
  EXPECT_EQ(game.at("/main/pauseGame"), false);
  EXPECT_EQ(game.at("/flow/focus"), nullptr) << "nothing to focus while driving";
}

// How each way of playing walks the menus: its move-down, move-up and press.
struct Walker {
  const char* name;
  std::string down, up, press;
};

void PrintTo(const Walker& w, std::ostream* os) {
  *os << w.name;
}

std::string keyPress(const char* key) {
  return std::string("key down ") + key + "\nkey up " + key + "\ntick\n";
}
std::string padPress(const char* button) {
  return std::string("pad button ") + button + " down\npad button " + button + " up\ntick\n";
}
// A tilt of the left stick and back; the half-way tilts between are not steps.
std::string stickTilt(const char* axis, int way) {
  const std::string a = std::string("pad axis ") + axis + " ";
  return a + std::to_string(0.4 * way) + "\n" + a + std::to_string(way) + "\n" + a + std::to_string(0.5 * way) + "\n" +
         a + std::to_string(0.9 * way) + "\n" + a + "0\ntick\n";
}

class MenuWalk : public ::testing::TestWithParam<Walker> {};

TEST_P(MenuWalk, FromTheTitleToALevelAndFromAResultScreenOnward) {
  const Walker& w = GetParam();
  Game game;
  RUN_OK(game, "pad attach\ntick 180\n");
  ASSERT_EQ(game.at("/flow/screens/0"), "titleScreen");
  EXPECT_EQ(game.at("/flow/focus"), "TitleScreen/playTitle");
  RUN_OK(game, w.down);
  EXPECT_EQ(game.at("/flow/focus"), "TitleScreen/moreg");
  RUN_OK(game, w.up);
  EXPECT_EQ(game.at("/flow/focus"), "TitleScreen/playTitle");
  const std::pair<const char*, const char*> screens[] = {
      {"instructionScreen", "Instructions/playInstr"},
      {"garageScreen", "Garage/playGarage"},
      {"selectLevelScreen", "SelectLevel/playLevel"},
  };
  for (const auto& [screen, focus] : screens) {
    RUN_OK(game, w.press);
    EXPECT_EQ(game.at("/flow/screens/0"), screen);
    EXPECT_EQ(game.at("/flow/focus"), focus) << "the primary button first";
  }
  RUN_OK(game, w.press);
  EXPECT_EQ(game.at("/level/running"), true);
  EXPECT_EQ(game.at("/main/spacePress"), false) << "the press that started the level does not brake it";
  RUN_OK(game, winLevel(1));
  ASSERT_EQ(game.at("/flow/screens/0"), "winScreen");
  EXPECT_EQ(game.at("/flow/focus"), "Win/nextLevel");
  RUN_OK(game, w.press);
  EXPECT_EQ(game.at("/level/running"), true);
  EXPECT_EQ(game.at("/progress/currentLevel"), 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, MenuWalk,
                         ::testing::Values(Walker{"Pad", padPress("dpdown"), padPress("dpup"), padPress("a")},
                                           Walker{"Stick", stickTilt("lefty", 1), stickTilt("lefty", -1),
                                                  padPress("a")},
                                           Walker{"Enter", keyPress("Down"), keyPress("Up"), keyPress("Return")},
                                           Walker{"Space", keyPress("Down"), keyPress("Up"), keyPress("Space")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gamepad, AStickTiltIsOneStepUntilTheStickRests) {
  Game game;
  RUN_OK(game, "pad attach\ntick 180\n" + padPress("a") + padPress("a"));
  ASSERT_EQ(game.at("/flow/focus"), "Garage/playGarage");
  RUN_OK(game, stickTilt("lefty", -1));
  ASSERT_EQ(game.at("/flow/focus"), "Garage/carSelect/car1");
  // Right of the first car: the more-games button, then the play button. A
  // tilt that wavers without coming back to rest is still one step.
  RUN_OK(game, stickTilt("leftx", 1));
  EXPECT_EQ(game.at("/flow/focus"), "Garage/moreg");
  RUN_OK(game, stickTilt("leftx", 1));
  EXPECT_EQ(game.at("/flow/focus"), "Garage/playGarage") << "back at rest, the next tilt steps again";
}

TEST(Gamepad, KeysInALevelDriveAndPressNothing) {
  Game game(1);
  RUN_OK(game, "tick\nkey down Space\nkey down Return\nkey down Up\ntick\n");
  EXPECT_EQ(game.at("/main/spacePress"), true);
  EXPECT_EQ(game.at("/main/isUp"), true);
  EXPECT_EQ(game.at("/main/pauseGame"), false);
  EXPECT_EQ(game.at("/level/running"), true);
  EXPECT_EQ(game.at("/flow/focus"), nullptr);
}

TEST(Gamepad, PadScriptLinesAreCheckedAndAMissingControllerFailsTheRun) {
  Game game(1);
  EXPECT_EQ(game.script("pad axis leftx 0.5\n").status, ScriptRunner::EXPECT_FAILED) << "not attached yet";
  RUN_OK(game, "pad attach\npad attach\n");
  EXPECT_EQ(game.at("/pad/attached"), 1) << "attaching again keeps the one there";
  for (const char* line : {"pad axis sideways 0.5", "pad axis leftx 2", "pad axis lefttrigger -0.5",
                           "pad button z down", "pad button a sideways", "pad wiggle", "pad axis leftx"})
    EXPECT_EQ(game.script(std::string(line) + "\n").status, ScriptRunner::MALFORMED) << line;
}

// The screen centre of a dashboard part, for a finger's script line.
std::string centreOf(Game& game, const char* part) {
  ScreenControl* dash = game.app.game().dashboard();
  const ts::Rect b = dash->child(part)->getBounds(nullptr);
  return std::to_string(b.x + b.width / 2) + " " + std::to_string(b.y + b.height / 2);
}

// Each source keeps its own hold: a key pressed and let go while the pad or a
// finger holds the same control leaves the control held, and the other way
// round; the control goes only when its last holder lets go.
TEST(Controls, ASourceLettingGoLeavesTheOthersHoldOnTheSameControl) {
  struct Case {
    const char* what;
    const char* key;
    std::string hold, letGo;
    const char* control;  // where the dump shows the merged control
  };
  Game game(1);
  RUN_OK(game, "pad attach\ntick\n");
  const std::string pedal = centreOf(game, "accPedal"), brake = centreOf(game, "backPedal");
  const Case cases[] = {
      {"the pad's right trigger", "Up", "pad axis righttrigger 1", "pad axis righttrigger 0", "/main/isUp"},
      {"the pad's A", "Up", "pad button a down", "pad button a up", "/main/isUp"},
      {"the pad's left trigger", "Down", "pad axis lefttrigger 1", "pad axis lefttrigger 0", "/main/isDown"},
      {"the pad's B", "Space", "pad button b down", "pad button b up", "/main/spacePress"},
      {"the pad's d-pad", "Left", "pad button dpleft down", "pad button dpleft up", "/level/isLeft"},
      {"the pad's d-pad", "Right", "pad button dpright down", "pad button dpright up", "/level/isRight"},
      {"a finger on the accelerator", "Up", "touch begin 7 " + pedal, "touch end 7 " + pedal, "/main/isUp"},
      {"a finger on the hand brake", "Space", "touch begin 7 " + brake, "touch end 7 " + brake, "/main/spacePress"},
  };
  const std::string key = "key down ", keyUp = "key up ";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " and " + c.key);
    // The other source holds; the key comes and goes.
    RUN_OK(game, c.hold + "\ntick\n" + key + c.key + "\ntick\n" + keyUp + c.key + "\ntick\n");
    EXPECT_EQ(game.at(c.control), true) << "letting the key go let go of " << c.what;
    RUN_OK(game, c.letGo + "\ntick\n");
    EXPECT_EQ(game.at(c.control), false) << "the last holder let go";
    // The key holds; the other source comes and goes.
    RUN_OK(game, key + c.key + "\ntick\n" + c.hold + "\ntick\n" + c.letGo + "\ntick\n");
    EXPECT_EQ(game.at(c.control), true) << c.what << " letting go let go of the key";
    RUN_OK(game, keyUp + c.key + "\ntick\n");
    EXPECT_EQ(game.at(c.control), false);
  }
}

// In the background the pad changes nothing: Start neither resumes the level
// the app's leaving paused nor breaks the next leaving, and the pedals and the
// wheel do not move.
TEST(Gamepad, PadInputInTheBackgroundChangesNothing) {
  Game game(1);
  RUN_OK(game, "pad attach\ntick 5\ndeactivate\n");
  ASSERT_EQ(game.at("/main/pauseGame"), true);
  ASSERT_EQ(game.at("/main/stageFocus"), false);
  RUN_OK(game,
         "pad button start down\npad button start up\npad button a down\npad axis leftx 1\n"
         "pad button back down\npad button back up\ntick 3\n");
  EXPECT_EQ(game.at("/main/pauseGame"), true) << "Start resumed a level in the background";
  EXPECT_EQ(game.at("/main/exitScreenPop"), false);
  EXPECT_EQ(game.at("/main/isUp"), false);
  EXPECT_EQ(game.at("/dashboard/continuousAngle"), 0);
  RUN_OK(game, "pad button a up\npad axis leftx 0\nactivate\ntick\n");
  EXPECT_EQ(game.at("/main/pauseGame"), false);
  EXPECT_EQ(game.at("/main/stageFocus"), true);
  // Leaving again freezes and silences the game as the first time.
  RUN_OK(game, "deactivate\n");
  EXPECT_EQ(game.at("/main/pauseGame"), true);
  EXPECT_EQ(game.at("/main/frameRate"), 0);
  EXPECT_EQ(game.at("/main/stageFocus"), false);
}

}  // namespace
