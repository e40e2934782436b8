// The ghost of the best drive: its file (written, read back, damaged ones
// refused), kept only for the level's best time, reloaded in a later run and
// driving exactly where the recorded drive drove, tick by tick; switched off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "code/Car.h"
#include "code/Ghost.h"
#include "code/LevelRun.h"
#include "support/ReferenceDrive.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Fifty poses whose three values differ and change from one pose to the next, so swapped fields or
// shifted records would show up on reading back. Pose 10, for instance, is about (1.0, 19.5,
// -3.0).
GhostTrack sampleTrack() {
  GhostTrack t;
  t.level = 7;
  t.car = 3;
  t.timeMs = 41234;
  for (int i = 0; i < 50; ++i) t.poses.push_back({i * 0.1f, 20 - i * 0.05f, -3.1f + i * 0.01f});
  return t;
}

TEST(GhostFile, ReadsBackWhatItWrote) {
  const GhostTrack t = sampleTrack();
  const ts::Bytes bytes = t.write();
  // Three 4-byte floats make a pose 12 bytes, and 20 bytes are needed besides the poses: 16 + 600
  // + 4 = 620 here. A change to the file's layout has to change this sum too.
  EXPECT_EQ(bytes.size(), 16 + 50 * 12 + 4u);
  std::string why;
  const std::optional<GhostTrack> back = GhostTrack::read(bytes, why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->level, 7);
  EXPECT_EQ(back->car, 3);
  EXPECT_EQ(back->timeMs, 41234);
  // The poses are compared without a tolerance: the file has to keep each float exactly, since a
  // rounded pose would let the ghost drift from the recorded drive.
  EXPECT_EQ(back->poses, t.poses);
}

TEST(GhostFile, DamagedOrForeignFilesAreRefused) {
  const ts::Bytes good = sampleTrack().write();
  struct Case {
    const char* what;
    // Each entry damages one thing in an otherwise good file. The indices rely on the layout: byte
    // 4 holds the format version, byte 5 the level and byte 12 the low end of the pose count, so
    // 51 claims one pose more than the 50 present. Cutting 5 bytes leaves 615 of the 620.
    std::function<void(ts::Bytes&)> spoil;
  } cases[] = {
      {"empty", [](ts::Bytes& b) { b.clear(); }},
      {"another kind of file", [](ts::Bytes& b) { b[0] = 'X'; }},
      {"another format version", [](ts::Bytes& b) { b[4] = 2; }},
      {"one bit of a pose flipped", [](ts::Bytes& b) { b[40] ^= 0x10; }},
      {"cut short", [](ts::Bytes& b) { b.resize(b.size() - 5); }},
      {"more poses than it holds", [](ts::Bytes& b) { b[12] = 51; }},
      {"a level past the last", [](ts::Bytes& b) { b[5] = 21; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so one case's damage does not carry over and cause the next
    // refusal.
    ts::Bytes bytes = good;
    c.spoil(bytes);
    std::string why;
    EXPECT_FALSE(GhostTrack::read(bytes, why));
    // A refusal has to come with a reason, whatever the damage.
    EXPECT_FALSE(why.empty());
  }
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Apps given the same directory share its ghost file, which is how a later run in these tests
// finds the drive of an earlier one.
AppOptions onData(const fs::path& data, int level) {
  AppOptions o = referenceDriveOptions(level);
  o.dataDir = data.string();
  return o;
}

// A win that is the level's best time becomes its ghost; in the next run the
// ghost stands exactly where the car stands at every tick of the same drive.
TEST(Ghost, DrivesTheBestDriveExactlyInALaterRun) {
  TempDir tmp;
  const fs::path data = tmp.path / "data";
  const std::string drive = referenceDrive(1);
  {
    // The block ends the first run before the second App is built, so the second can know the
    // drive only from what was left on disk.
    App first(onData(data, 1));
    ASSERT_EQ(first.dumpState()["ghost"]["shown"], false) << "no best drive yet";
    ASSERT_EQ(playDrive(first, drive), ScriptRunner::OK);
  }
  ASSERT_TRUE(fs::exists(data / "ghost1.dat"));
  // Kept for the end of the test: driving the same drive again only equals the best time, and the
  // file's length has to be the same afterwards.
  const auto size = fs::file_size(data / "ghost1.dat");

  App second(onData(data, 1));
  Main& game = second.game();
  ASSERT_TRUE(game.ghostTrack);
  int compared = 0, differing = 0;
  // The watcher runs with the ticks of the drive played further down, so it has to be set before
  // playDrive. It only counts, and the counts are judged once after the drive, which avoids a
  // failure message for each tick.
  second.watchTicks({nullptr, [&] {
                       const ts::Graphic* ghost = game.ghostGraphic();
                       // Ticks without a visible ghost or without a car are left out of both
                       // counts.
                       if (!ghost || !game.run->playerCar || !ghost->visible) return;
                       ++compared;
                       // Exact comparison on purpose: the ghost replays recorded poses of the same
                       // drive, so even the smallest difference in place or rotation counts as a
                       // departure.
                       if (ghost->x != game.run->playerCar->x || ghost->y != game.run->playerCar->y ||
                           ghost->rotation() != game.run->playerCar->rotation())
                         ++differing;
                     }});
  const nlohmann::json start = second.dumpState()["ghost"];
  EXPECT_EQ(start["shown"], true);
  EXPECT_EQ(start["tick"], 0);
  EXPECT_EQ(start["x"], game.run->playerCar->x) << "from the level's first tick";
  EXPECT_LT(second.game().childIndex(*game.run->levelContainer), second.game().numChildren());
  // Children with a lower index are drawn first, so the ghost has to come before the player's car
  // to lie beneath it.
  EXPECT_LT(game.run->levelContainer->childIndex(*game.ghostGraphic()),
            game.run->levelContainer->childIndex(*game.run->playerCar))
      << "drawn under the car";
  ASSERT_EQ(playDrive(second, "tick 0\n" + drive), ScriptRunner::OK);
  // Guards the next check: if the ghost were hidden throughout, nothing would be compared and zero
  // differences would prove nothing.
  EXPECT_GT(compared, 1000);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(fs::file_size(data / "ghost1.dat"), size);
}

TEST(Ghost, SwitchedOffItIsNotShown) {
  TempDir tmp;
  const fs::path data = tmp.path / "data";
  {
    App first(onData(data, 1));
    ASSERT_EQ(playDrive(first, referenceDrive(1)), ScriptRunner::OK);
  }
  App second(onData(data, 1));
  // The ghost's tick goes on counting while it is hidden: 30 ticks shown and 30 switched off make
  // 60, so switching it on again finds it level with the drive, not 30 ticks behind. The last line
  // is neither on nor off, hence the expected MALFORMED. The lines before it have run by then and
  // leave the ghost on, which the next script starts from.
  ASSERT_EQ(playDrive(second,
                      "tick 30\nexpect /ghost/shown == true\nghost off\nexpect /ghost/shown == false\n"
                      "tick 30\nexpect /ghost/shown == false\nexpect /ghost/tick == 60\n"
                      "ghost on\nexpect /ghost/shown == true\nghost sideways\n"),
            ScriptRunner::MALFORMED);
  // The pause screen's switch says which way it is and turns it.
  ASSERT_EQ(playDrive(second,
                      "click Interfata/topBtns/pauseBtn\ntick\nclick PauseScreen/ghostBtn\ntick\n"
                      "expect /ghost/on == false\nexpect /ghost/shown == false\n"),
            ScriptRunner::OK);
  const ts::Graphic* label = second.game().PauseScreen.get()->find("ghostBtn/label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "GHOST: OFF");
}

// One switch, three ways to it: the script's "ghost on|off", the pause
// screen's button and the settings screen's ghost row all turn the same
// setting, which is saved and starts the next run as it was left.
TEST(Ghost, ThePauseButtonTheScriptAndTheSettingsRowAreOneSavedSwitch) {
  TempDir tmp;
  const fs::path data = tmp.path / "data", config = tmp.path / "config";
  // The three runs below share both directories: the data directory carries the ghost from the
  // first run, the config directory carries the setting from the second to the third.
  auto options = [&] {
    AppOptions o = onData(data, 1);
    o.configDir = config.string();
    return o;
  };
  {
    App first(options());
    ASSERT_EQ(playDrive(first, referenceDrive(1)), ScriptRunner::OK);
  }
  {
    App second(options());
    // The setting goes from on to off by script, on by the settings command, off by the pause
    // button, on by the settings row and off by the row again. After each turn the script reads
    // the state back, mostly through a different path from the one used. It ends off because on is
    // the starting value, and only off can show that the choice was saved.
    ASSERT_EQ(playDrive(second,
                        "tick 10\nexpect /settings/ghost == true\nexpect /ghost/shown == true\n"
                        "ghost off\nexpect /settings/ghost == false\nexpect /ghost/shown == false\n"
                        "settings ghost on\nexpect /ghost/on == true\nexpect /ghost/shown == true\n"
                        "click Interfata/topBtns/pauseBtn\ntick\nclick PauseScreen/ghostBtn\ntick\n"
                        "expect /settings/ghost == false\nexpect /ghost/on == false\n"
                        "click PauseScreen/settingsBtn\ntick\nexpect /settings/screen == settings\n"
                        "click SettingsScreen/ghostBtn\ntick\n"
                        "expect /ghost/on == true\nexpect /settings/ghost == true\n"
                        "click SettingsScreen/ghostBtn\ntick\nexpect /ghost/on == false\n"),
              ScriptRunner::OK);
    const ts::Graphic* row = second.game().settingsScreen.get()->child("ghostBtn");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->visible) << "the ghost row is shown";
    EXPECT_EQ(second.game().PauseScreen.get()->find("ghostBtn/label")->text(), "GHOST: OFF")
        << "the pause screen's button follows the settings row";
  }
  // Read after the second run has ended, so this sees what that run left on disk.
  const auto saved = nlohmann::json::parse(readAll(config / "settings.json"));
  EXPECT_EQ(saved["ghost"], false);
  App third(options());
  ASSERT_EQ(playDrive(third, "tick 10\nexpect /ghost/on == false\nexpect /ghost/shown == false\n"), ScriptRunner::OK);
}

TEST(Ghost, ADamagedFileIsIgnoredAndReplacedAtTheNextBest) {
  TempDir tmp;
  const fs::path data = tmp.path / "data";
  // An output stream does not create missing directories, and the damaged file has to be in place
  // before the game starts.
  fs::create_directories(data);
  {
    std::ofstream out(data / "ghost1.dat", std::ios::binary);
    // These 28 bytes are more than the 20 a file needs besides its poses, but the 8 left over do
    // not make a whole 12-byte pose.
    out << "TSGH this is no ghost at all";
  }
  App game(onData(data, 1));
  EXPECT_FALSE(game.game().ghostTrack);
  EXPECT_EQ(game.dumpState()["ghost"]["shown"], false);
  ASSERT_EQ(playDrive(game, referenceDrive(1)), ScriptRunner::OK);
  std::ifstream in(data / "ghost1.dat", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. Stream buffer iterators take the bytes as they are, without skipping whitespace.
  const ts::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  const std::optional<GhostTrack> track = GhostTrack::read(bytes, why);
  ASSERT_TRUE(track) << why;
  // The new file has to hold the time the game itself now keeps as best; bestTimes is indexed by
  // the level number.
  EXPECT_EQ(track->timeMs, game.game().bestTimes[1]);
}

}  // namespace
