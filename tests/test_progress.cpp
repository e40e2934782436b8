// Progress: the start-up defaults, load, migration and save; the saved form
// (4-byte big-endian integers); damaged entries and entries that contradict
// each other; a failed save shown to the player; the unlock rules of a win;
// and progress that survives a restart of the real program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "code/ProgressMerge.h"
#include "code/Stars.h"
#include "platform/HeadlessPlatform.h"
#include "platform/store/EncryptedFileStore.h"
#include "support/GameFixture.h"
#include "support/HeadlessRun.h"
#include "support/SavedProgress.h"
#include "support/ScriptedGame.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using ts::Bytes;
using ts::Entries;

TEST(StartUp, FirstRunStoresTheDefaults) {
  Started game;
  for (const char* key : Main::saveData) EXPECT_EQ(game.store->committed.at(key), be(1)) << key;
  // One commit covers the whole set of defaults; a commit per key could leave a half-written save
  // behind.
  EXPECT_EQ(game.store->commits, 1);
}

TEST(StartUp, ValuesAreStoredBigEndian) {
  Started game;
  game.main->selectableLevel = 11;
  game.main->updateNr = -2;
  game.store->committed.clear();  // nothing stored yet to join with
  game.main->Save();
  EXPECT_EQ(game.store->committed.at("selectableLevel"), (Bytes{0x00, 0x00, 0x00, 0x0B}));
  EXPECT_EQ(game.store->committed.at("updateNr"), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
}

TEST(StartUp, LevelTenOfTheFirstReleaseBecomesEleven) {
  struct Case {
    Entries saved;
    int selectableLevel;
  };
  const Case cases[] = {
      {{{"selectableLevel", be(10)}}, 11},
      {{{"selectableLevel", be(10)}, {"updateNr", be(0)}}, 11},
      {{{"selectableLevel", be(10)}, {"updateNr", be(1)}}, 10},
      {{{"selectableLevel", be(9)}}, 9},
  };
  for (const Case& c : cases) {
    Started game(c.saved);
    EXPECT_EQ(game.main->selectableLevel, c.selectableLevel);
    EXPECT_EQ(game.store->committed.at("selectableLevel"), be(c.selectableLevel));
    EXPECT_EQ(game.store->committed.at("updateNr"), be(1));
  }
}

TEST(StartUp, DamagedEntriesKeepTheirDefaults) {
  struct Case {
    const char* key;
    Bytes saved;
    int loaded;
  };
  const Case cases[] = {
      {"currentLevel", {0, 0, 7}, 1},
      {"currentLevel", {}, 1},
      {"currentLevel", be(0), 1},
      {"currentLevel", be(21), 1},
      {"selectableLevel", be(20), 20},
      {"selectableLevel", be(-3), 1},
      {"currentCar", be(5), 1},
      {"currentCar", {0, 0, 0, 4, 9}, 4},  // the first four bytes
      {"selectableCar", {0xFF, 0xFF, 0xFF, 0xFF}, 1},
      {"selectableCar", be(3), 3},
  };
  const std::map<std::string, int GameState::*> variables = {{"currentLevel", &GameState::currentLevel},
                                                             {"selectableLevel", &GameState::selectableLevel},
                                                             {"currentCar", &GameState::currentCar},
                                                             {"selectableCar", &GameState::selectableCar}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + std::string(" of ") + std::to_string(c.saved.size()) + " bytes");
    testing::internal::CaptureStderr();
    // Everything unlocked around the entry, so that only its own damage counts.
    Entries saved = {{"selectableLevel", be(20)}, {"selectableCar", be(4)}};
    saved[c.key] = c.saved;
    Started game(saved);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.main->*variables.at(c.key), c.loaded);
    EXPECT_EQ(game.store->committed.at(c.key), be(c.loaded));  // the start-up save mends it
    if (c.loaded == 1) {
      EXPECT_NE(said.find(c.key), std::string::npos) << said;
    }
  }
}

TEST(StartUp, SavedValuesThatContradictEachOtherFallBack) {
  struct Case {
    const char* what;
    int currentLevel, selectableLevel, currentCar, selectableCar, updateNr;  // saved
    int loadedCurrentLevel, loadedCurrentCar, loadedSelectableCar;
  };
  const Case cases[] = {
      {"all unlocked", 7, 12, 3, 4, 1, 7, 3, 4},
      {"a car not unlocked", 3, 4, 3, 2, 1, 3, 1, 2},
      {"a level not unlocked", 7, 5, 2, 2, 1, 1, 2, 2},
      {"more cars than the levels give", 5, 5, 4, 4, 1, 5, 1, 1},
      {"car 2 before level 3", 2, 2, 1, 2, 1, 2, 1, 1},
      {"a car lagging behind its level", 11, 11, 3, 3, 1, 11, 3, 3},
      // Level 10 of the first release becomes 11, and car 4 comes with it.
      {"the migrated level 10", 10, 10, 4, 4, 0, 10, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStderr();
    Started game({{"currentLevel", be(c.currentLevel)},
                  {"selectableLevel", be(c.selectableLevel)},
                  {"currentCar", be(c.currentCar)},
                  {"selectableCar", be(c.selectableCar)},
                  {"updateNr", be(c.updateNr)}});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.main->currentLevel, c.loadedCurrentLevel);
    EXPECT_EQ(game.main->currentCar, c.loadedCurrentCar);
    EXPECT_EQ(game.main->selectableCar, c.loadedSelectableCar);
    EXPECT_EQ(game.store->committed.at("currentCar"), be(c.loadedCurrentCar));
    const bool fellBack = c.loadedCurrentLevel != c.currentLevel || c.loadedCurrentCar != c.currentCar ||
                          c.loadedSelectableCar != c.selectableCar;
    EXPECT_EQ(said.find("falls back") != std::string::npos, fellBack) << said;
  }
}

// ---- a save that fails is shown to the player ---------------------------------

const ts::Graphic* notice(Main& m) {
  // Looks for the notice by name under the given Main; null means that none is on the screen.
  return m.child("SaveNotice");
}

TEST(SaveFailure, IsShownOnTheNextScreenAndInTheDump) {
  testing::internal::CaptureStderr();
  Started game({}, "the disk is full");
  testing::internal::GetCapturedStderr();
  Main& m = *game.main;
  const nlohmann::json last = m.dump()["progress"]["lastSave"];
  EXPECT_EQ(last, (nlohmann::json{{"ok", false}, {"reason", "the disk is full"}}));

  // On top of the title, in the game's look, and in nobody's way.
  ASSERT_NE(notice(m), nullptr);
  EXPECT_EQ(m.childAt(m.numChildren() - 1), notice(m));
  ASSERT_NE(notice(m)->child("message"), nullptr);
  EXPECT_EQ(notice(m)->child("message")->text(), "Progress could not be saved: the disk is full");
  const ts::Rect b = notice(m)->getBounds(nullptr);
  EXPECT_GE(b.x, 0);
  EXPECT_LE(b.right(), m.STAGEWIDTHScale);
  EXPECT_LE(b.bottom(), m.STAGEHEIGHTScale);
  const ts::Graphic* hit = game.stage.hitTarget(b.x + b.width / 2, b.y + b.height / 2);
  EXPECT_TRUE(hit == nullptr || !notice(m)->contains(*hit)) << "the notice takes clicks";

  // A screen added later goes below it; a few seconds later it is gone.
  game.tick();
  m.addStage("PauseScreen");
  EXPECT_EQ(m.childAt(m.numChildren() - 1), notice(m));
  game.tick(8 * 30);
  EXPECT_EQ(notice(m), nullptr);

  // Once saving works again, nothing more is shown.
  game.store->failWith.clear();
  m.Save();
  EXPECT_EQ(m.dump()["progress"]["lastSave"], (nlohmann::json{{"ok", true}, {"reason", ""}}));
  Main::removeAllChilds(m);
  m.addStage("TitleScreen");
  EXPECT_EQ(notice(m), nullptr);
}

TEST(SaveFailure, AScreenGoneBeforeAnyFramePassesTheNoticeOn) {
  testing::internal::CaptureStderr();
  Started game({}, "the disk is full");
  testing::internal::GetCapturedStderr();
  Main& m = *game.main;
  ASSERT_NE(notice(m), nullptr);
  // As under --level: the title is replaced at once by a level's HUD.
  Main::removeAllChilds(m);
  m.addStage("Interfata");
  ASSERT_NE(notice(m), nullptr);
  // The notice must start at or below the HUD's lower edge, so a level's display stays readable.
  EXPECT_GE(notice(m)->getBounds(nullptr).y, m.child("Interfata")->getBounds(nullptr).bottom()) << "over the HUD";
  // One tick is enough to count as shown. Before it, removing the screen hands the notice on to
  // the next one; after it, the notice goes away with its screen.
  game.tick();
  Main::removeAllChilds(m);  // shown for a frame: done with
  m.addStage("TitleScreen");
  EXPECT_EQ(notice(m), nullptr);
}

// A career of wins in order: cars come with levels 2, 5 and 10.
TEST(Wins, UnlockTheNextLevelAndCarsAtTheirLevels) {
  GameFixture game;
  Main& m = *game.main;
  for (int level = 1; level < Main::totalLevels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    m.currentLevel = level;
    m.goToGarage = false;
    m.recordWin();
    EXPECT_EQ(m.selectableLevel, level + 1);
    const int car = level < 2 ? 1 : level < 5 ? 2 : level < 10 ? 3 : 4;
    EXPECT_EQ(m.selectableCar, car);
    EXPECT_EQ(m.goToGarage, level == 2 || level == 5 || level == 10);
    if (m.goToGarage) {
      EXPECT_EQ(m.currentCar, car);
    }
  }
}

TEST(Wins, ReplaysUnlockNothingMore) {
  GameFixture game;
  Main& m = *game.main;
  m.selectableLevel = 6;
  m.selectableCar = 2;
  m.currentCar = 1;

  m.currentLevel = 2;  // car 2 is there already
  m.recordWin();
  EXPECT_EQ(m.selectableLevel, 6);
  EXPECT_EQ(m.selectableCar, 2);
  EXPECT_FALSE(m.goToGarage);

  m.currentLevel = 5;  // car 3 was never won
  m.recordWin();
  EXPECT_EQ(m.selectableCar, 3);
  EXPECT_EQ(m.currentCar, 3);
  EXPECT_TRUE(m.goToGarage);
  m.goToGarage = false;
  m.recordWin();
  EXPECT_EQ(m.selectableCar, 3);
  EXPECT_FALSE(m.goToGarage);
  EXPECT_EQ(m.selectableLevel, 6);
}

// ---- the real program, headless, with its data directory ------------------

TEST(SavedProgress, AWinSurvivesARestart) {
  TempDir tmp;
  const fs::path data = tmp.path / "data";
  // Level 1 of the game's own art: both bays, then the finish line.
  const std::string drive = winLevel(1);
  const nlohmann::json won = runGame(data, "--level 1", drive);
  ASSERT_TRUE(won.is_object());
  EXPECT_EQ(won["progress"]["selectableLevel"], 2);
  EXPECT_TRUE(fs::exists(data / "save.dat"));

  const nlohmann::json restarted = runGame(data, "", "tick 177\n");
  ASSERT_TRUE(restarted.is_object());
  EXPECT_EQ(restarted["progress"]["selectableLevel"], 2);
  EXPECT_EQ(restarted["progress"]["updateNr"], 1);
}

TEST(SavedProgress, AStoreFileThatIsNoFileStopsNothingAndIsShown) {
  TempDir tmp;
  const fs::path data = tmp.path / "data";
  fs::create_directories(data);
  ASSERT_EQ(::mkfifo((data / "save.dat").c_str(), 0600), 0);
  const nlohmann::json state = runGame(data, "", "tick 300\n");  // past the preloader
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state["progress"]["lastSave"]["ok"], false);
  EXPECT_EQ(state["progress"]["lastSave"]["reason"], "save.dat is not a regular file");
  bool shown = false;
  for (const auto& c : state["display"]["children"]) shown |= c["name"] == "SaveNotice";
  EXPECT_TRUE(shown);
  EXPECT_TRUE(fs::is_fifo(data / "save.dat"));
}

// What the save notice says in a dump, or null when none is shown.
nlohmann::json saveNoticeText(const nlohmann::json& state) {
  const nlohmann::json* notice = findNode(state["display"], "SaveNotice");
  const nlohmann::json* message = notice ? findNode(*notice, "message") : nullptr;
  return message ? (*message)["text"] : nlohmann::json();
}

// In German the notices are German: the file names and the system's own text
// as they are; the dump keeps its English reason.
TEST(SavedProgress, TheNoticesReadInTheLanguageShown) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& data)> prepare;
    const char* shown;
    nlohmann::json reason;
  };
  const Case cases[] = {
      {"a failed save", [](const fs::path& data) { ASSERT_EQ(::mkfifo((data / "save.dat").c_str(), 0600), 0); },
       "Fortschritt nicht gespeichert: save.dat ist keine normale Datei", "save.dat is not a regular file"},
      {"a damaged save set aside", [](const fs::path& data) { std::ofstream(data / "save.dat") << "not a save"; },
       "Der Fortschritt war beschädigt und wurde zurückgesetzt; die Datei bleibt als save.dat.corrupt-1 erhalten", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path data = tmp.path / "data";
    fs::create_directories(data);
    c.prepare(data);
    const nlohmann::json state = runGame(data, "--lang de", "tick 300\n");  // past the preloader
    ASSERT_TRUE(state.is_object());
    EXPECT_EQ(saveNoticeText(state), c.shown);
    EXPECT_EQ(state["progress"]["lastSave"]["reason"], c.reason);
  }
}

}  // namespace

namespace {

// ---- best times ------------------------------------------------------------------

TEST(BestTimes, OlderSavesAndDamagedOnesLoadAsNoTimeYet) {
  const Entries five = {{"currentLevel", be(4)},
                        {"selectableLevel", be(5)},
                        {"currentCar", be(2)},
                        {"selectableCar", be(2)},
                        {"updateNr", be(1)}};
  struct Case {
    const char* what;
    std::optional<Bytes> saved;
    int level3, level7;  // what loads
  } cases[] = {
      {"a save from before the best times", std::nullopt, 0, 0},
      {"times of two levels", perLevel({{3, 41100}, {7, 65432}}), 41100, 65432},
      {"too short for twenty levels", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x8C}, 0, 0},
      {"one time out of range", perLevel({{3, -5}, {7, 65432}}), 0, 65432},
      {"one time of more than a day", perLevel({{3, 41100}, {7, 24 * 3600 * 1000 + 1}}), 41100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entries saved = five;
    if (c.saved) saved["bestTimes"] = *c.saved;
    Started game(saved);
    EXPECT_EQ(game.main->bestTimes[3], c.level3);
    EXPECT_EQ(game.main->bestTimes[7], c.level7);
    // The five keys load as before, and the start-up save writes every time.
    EXPECT_EQ(game.main->selectableLevel, 5);
    EXPECT_EQ(game.store->committed.at("bestTimes"), perLevel({{3, c.level3}, {7, c.level7}}));
  }
}

TEST(BestTimes, KeptWhenFirstOrFasterOnly) {
  Started game;
  game.main->currentLevel = 6;
  EXPECT_FALSE(game.main->recordBestTime(50000));  // the first time is kept, but beats nothing
  EXPECT_EQ(game.main->bestTimes[6], 50000);
  EXPECT_FALSE(game.main->recordBestTime(50000));
  EXPECT_FALSE(game.main->recordBestTime(61000));
  EXPECT_EQ(game.main->bestTimes[6], 50000);
  EXPECT_TRUE(game.main->recordBestTime(49990));
  EXPECT_TRUE(game.main->newBestTime);
  EXPECT_EQ(game.main->bestTimes[6], 49990);
  EXPECT_EQ(game.main->bestTimes[5], 0);
}

// Another copy of the game saved meanwhile (the store's committed entries): a
// save keeps the better of every unlock and best time, the chosen car and
// level of this copy, and the game takes up what the other earned.
TEST(SavedProgress, ASaveJoinsWhatAnotherCopyEarnedMeanwhile) {
  Started game({{"currentLevel", be(2)},
                {"selectableLevel", be(4)},
                {"currentCar", be(2)},
                {"selectableCar", be(2)},
                {"updateNr", be(1)},
                {"bestTimes", perLevel({{1, 30000}, {2, 45000}})},
                {"stars", perLevel({{1, 2}, {2, 1}})}});
  // What this copy has earned since: a faster level 1, a first time on 3;
  // a third star on level 1, one on 3.
  game.main->bestTimes[1] = 28000;
  game.main->bestTimes[3] = 50000;
  game.main->stars[1] = 3;
  game.main->stars[3] = 1;
  game.main->currentLevel = 3;
  // What the other copy saved: further on, a faster level 2 and a time on 4,
  // a slower level 1; another car and level chosen.
  Entries other = game.store->committed;
  other["selectableLevel"] = be(9);
  other["selectableCar"] = be(3);
  other["currentCar"] = be(3);
  other["currentLevel"] = be(8);
  other["bestTimes"] = perLevel({{1, 31000}, {2, 40000}, {4, 70000}});
  // ... and more stars on 2 and 4, fewer on 1: per level the most stars stay.
  other["stars"] = perLevel({{1, 1}, {2, 3}, {4, 2}});
  game.store->committed = other;

  game.main->Save();
  const Bytes joined = perLevel({{1, 28000}, {2, 40000}, {3, 50000}, {4, 70000}});
  EXPECT_EQ(game.store->committed.at("selectableLevel"), be(9));
  EXPECT_EQ(game.store->committed.at("selectableCar"), be(3));
  EXPECT_EQ(game.store->committed.at("currentCar"), be(2));
  EXPECT_EQ(game.store->committed.at("currentLevel"), be(3));
  EXPECT_EQ(game.store->committed.at("bestTimes"), joined);
  EXPECT_EQ(game.store->committed.at("stars"), perLevel({{1, 3}, {2, 3}, {3, 1}, {4, 2}}));
  // Taken up by this copy at once.
  EXPECT_EQ(game.main->selectableLevel, 9);
  EXPECT_EQ(game.main->selectableCar, 3);
  EXPECT_EQ(game.main->currentCar, 2);
  EXPECT_EQ(game.main->currentLevel, 3);
  EXPECT_EQ(game.main->bestTimes[2], 40000);
  EXPECT_EQ(game.main->bestTimes[4], 70000);
  EXPECT_EQ(game.main->stars[2], 3);
  EXPECT_EQ(game.main->stars[4], 2);
}

// The join of one key, value by value: a stored value outside its key's range
// is damaged and never taken over ours, while its neighbours still join.
TEST(SavedProgress, ADamagedStoredValueIsNeverTakenOverOurs) {
  const auto values = [](std::initializer_list<int> vs) {
    Bytes out;
    for (int v : vs) {
      const Bytes b = be(v);
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  };
  constexpr int DAY = progress_merge::MAX_BEST_TIME;
  struct Case {
    const char* what;
    const char* key;
    Bytes stored, ours, joined;
  } cases[] = {
      {"a faster time and a first one are taken", "bestTimes", values({30000, 41000, 0}), values({40000, 0, 50000}),
       values({30000, 41000, 50000})},
      {"a negative time", "bestTimes", values({-5, 30000}), values({40000, 50000}), values({40000, 30000})},
      {"a time of more than a day", "bestTimes", values({DAY + 1, 30000}), values({0, 0}), values({0, 30000})},
      {"a time of a day is whole", "bestTimes", values({DAY}), values({0}), values({DAY})},
      {"more stars than a level has", "stars", values({stars::MAX + 1, 2}), values({1, 1}), values({1, 2})},
      {"fewer than none", "stars", values({-1}), values({0}), values({0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(progress_merge::join(c.key, c.stored, c.ours), c.joined);
  }
}

// A best time saved by a win, beaten by a faster one ("New best!" on the win
// screen), kept against a slower one, and still there after a restart.
TEST(SavedProgress, ABestTimeIsSavedBeatenAndKeptAcrossARestart) {
  TempDir tmp;
  const fs::path data = tmp.path / "data";
  const std::string drive = winLevel(1);

  struct Run {
    int waitTicks;
    bool newBest;
  } runs[] = {{90, false}, {30, true}, {60, false}};
  int best = 0;
  for (const Run& run : runs) {
    SCOPED_TRACE("waiting " + std::to_string(run.waitTicks) + " ticks");
    const nlohmann::json won = runGame(data, "--level 1", "tick " + std::to_string(run.waitTicks) + "\n" + drive);
    ASSERT_TRUE(won.is_object());
    const int time = won["level"]["gameTime"].get<int>();
    if (best == 0 || time < best) best = time;
    EXPECT_EQ(won["progress"]["bestTimes"][0], best);
    EXPECT_EQ(won["progress"]["newBestTime"], run.newBest);
    const nlohmann::json* text = findNode(won["display"], "best");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ((*text)["text"], "Best " + Main::raceTime(best));
    const nlohmann::json* mark = findNode(won["display"], "newBest");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ((*mark)["visible"], run.newBest);
  }
  const nlohmann::json restarted = runGame(data, "", "tick 177\n");
  ASSERT_TRUE(restarted.is_object());
  EXPECT_EQ(restarted["progress"]["bestTimes"][0], best);
  EXPECT_EQ(restarted["progress"]["bestTimes"][1], 0);
}

// What the save notice of a dump says; empty when none is shown.
std::string noticeSays(const nlohmann::json& state) {
  const nlohmann::json* shown = findNode(state["display"], "SaveNotice");
  const nlohmann::json* message = shown ? findNode(*shown, "message") : nullptr;
  return message ? message->value("text", "") : "";
}

// A win whose save fails says so on the win screen itself: the player may
// leave from there.
TEST(SavedProgress, AWinThatCannotBeSavedSaysSoOnTheWinScreen) {
  TempDir tmp;
  const fs::path data = tmp.path / "data";
  fs::create_directories(data);
  ASSERT_EQ(::mkfifo((data / "save.dat").c_str(), 0600), 0);
  // Past the start-up's own notice (8 seconds), then the win.
  const nlohmann::json won = runGame(data, "--level 1", "tick 300\n" + winLevel(1));
  ASSERT_TRUE(won.is_object());
  ASSERT_NE(findNode(won["display"], "Win"), nullptr) << "the win screen is up";
  EXPECT_EQ(noticeSays(won), "Progress could not be saved: save.dat is not a regular file");
}

// A damaged save is set aside, and the player is told.
TEST(SavedProgress, ADamagedSaveIsShownToThePlayer) {
  TempDir tmp;
  const fs::path data = tmp.path / "data";
  fs::create_directories(data);
  std::ofstream(data / "save.dat") << "not a save of this game at all, some forty bytes long";
  const nlohmann::json state = runGame(data, "", "tick 200\n");
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(noticeSays(state),
            "Saved progress was damaged and has been reset; the damaged file is kept as save.dat.corrupt-1");
  EXPECT_TRUE(fs::exists(data / "save.dat.corrupt-1"));
  EXPECT_EQ(state["progress"]["lastSave"]["ok"], true);
}

// A save asked for by a script while the preloader is up, before the saved
// progress is read, is refused and writes nothing over it.
TEST(SavedProgress, ASaveBeforeTheProgressIsLoadedIsRefused) {
  TempDir tmp;
  const fs::path data = tmp.path / "data";
  ASSERT_EQ(runGame(data, "", "tick 177\nset selectableLevel 7\nsave\n")["progress"]["selectableLevel"], 7);
  const fs::path script = tmp.path / "early.txt";
  std::ofstream(script) << "save\n";
  const std::string command = "timeout 60 " + std::string(TIGHTSPOT_BINARY) + " --headless --seed 1 --data-dir " +
                              data.string() + " --script " + script.string() + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "a failed line";
  EXPECT_EQ(runGame(data, "", "tick 177\n")["progress"]["selectableLevel"], 7);
}

}  // namespace
