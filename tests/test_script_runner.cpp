// Scripted runs end to end: clicks reach their handlers, `expect` fails the
// run when it should, malformed lines stop it, screenshots show the art.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/App.h"
#include "support/TempDir.h"

namespace {

// Checks scripted play from two sides. In-process tests build an App from headless(), bring it to
// the title with titled() where they need it, and pass text to runScript, which returns the status
// and both output streams. The App outlives each run, so its clock, screens and held input carry
// over from one script to the next. The remaining tests start the built binary through a shell,
// because screenshots, option parsing and exit codes belong to a whole process.
AppOptions headless() {
  AppOptions o;
  o.headless = true;
  o.seed = 7;
  return o;
}

// The status is 0 when every line passed, 1 when a well-formed click or expectation failed, and 2
// when a line could not be understood. Dumps go to out, messages with the line number to err.
struct ScriptResult {
  int status;
  std::string out, err;
};

// The game brought up to its title screen, past the preloader.
constexpr int PRELOADER_TICKS = 177;
// Counts its ticks from the start, so it must be given a fresh app; on one that has already ticked
// it would run past the moment the title appears.
App& titled(App& app) {
  app.runTicks(PRELOADER_TICKS);
  return app;
}

// A new runner for each call makes line numbers start at 1 again. The game's commands are added
// before run reads the first line, and the streams are copied to strings before they go out of
// scope.
ScriptResult runScript(App& app, const std::string& script) {
  std::ostringstream out, err;
  ScriptRunner runner(app, out, err);
  app.addGameCommands(runner);
  std::istringstream in(script);
  int status = runner.run(in);
  return {status, out.str(), err.str()};
}

TEST(ScriptRunner, ClickReachesTheButtonsHandler) {
  App app(headless());
  titled(app);
  int clicks = 0;
  // "More games" leaves the title up, so a handler after the game's own runs too.
  auto sub = app.game().titleScreen.get()->child("moreg")->clicked.connect([&](ts::Graphic& t) {
    EXPECT_EQ(t.name, "moreg");
    ++clicks;
  });
  ScriptResult r = runScript(app, "tick 2\nclick TitleScreen/moreg\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(clicks, 1);
}

TEST(ScriptRunner, ClickOnAHiddenOrCoveredButtonFailsTheRun) {
  App app(headless());
  titled(app);
  app.game().titleScreen.get()->child("playTitle")->visible = false;
  ScriptResult hidden = runScript(app, "click TitleScreen/playTitle\n");
  EXPECT_EQ(hidden.status, 1);
  EXPECT_NE(hidden.err.find("line 1"), std::string::npos) << hidden.err;
  // A well-formed path that finds nothing is a failed run, status 1. A badly written path such as
  // "TitleScreen/" is malformed instead, status 2.
  ScriptResult missing = runScript(app, "click TitleScreen/nothing\n");
  EXPECT_EQ(missing.status, 1);
}

TEST(ScriptRunner, ExpectComparesDumpValues) {
  App app(headless());
  titled(app);
  // The ratio is 1280 / 700, about 1.829, so "> 1.8" holds and "< 1.8" fails. A path missing from
  // the dump fails with 1, while an unknown operator or an absent right-hand side is malformed.
  // The unquoted TitleScreen is compared as a string; it is child 1 because the background is
  // child 0.
  const struct {
    const char* line;
    int status;
  } cases[] = {
      {"expect /main/STAGEWIDTHScale == 1280", 0},
      {"expect /main/rescaleRatio > 1.8", 0},
      {"expect /main/rescaleRatio < 1.8", 1},
      {"expect /main/pauseGame == false", 0},
      {"expect /main/gameName == \"Tight Spot\"", 0},
      {"expect /main/gameName != \"Other\"", 0},
      {"expect /main/nothing == 1", 1},
      {"expect /display/children/1/name == TitleScreen", 0},
      {"expect /main/frameRate ~ 30", 2},
      {"expect /main/frameRate", 2},
  };
  // One app serves all the cases: none of these lines ticks the game, so each case sees the same
  // values.
  for (const auto& c : cases) {
    ScriptResult r = runScript(app, std::string(c.line) + "\n");
    EXPECT_EQ(r.status, c.status) << c.line << "\n" << r.err;
  }
  // A failure message has to be enough to diagnose the run: the line, the path, the expected 999
  // and the actual 720.
  ScriptResult r = runScript(app, "tick\nexpect /main/STAGEHEIGHTScale == 999\n");
  EXPECT_NE(r.err.find("line 2"), std::string::npos);
  EXPECT_NE(r.err.find("/main/STAGEHEIGHTScale"), std::string::npos);
  EXPECT_NE(r.err.find("999"), std::string::npos);
  EXPECT_NE(r.err.find("720"), std::string::npos);
}

TEST(ScriptRunner, MalformedLinesStopWithTheirLineNumber) {
  App app(headless());
  // Comments and blank lines count, which puts the bad line at 3. Finger id 0 is refused, whereas
  // id 1 is accepted further down. The trailing tick must not turn the status back to 0.
  for (const char* line : {"tick many", "jump", "key sideways Up", "touch begin 0 10 10", "swipe north"}) {
    ScriptResult r = runScript(app, std::string("# comment\n\n") + line + "\ntick\n");
    EXPECT_EQ(r.status, 2) << line;
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
  }
}

TEST(ScriptRunner, NumbersPastTheirRangeBadPathsAndDeepValuesAreMalformed) {
  App app(headless());
  const std::string deep = "expect /main/x == " + std::string(100000, '[') + std::string(100000, ']');
  // 1e300 is a finite double, so a check for infinity and NaN alone would let it through; -1e7
  // shows that the limit also holds below zero. The child index is 2^64, one more than an unsigned
  // 64-bit number can hold. The click paths each contain an empty segment.
  const std::string lines[] = {
      "touch begin 1 1e300 10",
      "touch begin 1 nan 10",
      "touch move 1 10 inf",
      "car 1e300 0 0",
      "car 0 0 -1e7",
      "set life 1e308",
      "set steeringWheel -inf",
      "click TitleScreen//playTitle",
      "click /TitleScreen/playTitle",
      "click TitleScreen/",
      "expect /display/children/18446744073709551616 == 1",
      deep,
  };
  // The nested line is over 200,000 characters long, so failure messages show only the start of
  // the line and of the error.
  for (const std::string& line : lines) {
    ScriptResult r = runScript(app, "# comment\n\n" + line + "\n");
    EXPECT_EQ(r.status, 2) << line.substr(0, 60) << "\n" << r.err.substr(0, 300);
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err.substr(0, 300);
  }
  // At the limits, and a value nested as deep as allowed.
  const std::string nested = std::string(SCRIPT_JSON_DEPTH, '[') + std::string(SCRIPT_JSON_DEPTH, ']');
  // One million is accepted with either sign, so the limit itself is inside the range. The touch
  // is ended again because the app is shared and would otherwise keep finger 1 down. A number
  // never equals an array, so "!=" with the nested value holds.
  for (const std::string& line : {std::string("set life 1e6"), std::string("touch begin 1 -1e6 1e6"),
                                  std::string("touch end 1 -1e6 1e6"), "expect /main/frameRate != " + nested}) {
    ScriptResult r = runScript(app, line + "\n");
    EXPECT_EQ(r.status, 0) << line << "\n" << r.err;
  }  // A bare word that is not UTF-8 is compared and shown, not a stray exception.
  // The lone byte e9 is not valid UTF-8, and nlohmann's dump throws on such text by default. The
  // comparison with a number simply fails, so the status is 1 and not 2.
  ScriptResult r = runScript(app, "expect /main/frameRate == caf\xe9\n");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
}

TEST(ScriptRunner, TheVirtualClockFollowsTheFrameRate) {
  App app(headless());
  // The preloader runs at 60 ticks a second, the game after it at 30.
  ScriptResult r = runScript(app,
                             "tick 60\nexpect /main/millis == 1000\nexpect /main/frameRate == 60\n"
                             "tick 117\nexpect /main/millis == 2950\nexpect /main/frameRate == 30\n"
                             "tick 30\nexpect /main/millis == 3950\ntick 45\nexpect /main/millis == 5450\n");
  // Worked through: 60 ticks at 60 a second give 1000 ms, and 117 more give 177 * 1000 / 60 =
  // 2950, so the tick that switches the rate is still counted at the old one. Then 30 ticks at 30
  // add 1000 and 45 add 1500.
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(ScriptRunner, DumpIsOneLineOfJsonWithTheDisplayTree) {
  App app(headless());
  titled(app);
  ScriptResult r = runScript(app, "dump\n");
  ASSERT_EQ(r.status, 0);
  // Exactly one newline lets a reader take each dump as one line. It is asserted, since parsing
  // several documents at once would throw.
  ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["main"]["STAGEWIDTHScale"], 1280);
  auto background = j["display"]["children"][0];
  EXPECT_EQ(background["class"], "Bginnterfete");
  EXPECT_NEAR(background["scaleX"].get<double>(), 1280.0 / 700, 1e-9);
  EXPECT_GE(background["bounds"]["width"].get<double>(), 1280);  // it covers the screen
  EXPECT_EQ(j["display"]["children"][1]["children"][1]["name"], "playTitle");
}

TEST(ScriptRunner, TheBackKeyNeverLeavesTheGameByItself) {
  App app(headless());
  // Over the preloader it does nothing; from the title on it opens the prompt.
  ScriptResult r = runScript(app,
                             "key down Back\ntick 177\nexpect /main/exitScreenPop == false\n"
                             "key down Back\nexpect /main/exitScreenPop == true\n");
  // The prompt is still closed after the preloader, so the early key press was dropped and not
  // kept for later.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(app.finished());
}

TEST(ScriptRunner, ScreenshotIsAPngOfTheScreenSizeWithTheArtVisible) {
  const TempDir tmp;
  const auto& dir = tmp.path;
  auto png = dir / "title.png";
  auto script = dir / "shot.txt";
  // The temporary stream closes at the end of this statement, so the script is completely on disk
  // before the child process reads it. Tick 180 is three ticks into the title.
  std::ofstream(script) << "tick 180\nscreenshot " << png.string() << "\n";
  std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + TIGHTSPOT_BINARY +
                    " --headless --size 960x540 --seed 1 --data-dir " + dir.string() + " --script " + script.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  SDL_Surface* loaded = IMG_Load(png.string().c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  // RGBA32 means red, green, blue, alpha in memory order on either endianness, so the lambda below
  // can read the channels by byte index whatever format the PNG was loaded in.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 960);
  EXPECT_EQ(s->h, 540);
  // The play button's yellow, left of its label, a little below the middle.
  auto pixel = [&](int x, int y) {
    // Rows are pitch bytes apart, which may be more than width * 4 because of padding.
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Design height 335 of 525 becomes 335 * 540 / 525 = 344 after truncation; the column is 95
  // pixels left of the centre, 385.
  auto button = pixel(480 - 95, static_cast<int>(335 * 540 / 525.0));
  EXPECT_GT(button[0], 200);
  EXPECT_GT(button[1], 150);
  EXPECT_LT(button[2], 120);
  // The background is dark, not empty.
  auto corner = pixel(10, 10);
  // The channel sum runs from 0 for black to 765 for white, so these two bounds mean dark but
  // painted.
  EXPECT_LT(corner[0] + corner[1] + corner[2], 200);
  EXPECT_GT(corner[0] + corner[1] + corner[2], 20);
  SDL_FreeSurface(s);
}

// A screenshot that cannot be written whole fails the run (status 1) and
// leaves no cut-short picture nor a temporary file: to a device, and with the
// disk full (a file-size limit stands in for it: writes past it fail).
TEST(ScriptRunner, AScreenshotThatCannotBeWrittenFailsTheRun) {
  const TempDir tmp;
  const auto& dir = tmp.path;
  const auto script = dir / "shot.txt";
  const auto png = dir / "shots" / "title.png";
  std::filesystem::create_directories(png.parent_path());
  struct Case {
    const char* what;
    std::string target, limit;
  } cases[] = {
      {"a device", "/dev/full", ""}, {"the disk full", png.string(), "trap '' XFSZ; ulimit -f 40; "},  // 20 KiB
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(script) << "tick 180\nscreenshot " << c.target << "\n";
    const std::string cmd = "sh -c \"" + c.limit + "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec timeout 60 " +
                            TIGHTSPOT_BINARY + " --headless --size 1280x720 --seed 1 --data-dir " +
                            (dir / "data").string() + " --script " + script.string() + "\" 2>/dev/null";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << cmd;
    EXPECT_EQ(WEXITSTATUS(status), 1) << cmd;
    EXPECT_TRUE(std::filesystem::is_empty(png.parent_path())) << "nothing left behind";
  }
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// The program's options are checked before anything starts: a usage error
// is status 2, and a headless run always ends.
TEST(CommandLine, BadOptionsAreRefusedAtOnce) {
  const TempDir tmp;
  const auto& dir = tmp.path;
  const auto script = dir / "ok.txt";
  std::ofstream(script) << "tick\n";
  struct Case {
    std::string args;
    int status;
  };
  // Each refused line carries one bad option and, apart from the first two, a valid script, so the
  // status can only come from that option. 18446744073709551615 is the largest unsigned 64-bit
  // seed and passes; one more is refused.
  const Case cases[] = {
      {"--headless", 2},  // no script: nothing would end it
      {"--headless --script " + dir.string(), 2},
      {"--headless --seed -1 --script " + script.string(), 2},
      {"--headless --seed 18446744073709551616 --script " + script.string(), 2},
      {"--headless --seed 12x --script " + script.string(), 2},
      {"--headless --size 00x00 --script " + script.string(), 2},
      {"--headless --size 1280x0 --script " + script.string(), 2},
      {"--headless --size 99999x720 --script " + script.string(), 2},
      {"--headless --level 21 --script " + script.string(), 2},
      {"--headless --seed 18446744073709551615 --size 720x1280 --script " + script.string(), 0},
  };
  for (const Case& c : cases) {
    // The timeout turns a run that hangs into a status that matches no case, instead of blocking
    // the tests.
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 30 " + std::string(TIGHTSPOT_BINARY) +
                            " --data-dir " + (dir / "data").string() + " " + c.args + " 2>/dev/null";
    const int status = std::system(cmd.c_str());
    // system returns a wait status, and the exit code inside it has a meaning only when the
    // process exited normally.
    ASSERT_TRUE(WIFEXITED(status)) << cmd;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << cmd;
  }
}

// Counts and durations of a script or the command line past their bounds are
// refused at once (status 2), never run for hours nor overflow a clock.
TEST(CommandLine, CountsAndDurationsPastTheirBoundsAreRefused) {
  const TempDir tmp;
  const auto& dir = tmp.path;
  struct Case {
    std::string script, args;
    int status;
  };
  const Case cases[] = {
      {"tick 2000000000\n", "", 2},
      {"tick 1000001\n", "", 2},
      {"wait net 9223372036854775807\n", "", 2},
      {"wait net 1e7\n", "", 2},
      {"wait net nan\n", "", 2},
      {"wait net 2.5\n", "", 2},
      {"pad attach\npad axis leftx nan\n", "", 2},
      {"tick\n", "--density nan", 2},
      {"tick\n", "--density -nan", 2},
      {"tick 3\nwait net 0\nwait net 10\n", "--density 8", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script + c.args);
    const auto script = dir / "script.txt";
    std::ofstream(script) << c.script;
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 30 " + std::string(TIGHTSPOT_BINARY) +
                            " --headless --data-dir " + (dir / "data").string() + " " + c.args + " --script " +
                            script.string() + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << cmd;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << cmd;
  }
}

// Without a display the game does not run unseen: it says so and stops,
// unless the invisible driver is asked for by name.
TEST(CommandLine, WithoutADisplayTheGameSaysSoAndStops) {
  const TempDir tmp;
  const auto script = tmp.path / "script.txt";
  std::ofstream(script) << "tick\n";
  const auto err = tmp.path / "err.txt";
  const std::string game = "timeout 30 " + std::string(TIGHTSPOT_BINARY) + " --data-dir " +
                           (tmp.path / "data").string() + " --script " + script.string() + " >/dev/null 2>" +
                           err.string();
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy ";
  int status = std::system((noDisplay + game).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  std::ifstream in(err);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find("no display"), std::string::npos) << said;
  status = std::system((noDisplay + "SDL_VIDEODRIVER=offscreen " + game).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "asked for by name";
}

// A window of a portrait size opens in landscape, the size the game measures.
TEST(CommandLine, APortraitSizeOpensALandscapeWindow) {
  const TempDir tmp;
  const auto& dir = tmp.path;
  const auto png = dir / "window.png";
  const auto script = dir / "shot.txt";
  std::ofstream(script) << "tick 2\nexpect /main/STAGEWIDTHScale == 1280\nscreenshot " << png.string() << "\n";
  // Without --headless the run goes through the window platform, on SDL's dummy driver; the end of
  // the script ends it.
  const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 " + std::string(TIGHTSPOT_BINARY) +
                          " --size 720x1280 --seed 1 --data-dir " + (dir / "data").string() + " --script " +
                          script.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  SDL_Surface* shot = IMG_Load(png.string().c_str());
  ASSERT_NE(shot, nullptr) << IMG_GetError();
  EXPECT_EQ(shot->w, 1280);
  EXPECT_EQ(shot->h, 720);
  SDL_FreeSurface(shot);
}

}  // namespace
