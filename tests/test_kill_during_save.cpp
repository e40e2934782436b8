// Saved progress against the worst a player's machine does: the game killed
// (SIGKILL) at random moments of a save, again and again, must always restart
// with the progress of the save before or of the one cut short, never with the
// defaults; and two copies of the game on one data directory never lose each
// other's progress, whichever leaves first.
//
// TIGHTSPOT_KILLS sets the number of kills (default 200; the long run in
// docs/RELIABILITY.md uses 1000).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The game, headless in a level, reading its script from a pipe line by line.
class Game {
 public:
  explicit Game(const fs::path& dataDir) {
    int in[2], out[2];
    // Close-on-exec, so another copy started later does not hold this one's pipes open.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    const std::string dir = dataDir.string();
    const char* argv[] = {TIGHTSPOT_BINARY, "--headless", "--seed",   "1", "--level", "1",
                          "--data-dir",     dir.c_str(),  "--script", "-", nullptr};
    if (posix_spawn(&pid_, TIGHTSPOT_BINARY, &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = ::fdopen(out[0], "r");
  }
  ~Game() {
    if (pid_ > 0) kill();
    if (out_) std::fclose(out_);
    if (in_ >= 0) ::close(in_);
  }
  bool started() const { return pid_ > 0 && out_; }

  void send(const std::string& lines) {
    std::size_t done = 0;
    while (done < lines.size()) {
      const ssize_t n = ::write(in_, lines.data() + done, lines.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // The game's state once every line sent so far has run.
  json dump() {
    send("dump\n");
    std::string line;
    for (int c; (c = std::fgetc(out_)) != EOF && c != '\n';) line += static_cast<char>(c);
    return line.empty() ? json() : json::parse(line, nullptr, false);
  }
  void kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Ends the script and waits for the exit status.
  int finish() {
    ::close(in_);
    in_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  FILE* out_ = nullptr;
};

// Every state the test saves has all levels and cars unlocked (the defaults
// have one of each); only the chosen car changes, in turn through 1 to 4.
std::string saveCar(int car) {
  return "set selectableLevel 20\nset selectableCar 4\nset currentCar " + std::to_string(car) + "\nsave\n";
}
int nextCar(int car) {
  return car % 4 + 1;
}

int setAsideFiles(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    n += e.path().filename().string().find(".corrupt-") != std::string::npos;
  return n;
}

TEST(KillDuringSave, EveryRestartHasTheOldOrTheNewProgress) {
  const char* env = std::getenv("TIGHTSPOT_KILLS");
  const int kills = env ? std::atoi(env) : 200;
  TempDir tmp;
  const fs::path data = tmp.path / "data";
  int confirmed = 2;
  {
    Game first(data);
    ASSERT_TRUE(first.started());
    first.send(saveCar(confirmed));
    const json d = first.dump();
    ASSERT_EQ(d["progress"]["lastSave"]["ok"], true) << d["progress"].dump();
    ASSERT_EQ(first.finish(), 0);
  }
  std::mt19937 random(17);
  double roundTrip = 0;  // seconds: a save and a dump, as last measured
  int restartsWithTheNew = 0;
  for (int kill = 0; kill < kills; ++kill) {
    const int cutShort = nextCar(nextCar(confirmed));
    Game game(data);
    ASSERT_TRUE(game.started());
    const json loaded = game.dump()["progress"];
    ASSERT_TRUE(loaded.is_object()) << "kill " << kill << ": no state from the restarted game";
    const int car = loaded["currentCar"];
    ASSERT_EQ(loaded["selectableLevel"], 20) << "kill " << kill << ": the defaults, not a saved state";
    ASSERT_EQ(loaded["selectableCar"], 4) << "kill " << kill;
    ASSERT_TRUE(car == confirmed || car == nextCar(confirmed))
        << "kill " << kill << ": car " << car << ", saved " << confirmed << " and then " << nextCar(confirmed);
    ASSERT_EQ(loaded["lastSave"]["ok"], true) << "kill " << kill << ": " << loaded["lastSave"].dump();
    restartsWithTheNew += kill > 0 && car != confirmed;
    confirmed = car;

    // One save seen through, timed; then one cut short at a random moment.
    const auto start = std::chrono::steady_clock::now();
    game.send(saveCar(nextCar(confirmed)));
    ASSERT_EQ(game.dump()["progress"]["lastSave"]["ok"], true);
    roundTrip = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    confirmed = nextCar(confirmed);
    game.send(saveCar(cutShort));
    std::uniform_real_distribution<double> moment(0, 1.5 * roundTrip);
    std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
    game.kill();
  }
  EXPECT_EQ(setAsideFiles(data), 0) << "a save cut short was taken for damage";
  // Both outcomes happen, or the kills missed the saves.
  std::printf("%d kills during saves: %d restarts had the new progress, %d the old\n", kills, restartsWithTheNew,
              kills - 1 - restartsWithTheNew);
  if (kills >= 50) {
    EXPECT_GT(restartsWithTheNew, 0);
    EXPECT_LT(restartsWithTheNew, kills - 1);
  }
}

// Two copies on one directory, each saving what it earned, in both orders of
// leaving: a restart has the better of every unlock, and the chosen car of
// the copy that saved last.
TEST(TwoCopies, NeitherLosesWhatItEarnedWhicheverLeavesFirst) {
  for (const bool firstLeavesFirst : {true, false}) {
    SCOPED_TRACE(firstLeavesFirst ? "the first copy leaves first" : "the second copy leaves first");
    TempDir tmp;
    const fs::path data = tmp.path / "data";
    Game first(data);
    ASSERT_TRUE(first.started());
    ASSERT_EQ(first.dump()["progress"]["lastSave"]["ok"], true);
    Game second(data);
    ASSERT_TRUE(second.started());
    json d = second.dump();
    EXPECT_EQ(d["progress"]["lastSave"]["ok"], true) << d["progress"]["lastSave"];

    first.send("set selectableLevel 12\nset selectableCar 2\nset currentCar 2\nsave\n");
    ASSERT_EQ(first.dump()["progress"]["lastSave"]["ok"], true);
    second.send("set selectableLevel 6\nset selectableCar 3\nset currentCar 3\nsave\n");
    d = second.dump();
    EXPECT_EQ(d["progress"]["lastSave"]["ok"], true) << d["progress"]["lastSave"];
    EXPECT_EQ(d["progress"]["selectableLevel"], 12) << "the first copy's unlock is taken up";
    EXPECT_EQ(d["progress"]["currentCar"], 3) << "the chosen car stays the saving copy's";

    Game& leaver = firstLeavesFirst ? first : second;
    Game& stayer = firstLeavesFirst ? second : first;
    EXPECT_EQ(leaver.finish(), 0);
    // A later win of the copy that stayed, once the other has gone.
    stayer.send("set selectableLevel 15\nset selectableCar 4\nset currentCar 4\nsave\n");
    d = stayer.dump();
    EXPECT_EQ(d["progress"]["lastSave"]["ok"], true) << d["progress"]["lastSave"];
    EXPECT_EQ(stayer.finish(), 0);

    Game again(data);
    ASSERT_TRUE(again.started());
    d = again.dump();
    EXPECT_EQ(d["progress"]["selectableLevel"], 15);
    EXPECT_EQ(d["progress"]["selectableCar"], 4);
    EXPECT_EQ(d["progress"]["currentCar"], 4);
    EXPECT_EQ(d["progress"]["lastSave"]["ok"], true);
    EXPECT_EQ(again.finish(), 0);
    EXPECT_EQ(setAsideFiles(data), 0);
  }
}

}  // namespace
