/*
 * Settles which folder, or the package itself, holds the game's data, and reads files from it.
 * findDataRoot probes candidates for a manifest; openSdlDataFiles reads the manifest under the
 * root it is given and binds the parsed names to that root. An empty root is a valid value
 * throughout: it switches naming, probing and reading from the file system to SDL.
 */
#include "SdlDataFiles.h"

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_rwops.h>
#include <SDL2/SDL_stdinc.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace ts {

namespace {

std::string joined(const std::filesystem::path& root, const std::string& name) {
  return root.empty() ? name : (root / name).string();
}

// From a folder, a file is read as the plain reader does (never blocking on
// a FIFO, regular files only, within its kind's size); from a phone package's
// assets (no root) through SDL, within the same size.
std::optional<std::string> readRw(const std::filesystem::path& root, const std::string& name) {
  const std::string path = joined(root, name);
  const std::size_t cap = dataFileCap(name);
  if (!root.empty()) {
    std::string error;
    return readDataFile(path, cap, error);
  }
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) return std::nullopt;
  std::string text;
  char buffer[16384];
  std::size_t got = 0;
  while ((got = SDL_RWread(rw, buffer, 1, sizeof buffer)) > 0) {
    // Tested before appending, so text never outgrows cap: with a cap of 20000, a chunk of 16384
    // fits and 4000 more throws, while exactly 20000 passes. The throw skips the close after the
    // loop, hence the one here.
    if (text.size() + got > cap) {
      SDL_RWclose(rw);
      throw DataFileError(path + ": is larger than " + std::to_string(cap) + " bytes, more than any file of its kind");
    }
    text.append(buffer, got);
  }
  SDL_RWclose(rw);
  return text;
}

bool hasManifest(const std::filesystem::path& root) {
  if (!root.empty()) {  // looked at, not opened: opening a FIFO would block
    // Given ec, exists reports a place it cannot examine as false instead of throwing, so the
    // search can go on to the next.
    std::error_code ec;
    return std::filesystem::exists(root / DataFiles::MANIFEST, ec);
  }
  SDL_RWops* rw = SDL_RWFromFile(DataFiles::MANIFEST, "rb");
  if (!rw) return false;
  SDL_RWclose(rw);
  return true;
}

class SdlDataFiles : public DataFiles {
 public:
  SdlDataFiles(std::filesystem::path root, std::vector<std::string> names)
      : DataFiles(std::move(root), std::move(names)) {}

 protected:
  std::optional<std::string> readFile(const std::string& name) const override { return readRw(root(), name); }
};

}  // namespace

std::filesystem::path findDataRoot(const std::string& chosen) {
  if (!chosen.empty()) {
    if (!hasManifest(chosen)) throw std::runtime_error("--data " + chosen + ": no " + DataFiles::MANIFEST + " there");
    return chosen;
  }
  std::vector<std::filesystem::path> places;
  if (char* base = SDL_GetBasePath()) {
    const std::filesystem::path dir(base);
    // dir holds its own copy of the string by now.
    SDL_free(base);
#ifdef TIGHTSPOT_DATA_FROM_PROGRAM
    places.push_back((dir / TIGHTSPOT_DATA_FROM_PROGRAM).lexically_normal());
#endif
    places.push_back(dir / "data");
    if (!buildDataRoot().empty()) places.push_back(buildDataRoot());
  } else {
    places.emplace_back();
  }
  std::string tried;
  for (const auto& p : places) {
    // The path returned may be empty, meaning the package's assets; failure is told only by the
    // throw below.
    if (hasManifest(p)) return p;
    tried += (tried.empty() ? "" : ", ") + (p.empty() ? std::string("the package's assets") : p.string());
  }
  throw std::runtime_error("no game data found (looked in " + tried + "); name its folder with --data DIR");
}

std::unique_ptr<DataFiles> openSdlDataFiles(const std::filesystem::path& root) {
  const std::string manifest = joined(root, DataFiles::MANIFEST);
  // Read before the object exists, because its constructor takes the parsed names.
  auto text = readRw(root, DataFiles::MANIFEST);
  if (!text) throw std::runtime_error(manifest + ": cannot be read");
  return std::make_unique<SdlDataFiles>(root, DataFiles::parseManifest(*text, manifest));
}

}  // namespace ts
