// Stars: the rules of the three stars, their saved form beside the best
// times (older saves, damaged entries), every level's par drive winning all
// three, and the stars shown on "Win", under the level tiles and as a total.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "code/LevelStore.h"
#include "code/Stars.h"
#include "platform/HeadlessPlatform.h"
#include "support/HeadlessRun.h"
#include "support/ReferenceDrive.h"
#include "support/SavedProgress.h"
#include "support/ScriptedGame.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using ts::Bytes;
using ts::Entries;

TEST(StarRules, FinishLifeAndParEachGiveOne) {
  struct Case {
    const char* what;
    bool won;
    double life, timeMs;
    int par;
    bool finished, careful, inPar;
  } cases[] = {
      {"lost", false, 40, 10000, 45000, false, false, false},
      {"won with no life (lost)", true, 0, 10000, 45000, false, false, false},
      {"all three", true, 40, 44000, 45000, true, true, true},
      {"exactly a quarter lost", true, 30, 44000, 45000, true, true, true},
      {"a little more than a quarter lost", true, 29.99, 44000, 45000, true, false, true},
      {"the clock shows the par exactly", true, 35, 45000.9, 45000, true, true, true},
      {"a millisecond over par", true, 35, 45001, 45000, true, true, false},
      {"a level without a par", true, 40, 1000, 0, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const stars::Earned e = stars::earned(c.won, c.life, c.timeMs, c.par);
    EXPECT_EQ(e.finished, c.finished);
    EXPECT_EQ(e.careful, c.careful);
    EXPECT_EQ(e.inPar, c.inPar);
    EXPECT_EQ(e.count(), int{c.finished} + int{c.careful} + int{c.inPar});
  }
  EXPECT_EQ(stars::parText(45000), "Par 0:45.00");
  EXPECT_EQ(stars::parText(75300), "Par 1:15.30");
  EXPECT_EQ(stars::lifeText(), "Lose at most 10 life");
}

TEST(SavedStars, OlderSavesAndDamagedOnesLoadAsNone) {
  const Entries five = {{"currentLevel", be(4)},  {"selectableLevel", be(5)}, {"currentCar", be(2)},
                        {"selectableCar", be(2)}, {"updateNr", be(1)},        {"bestTimes", perLevel({{3, 41100}})}};
  struct Case {
    const char* what;
    std::optional<Bytes> saved;
    int level3, level4;  // what loads
  } cases[] = {
      {"a save from before the stars", std::nullopt, 0, 0},
      {"stars of two levels", perLevel({{3, 3}, {4, 1}}), 3, 1},
      {"too short for twenty levels", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, 0, 0},
      {"one entry above three", perLevel({{3, 4}, {4, 2}}), 0, 2},
      {"one entry below none", perLevel({{3, 3}, {4, -1}}), 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entries saved = five;
    if (c.saved) saved["stars"] = *c.saved;
    // Saved by another copy as far as this one knows: the start-up save joins
    // each entry with what loaded.
    Started game(saved, {}, Started::Seen::Nothing);
    EXPECT_EQ(game.main->stars[3], c.level3);
    EXPECT_EQ(game.main->stars[4], c.level4);
    // The keys beside it load as before, and the start-up save writes the stars.
    EXPECT_EQ(game.main->selectableLevel, 5);
    EXPECT_EQ(game.main->bestTimes[3], 41100);
    EXPECT_EQ(game.store->committed.at("stars"), perLevel({{3, c.level3}, {4, c.level4}}));
  }
}

TEST(SavedStars, ALevelKeepsTheMostEverEarned) {
  Started game;
  game.main->currentLevel = 6;
  for (auto [earned, kept] : {std::pair{2, 2}, {1, 2}, {3, 3}, {0, 3}}) {
    stars::Earned e;
    e.finished = earned >= 1;
    e.careful = earned >= 2;
    e.inPar = earned >= 3;
    game.main->recordStars(e);
    EXPECT_EQ(game.main->starsNow, earned);
    EXPECT_EQ(game.main->stars[6], kept);
  }
  EXPECT_EQ(game.main->stars[5], 0);
  EXPECT_EQ(game.main->starsTotalText(), "\u2605 3 / 60");
}

std::string parDrive(int level) {
  std::ifstream in(fs::path(TIGHTSPOT_LEVELS_DIR) / "drives" / ("level" + std::to_string(level) + "-par.txt"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The par a level's source sets, in milliseconds (0 without a `par` line).
int sourcePar(int level) {
  std::ifstream in(fs::path(TIGHTSPOT_LEVELS_DIR) / "src" / ("level" + std::to_string(level) + ".txt"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("par ", 0) == 0) return static_cast<int>(std::lround(std::stod(line.substr(4)) * 1000));
  return 0;
}

// Each level's par drive, replayed through the keyboard, wins all three
// stars: the level's par is within reach without losing more than a quarter
// of the life.
TEST(ParDrives, EveryLevelsParDriveWinsThreeStars) {
  for (int n = 1; n <= Main::totalLevels; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const std::string drive = parDrive(n);
    ASSERT_FALSE(drive.empty()) << "no par drive";
    App app(referenceDriveOptions(n));
    EXPECT_EQ(playDrive(app, drive), ScriptRunner::OK);
    const nlohmann::json state = app.dumpState();
    EXPECT_GT(sourcePar(n), 0) << "the source sets no par";
    EXPECT_EQ(state["level"]["par"], sourcePar(n));
    EXPECT_EQ(state["level"]["starsNow"], 3);
    EXPECT_LE(state["level"]["gameTime"].get<double>(), sourcePar(n));
    EXPECT_GE(state["car"]["life"].get<double>(), stars::START_LIFE - stars::MAX_LIFE_LOST);
    EXPECT_EQ(state["progress"]["stars"][n - 1], 3);
  }
}

// The win screen's stars come one after another and say what the missing
// one needs; the best ever earned is saved, shown under the tile and in the
// total, and survives a slower drive and a restart.
TEST(StarsShown, OnTheWinScreenUnderTheTilesAndAsATotal) {
  TempDir tmp;
  const fs::path data = tmp.path / "data";
  // The reference drive of level 1 is careful, not fast: two stars, which
  // come one after the other; the third slot stays empty.
  {
    App app(referenceDriveOptions(1));
    ASSERT_EQ(playDrive(app, referenceDrive(1)), ScriptRunner::OK);
    auto frameOf = [&app](const char* star) {
      const nlohmann::json state = app.dumpState();
      const nlohmann::json* s = findNode(state["display"], star);
      return s ? (*s)["frame"].get<int>() : 0;
    };
    int first = -1, second = -1;
    for (int t = 0; t < 90; ++t) {
      if (first < 0 && frameOf("star1") == 2) first = t;
      if (second < 0 && frameOf("star2") == 2) second = t;
      EXPECT_EQ(frameOf("star3"), 1);
      app.runTicks(1);
    }
    ASSERT_GE(first, 0);
    EXPECT_GT(second, first) << "one after the other";
  }
  const nlohmann::json won = runGame(data, "--level 1", referenceDrive(1) + "tick 60\n");
  ASSERT_TRUE(won.is_object());
  EXPECT_EQ(won["level"]["starsNow"], 2);
  EXPECT_EQ((*findNode(won["display"], "star2"))["scaleX"], 0.85) << "lands on the size the art gives it";
  LevelStore store;
  EXPECT_EQ((*findNode(won["display"], "starsNeed"))["text"], stars::parText(store.parMs(1)));
  EXPECT_EQ(won["progress"]["stars"][0], 2);

  const nlohmann::json par = runGame(data, "--level 1", parDrive(1) + "tick 60\n");
  ASSERT_TRUE(par.is_object());
  EXPECT_EQ(par["level"]["starsNow"], 3);
  EXPECT_EQ((*findNode(par["display"], "starsNeed"))["text"], "");
  const nlohmann::json slower = runGame(data, "--level 1", referenceDrive(1));
  EXPECT_EQ(slower["level"]["starsNow"], 2);
  EXPECT_EQ(slower["progress"]["stars"][0], 3);

  // After a restart, on the level select (by the pause screen's menu and the garage): three under tile 1, none under 2.
  const nlohmann::json select = runGame(data, "--level 1",
                                        "tick\nclick Interfata/topBtns/pauseBtn\ntick\n"
                                        "click PauseScreen/menub\ntick\nclick Garage/playGarage\ntick\n");
  ASSERT_TRUE(select.is_object());
  const nlohmann::json* tile = findNode(select["display"], "level1");
  ASSERT_NE(tile, nullptr);
  const nlohmann::json* under = findNode(*tile, "stars");
  ASSERT_NE(under, nullptr);
  EXPECT_EQ((*under)["frame"], 4);
  EXPECT_TRUE((*under)["visible"].get<bool>());
  EXPECT_EQ((*findNode(*findNode(select["display"], "level2"), "stars"))["frame"], 1);
  EXPECT_FALSE((*findNode(*findNode(select["display"], "level3"), "stars"))["visible"].get<bool>()) << "locked";
  EXPECT_EQ((*findNode(select["display"], "starsTotal"))["text"], "\u2605 3 / 60");
}

}  // namespace
