// The game's data read by the names of its manifest.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "fixtures/DataCopy.h"
#include "platform/ArtLibrary.h"
#include "platform/DataFiles.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(Manifest, KeepsRelativeNamesAndRefusesAnyThatCouldLeaveTheRoot) {
  const std::string text =
      "# a comment\n"
      "\n"
      "assets/art/car.json\n"
      "levels/level1.json\r\n"
      "/etc/passwd\n"
      "../outside.json\n"
      "assets/../../outside.json\n"
      "./assets/car.json\n"
      "assets//car.json\n"
      "assets\\car.json\n"
      "assets/\n"
      "fonts/DejaVuSans.ttf";
  const std::vector<std::string> expected = {"assets/art/car.json", "levels/level1.json", "fonts/DejaVuSans.ttf"};
  EXPECT_EQ(ts::DataFiles::parseManifest(text, "inline"), expected);
}

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "art" / "levels");
    fs::create_directories(root_ / "artwork");
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(root_ / name) << text; }
  TempDir tmp_;
  const fs::path& root_ = tmp_.path;
};

TEST_F(DataFolder, ReadsAndListsOnlyWhatTheManifestNames) {
  write("art/a.json", "A");
  write("art/levels/b.json", "B");
  write("art/unlisted.json", "U");
  write("artwork/c.json", "C");
  write("manifest.txt", "art/a.json\nart/levels/b.json\nartwork/c.json\nart/gone.json\n");
  auto data = ts::openDataDirectory(root_);
  EXPECT_EQ(data->namesUnder("art"), (std::vector<std::string>{"art/a.json", "art/levels/b.json", "art/gone.json"}));
  EXPECT_EQ(data->namesUnder("art/"), data->namesUnder("art"));
  EXPECT_EQ(data->read("art/levels/b.json"), "B");
  EXPECT_EQ(data->read("art/unlisted.json"), std::nullopt);  // on disk, not listed
  EXPECT_EQ(data->read("art/gone.json"), std::nullopt);      // listed, not on disk
}

TEST_F(DataFolder, AFolderWithoutAManifestIsRefused) {
  write("art/a.json", "A");
  EXPECT_THROW(ts::openDataDirectory(root_), std::runtime_error);
}

// The art of a manifest, palette first wherever the manifest lists it; files
// that are not art (sounds, pictures) are left alone.
TEST_F(DataFolder, ArtIsLoadedFromTheManifestsJsonFiles) {
  write("art/levels/box.json", R"({"classes": {"Box": {"draw": [{"rect": [0, 0, 10, 10], "fill": "$ink"}]}}})");
  write("art/palette.json", R"({"palette": {"ink": "#142030"}})");
  write("art/unlisted.json", "not json at all");
  write("art/readme.txt", "not art");
  write("manifest.txt", "art/levels/box.json\nart/palette.json\nart/readme.txt\n");
  ts::ArtLibrary lib;
  lib.loadData(*ts::openDataDirectory(root_), "art");
  EXPECT_TRUE(lib.has("Box"));
  EXPECT_EQ(lib.size(), 1u);
  ts::ArtLibrary none;
  EXPECT_THROW(none.loadData(*ts::openDataDirectory(root_), "sounds"), ts::ArtError);
}

// The art of the sub-folders (the per-level art) can wait: a file at a time,
// or all that is left as soon as a class not loaded yet is asked for.
TEST_F(DataFolder, ArtOfTheSubFoldersLoadsLaterAFileAtATimeOrAtTheFirstMiss) {
  auto box = [](const char* name) {
    return std::string(R"({"classes": {")") + name + R"(": {"draw": [{"rect": [0, 0, 1, 1], "fill": "$ink"}]}}})";
  };
  write("art/palette.json", R"({"palette": {"ink": "#142030"}})");
  write("art/menu.json", box("Menu"));
  write("art/levels/a.json", box("A"));
  write("art/levels/b.json", box("B"));
  write("art/levels/c.json", box("C"));
  write("art/levels/d.json", "{broken");
  write("manifest.txt",
        "art/levels/d.json\nart/levels/c.json\nart/levels/b.json\nart/levels/a.json\n"
        "art/menu.json\nart/palette.json\n");
  auto data = ts::openDataDirectory(root_);
  ts::ArtLibrary lib;
  lib.loadData(*data, "art", true);
  EXPECT_EQ(lib.laterFiles(), 4u);
  lib.get("Menu");
  EXPECT_EQ(lib.laterFiles(), 4u) << "a class already there loads nothing";
  EXPECT_EQ(lib.loadLater(1), 3u);  // in name order: a.json
  EXPECT_EQ(lib.laterFiles(), 3u);
  EXPECT_EQ(lib.get("A").name, "A");
  EXPECT_EQ(lib.loadLater(1), 2u);  // b.json
  // A miss loads the rest: the broken file stops it, named, and is not tried again.
  try {
    lib.get("C");
    ADD_FAILURE() << "the broken file was not reported";
  } catch (const ts::ArtError& e) {
    EXPECT_NE(std::string(e.what()).find("d.json"), std::string::npos) << e.what();
  }
  EXPECT_EQ(lib.laterFiles(), 0u);
  EXPECT_TRUE(lib.has("C"));
  EXPECT_THROW(lib.get("Nowhere"), ts::ArtError);
  EXPECT_EQ(lib.size(), 4u);  // Menu, A, B, C
}

TEST_F(DataCopy, TheGameStartsOnACopyOfItsData) {
  std::string message;
  EXPECT_EQ(run(message), 0) << message;
}

TEST_F(DataCopy, AFolderWithoutAManifestIsRefused) {
  fs::remove(dir_ / ts::DataFiles::MANIFEST);
  std::string message;
  EXPECT_NE(run(message), 0);
  EXPECT_NE(message.find("no manifest.txt there"), std::string::npos) << message;
}

// A data file that is no data (a FIFO, a device, a file far larger than any
// of its kind) stops the start at once with status 3, naming the file: it
// neither hangs the start nor fills the memory.
TEST_F(DataCopy, DataFilesThatAreNoDataStopTheStartNamingTheFile) {
  const auto fifo = [](const fs::path& p) {
    fs::remove(p);
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
  };
  const auto toZero = [](const fs::path& p) {
    fs::remove(p);
    fs::create_symlink("/dev/zero", p);
  };
  const auto sparse = [](const fs::path& p) { fs::resize_file(p, std::uintmax_t{2} << 30); };  // 2 GiB of nothing
  struct Case {
    const char* file;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"manifest.txt", fifo},         {"assets/art/screens.json", fifo}, {"levels/level1.json", fifo},
      {"assets/sound/hit.ogg", fifo}, {"assets/art/car.json", toZero},   {"assets/sound/Music.ogg", sparse},
      {"manifest.txt", sparse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = dir_ / c.file;
    const fs::path kept = dir_ / "kept";
    fs::copy_file(file, kept, fs::copy_options::overwrite_existing);
    c.make(file);
    std::string message;
    const int status = run(message);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status << ": " << message;
    EXPECT_NE(message.find(c.file), std::string::npos) << message;
    fs::remove(file);
    fs::rename(kept, file);
  }
}

// A file left in the folder but not in the manifest is not read: the game
// reads its data by the manifest's names alone.
TEST_F(DataCopy, ALevelMissingFromTheManifestIsNotRead) {
  std::ifstream in(dir_ / ts::DataFiles::MANIFEST);
  std::string kept, line;
  while (std::getline(in, line))
    if (line != "levels/level5.json") kept += line + "\n";
  in.close();
  std::ofstream(dir_ / ts::DataFiles::MANIFEST) << kept;
  ASSERT_TRUE(fs::exists(dir_ / "levels" / "level5.json"));
  std::string message;
  EXPECT_NE(run(message), 0);
  EXPECT_NE(message.find("'levels/level5.json' is not in the manifest"), std::string::npos) << message;
}

// Where the data carries the font (phone packages), the painter reads it from
// there and not from the system: a broken face in the data is reported by its
// place in the data, and cairo's stand-in face draws the text.
TEST_F(DataCopy, AFontInTheDataIsReadFromTheData) {
  std::filesystem::create_directories(dir_ / "fonts");
  std::ofstream(dir_ / "fonts" / "DejaVuSans-Bold.ttf") << "not a font";
  std::ofstream(dir_ / ts::DataFiles::MANIFEST, std::ios::app) << "fonts/DejaVuSans-Bold.ttf\n";
  std::string message;
  EXPECT_EQ(run(message, "tick 177\nscreenshot " + (dir_ / "title.png").string() + "\n"), 0) << message;
  EXPECT_NE(message.find("cannot read font '" + (dir_ / "fonts" / "DejaVuSans-Bold.ttf").string() + "'"),
            std::string::npos)
      << message;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "title.png"));
}

}  // namespace
