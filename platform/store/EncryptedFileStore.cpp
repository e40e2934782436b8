#include "EncryptedFileStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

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
constexpr const char* TEMP_SUFFIX = ".tmp";
constexpr const char* ASIDE_SUFFIX = ".corrupt-";

void report(const std::string& message) {
  std::cerr << "tightspot: " << message << "\n";
}

std::string systemError() {
  return std::strerror(errno);
}

// Reads a whole file of at most `limit` bytes.
bool readFile(const fs::path& path, Bytes& out, std::size_t limit, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open it: " + systemError();
    return false;
  }
  out.clear();
  unsigned char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read it: " + systemError();
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > limit) {
      error = "it is larger than " + std::to_string(limit) + " bytes";
      ::close(fd);
      return false;
    }
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  return true;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool syncDirectory(const fs::path& dir, std::string& error) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    error = "cannot flush the directory " + dir.string() + ": " + systemError();
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

// Replaces `target` by `data` all at once: a temporary file beside it is
// written and flushed to disk, renamed over it, and the directory is flushed,
// so that a crash at any point leaves either the old file or the new one.
bool writeAtomically(const fs::path& target, const unsigned char* data, std::size_t size, bool stopBeforeRename,
                     std::string& error) {
  fs::path temp = target;
  temp += TEMP_SUFFIX;
  ::unlink(temp.c_str());  // a leftover of a crash; created afresh so its mode is ours
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    error = "cannot create " + temp.string() + ": " + systemError();
    return false;
  }
  bool ok = writeAll(fd, data, size) && ::fsync(fd) == 0;
  if (!ok) error = "cannot write " + temp.string() + ": " + systemError();
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = "cannot write " + temp.string() + ": " + systemError();
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  if (stopBeforeRename) {
    error = "stopped before renaming " + temp.string() + " (test)";
    return false;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    error = "cannot rename " + temp.string() + " to " + target.string() + ": " + systemError();
    ::unlink(temp.c_str());
    return false;
  }
  return syncDirectory(target.parent_path(), error);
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

EncryptedFileStore::EncryptedFileStore(std::filesystem::path directory) : dir_(std::move(directory)) {
  if (sodium_init() < 0) {
    report("the encryption library could not start; progress will not be saved");
    return;
  }
  if (!prepareDirectory()) return;
  const bool haveKey = openKey();
  // Without the key the entries could not be read, and a store file sealed
  // with a lost key is set aside like a damaged one.
  loadEntries();
  ready_ = haveKey;
}

EncryptedFileStore::~EncryptedFileStore() {
  sodium_memzero(key_.data(), key_.size());
}

bool EncryptedFileStore::prepareDirectory() {
  std::error_code ec;
  if (fs::is_directory(dir_, ec)) return true;
  if (fs::create_directories(dir_, ec)) fs::permissions(dir_, fs::perms::owner_all, ec);
  if (!fs::is_directory(dir_, ec)) {
    report("cannot use " + dir_.string() + " as the data directory; progress will not be saved");
    return false;
  }
  return true;
}

bool EncryptedFileStore::openKey() {
  const fs::path path = keyPath();
  std::error_code ec;
  if (fs::exists(path, ec)) {
    Bytes bytes;
    std::string error;
    const bool read = readFile(path, bytes, KEY_BYTES + 1, error);
    const bool usable = read && bytes.size() == KEY_BYTES;
    if (usable) std::copy(bytes.begin(), bytes.end(), key_.begin());
    sodium_memzero(bytes.data(), bytes.size());
    if (usable) return true;
    setAside(path, read ? "it is not a key" : error);
  }
  randombytes_buf(key_.data(), key_.size());
  std::string error;
  if (!writeAtomically(path, key_.data(), key_.size(), false, error)) {
    report("cannot keep the key of the saved progress (" + error + "); progress will not be saved");
    return false;
  }
  return true;
}

void EncryptedFileStore::loadEntries() {
  const fs::path path = dataPath();
  std::error_code ec;
  fs::path temp = path;
  temp += TEMP_SUFFIX;
  if (fs::remove(temp, ec)) report("an unfinished save was found and discarded; the one before it stays");
  if (!fs::exists(path, ec)) return;  // the first run

  Bytes file;
  std::string error;
  if (!readFile(path, file, MAX_FILE_BYTES, error)) return setAside(path, error);
  if (file.size() < HEADER_BYTES + TAG_BYTES || !std::equal(MAGIC.begin(), MAGIC.end(), file.begin()))
    return setAside(path, "it is not a saved-progress file of this game");

  const unsigned char* nonce = file.data() + MAGIC.size();
  const unsigned char* sealed = file.data() + HEADER_BYTES;
  const std::size_t sealedSize = file.size() - HEADER_BYTES;
  Bytes plain(sealedSize - TAG_BYTES);
  unsigned long long plainSize = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr, sealed, sealedSize, MAGIC.data(),
                                                 MAGIC.size(), nonce, key_.data()) != 0)
    return setAside(path, "it does not authenticate (damaged, altered, or sealed with another key)");
  plain.resize(plainSize);
  std::map<std::string, Bytes> entries;
  const bool parsed = parse(plain, entries);
  sodium_memzero(plain.data(), plain.size());
  if (!parsed) return setAside(path, "its entries are malformed");
  entries_ = std::move(entries);
}

void EncryptedFileStore::setAside(const std::filesystem::path& file, const std::string& why) {
  std::error_code ec;
  for (int n = 1; n < 10000; ++n) {
    fs::path aside = file;
    aside += ASIDE_SUFFIX + std::to_string(n);
    if (fs::exists(aside, ec)) continue;
    fs::rename(file, aside, ec);
    if (ec) break;
    report("the file " + file.string() + " could not be used (" + why + "); it is kept as " + aside.string() +
           " and the game starts from its defaults");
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
    report("progress not saved: no usable data directory or key");
    return false;
  }
  Bytes plain = serialize(entries_);
  Bytes file(HEADER_BYTES + plain.size() + TAG_BYTES);
  std::copy(MAGIC.begin(), MAGIC.end(), file.begin());
  unsigned char* nonce = file.data() + MAGIC.size();
  randombytes_buf(nonce, NONCE_BYTES);
  unsigned long long sealedSize = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(file.data() + HEADER_BYTES, &sealedSize, plain.data(), plain.size(),
                                             MAGIC.data(), MAGIC.size(), nullptr, nonce, key_.data());
  sodium_memzero(plain.data(), plain.size());
  std::string error;
  if (!writeAtomically(dataPath(), file.data(), HEADER_BYTES + sealedSize, stop, error)) {
    report("progress not saved: " + error);
    return false;
  }
  return true;
}

}  // namespace ts
