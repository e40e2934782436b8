#pragma once
// The application's small saved state: byte arrays under names, kept between
// runs. Changes are made in memory with set() and written to lasting storage,
// all at once, by commit(): after a commit that was cut short (a crash, a
// power cut) the stored state is the one before it or the new one, never a
// mixture or a broken file.
//
// Implementations: EncryptedFileStore (platform/store/, the game's own) and
// MemoryKeyValueStore (below, for tests and runs that keep nothing).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ts {

using Bytes = std::vector<std::uint8_t>;

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  // The bytes last set under the key (committed or not), or nothing.
  virtual std::optional<Bytes> get(const std::string& key) const = 0;
  virtual void set(const std::string& key, Bytes value) = 0;
  // Writes every entry to lasting storage. Returns false when that failed (the
  // reason is reported on standard error); the stored state is then the one of
  // the last successful commit.
  virtual bool commit() = 0;
  // Why the last commit failed, in a few words fit to show the player; empty
  // when it succeeded or none was made.
  virtual std::string failure() const { return {}; }
};

// Keeps everything in memory. `committed` is what a restart would find.
class MemoryKeyValueStore final : public KeyValueStore {
 public:
  std::optional<Bytes> get(const std::string& key) const override {
    auto it = entries.find(key);
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  void set(const std::string& key, Bytes value) override { entries[key] = std::move(value); }
  bool commit() override {
    ++commits;
    if (!failWith.empty()) return false;
    committed = entries;
    return true;
  }
  std::string failure() const override { return failWith; }

  std::map<std::string, Bytes> entries;
  std::string failWith;  // when set, commits fail for this reason (tests)
  std::map<std::string, Bytes> committed;
  int commits = 0;
};

}  // namespace ts
