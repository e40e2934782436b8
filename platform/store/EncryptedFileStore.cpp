#include "EncryptedFileStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <span>
#include <thread>

#include "../AtomicFile.h"
#include "../TextCatalog.h"

namespace ts {
namespace {

namespace fs = std::filesystem;

static_assert(EncryptedFileStore::KEY_BYTES == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// File name and format version; also the additional data the seal covers.
constexpr std::array<unsigned char, 5> MAGIC = {'T', 'S', 'K', 'V', 1};
constexpr std::size_t NONCE_BYTES = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t TAG_BYTES = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t HEADER_BYTES = MAGIC.size() + NONCE_BYTES;
// The game stores five small numbers; anything far larger is not ours.
constexpr std::size_t MAX_FILE_BYTES = 1 << 20;
constexpr const char* ASIDE_SUFFIX = ".corrupt-";

void report(const std::string& message) {
  std::cerr << "tightspot: " << message << "\n";
}

std::string systemError() {
  return std::strerror(errno);
}

// One of the store's texts for the player (EncryptedFileStore::texts()), with
// its English filled in.
StoreText say(const std::string& key, std::vector<std::string> args = {}, std::vector<StoreText> within = {}) {
  std::vector<std::string> all = args;
  for (const StoreText& text : within) all.push_back(text.english);
  const auto& texts = EncryptedFileStore::texts();
  const auto english = texts.find(key);
  return {key, std::move(args), std::move(within),
          TextCatalog::fill(english == texts.end() ? key : english->second, all)};
}

// What a read of one of the store's files found.
enum class Found {
  MISSING,     // no such file: a first run
  READ,        // read whole
  INVALID,     // read far enough to know it is not ours (too large)
  UNREADABLE,  // could not be opened or read, or not a regular file: left alone
};

// Reads a whole regular file of at most `limit` bytes. Opening does not block
// (a FIFO or a device under the name would wait forever for a writer), and
// anything but a regular file is refused before a byte is read.
Found readFile(const fs::path& path, Bytes& out, std::size_t limit, StoreText& error) {
  const std::string name = path.filename().string();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return Found::MISSING;
    error = say("save.cannotOpen", {name, systemError()});
    return Found::UNREADABLE;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISREG(st.st_mode) ? say("save.cannotExamine", {name, systemError()}) : say("save.notAFile", {name});
    ::close(fd);
    return Found::UNREADABLE;
  }
  out.clear();
  unsigned char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = say("save.cannotRead", {name, systemError()});
      ::close(fd);
      return Found::UNREADABLE;
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > limit) {
      error = StoreText::plain("it is larger than " + std::to_string(limit) + " bytes");
      ::close(fd);
      return Found::INVALID;
    }
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  return Found::READ;
}

// Replaces `target` by `data` all at once (AtomicFile.h): a crash at any
// point leaves either the old file or the new one. A save whose directory
// could not be flushed after its rename counts as not made, so the next
// commit writes it again.
bool writeAtomically(const fs::path& target, const unsigned char* data, std::size_t size, bool stopBeforeRename,
                     StoreText& error) {
  AtomicWriteOptions options;
  options.stopBeforeRename = stopBeforeRename;
  const AtomicWriteResult result = writeFileAtomically(target, std::as_bytes(std::span(data, size)), options);
  const std::string name = target.filename().string();
  switch (result.fault) {
    case AtomicWriteFault::NONE:
      error = {};
      break;
    case AtomicWriteFault::WRITE:
      error = say("save.cannotWrite", {name, result.systemError});
      break;
    case AtomicWriteFault::REPLACE:
      error = say("save.cannotReplace", {name, result.systemError});
      break;
    case AtomicWriteFault::FOLDER_FLUSH:
      error = say("save.folderNotFlushed", {result.systemError});
      break;
    case AtomicWriteFault::STOPPED:
      error = StoreText::plain(result.reason);
      break;
  }
  return result.ok();
}

void putU16(Bytes& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void putU32(Bytes& out, std::size_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The entries in the clear: a 4-byte count, then for each entry a 2-byte key
// length, the key, a 4-byte value length and the value, all big-endian.
Bytes serialize(const std::map<std::string, Bytes>& entries) {
  Bytes out;
  putU32(out, entries.size());
  for (const auto& [key, value] : entries) {
    putU16(out, key.size());
    out.insert(out.end(), key.begin(), key.end());
    putU32(out, value.size());
    out.insert(out.end(), value.begin(), value.end());
  }
  return out;
}

class Reader {
 public:
  explicit Reader(const Bytes& b) : b_(b) {}
  bool take(std::size_t n, const std::uint8_t*& at) {
    if (b_.size() - pos_ < n) return false;
    at = b_.data() + pos_;
    pos_ += n;
    return true;
  }
  bool number(std::size_t bytes, std::size_t& v) {
    const std::uint8_t* at = nullptr;
    if (!take(bytes, at)) return false;
    v = 0;
    for (std::size_t i = 0; i < bytes; ++i) v = (v << 8) | at[i];
    return true;
  }
  bool atEnd() const { return pos_ == b_.size(); }

 private:
  const Bytes& b_;
  std::size_t pos_ = 0;
};

bool parse(const Bytes& plain, std::map<std::string, Bytes>& entries) {
  Reader r(plain);
  std::size_t count = 0;
  if (!r.number(4, count)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t keyLength = 0, valueLength = 0;
    const std::uint8_t *key = nullptr, *value = nullptr;
    if (!r.number(2, keyLength) || !r.take(keyLength, key)) return false;
    if (!r.number(4, valueLength) || !r.take(valueLength, value)) return false;
    entries[std::string(key, key + keyLength)] = Bytes(value, value + valueLength);
  }
  return r.atEnd();
}

}  // namespace

const std::map<std::string, std::string>& EncryptedFileStore::texts() {
  static const std::map<std::string, std::string> texts = {
      {"save.noEncryption", "the encryption library could not start"},
      {"save.folderUnusable", "the data directory cannot be used"},
      {"save.cannotOpen", "{1} cannot be opened ({2})"},
      {"save.cannotExamine", "{1} cannot be examined ({2})"},
      {"save.notAFile", "{1} is not a regular file"},
      {"save.cannotRead", "{1} cannot be read ({2})"},
      {"save.cannotWrite", "{1} cannot be written ({2})"},
      {"save.cannotReplace", "{1} cannot be replaced ({2})"},
      {"save.folderNotFlushed", "the data directory cannot be flushed ({1})"},
      {"save.keyNotKept", "the key cannot be kept: {1}"},
      {"save.noKey", "the key cannot be had"},
      {"save.cannotLock", "the saved progress cannot be locked ({1})"},
      {"save.inUse", "another copy of the game is using the saved progress"},
      {"save.unusable", "the saved progress cannot be used"},
      {"notice.saveDamaged", "Saved progress was damaged and has been reset; the damaged file is kept as {1}"},
  };
  return texts;
}

EncryptedFileStore::EncryptedFileStore(std::filesystem::path directory) : dir_(std::move(directory)) {
  if (sodium_init() < 0) {
    refuse(say("save.noEncryption"));
    return;
  }
  if (!prepareDirectory()) return;
  if (!lock()) report(lockProblem_.english + ": the saved progress is read as it is, and each save tries again");
  // Without the key the entries could not be read; a store file sealed with
  // a lost key is set aside like a damaged one. Without the lock a missing
  // key is left to the save that has it.
  const bool keyed = openKey();
  if (keyed) loadEntries();
  unlock();
  ready_ = problem_.empty();
}

EncryptedFileStore::~EncryptedFileStore() {
  sodium_memzero(key_.data(), key_.size());
  unlock();
}

void EncryptedFileStore::refuse(const StoreText& why) {
  if (problem_.empty()) problem_ = why;
  report("progress will be kept in memory only and not saved: " + why.english + " (in " + dir_.string() + ")");
}

bool EncryptedFileStore::prepareDirectory() {
  std::error_code ec;
  if (fs::is_directory(dir_, ec)) return true;
  if (fs::create_directories(dir_, ec)) fs::permissions(dir_, fs::perms::owner_all, ec);
  if (!fs::is_directory(dir_, ec)) {
    refuse(say("save.folderUnusable"));
    return false;
  }
  return true;
}

// The directory's lock is held only while the store reads or changes its
// files: at opening and for each commit. Another copy holding it is waited
// for, a little; past that the store goes on without it (at opening: reads
// only; a commit: fails, and the next one tries again).
bool EncryptedFileStore::lock() {
  if (locked()) return true;
  const fs::path path = dir_ / LOCK_FILE;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, S_IRUSR | S_IWUSR);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    lockProblem_ = fd < 0 ? say("save.cannotLock", {systemError()}) : say("save.notAFile", {LOCK_FILE});
    if (fd >= 0) ::close(fd);
    return false;
  }
  const auto giveUp = std::chrono::steady_clock::now() + LOCK_WAIT;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= giveUp) {
      lockProblem_ = errno == EWOULDBLOCK ? say("save.inUse") : say("save.cannotLock", {systemError()});
      ::close(fd);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  lockProblem_ = {};
  lockFd_ = fd;
  return true;
}

void EncryptedFileStore::unlock() {
  if (lockFd_ >= 0) ::close(lockFd_);  // and the lock goes with it
  lockFd_ = -1;
}

bool EncryptedFileStore::openKey() {
  const fs::path path = keyPath();
  Bytes bytes;
  StoreText error;
  const Found found = readFile(path, bytes, KEY_BYTES + 1, error);
  const bool usable = found == Found::READ && bytes.size() == KEY_BYTES;
  if (usable) std::copy(bytes.begin(), bytes.end(), key_.begin());
  sodium_memzero(bytes.data(), bytes.size());
  if (usable) return true;
  if (found == Found::UNREADABLE) {
    refuse(error);
    return false;
  }
  if (!locked()) return false;  // the copy that owns the directory makes the key
  if (found != Found::MISSING) setAside(path, found == Found::READ ? "it is not a key" : error.english);
  randombytes_buf(key_.data(), key_.size());
  if (!writeAtomically(path, key_.data(), key_.size(), false, error)) {
    refuse(say("save.keyNotKept", {}, {error}));
    return false;
  }
  return true;
}

void EncryptedFileStore::removeUnfinishedSaves() {
  std::error_code ec;
  bool found = false;
  for (const std::string file : {DATA_FILE, KEY_FILE}) {
    const std::string prefix = file + ATOMIC_TEMP_SUFFIX;
    const std::string legacy = file + ".tmp";  // earlier versions used one name
    for (const auto& entry : fs::directory_iterator(dir_, ec)) {
      const std::string name = entry.path().filename().string();
      if (name == legacy || name.rfind(prefix, 0) == 0) found |= fs::remove(entry.path(), ec);
    }
  }
  if (found) report("an unfinished save was found and discarded; the one before it stays");
}

void EncryptedFileStore::loadEntries() {
  if (locked()) removeUnfinishedSaves();  // no other copy can be writing one
  StoreText error;
  if (!readEntries(entries_, error)) refuse(error);
  seen_ = entries_;
}

bool EncryptedFileStore::readEntries(std::map<std::string, Bytes>& out, StoreText& error) {
  const fs::path path = dataPath();
  out.clear();
  Bytes file;
  const Found found = readFile(path, file, MAX_FILE_BYTES, error);
  switch (found) {
    case Found::MISSING:
      return true;
    case Found::UNREADABLE:
      return false;
    case Found::INVALID:
      setAside(path, error.english);
      return true;
    case Found::READ:
      break;
  }
  if (file.size() < HEADER_BYTES + TAG_BYTES || !std::equal(MAGIC.begin(), MAGIC.end(), file.begin())) {
    setAside(path, "it is not a saved-progress file of this game");
    return true;
  }
  const unsigned char* nonce = file.data() + MAGIC.size();
  const unsigned char* sealed = file.data() + HEADER_BYTES;
  const std::size_t sealedSize = file.size() - HEADER_BYTES;
  Bytes plain(sealedSize - TAG_BYTES);
  unsigned long long plainSize = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr, sealed, sealedSize, MAGIC.data(),
                                                 MAGIC.size(), nonce, key_.data()) != 0) {
    setAside(path, "it does not authenticate (damaged, altered, or sealed with another key)");
    return true;
  }
  plain.resize(plainSize);
  std::map<std::string, Bytes> entries;
  const bool parsed = parse(plain, entries);
  sodium_memzero(plain.data(), plain.size());
  if (!parsed) {
    setAside(path, "its entries are malformed");
    return true;
  }
  out = std::move(entries);
  return true;
}

void EncryptedFileStore::setAside(const std::filesystem::path& file, const std::string& why) {
  if (!locked()) {
    report("the file " + file.string() + " could not be used (" + why + "); it is left as it is");
    return;
  }
  std::error_code ec;
  for (int n = 1; n < 10000; ++n) {
    fs::path aside = file;
    aside += ASIDE_SUFFIX + std::to_string(n);
    if (fs::exists(aside, ec)) continue;
    fs::rename(file, aside, ec);
    if (ec) break;
    report("the file " + file.string() + " could not be used (" + why + "); it is kept as " + aside.string() +
           " and the game starts from its defaults");
    if (file == dataPath()) notice_ = say("notice.saveDamaged", {aside.filename().string()});
    return;
  }
  report("the file " + file.string() + " could not be used (" + why + ") nor set aside; the game starts from its " +
         "defaults and the next save replaces it");
}

std::optional<Bytes> EncryptedFileStore::get(const std::string& key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void EncryptedFileStore::set(const std::string& key, Bytes value) {
  entries_[key] = std::move(value);
}

bool EncryptedFileStore::commit() {
  const bool stop = stopBeforeRename_;
  stopBeforeRename_ = false;
  if (!ready_) {
    failure_ = problem_.empty() ? say("save.unusable") : problem_;
    report("progress not saved: " + failure_.english);
    return false;
  }
  auto fail = [this](const StoreText& why) {
    failure_ = why;
    report("progress not saved: " + why.english + " (in " + dir_.string() + ")");
    unlock();
    return false;
  };
  // Under the lock: the key as it is now, and what other copies have saved
  // since, joined with ours.
  if (!lock()) return fail(lockProblem_);
  if (!openKey()) {
    ready_ = problem_.empty();
    return fail(problem_.empty() ? say("save.noKey") : problem_);
  }
  std::map<std::string, Bytes> joined;
  StoreText error;
  if (!readEntries(joined, error)) return fail(error);
  joined = mergeEntries(joined, seen_, entries_, merge_);
  Bytes plain = serialize(joined);
  Bytes file(HEADER_BYTES + plain.size() + TAG_BYTES);
  std::copy(MAGIC.begin(), MAGIC.end(), file.begin());
  unsigned char* nonce = file.data() + MAGIC.size();
  randombytes_buf(nonce, NONCE_BYTES);
  unsigned long long sealedSize = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(file.data() + HEADER_BYTES, &sealedSize, plain.data(), plain.size(),
                                             MAGIC.data(), MAGIC.size(), nullptr, nonce, key_.data());
  sodium_memzero(plain.data(), plain.size());
  if (!writeAtomically(dataPath(), file.data(), HEADER_BYTES + sealedSize, stop, error)) return fail(error);
  unlock();
  entries_ = seen_ = std::move(joined);
  failure_ = {};
  return true;
}

}  // namespace ts
