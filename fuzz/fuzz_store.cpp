// The saved-progress loader on any bytes: the first byte chooses whether the
// rest is the whole save.dat (header, nonce and seal as read from disk) or the
// entries in the clear, sealed with the store's key before they are read, so
// that the entry parser behind the seal is reached too. The store must never
// crash, and a file it takes must give entries it can write back.
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/store/EncryptedFileStore.h"

namespace {

namespace fs = std::filesystem;

// A folder of the run's own, removed with what it holds when the run ends.
const fs::path& directory() {
  static const struct Folder {
    fs::path path;
    Folder() {
      std::string pattern = (fs::temp_directory_path() / "tightspot-fuzz-store-XXXXXX").string();
      if (!mkdtemp(pattern.data())) std::abort();
      path = pattern;
    }
    ~Folder() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } folder;
  return folder.path;
}

void write(const fs::path& p, const unsigned char* data, std::size_t size) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A fixed key, so that a sealed input opens.
const unsigned char KEY[ts::EncryptedFileStore::KEY_BYTES] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (sodium_init() < 0) std::abort();
  const fs::path& dir = directory();
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  write(dir / ts::EncryptedFileStore::KEY_FILE, KEY, sizeof KEY);
  const bool sealed = data[0] & 1;
  ++data, --size;
  if (!sealed) {
    write(dir / ts::EncryptedFileStore::DATA_FILE, data, size);
  } else {
    // "TSKV", version 1, a zero nonce, then the input sealed under KEY.
    const unsigned char header[5] = {'T', 'S', 'K', 'V', 1};
    std::string file(reinterpret_cast<const char*>(header), 5);
    unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES] = {};
    file.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
    std::string seal(size + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(seal.data()), &sealedSize, data, size,
                                               header, sizeof header, nullptr, nonce, KEY);
    file.append(seal.data(), sealedSize);
    write(dir / ts::EncryptedFileStore::DATA_FILE, reinterpret_cast<const unsigned char*>(file.data()), file.size());
  }
  std::cerr.rdbuf(nullptr);  // the store's reports are not what is looked at here
  ts::EncryptedFileStore store(dir);
  if (store.writable()) {
    store.set("currentLevel", {0, 0, 0, 1});
    if (!store.commit()) std::abort();  // a directory it can use must take a save
  }
  return 0;
}
