#pragma once
// The game's saved state on disk: one file per application, encrypted and
// authenticated with XChaCha20-Poly1305 (libsodium) under a random key that is
// made on the first run and kept in its own file, readable by the user alone.
//
// Files in the data directory:
//   save.dat              the entries: "TSKV", format version 1, a 24-byte nonce,
//                         then the sealed entries (a 16-byte tag at the end)
//   save.key              the 32-byte key, mode 0600
//   save.lock             locked (flock) while a copy of the game reads the
//                         files at its start or makes a commit
//   save.dat.tmp-XXXXXX   a commit in progress (left only by a crash; removed)
//   save.dat.corrupt-N    a store file that could not be used, kept for a look
//
// Nothing here throws or ends the game. A store file that was read whole and
// found damaged, tampered with or sealed with another key is set aside,
// reported on standard error, and the store starts empty (the game from its
// defaults). A file that cannot be opened or read (permissions, an I/O error,
// a FIFO or a device under its name) is not damage: it is left alone, and the
// store keeps the game's progress in memory and saves nothing. Several copies
// of the game may share the directory: each commit takes the lock, reads what
// the others saved and joins it with its own entries by the merge rule
// (KeyValueStore::setMergeRule) before writing. The key itself is never
// printed.
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "../KeyValueStore.h"

namespace ts {

class EncryptedFileStore final : public KeyValueStore {
 public:
  static constexpr const char* DATA_FILE = "save.dat";
  static constexpr const char* KEY_FILE = "save.key";
  static constexpr const char* LOCK_FILE = "save.lock";
  static constexpr std::size_t KEY_BYTES = 32;
  // How long a commit or the opening waits for another copy's hold on the
  // lock (a commit of its own takes milliseconds).
  static constexpr std::chrono::milliseconds LOCK_WAIT{2000};

  // Opens the store in `directory`, creating the directory (mode 0700) and
  // the key as needed, takes the directory's lock and reads the entries.
  explicit EncryptedFileStore(std::filesystem::path directory);
  ~EncryptedFileStore() override;  // wipes the key from memory
  EncryptedFileStore(const EncryptedFileStore&) = delete;
  EncryptedFileStore& operator=(const EncryptedFileStore&) = delete;

  std::optional<Bytes> get(const std::string& key) const override;
  void set(const std::string& key, Bytes value) override;
  // Under the lock, reads save.dat and joins it with the entries (which then
  // hold the joined values); seals them with a fresh nonce and replaces
  // save.dat atomically: a
  // temporary file in the same directory is written and flushed to disk, then
  // renamed over the old one, and the directory is flushed.
  bool commit() override;
  StoreText failureText() const override { return failure_; }
  StoreText openingNoticeText() const override { return notice_; }

  // False when the directory, the key or the entries could not be had;
  // commits then fail (reported, with problem() as their failure) and
  // the game keeps its progress in memory only.
  bool writable() const { return ready_; }
  // Why the store cannot save, for the player; empty when it can.
  const std::string& problem() const { return problem_.english; }
  std::filesystem::path dataPath() const { return dir_ / DATA_FILE; }
  std::filesystem::path keyPath() const { return dir_ / KEY_FILE; }

  // For tests of a save cut short: the next commit writes and flushes its
  // temporary file and stops there, as if the power went before the rename.
  void stopNextCommitBeforeRename() { stopBeforeRename_ = true; }

  // The store's texts for the player in English, key -> text, as the game's
  // text catalog holds them (assets/text/en.json, and the other languages).
  static const std::map<std::string, std::string>& texts();

 private:
  bool prepareDirectory();
  bool lock();  // waits up to LOCK_WAIT; lockProblem_ says why not
  void unlock();
  bool locked() const { return lockFd_ >= 0; }
  bool openKey();
  void removeUnfinishedSaves();
  void loadEntries();
  // What save.dat holds (nothing when it is missing or damaged; damage is set
  // aside); false when it cannot be read.
  bool readEntries(std::map<std::string, Bytes>& out, StoreText& error);
  // Renames a file that cannot be used to <name>.corrupt-N and says why; a
  // copy without the lock only says why.
  void setAside(const std::filesystem::path& file, const std::string& why);
  // The store keeps to memory from now on, for the reason given (reported).
  void refuse(const StoreText& why);

  std::filesystem::path dir_;
  std::map<std::string, Bytes> entries_;
  std::map<std::string, Bytes> seen_;  // save.dat as last read or written
  std::array<unsigned char, KEY_BYTES> key_{};
  bool ready_ = false;
  int lockFd_ = -1;
  StoreText problem_, failure_, lockProblem_, notice_;
  bool stopBeforeRename_ = false;
};

// The user's data directory for the game: $XDG_DATA_HOME/tightspot, or
// ~/.local/share/tightspot when XDG_DATA_HOME is unset, empty or relative;
// an empty path when there is no home either (reported). The store creates it.
std::filesystem::path defaultDataDirectory();
// The same from the two variables' values (null for unset).
std::filesystem::path dataDirectoryFor(const char* xdgDataHome, const char* home);

}  // namespace ts
