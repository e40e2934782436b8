// The encrypted store on disk: entries survive a reopen, the key is private,
// a damaged or altered file is set aside (the store starts empty), a file that
// cannot be read is left alone and nothing is saved over it, a FIFO or device
// under a store file's name never hangs the start, copies of the game on one
// directory join their commits, a save cut short before its rename leaves
// the previous state, and its texts for the player are the catalog's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/TextCatalog.h"
#include "platform/store/EncryptedFileStore.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using ts::Bytes;
using ts::EncryptedFileStore;

// A file that cannot be opened gives empty Bytes, just like an empty file, so tests that care
// about presence ask fs::exists as well.
Bytes readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncating first means a shorter `b` leaves no tail of the old contents. An existing file keeps
// its permissions, since it is rewritten in place.
void writeAll(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The mask drops the file type bits, leaving the nine permission bits to compare with octal values
// such as 0600. A symlink is followed to its target.
unsigned modeOf(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// Four bytes with the 11 last. The tests only compare them byte for byte.
const Bytes ELEVEN = {0, 0, 0, 11};

// Temporary files of commits in progress.
std::vector<std::string> unfinishedSaves(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // Matches ".tmp" anywhere in the name, so text added after it does not hide a leftover.
    if (name.find(".tmp") != std::string::npos) names.push_back(name);
  }
  return names;
}

// Every file of the directory with its bytes (a symlink by its target, a
// FIFO or directory by its kind), to tell that nothing was touched.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Sorted by name, so two snapshots compare equal whatever order the directory is listed in.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // Opening a store may touch the lock file even when nothing is saved, so it does not count as
    // a change.
    if (name == EncryptedFileStore::LOCK_FILE) continue;
    // Must come before the regular-file test, which follows links: a link to itself cannot be
    // resolved, and one to /dev/zero would be recorded by its target's kind only.
    if (e.is_symlink())
      files[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file()) {
      const Bytes b = readAll(e.path());
      files[name] = std::string(b.begin(), b.end());
    } else
      files[name] = "kind " + std::to_string(static_cast<int>(e.status().type()));
  }
  return files;
}

// The store is destroyed on return and gives up its lock, so the caller can open the directory
// again as a writer. A failed ASSERT leaves only this helper, not the calling test.
void saveEleven(const fs::path& dir) {
  EncryptedFileStore store(dir);
  store.set("selectableLevel", ELEVEN);
  ASSERT_TRUE(store.commit());
}

TEST(EncryptedStore, EntriesSurviveAReopenSealedUnderAPrivateKey) {
  TempDir tmp;
  // Neither level exists yet, so opening the store has to create both.
  const fs::path dir = tmp.path / "new" / "dir";
  {
    EncryptedFileStore store(dir);
    ASSERT_TRUE(store.writable());
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(fs::file_size(store.keyPath()), EncryptedFileStore::KEY_BYTES);
    EXPECT_EQ(modeOf(store.keyPath()), 0600u);
    EXPECT_FALSE(fs::exists(store.dataPath()));  // nothing written before a commit
    store.set("selectableLevel", ELEVEN);
    // An entry without bytes must stay distinct from a missing one: after the reopen "empty" gives
    // Bytes{}, while "currentCar", never set, gives nullopt.
    store.set("empty", {});
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(modeOf(store.dataPath()), 0600u);
  }
  const Bytes file = readAll(dir / EncryptedFileStore::DATA_FILE);
  const std::string name = "selectableLevel";
  // std::search returns file.end() when the name occurs nowhere, so this also shows that entry
  // names are sealed, not just their values.
  EXPECT_EQ(std::search(file.begin(), file.end(), name.begin(), name.end()), file.end()) << "stored in the clear";

  EncryptedFileStore again(dir);
  EXPECT_EQ(again.get("selectableLevel"), ELEVEN);
  EXPECT_EQ(again.get("empty"), Bytes{});
  EXPECT_EQ(again.get("currentCar"), std::nullopt);
}

// One way to spoil a saved store. `what` labels the failure trace; `apply` gets the directory
// while no store has it open.
struct Damage {
  const char* what;
  std::function<void(const fs::path& dir)> apply;
};

// `fromEnd` counts from 1: with 1 the index is size - 1, the last byte. It must lie between 1 and
// the file's size, or the index falls outside the data. Flipping the same bit twice restores the
// file.
void flipByte(const fs::path& file, std::ptrdiff_t fromEnd) {
  Bytes b = readAll(file);
  b[b.size() - static_cast<std::size_t>(fromEnd)] ^= 0x01;
  writeAll(file, b);
}

TEST(EncryptedStore, ADamagedStoreIsSetAsideAndTheGameStartsAfresh) {
  const fs::path data = EncryptedFileStore::DATA_FILE;
  const fs::path key = EncryptedFileStore::KEY_FILE;
  const Damage damages[] = {
      {"a bit of the tag", [&](const fs::path& d) { flipByte(d / data, 1); }},
      {"a bit of the sealed entries", [&](const fs::path& d) { flipByte(d / data, 20); }},
      {"a bit of the nonce",
       [&](const fs::path& d) {
         Bytes b = readAll(d / data);
         b[7] ^= 0x80;
         writeAll(d / data, b);
       }},
      {"another format",
       [&](const fs::path& d) {
         Bytes b = readAll(d / data);
         b[0] = 'X';
         writeAll(d / data, b);
       }},
      {"cut short", [&](const fs::path& d) { fs::resize_file(d / data, 30); }},
      {"empty", [&](const fs::path& d) { writeAll(d / data, {}); }},
      {"sealed with another key",
       [&](const fs::path& d) {
         Bytes k = readAll(d / key);
         k[0] ^= 0xff;
         writeAll(d / key, k);
       }},
      {"the key lost", [&](const fs::path& d) { fs::remove(d / key); }},
      {"the key cut short", [&](const fs::path& d) { fs::resize_file(d / key, 16); }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    TempDir tmp;
    saveEleven(tmp.path);
    damage.apply(tmp.path);
    const Bytes damaged = readAll(tmp.path / data);

    {
      testing::internal::CaptureStderr();
      EncryptedFileStore store(tmp.path);
      const std::string said = testing::internal::GetCapturedStderr();
      EXPECT_EQ(store.get("selectableLevel"), std::nullopt);
      EXPECT_NE(said.find("save.dat.corrupt-1"), std::string::npos) << said;
      EXPECT_EQ(readAll(tmp.path / "save.dat.corrupt-1"), damaged);  // kept as it was, for a look
      EXPECT_FALSE(fs::exists(tmp.path / data));
      EXPECT_EQ(store.openingNotice(),
                "Saved progress was damaged and has been reset; the damaged file is kept as save.dat.corrupt-1");

      // The store works again from scratch.
      store.set("currentLevel", {0, 0, 0, 4});
      ASSERT_TRUE(store.commit());
    }
    EXPECT_EQ(EncryptedFileStore(tmp.path).get("currentLevel"), (Bytes{0, 0, 0, 4}));
  }
}

TEST(EncryptedStore, EachSetAsideFileIsKept) {
  TempDir tmp;
  for (int round = 1; round <= 2; ++round) {
    // The first round left no save.dat, only save.dat.corrupt-1, so this writes a new one. Damaged
    // in turn, it must take the next free number instead of replacing the first.
    saveEleven(tmp.path);
    flipByte(tmp.path / EncryptedFileStore::DATA_FILE, 1);
    testing::internal::CaptureStderr();
    EncryptedFileStore store(tmp.path);
    testing::internal::GetCapturedStderr();
  }
  EXPECT_TRUE(fs::exists(tmp.path / "save.dat.corrupt-1"));
  EXPECT_TRUE(fs::exists(tmp.path / "save.dat.corrupt-2"));
}

TEST(EncryptedStore, ASaveCutShortBeforeItsRenameLeavesThePreviousState) {
  TempDir tmp;
  saveEleven(tmp.path);
  const Bytes before = readAll(tmp.path / EncryptedFileStore::DATA_FILE);
  {
    EncryptedFileStore store(tmp.path);
    store.set("selectableLevel", {0, 0, 0, 12});
    // Makes the next commit write its temporary file, then return false without renaming it over
    // save.dat.
    store.stopNextCommitBeforeRename();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.commit());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(unfinishedSaves(tmp.path).size(), 1u);  // the new state, written and flushed
    EXPECT_EQ(readAll(tmp.path / EncryptedFileStore::DATA_FILE), before);
  }
  testing::internal::CaptureStderr();
  // The interrupted store is closed, so this one owns the directory and may clear the leftover.
  // That is reported as an unfinished save, not as damage, and 11 is read back, not 12.
  EncryptedFileStore reopened(tmp.path);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(reopened.get("selectableLevel"), ELEVEN);
  EXPECT_TRUE(unfinishedSaves(tmp.path).empty());
  EXPECT_NE(said.find("unfinished save"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(tmp.path / "save.dat.corrupt-1"));
}

TEST(EncryptedStore, NoUsableDirectoryKeepsTheGameGoing) {
  TempDir tmp;
  // A regular file stands where the directory should be, so none can be created there.
  const fs::path notADir = tmp.path / "file";
  writeAll(notADir, {1, 2, 3});
  testing::internal::CaptureStderr();
  EncryptedFileStore store(notADir);
  store.set("currentLevel", {0, 0, 0, 2});
  const bool committed = store.commit();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(store.writable());
  EXPECT_FALSE(committed);
  EXPECT_EQ(store.get("currentLevel"), (Bytes{0, 0, 0, 2}));  // the running game keeps its progress
  EXPECT_NE(said.find("not saved"), std::string::npos) << said;
  EXPECT_EQ(readAll(notADir), (Bytes{1, 2, 3}));
}

// Unlike Damage, this keeps a file from being read at all, so its contents cannot be judged.
struct Obstacle {
  const char* what;
  std::function<void(const fs::path& dir)> apply;
  bool needsNonRoot = false;  // permissions do not stop root
};

// After `obstacle`, the store opens without hanging, keeps to memory, says
// why, and neither sets anything aside nor saves over the files.
void expectLeftAlone(const Obstacle& obstacle, const std::string& because) {
  SCOPED_TRACE(obstacle.what);
  // Permission checks go by the effective user. For root the case ends here with nothing checked.
  if (obstacle.needsNonRoot && ::geteuid() == 0) return;
  TempDir tmp;
  saveEleven(tmp.path);
  obstacle.apply(tmp.path);
  // Taken after the obstacle is in place, so the obstacle itself belongs to the expected state.
  const auto before = snapshot(tmp.path);

  // First in a child, which is killed should the opening hang.
  const pid_t child = ::fork();
  // The child must leave through _exit: a normal return would run the TempDir destructor and
  // delete the directory the parent still needs, and would carry on with the remaining tests in a
  // second process.
  if (child == 0) {
    ::close(2);
    EncryptedFileStore store(tmp.path);
    ::_exit(store.writable() ? 1 : 0);
  }
  int status = 0;
  // Polls up to 100 times, 50 ms apart, so about 5 s. waitpid gives 0 while the child runs and its
  // pid once it has ended, which stops the loop.
  for (int waited = 0; waited < 100 && ::waitpid(child, &status, WNOHANG) == 0; ++waited) ::usleep(50'000);
  // Only a child still running gives 0 here. One already collected by the loop gives -1, so the
  // test goes on.
  if (::waitpid(child, &status, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    // FAIL returns from this function, so the child is killed and collected first.
    FAIL() << "opening the store hung";
  }

  testing::internal::CaptureStderr();
  // Opened again in this process, now that it is known not to hang, because the checks need the
  // object and its messages.
  EncryptedFileStore store(tmp.path);
  store.set("selectableLevel", {0, 0, 0, 12});
  const bool committed = store.commit();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(store.writable());
  EXPECT_FALSE(committed);
  EXPECT_NE(store.problem().find(because), std::string::npos) << store.problem();
  // The refused commit still gives the reason found on opening.
  EXPECT_EQ(store.failure(), store.problem());
  EXPECT_NE(said.find("memory only"), std::string::npos) << said;
  // Taken after the commit, so a temporary file or a set-aside copy would show up as an extra
  // name.
  EXPECT_EQ(snapshot(tmp.path), before) << "a file was changed, set aside or saved over";
  EXPECT_EQ(store.get("selectableLevel"), (Bytes{0, 0, 0, 12}));  // the running game keeps its progress
}

TEST(EncryptedStore, AFileThatCannotBeReadIsNotDamage) {
  auto loop = [](const char* file) {
    // The inner lambda copies the pointer, because the outer call has ended by the time it runs.
    return [file](const fs::path& d) {
      fs::remove(d / file);
      // A relative target is looked up in the link's own directory, so the link leads back to
      // itself.
      fs::create_symlink(file, d / file);  // ELOOP on opening
    };
  };
  auto unreadable = [](const char* file) {
    // Takes every permission away, the owner's too. The file can still be removed afterwards, as
    // that depends on the directory.
    return [file](const fs::path& d) { fs::permissions(d / file, fs::perms::none); };
  };
  const Obstacle cases[] = {
      {"the key a link to itself", loop(EncryptedFileStore::KEY_FILE)},
      {"the entries a link to themselves", loop(EncryptedFileStore::DATA_FILE)},
      {"the key unreadable", unreadable(EncryptedFileStore::KEY_FILE), true},
      {"the entries unreadable", unreadable(EncryptedFileStore::DATA_FILE), true},
  };
  for (const Obstacle& c : cases) expectLeftAlone(c, "cannot be opened");
}

// A plain open of a FIFO for reading waits for a writer, and /dev/zero never reaches an end.
// Either could block the start for good, which the child process in expectLeftAlone catches.
TEST(EncryptedStore, AFifoOrDeviceUnderAStoreFileNameNeverHangsTheStart) {
  auto fifo = [](const char* file) {
    return [file](const fs::path& d) {
      // mkfifo fails on a name that is taken, so the saved file goes first.
      fs::remove(d / file);
      ASSERT_EQ(::mkfifo((d / file).c_str(), 0600), 0);
    };
  };
  auto device = [](const char* file) {
    return [file](const fs::path& d) {
      fs::remove(d / file);
      // A link stands in for a device node, which normally takes root to create.
      fs::create_symlink("/dev/zero", d / file);
    };
  };
  const Obstacle cases[] = {
      {"the entries a FIFO", fifo(EncryptedFileStore::DATA_FILE)},
      {"the key a FIFO", fifo(EncryptedFileStore::KEY_FILE)},
      {"the entries a device", device(EncryptedFileStore::DATA_FILE)},
      {"the key a device", device(EncryptedFileStore::KEY_FILE)},
      {"the entries a directory",
       [](const fs::path& d) {
         fs::remove(d / EncryptedFileStore::DATA_FILE);
         fs::create_directory(d / EncryptedFileStore::DATA_FILE);
       }},
  };
  for (const Obstacle& c : cases) expectLeftAlone(c, "is not a regular file");
}

// Two copies open at once: each commit joins what the other stored by the
// merge rule, and a copy sees the joined values after its commit.
TEST(EncryptedStore, CopiesSharingTheDirectoryJoinTheirCommits) {
  TempDir tmp;
  const ts::MergeRule higher = [](const std::string&, const Bytes& stored, const Bytes& ours) {
    return std::max(stored, ours);
  };
  EncryptedFileStore first(tmp.path), second(tmp.path);
  ASSERT_TRUE(first.writable() && second.writable()) << first.problem() << second.problem();
  first.setMergeRule(higher);
  second.setMergeRule(higher);
  first.set("selectableLevel", ELEVEN);
  first.set("onlyFirst", {1});
  ASSERT_TRUE(first.commit());
  second.set("selectableLevel", {0, 0, 0, 3});
  second.set("onlySecond", {2});
  ASSERT_TRUE(second.commit()) << second.failure();
  EXPECT_EQ(second.get("selectableLevel"), ELEVEN);
  EXPECT_EQ(second.get("onlyFirst"), Bytes{1});
  EncryptedFileStore third(tmp.path);
  EXPECT_EQ(third.get("selectableLevel"), ELEVEN);
  EXPECT_EQ(third.get("onlyFirst"), Bytes{1});
  EXPECT_EQ(third.get("onlySecond"), Bytes{2});
  EXPECT_EQ(third.openingNotice(), "");
  EXPECT_TRUE(unfinishedSaves(tmp.path).empty());

  // A stored value nobody changed since this copy saw it is replaced by
  // ours, lower or not (the game's own corrections stand).
  third.setMergeRule(higher);
  third.set("selectableLevel", {0, 0, 0, 1});
  ASSERT_TRUE(third.commit());
  EXPECT_EQ(EncryptedFileStore(tmp.path).get("selectableLevel"), (Bytes{0, 0, 0, 1}));
}

// A hold on the lock that outlasts the wait (a copy of an older version, or
// one stopped in a debugger) fails the commit and says so; once it is gone the
// next commit goes through.
TEST(EncryptedStore, ACommitWaitsForTheLockAndTriesAgainLater) {
  TempDir tmp;
  saveEleven(tmp.path);
  EncryptedFileStore store(tmp.path);
  const int holder = ::open((tmp.path / EncryptedFileStore::LOCK_FILE).c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  store.set("selectableLevel", {0, 0, 0, 2});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.commit());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(store.failure().find("another copy"), std::string::npos) << store.failure();
  EXPECT_NE(said.find("another copy"), std::string::npos) << said;
  ::close(holder);
  EXPECT_TRUE(store.commit()) << store.failure();
  EXPECT_EQ(EncryptedFileStore(tmp.path).get("selectableLevel"), (Bytes{0, 0, 0, 2}));
}

TEST(EncryptedStore, TheLockIsHeldOnlyWhileTheFilesAreUsed) {
  TempDir tmp;
  EncryptedFileStore first(tmp.path);
  ASSERT_TRUE(first.commit());
  EncryptedFileStore next(tmp.path);
  EXPECT_TRUE(next.writable());
  EXPECT_TRUE(next.problem().empty());
  const int probe = ::open((tmp.path / EncryptedFileStore::LOCK_FILE).c_str(), O_RDWR);
  ASSERT_GE(probe, 0);
  EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0) << "neither copy holds it between commits";
  ::close(probe);
}

TEST(EncryptedStore, CommitsInProgressHaveNamesOfTheirOwn) {
  TempDir tmp;
  EncryptedFileStore store(tmp.path);
  testing::internal::CaptureStderr();
  for (int n = 0; n < 2; ++n) {
    // Asked for anew in each round, as it holds for one commit only. Were the temporary name
    // shared, the second round would overwrite the first and leave one file, not two.
    store.stopNextCommitBeforeRename();
    EXPECT_FALSE(store.commit());
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(unfinishedSaves(tmp.path).size(), 2u);
  EXPECT_TRUE(store.commit());  // beside the leftovers
}

// The store's English is the catalog's: standard error and the dump read what
// an English player reads, and every language words the same reasons.
TEST(EncryptedStore, ItsTextsAreTheCatalogsEnglish) {
  const Bytes file = readAll(fs::path(TIGHTSPOT_ASSETS_DIR) / "text/en.json");
  std::map<std::string, std::string> english;
  ASSERT_TRUE(ts::TextCatalog::parse(std::string(file.begin(), file.end()), "en", english));
  for (const auto& [key, text] : EncryptedFileStore::texts()) EXPECT_EQ(english[key], text) << key;
}

// An absolute XDG path wins; an unset, empty or relative one falls back to .local/share under the
// home directory. With neither usable the result is an empty path.
TEST(DataDirectory, FollowsTheXdgRuleAnEmptyVariableCountsAsUnset) {
  struct Case {
    const char *xdg, *home, *expected;
  };
  const Case cases[] = {
      {"/x/data", "/home/p", "/x/data/tightspot"},
      {nullptr, "/home/p", "/home/p/.local/share/tightspot"},
      {"", "/home/p", "/home/p/.local/share/tightspot"},
      {"relative/data", "/home/p", "/home/p/.local/share/tightspot"},
      {"", "", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so unset variables get a label.
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + ", " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(ts::dataDirectoryFor(c.xdg, c.home), fs::path(c.expected));
  }
  // The game's own lookup, from its environment.
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  // Copied before the setenv calls, which may invalidate what getenv returned. Afterwards savedXdg
  // serves only to tell whether the variable was set.
  const std::string xdgBefore = savedXdg ? savedXdg : "";
  const std::string homeBefore = std::getenv("HOME") ? std::getenv("HOME") : "";
  TempDir tmp;
  ::setenv("XDG_DATA_HOME", "", 1);
  ::setenv("HOME", tmp.path.c_str(), 1);
  // With XDG_DATA_HOME empty, HOME decides. Paths compare by their text, hence the normal form.
  EXPECT_EQ(fs::path(ts::defaultDataDirectory()).lexically_normal(), tmp.path / ".local/share/tightspot");
  // Unset and empty are different states, so a variable that was not set is removed again, not
  // left empty for later tests.
  if (savedXdg)
    ::setenv("XDG_DATA_HOME", xdgBefore.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", homeBefore.c_str(), 1);
}

}  // namespace
