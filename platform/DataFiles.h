#pragma once
// DataFiles: the game's read-only data (art, levels, sounds, and the font where
// it is bundled), read by relative names such as "levels/level1.json".
//
// A data root holds the files and a manifest, `manifest.txt`: one relative name
// a line ('/' between folders), written by the build. The game reads a file
// only by a name of the manifest and lists a folder only from the manifest,
// never by walking directories, so the same code reads a phone package's
// assets, where there is no file system to walk.
//
// The program opens the data it runs with through the device adapter (SDL's
// RWops, platform/sdl/SdlDataFiles.h) and hands it to setDataFiles; until then
// (tests, benchmarks) the build tree's staged data is read as plain files.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

// A shipped data file that is there but is no data: not a regular file (a
// FIFO, a device), or larger than any file of its kind. The start stops on it,
// naming the file.
class DataFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most bytes a data file of the name's kind may have: small for the
// manifest, generous for art and sound.
std::size_t dataFileCap(std::string_view name);

// Reads a whole data file from the file system without blocking on what is
// not a regular file. nullopt (with `error` saying why) when it is missing or
// cannot be opened or read; throws DataFileError when it is no data (see
// above) or is larger than `cap`.
std::optional<std::string> readDataFile(const std::filesystem::path& path, std::size_t cap, std::string& error);

class DataFiles {
 public:
  static constexpr const char* MANIFEST = "manifest.txt";

  virtual ~DataFiles() = default;
  // The manifest's names, in its order (sorted by the build).
  const std::vector<std::string>& names() const { return names_; }
  bool has(const std::string& name) const;
  // The names under a folder ("assets/art" lists "assets/art/car.json", ...),
  // in manifest order.
  std::vector<std::string> namesUnder(std::string_view folder) const;
  // The whole file; nullopt, with a message on standard error naming the file,
  // when the name is not in the manifest or the file cannot be read. Throws
  // DataFileError for a file that is no data (readDataFile).
  std::optional<std::string> read(const std::string& name) const;
  // Where the files are, for messages ("" for a phone package's assets).
  const std::filesystem::path& root() const { return root_; }

  // The names of a manifest's text: blank lines and lines starting with '#'
  // are skipped; a name that is absolute, has a "." or ".." part or a
  // backslash is refused with a message, so a manifest cannot reach outside
  // its root.
  static std::vector<std::string> parseManifest(std::string_view text, const std::string& origin);

 protected:
  DataFiles(std::filesystem::path root, std::vector<std::string> names);
  // Reads one file of the root; nullopt when it cannot.
  virtual std::optional<std::string> readFile(const std::string& name) const = 0;

 private:
  std::filesystem::path root_;
  std::vector<std::string> names_;
};

// Plain files under `root`, read with readDataFile. Throws std::runtime_error
// when the root has no readable manifest.
std::unique_ptr<DataFiles> openDataDirectory(const std::filesystem::path& root);

// The data the game reads from. Set once by the program before the game
// starts; the first call without one opens buildDataRoot().
DataFiles& dataFiles();
void setDataFiles(std::unique_ptr<DataFiles> files);

// The data staged in the build tree by the build (build/data), for programs
// run in place. Empty when the build did not say.
std::filesystem::path buildDataRoot();

}  // namespace ts
