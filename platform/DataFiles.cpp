/*
 * Serves the game's data by name from a list fixed when the set is created. Opening a directory
 * reads its manifest, filters the names through the parser and keeps them with the root; a read
 * checks that list first and only then goes to the virtual file reader. One process-wide set is
 * held here, opened on first use unless the program has put its own in place.
 */
#include "DataFiles.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace ts {

namespace {

// Checks each part between slashes. The loop runs while start <= size so that a trailing slash is
// caught: for "art/" the second pass starts at 4, finds an empty part and refuses the name.
bool safeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// An empty file gives an empty string, not nullopt, so callers can tell it from a failed read.
std::optional<std::string> readPlainFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

class DirectoryDataFiles : public DataFiles {
 public:
  DirectoryDataFiles(std::filesystem::path root, std::vector<std::string> names)
      : DataFiles(std::move(root), std::move(names)) {}

 protected:
  std::optional<std::string> readFile(const std::string& name) const override { return readPlainFile(root() / name); }
};

std::unique_ptr<DataFiles>& current() {
  static std::unique_ptr<DataFiles> files;
  return files;
}

}  // namespace

DataFiles::DataFiles(std::filesystem::path root, std::vector<std::string> names)
    : root_(std::move(root)), names_(std::move(names)) {}

bool DataFiles::has(const std::string& name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

std::vector<std::string> DataFiles::namesUnder(std::string_view folder) const {
  std::string prefix(folder);
  // The added slash keeps "assets/art" from also matching "assets/artwork.json"; an empty folder
  // matches every name.
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  std::vector<std::string> out;
  for (const auto& n : names_)
    if (n.compare(0, prefix.size(), prefix) == 0) out.push_back(n);
  return out;
}

std::optional<std::string> DataFiles::read(const std::string& name) const {
  if (!has(name)) {
    std::cerr << "tightspot: data file '" << name << "' is not in the manifest of '" << root_.string() << "'\n";
    return std::nullopt;
  }
  auto text = readFile(name);
  if (!text) std::cerr << "tightspot: data file '" << (root_ / name).string() << "' cannot be read\n";
  return text;
}

std::vector<std::string> DataFiles::parseManifest(std::string_view text, const std::string& origin) {
  std::vector<std::string> names;
  int lineNo = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    // Must come before the blank-line test, so that a CRLF blank line is skipped and no name keeps
    // a trailing '\r'.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (!safeName(line)) {
      std::cerr << "tightspot: " << origin << ": line " << lineNo << ": '" << line
                << "' is not a relative name inside the data; skipped\n";
      continue;
    }
    names.emplace_back(line);
  }
  return names;
}

std::unique_ptr<DataFiles> openDataDirectory(const std::filesystem::path& root) {
  const auto manifest = root / DataFiles::MANIFEST;
  auto text = readPlainFile(manifest);
  if (!text) throw std::runtime_error(manifest.string() + ": cannot be read");
  return std::make_unique<DirectoryDataFiles>(root, DataFiles::parseManifest(*text, manifest.string()));
}

// If opening throws, nothing is stored and the next call tries again.
DataFiles& dataFiles() {
  auto& files = current();
  if (!files) files = openDataDirectory(buildDataRoot());
  return *files;
}

// Destroys the previous set, so references obtained from dataFiles() must not be used afterwards.
// Passing null makes the next dataFiles() open the build tree's data again.
void setDataFiles(std::unique_ptr<DataFiles> files) {
  current() = std::move(files);
}

std::filesystem::path buildDataRoot() {
#ifdef TIGHTSPOT_BUILD_DATA_DIR
  return TIGHTSPOT_BUILD_DATA_DIR;
#else
  // With an empty root the manifest is looked for in the working directory.
  return {};
#endif
}

}  // namespace ts
