// Replacing a file all at once, as the settings, the saved progress and the
// data folder write: a write that fails at any step leaves the old file whole
// and no temporary file behind, and says which step failed and why; a write
// that succeeds leaves the new file alone, with the mode asked for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using ts::AtomicWriteFault;

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ts::AtomicWriteResult write(const fs::path& target, const std::string& text, const ts::AtomicWriteOptions& how = {}) {
  return ts::writeFileAtomically(target, std::as_bytes(std::span(text)), how);
}

// The process may write files of at most `bytes` while it lives: a write past
// that fails part way (EFBIG), as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit before_{};
  sighandler_t oldSignal_{};
};

TEST(AtomicFile, AFailedWriteLeavesTheOldFileWholeAndNoTemporary) {
  const std::string old = "the old contents, whole";
  const std::string large(64 * 1024, 'n');
  struct Case {
    const char* what;
    std::function<void(const fs::path& target)> obstacle;
    rlim_t sizeLimit;  // the largest file the write may make; 0 for no limit
    AtomicWriteFault fault;
    std::string reason;
    const char* kept;  // the file that still holds the old contents
  } cases[] = {
      {"the disk fills part way", [](const fs::path&) {}, 4096, AtomicWriteFault::WRITE,
       "data.bin cannot be written (File too large)", "data.bin"},
      {"a folder stands under the name",
       [&](const fs::path& target) {
         fs::remove(target);
         fs::create_directory(target);
         writeFile(target / "inside", old);
       },
       0, AtomicWriteFault::REPLACE, "data.bin cannot be replaced (Is a directory)", "data.bin/inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path target = dir.path / "data.bin";
    writeFile(target, old);
    c.obstacle(target);
    const std::vector<std::string> before = namesIn(dir.path);
    std::optional<FileSizeLimit> limit;
    if (c.sizeLimit > 0) limit.emplace(c.sizeLimit);
    const ts::AtomicWriteResult result = write(target, large);
    limit.reset();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.fault, c.fault);
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(namesIn(dir.path), before);  // no temporary file left
    EXPECT_EQ(readAll(dir.path / c.kept), old);
  }
}

TEST(AtomicFile, AWriteReplacesTheFileWithTheModeAskedFor) {
  struct Case {
    const char* what;
    unsigned mode;
    bool existed;
  } cases[] = {
      {"a first write, for the user alone", 0600, false},
      {"a replacement, readable by all", 0644, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path target = dir.path / "settings.json";
    if (c.existed) writeFile(target, "an older and longer text than the new one");
    ts::AtomicWriteOptions how;
    how.mode = c.mode;
    const ts::AtomicWriteResult result = write(target, "new", how);
    EXPECT_TRUE(result.ok()) << result.reason;
    EXPECT_EQ(result.reason, "");
    EXPECT_EQ(readAll(target), "new");
    EXPECT_EQ(namesIn(dir.path), std::vector<std::string>{"settings.json"});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode);
  }
}

}  // namespace
