/*
 * Serves data files by name, but only names listed in a manifest. Opening a directory reads and
 * parses its manifest into a list, and each later read is checked against that list before the
 * file system is touched. Both the manifest and the files go through one capped reader, which
 * picks its limit from the end of the file name. One process-wide slot holds the current source;
 * it is filled on first use unless a caller has set it before.
 */
#include "DataFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace ts {

namespace {

// Checks the name part by part between slashes. The loop runs while start <= size so that a
// trailing slash is caught: for "a/" the second pass starts at 2, finds an empty part and refuses
// the name. For "a/b" start ends at 4, past the size of 3, and the name passes.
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

// Drops the error text, so callers see only nullopt; a DataFileError still passes through.
std::optional<std::string> readPlainFile(const std::filesystem::path& path) {
  std::string error;
  return readDataFile(path, dataFileCap(path.filename().string()), error);
}

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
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

std::size_t dataFileCap(std::string_view name) {
  constexpr std::size_t MiB = std::size_t{1} << 20;
  if (endsWith(name, DataFiles::MANIFEST)) return MiB;  // a line per file: a few kilobytes
  for (const char* sound : {".ogg", ".wav"})
    if (endsWith(name, sound)) return 64 * MiB;  // the music is under one
  return 32 * MiB;  // art, levels, fonts, icons: the largest are under 100 KiB and a few MiB
}

std::optional<std::string> readDataFile(const std::filesystem::path& path, std::size_t cap, std::string& error) {
  // Opening does not block: a FIFO under the name would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  // The check is made on the open descriptor, so it describes the very file that is read below.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw DataFileError(path.string() + ": is not a regular file");
  }
  // Also closes the descriptor, so it must be called only right before throwing.
  const auto tooLarge = [&] {
    ::close(fd);
    return DataFileError(path.string() + ": is larger than " + std::to_string(cap) +
                         " bytes, more than any file of its kind");
  };
  if (static_cast<std::uintmax_t>(st.st_size) > cap) throw tooLarge();
  std::string text;
  // The size is only a hint for the allocation; the loop reads until end of file, whatever fstat
  // reported.
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any bytes came; try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > cap) throw tooLarge();  // grew while read
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

DataFiles::DataFiles(std::filesystem::path root, std::vector<std::string> names)
    : root_(std::move(root)), names_(std::move(names)) {}

bool DataFiles::has(const std::string& name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

std::vector<std::string> DataFiles::namesUnder(std::string_view folder) const {
  std::string prefix(folder);
  // The added slash keeps "assets/art" from matching "assets/artwork/x.json". An empty folder
  // stays an empty prefix and lists every name.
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
    // Accepts manifests with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (!safeName(line)) {
      std::cerr << "tightspot: " << origin << ": line " << lineNo << ": '" << line
                << "' is not a relative name inside the data; skipped\n";
      continue;
    }
    // Order and duplicates are kept as written.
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

DataFiles& dataFiles() {
  // A reference to the slot itself, so the assignment below fills it. If opening throws, the slot
  // stays empty and the next call tries again.
  auto& files = current();
  if (!files) files = openDataDirectory(buildDataRoot());
  return *files;
}

// Destroys the previous source, so references obtained from dataFiles() before this call must not
// be used afterwards. Passing null makes the next dataFiles() open the build data again.
void setDataFiles(std::unique_ptr<DataFiles> files) {
  current() = std::move(files);
}

std::filesystem::path buildDataRoot() {
#ifdef TIGHTSPOT_BUILD_DATA_DIR
  return TIGHTSPOT_BUILD_DATA_DIR;
#else
  return {};
#endif
}

}  // namespace ts
