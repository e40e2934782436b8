// The game's sound rules, driven by scripts on the simulated mixer of a
// headless run: the virtual clock gives every playback an exact position, so
// each rule can be followed tick by tick.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/App.h"
#include "code/LevelRun.h"

namespace {

struct SoundGame : ::testing::Test {
  std::unique_ptr<App> app;

  // A headless game, in level 1 unless `level` is 0 (the title screen).
  void start(int level = 1) {
    AppOptions o;
    o.headless = true;
    o.seed = 3;
    o.level = level;
    app.reset();  // one game at a time
    app = std::make_unique<App>(o);
  }
  void run(const std::string& script) {
    std::ostringstream out, err;
    ScriptRunner runner(*app, out, err);
    app->addGameCommands(runner);
    std::istringstream in(script);
    ASSERT_EQ(runner.run(in), ScriptRunner::OK) << err.str();
  }
  nlohmann::json sound() { return app->dumpState()["sound"]; }
  // The live playbacks of one sound.
  std::vector<nlohmann::json> playing(const std::string& name) {
    std::vector<nlohmann::json> out;
    const nlohmann::json s = sound();
    for (const auto& p : s["playbacks"])
      if (p["sound"] == name) out.push_back(p);
    return out;
  }
  int soundButtonFrame() { return app->game().run->interfata->child("topBtns")->child("soundBtn")->currentFrame(); }
};

TEST_F(SoundGame, TheEngineStartsWithAPedalRunsOnItsSteadyPartAndStopsWithoutOne) {
  start();
  run("tick 2\nkey down Up\ntick 1\n");
  ASSERT_EQ(playing("acc").size(), 1u);
  EXPECT_EQ(playing("acc")[0]["position"], 0);
  EXPECT_EQ(sound()["accIsPlaying"], true);
  // The whole sound once (3.6 s), then from 1200 ms with 999 repetitions.
  run("tick 107\n");
  EXPECT_EQ(playing("acc")[0]["loopsLeft"], 0);
  run("tick 1\n");
  ASSERT_EQ(playing("acc").size(), 1u);
  EXPECT_EQ(playing("acc")[0]["position"], 1200);
  EXPECT_EQ(playing("acc")[0]["loopsLeft"], 999);
  run("tick 72\n");  // one steady pass of 2.4 s
  EXPECT_EQ(playing("acc")[0]["loopsLeft"], 998);
  // Reverse counts as a pedal too; with neither, the next update stops it.
  run("key down Down\nkey up Up\ntick 3\n");
  EXPECT_EQ(playing("acc").size(), 1u);
  run("key up Down\ntick 1\n");
  EXPECT_TRUE(playing("acc").empty());
  EXPECT_EQ(sound()["accIsPlaying"], false);
}

TEST_F(SoundGame, SoundOffAndOnWithAPedalHeldLeavesTheEngineSilentUntilPressedAgain) {
  start();
  run("tick 29\nkey down Up\ntick 30\nclick Interfata/topBtns/soundBtn\ntick 1\n");
  EXPECT_EQ(sound()["soundOn"], false);
  EXPECT_TRUE(sound()["playbacks"].empty());
  EXPECT_EQ(sound()["pauseMusicPosition"], 1966);  // where it was switched off, at tick 59
  EXPECT_EQ(soundButtonFrame(), 2);
  run("tick 45\nclick Interfata/topBtns/soundBtn\ntick 1\n");
  EXPECT_EQ(sound()["soundOn"], true);
  EXPECT_EQ(soundButtonFrame(), 1);
  ASSERT_EQ(playing("Music").size(), 1u);
  EXPECT_EQ(playing("Music")[0]["position"], 1966 + 33) << "on from where it was switched off";
  run("tick 60\n");
  EXPECT_TRUE(playing("acc").empty()) << "the held pedal stays silent";
  EXPECT_EQ(sound()["accIsPlaying"], true);
  run("key up Up\ntick 1\nkey down Up\ntick 1\n");
  ASSERT_EQ(playing("acc").size(), 1u);
  EXPECT_EQ(playing("acc")[0]["position"], 0);
}

TEST_F(SoundGame, WithSoundOffNothingPlaysAndANewLevelShowsTheButtonOff) {
  start();
  run("tick 5\nclick Interfata/topBtns/soundBtn\ntick 1\n"
      "key down Up\nset hit true\ntick 30\n"
      "click Interfata/topBtns/reset\ntick 1\n"  // a fresh level, sound still off
      "key down Up\nset hit true\ntick 30\n");
  EXPECT_TRUE(sound()["playbacks"].empty());
  EXPECT_EQ(sound()["soundisplaying"], false);
  EXPECT_EQ(sound()["hitIsPlaying"], false) << "the crash cue does not even run";
  EXPECT_EQ(soundButtonFrame(), 2);
}

TEST_F(SoundGame, ACrashSoundsOncePerLatch) {
  start();
  run("tick 2\nset hit true\ntick 1\n");
  ASSERT_EQ(playing("hit").size(), 1u);
  EXPECT_EQ(sound()["hitIsPlaying"], true);
  run("tick 30\n");  // the flag stays set, the latch too: no second crash
  EXPECT_TRUE(playing("hit").empty()) << "the one crash (0.6 s) is over";
  run("set hitIsPlaying false\ntick 1\n");
  ASSERT_EQ(playing("hit").size(), 1u);
  EXPECT_EQ(playing("hit")[0]["position"], 0);
  run("set hit false\nset hitIsPlaying false\ntick 1\n");
  EXPECT_EQ(sound()["hitIsPlaying"], false);
}

// The accelerator held for three seconds from the start: on the first level
// where the car then bounces on a wall four times or more, the crash sounds
// fewer times than it bounces, never twice within half a second; set back on
// its start, clear of every wall, the car's next crash sounds again.
TEST_F(SoundGame, ABouncingCrashSoundsAtMostOnceAHalfSecondAndANewCrashSoundsAgain) {
  struct Drive {
    int contacts = 0, starts = 0;
    bool spaced = true;  // no two starts within half a second
  };
  auto hold = [this](int ticks) {
    Drive d;
    int lastStartTick = -1000, lastStarts = sound()["crashStarts"];
    bool wasHit = false;
    run("key down Up\n");
    for (int t = 0; t < ticks + 60; ++t) {
      if (t == ticks) run("key up Up\n");
      run("tick 1\n");
      const nlohmann::json s = app->dumpState();
      const bool hit = s["car"]["hit"];
      d.contacts += hit && !wasHit;
      wasHit = hit;
      const int starts = s["sound"]["crashStarts"];
      if (starts == lastStarts) continue;
      d.starts += starts - lastStarts;
      d.spaced = d.spaced && starts == lastStarts + 1 && t - lastStartTick >= 15;
      lastStarts = starts;
      lastStartTick = t;
    }
    return d;
  };
  for (int level = 1; level <= 20; ++level) {
    start(level);
    const nlohmann::json hull = app->dumpState()["car"]["hull"];
    const Drive first = hold(90);
    if (first.contacts < 4) continue;
    SCOPED_TRACE("level " + std::to_string(level));
    EXPECT_GE(first.starts, 1);
    EXPECT_LT(first.starts, first.contacts) << "every bounce sounded";
    EXPECT_TRUE(first.spaced);
    // Back on the start, clear of the walls: the latch is let go.
    run("car " + std::to_string(hull["x"].get<double>() * 30) + " " + std::to_string(hull["y"].get<double>() * 30) +
        " " + std::to_string(hull["angle"].get<double>() * 180 / M_PI) + "\ntick 30\n");
    EXPECT_EQ(sound()["hitIsPlaying"], false);
    const Drive again = hold(90);
    EXPECT_GE(again.starts, 1) << "the next crash is silent";
    EXPECT_TRUE(again.spaced);
    return;
  }
  FAIL() << "no level's wall to bounce on";
}

TEST_F(SoundGame, TheEnginesRateIsOneAtRestAndRisesWithTheSpeed) {
  start();
  run("tick 2\n");
  EXPECT_EQ(sound()["engineRate"], 1);
  run("key down Up\ntick 10\n");
  const double early = sound()["engineRate"];
  run("tick 30\n");
  const double later = sound()["engineRate"];
  EXPECT_GT(early, 1);
  EXPECT_GT(later, early) << "faster, higher";
  EXPECT_LE(later, 1.9);
  // The steady part plays at the engine's rate.
  run("tick 80\n");
  const nlohmann::json s = sound();
  EXPECT_EQ(s["accCh"]["rate"], s["engineRate"]);
  // Left alone the car rolls to a stop and the rate comes back down to 1.
  run("key up Up\ntick 300\n");
  EXPECT_NEAR(sound()["engineRate"].get<double>(), 1, 0.01);
}

TEST_F(SoundGame, EveryButtonPressClicksAfterWhatItDidButNotWithSoundOff) {
  start();
  // The pause stops every sound; its own click comes after that.
  run("tick 2\nclick Interfata/topBtns/pauseBtn\n");
  EXPECT_EQ(playing("click").size(), 1u);
  run("click PauseScreen/resumeb\n");
  EXPECT_EQ(playing("click").size(), 2u) << "the resume button's press clicks too";
  run("tick 10\nclick Interfata/topBtns/soundBtn\ntick 1\nclick Interfata/topBtns/pauseBtn\n");
  EXPECT_TRUE(playing("click").empty()) << "sound off: no click";
}

TEST_F(SoundGame, PauseAndResumeContinueTheMusicWhichStartsAgainAtItsEnd) {
  start();
  run("tick 30\nclick Interfata/topBtns/pauseBtn\ntick 1\n");
  EXPECT_EQ(sound()["pauseMusicPosition"], 1000);
  // Only the pause button's own click, which comes after the stop.
  EXPECT_EQ(sound()["playbacks"].size(), playing("click").size());
  EXPECT_EQ(sound()["soundisplaying"], false);
  run("tick 90\nclick PauseScreen/resumeb\n");
  ASSERT_EQ(playing("Music").size(), 1u);
  EXPECT_EQ(playing("Music")[0]["position"], 1000) << "on from where the pause stopped it";
  // 63 s to the end of the 64 s piece: 1890 ticks; then once more from 0.
  run("tick 1889\n");
  EXPECT_EQ(playing("Music")[0]["position"], 63967);
  run("tick 1\n");
  ASSERT_EQ(playing("Music").size(), 1u);
  EXPECT_EQ(playing("Music")[0]["position"], 0) << "the natural end starts it at 0, not at the pause";
  EXPECT_EQ(sound()["soundisplaying"], true);
  EXPECT_EQ(sound()["pauseMusicPosition"], 1000);
  run("tick 30\n");
  EXPECT_EQ(playing("Music")[0]["position"], 1000);
}

TEST_F(SoundGame, APedalHeldThroughAPauseLeavesTheEngineSilentUntilPressedAgain) {
  start();
  run("tick 2\nkey down Up\ntick 10\nclick Interfata/topBtns/pauseBtn\ntick 30\n");
  EXPECT_TRUE(sound()["playbacks"].empty()) << "the pause stops every sound";
  run("click PauseScreen/resumeb\ntick 60\n");
  EXPECT_TRUE(playing("acc").empty());
  EXPECT_EQ(playing("Music").size(), 1u);
  run("key up Up\ntick 1\nkey down Up\ntick 1\n");
  ASSERT_EQ(playing("acc").size(), 1u);
  EXPECT_EQ(playing("acc")[0]["position"], 0);
}

TEST_F(SoundGame, TheExitPromptFreezesTheLevelButNotItsEngine) {
  start();
  run("tick 2\nkey down Up\ntick 10\nkey down Back\nkey up Back\ntick 1\n");
  ASSERT_EQ(app->dumpState()["main"]["exitScreenPop"], true);
  // Released under the prompt: the frozen update does not stop the engine,
  // which runs on through its start-up into the steady part.
  run("key up Up\ntick 150\n");
  ASSERT_EQ(playing("acc").size(), 1u);
  EXPECT_EQ(playing("acc")[0]["loopsLeft"], 999);
  EXPECT_EQ(playing("Music").size(), 1u);
  run("click ExitPopup/noBtn\n");
  EXPECT_EQ(playing("acc").size(), 1u);
  run("tick 1\n");
  EXPECT_TRUE(playing("acc").empty()) << "the first update after the prompt stops it";
  EXPECT_EQ(sound()["accIsPlaying"], false);
}

TEST_F(SoundGame, TheOpenPromotionPanelFreezesTheLevelButNotItsEngine) {
  start();
  run("tick 2\nkey down Up\ntick 10\nset bigAdContainerOn true\nkey up Up\ntick 30\n");
  EXPECT_EQ(playing("acc").size(), 1u);
  EXPECT_EQ(sound()["accIsPlaying"], true);
  run("set bigAdContainerOn false\ntick 1\n");
  EXPECT_TRUE(playing("acc").empty());
}

TEST_F(SoundGame, LeavingThroughTheExitPromptStopsEverySound) {
  start();
  run("tick 2\nkey down Up\ntick 10\nkey down Back\nkey up Back\ntick 1\nclick ExitPopup/yesBtn\n");
  EXPECT_TRUE(app->finished());
  EXPECT_TRUE(sound()["playbacks"].empty());
  EXPECT_EQ(sound()["pauseMusicPosition"], 433);
}

TEST_F(SoundGame, WithSoundOffNoScreenPlaysAnything) {
  start();
  run("tick 5\nclick Interfata/topBtns/soundBtn\ntick 1\n"
      "click Interfata/topBtns/pauseBtn\ntick 1\nclick PauseScreen/resumeb\ntick 1\n"  // resuming plays nothing
      "click Interfata/topBtns/pauseBtn\ntick 1\nclick PauseScreen/menub\ntick 30\n"   // the garage
      "deactivate\ntick 5\nactivate\ntick 5\n");
  EXPECT_TRUE(sound()["playbacks"].empty());
  EXPECT_EQ(sound()["soundisplaying"], false);
  EXPECT_NE(app->game().child("Garage"), nullptr);
}

TEST_F(SoundGame, TheMusicPlaysFromStartUpOnAndAcrossScreens) {
  start(0);
  run("tick 200\n");  // the preloader, then the title
  ASSERT_EQ(playing("Music").size(), 1u);
  const double first = playing("Music")[0]["position"];
  EXPECT_GT(first, 0);
  run("click TitleScreen/playTitle\ntick 30\n");
  ASSERT_EQ(playing("Music").size(), 1u);
  EXPECT_EQ(playing("Music")[0]["position"], first + 1000) << "one playback runs on across the change";
  // Background and back: stopped, then on from where it was.
  run("deactivate\ntick 1\n");
  EXPECT_TRUE(sound()["playbacks"].empty());
  run("activate\ntick 1\n");
  EXPECT_EQ(playing("Music")[0]["position"], first + 1000 + 33);
}

}  // namespace
