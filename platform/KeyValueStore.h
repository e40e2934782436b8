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
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ts {

using Bytes = std::vector<std::uint8_t>;
using Entries = std::map<std::string, Bytes>;

// How a commit joins what it finds in lasting storage, written there by
// another copy of the game since this one last read or wrote it, with its own
// entries: given a key both hold, the value to keep.
using MergeRule = std::function<Bytes(const std::string& key, const Bytes& stored, const Bytes& ours)>;

// Every key of either side. Where both hold one, ours is kept when the stored
// value is still the one this copy last saw (`base`: nobody else changed it),
// and `rule` decides otherwise (ours when there is no rule).
Entries mergeEntries(const Entries& stored, const Entries& base, const Entries& ours, const MergeRule& rule);

// A store's text for the player, in a form the game puts into words in the
// language it shows: the key of a text of the game's catalog (assets/text)
// and what fills its {1}, {2}, ...: first `args` as they stand (file names,
// the system's own error text, numbers), then each text of `within` put into
// words the same way. `english` is the whole text in English, for standard
// error and the dump. A text with no key of its own has its English as the
// key: the catalog shows a text that is no key as it is written.
struct StoreText {
  std::string key;
  std::vector<std::string> args;
  std::vector<StoreText> within;
  std::string english;

  static StoreText plain(const std::string& english) { return {english, {}, {}, english}; }
  bool empty() const { return english.empty(); }
};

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
  // when it succeeded or none was made. failure() is its English.
  virtual StoreText failureText() const { return {}; }
  std::string failure() const { return failureText().english; }
  // What the store had to do at opening that the player should hear of (a
  // damaged file set aside); empty when nothing. openingNotice() is its
  // English.
  virtual StoreText openingNoticeText() const { return {}; }
  std::string openingNotice() const { return openingNoticeText().english; }
  // Each commit first reads what is stored and joins it with the entries by
  // this rule; after a commit get() gives the joined values.
  void setMergeRule(MergeRule rule) { merge_ = std::move(rule); }

 protected:
  MergeRule merge_;
};

inline Entries mergeEntries(const Entries& stored, const Entries& base, const Entries& ours, const MergeRule& rule) {
  Entries joined = stored;
  for (const auto& [key, value] : ours) {
    auto it = joined.find(key);
    auto seen = base.find(key);
    const bool unchanged = seen != base.end() && it != joined.end() && seen->second == it->second;
    if (it == joined.end() || unchanged || !rule)
      joined[key] = value;
    else
      it->second = rule(key, it->second, value);
  }
  return joined;
}

// Keeps everything in memory. `committed` is what a restart would find.
class MemoryKeyValueStore final : public KeyValueStore {
 public:
  std::optional<Bytes> get(const std::string& key) const override {
    auto it = entries.find(key);
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  void set(const std::string& key, Bytes value) override { entries[key] = std::move(value); }
  // `committed` stands for lasting storage, where other copies may have
  // stored entries since `seen`.
  bool commit() override {
    ++commits;
    if (!failWith.empty()) return false;
    committed = mergeEntries(committed, seen, entries, merge_);
    entries = seen = committed;
    return true;
  }
  StoreText failureText() const override { return StoreText::plain(failWith); }

  Entries entries;
  std::string failWith;  // when set, commits fail for this reason (tests)
  Entries committed;
  Entries seen;  // what this copy last read or wrote of `committed`
  int commits = 0;
};

}  // namespace ts
