// Replays: the file (written, read back bit for bit, damaged or foreign ones
// refused with a reason), --record and --replay (headless: one JSON line,
// exit 0 for a valid replay, 2 for a malformed or unplayable one), and the
// instant replay of the "Win" screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "code/LevelRun.h"
#include "code/Replay.h"
#include "support/ReferenceDrive.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

Replay sampleReplay() {
  Replay r;
  r.game = "1.2.3";
  r.physics = 0xdeadbeef;
  r.level = 7;
  r.car = 2;
  r.seed = 18446744073709551615ull;
  r.won = true;
  r.timeMs = 41234;
  r.life = 37.123456789012345;
  for (int i = 0; i < 90; ++i) {
    Controls c;
    c.up = i < 40;
    c.left = i >= 20 && i < 25;
    c.handBrake = i > 80;
    c.forward = i < 60;
    c.wheel = i >= 50 && i < 55 ? 0.1 * (i - 50) + 1e-17 : 0;
    r.controls.push_back(c);
    r.clockMs.push_back(i % 3 == 0 ? 34 : 33);
  }
  return r;
}

TEST(ReplayFile, ReadsBackWhatItWroteBitForBit) {
  const Replay r = sampleReplay();
  const std::string text = r.write();
  std::string why;
  const std::optional<Replay> back = Replay::read(text, why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->game, "1.2.3");
  EXPECT_EQ(back->physics, 0xdeadbeefu);
  EXPECT_EQ(back->level, 7);
  EXPECT_EQ(back->car, 2);
  EXPECT_EQ(back->seed, r.seed);
  EXPECT_TRUE(back->won);
  EXPECT_EQ(back->timeMs, 41234);
  EXPECT_EQ(back->life, r.life);
  EXPECT_EQ(back->controls, r.controls);
  EXPECT_EQ(back->clockMs, r.clockMs);
  EXPECT_EQ(back->write(), text);
}

// Rewrites one line of a good replay and seals it again, so that the
// reader's own checks behind the checksum are reached.
std::string withLine(const std::string& text, const std::string& from, const std::string& to) {
  std::string body = text.substr(0, text.rfind("end "));
  const std::size_t at = body.find(from);
  if (at == std::string::npos) return "missing " + from;
  body.replace(at, from.size(), to);
  return Replay::seal(body);
}

TEST(ReplayFile, DamagedOrForeignFilesAreRefusedSayingWhy) {
  const std::string good = sampleReplay().write();
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  } cases[] = {
      {"empty", "", "no end line"},
      {"one byte changed",
       [&] {
         std::string t = good;
         t[good.find("level 7") + 6] = '8';
         return t;
       }(),
       "checksum"},
      {"cut short", good.substr(0, good.size() / 2), "end line"},
      {"another format", withLine(good, "tightspot-replay 1", "tightspot-replay 2"), "format"},
      {"a level past the last", withLine(good, "level 7", "level 21"), "'level'"},
      {"a car that is none", withLine(good, "car 2", "car 0"), "'car'"},
      {"fewer controls than ticks", withLine(good, "ticks 90", "ticks 91"), "fewer controls"},
      {"more controls than ticks", withLine(good, "ticks 90", "ticks 89"), "more controls"},
      {"an unknown control", withLine(good, "20 UF 0", "20 UXF 0"), "flags"},
      {"a wheel that is no number", withLine(good, "20 UF 0", "20 UF nan"), "controls"},
      {"a clock step of a negative time", withLine(good, "\n1 34\n", "\n1 -34\n"), "clock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(Replay::read(c.text, why));
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
}

}  // namespace

namespace {

struct Ran {
  int status;
  std::string out, err;
};

// Runs the program with `args` (its standard output and error kept).
Ran runGame(const std::string& args, const std::string& env = "") {
  TempDir tmp;
  const fs::path out = tmp.path / "out", err = tmp.path / "err";
  const std::string command =
      env + " timeout 120 " + std::string(TIGHTSPOT_BINARY) + " " + args + " > " + out.string() + " 2> " + err.string();
  const int status = std::system(command.c_str());
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path driveFile(int level) {
  return fs::path(TIGHTSPOT_LEVELS_DIR) / "drives" / ("level" + std::to_string(level) + ".txt");
}

// A run recorded headless replays headless to the same end; a replay that is
// sealed again after a change, or recorded with other physics, is refused.
TEST(ReplayRun, RecordedHeadlessReplaysToTheSameEndAndChangedOnesAreRefused) {
  TempDir tmp;
  const fs::path file = tmp.path / "run.replay";
  const Ran recorded =
      runGame("--headless --level 4 --seed 9 --record " + file.string() + " --script " + driveFile(4).string());
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  std::string why;
  const std::optional<Replay> replay = Replay::read(readText(file), why);
  ASSERT_TRUE(replay) << why;
  EXPECT_EQ(replay->level, 4);
  EXPECT_EQ(replay->seed, 9u);
  EXPECT_TRUE(replay->won);

  const Ran played = runGame("--headless --replay " + file.string());
  ASSERT_EQ(played.status, 0) << played.err;
  const nlohmann::json result = nlohmann::json::parse(played.out);
  EXPECT_EQ(result, (nlohmann::json{{"level", 4},
                                    {"car", 1},
                                    {"won", true},
                                    {"timeMs", replay->timeMs},
                                    {"life", replay->life},
                                    {"stars", result["stars"]}}));
  EXPECT_GE(result["stars"].get<int>(), 1);

  // The hand brake held for the whole run, sealed again: it never gets there.
  Replay braked = *replay;
  for (Controls& c : braked.controls) c.handBrake = true;
  std::ofstream(tmp.path / "braked.replay") << braked.write();
  const Ran stopped = runGame("--headless --replay " + (tmp.path / "braked.replay").string());
  EXPECT_EQ(stopped.status, 2);
  EXPECT_NE(stopped.err.find("does not end as it was recorded"), std::string::npos) << stopped.err;
  EXPECT_EQ(nlohmann::json::parse(stopped.out)["won"], false);

  Replay foreign = *replay;
  foreign.physics ^= 1;
  std::ofstream(tmp.path / "foreign.replay") << foreign.write();
  const Ran refused = runGame("--headless --replay " + (tmp.path / "foreign.replay").string());
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("other physics"), std::string::npos) << refused.err;
  EXPECT_TRUE(refused.out.empty());

  std::ofstream(tmp.path / "damaged.replay") << readText(file).substr(0, 300);
  const Ran damaged = runGame("--headless --replay " + (tmp.path / "damaged.replay").string());
  EXPECT_EQ(damaged.status, 2);
  EXPECT_NE(damaged.err.find("not a valid replay"), std::string::npos) << damaged.err;
}

// In a window the level clock runs on real time; the replay carries its
// steps, so the headless run ends at the very time and life of the window's.
TEST(ReplayRun, RecordedInAWindowReplaysHeadlessToTheSameTimeAndLife) {
  TempDir tmp;
  const fs::path file = tmp.path / "window.replay";
  const Ran recorded = runGame("--size 640x360 --level 1 --seed 2 --data-dir " + (tmp.path / "data").string() +
                                   " --record " + file.string() + " --script " + driveFile(1).string(),
                               "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  std::string why;
  const std::optional<Replay> replay = Replay::read(readText(file), why);
  ASSERT_TRUE(replay) << why;
  ASSERT_TRUE(replay->won);
  const Ran played = runGame("--headless --replay " + file.string());
  ASSERT_EQ(played.status, 0) << played.err;
  const nlohmann::json result = nlohmann::json::parse(played.out);
  EXPECT_EQ(result["timeMs"], replay->timeMs);
  EXPECT_EQ(result["life"], replay->life);
  EXPECT_EQ(result["won"], true);
}

// The instant replay drives the drive just made again from its first tick,
// at double speed when switched, and ends where the drive ended, back on "Win".
TEST(InstantReplay, EndsWhereTheDriveEndedAndLeadsBackToWin) {
  App app(referenceDriveOptions(1));
  Main& game = app.game();
  ASSERT_EQ(playDrive(app, referenceDrive(1)), ScriptRunner::OK);
  // The hull's pose at the start and after every world step of the drive.
  const std::vector<GhostPose> driven = game.drivePoses;
  const double time = game.run->gameTime, life = game.run->life;
  ASSERT_TRUE(game.winScreen.get());
  const nlohmann::json levelEnds = game.dumpAds()["levelEndsSinceInterstitial"];

  ASSERT_EQ(playDrive(app,
                      "click Win/watchBtn\ntick\nexpect /replay/playing == true\nexpect /replay/speed == 1\n"
                      "expect /replay/tick == 1\nexpect /level/gameTime < 100\nexpect /ghost/shown == false\n"
                      "tick 299\nexpect /replay/tick == 300\nkey down F\nkey up F\nexpect /replay/speed == 2\n"
                      "tick 100\nexpect /replay/tick == 500\n"),
            ScriptRunner::OK);
  int ticks = 0;
  while (game.dumpReplay()["playing"].get<bool>() && ticks < 2000) {
    app.runTicks(1);
    ++ticks;
  }
  EXPECT_EQ(game.drivePoses.size(), driven.size());
  EXPECT_TRUE(game.drivePoses == driven) << "every pose of the drive, again";
  EXPECT_LE(ticks, (static_cast<int>(driven.size()) - 500) / 2 + 1) << "two frames a tick";
  EXPECT_TRUE(game.winScreen.get());
  EXPECT_EQ(game.run->gameTime, time);
  EXPECT_EQ(game.run->life, life);
  EXPECT_EQ(game.dumpAds()["levelEndsSinceInterstitial"], levelEnds) << "watching is no level's end";
  const ts::Graphic* shown = game.winScreen.get()->child("time");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text(), "Time: " + Main::raceTime(time));

  // Back ends it at once.
  ASSERT_EQ(playDrive(app,
                      "click Win/watchBtn\ntick 20\nexpect /replay/playing == true\nkey down Back\nkey up Back\n"
                      "tick\nexpect /replay/playing == false\nexpect /flow/screens == [\"winScreen\"]\n"),
            ScriptRunner::OK);
}

// The map held up mid-drive freezes the level: none of its frames is recorded
// or stepped, so the drive ends on the very poses and life as without it, and
// its instant replay drives it again to the same end.
TEST(InstantReplay, TheMapHeldUpIsNoFrameOfTheDrive) {
  App plain(referenceDriveOptions(1));
  ASSERT_EQ(playDrive(plain, referenceDrive(1)), ScriptRunner::OK);
  const std::vector<GhostPose> driven = plain.game().drivePoses;
  const double time = plain.game().run->gameTime, life = plain.game().run->life;
  const nlohmann::json recorded = plain.game().dumpReplay()["recorded"];

  // The same keys, with the map held up for 40 ticks after the 200th tick line.
  const std::string drive = referenceDrive(1);
  std::size_t at = 0;
  for (int ticks = 0; ticks < 200; ++ticks) at = drive.find("\ntick", at) + 1;
  at = drive.find('\n', at) + 1;
  App mapped(referenceDriveOptions(1));
  Main& game = mapped.game();
  ASSERT_EQ(playDrive(mapped, drive.substr(0, at)), ScriptRunner::OK);
  const nlohmann::json before = game.dumpReplay()["recorded"];
  ASSERT_EQ(playDrive(mapped, "map down\ntick 40\nexpect /viewport/overview == true\nmap up\n"), ScriptRunner::OK);
  EXPECT_EQ(game.dumpReplay()["recorded"], before) << "no frame recorded while the map is up";
  ASSERT_EQ(playDrive(mapped, drive.substr(at)), ScriptRunner::OK);
  ASSERT_TRUE(game.winScreen.get());
  EXPECT_EQ(game.dumpReplay()["recorded"], recorded);
  EXPECT_TRUE(game.drivePoses == driven) << "no world step while the map is up";
  EXPECT_EQ(game.run->life, life);
  // The clock leaves the map out (and the frame that puts it down adds no time).
  EXPECT_LE(game.run->gameTime, time);
  EXPECT_GE(game.run->gameTime, time - 34);
  const double mappedTime = game.run->gameTime;

  ASSERT_EQ(playDrive(mapped, "click Win/watchBtn\ntick\nexpect /replay/playing == true\n"), ScriptRunner::OK);
  for (int ticks = 0; game.dumpReplay()["playing"].get<bool>() && ticks < 3000; ++ticks) mapped.runTicks(1);
  EXPECT_TRUE(game.winScreen.get());
  EXPECT_TRUE(game.drivePoses == driven) << "the replay drives every pose again";
  EXPECT_EQ(game.run->gameTime, mappedTime);
  EXPECT_EQ(game.run->life, life);
}

}  // namespace
