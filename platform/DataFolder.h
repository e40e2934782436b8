#pragma once
// Files of the game's own beside its saved progress (the ghosts of the best
// drives): whole files of bytes by a plain name, each replaced all at once.
// After a write that was cut short the file is the old one or the new one,
// never a mixture.
//
// Implementations: FileDataFolder (platform/store/, the data directory) and
// MemoryDataFolder (below, for tests and runs that keep nothing).
#include <map>
#include <optional>
#include <string>

#include "KeyValueStore.h"

namespace ts {

class DataFolder {
 public:
  virtual ~DataFolder() = default;
  // The file's bytes, or nothing when there is none (or it cannot be read).
  virtual std::optional<Bytes> read(const std::string& name) const = 0;
  // Replaces the file; false when that failed (the old one stays).
  virtual bool write(const std::string& name, const Bytes& bytes) = 0;
  // Names are letters, digits, '-' and '.', not starting with '.': never a path.
  static bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (char c : name)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
        return false;
    return true;
  }
};

class MemoryDataFolder final : public DataFolder {
 public:
  std::optional<Bytes> read(const std::string& name) const override {
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  bool write(const std::string& name, const Bytes& bytes) override {
    if (!validName(name)) return false;
    files[name] = bytes;
    return true;
  }
  std::map<std::string, Bytes> files;
};

}  // namespace ts
