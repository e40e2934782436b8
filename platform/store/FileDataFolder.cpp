#include "FileDataFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <span>

#include "../AtomicFile.h"

namespace ts {

std::optional<Bytes> FileDataFolder::read(const std::string& name) const {
  if (!validName(name)) return std::nullopt;
  const std::filesystem::path file = dir_ / name;
  // Only a regular file is read: a FIFO or a device under the name never
  // holds up the game.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > MAX_FILE_BYTES) {
    ::close(fd);
    return std::nullopt;
  }
  Bytes out;
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || out.size() + static_cast<std::size_t>(n) > MAX_FILE_BYTES) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  return out;
}

bool FileDataFolder::write(const std::string& name, const Bytes& bytes) {
  if (!validName(name)) return false;
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  // Once renamed into place the file counts as written, whether or not the
  // folder could be flushed after it.
  const AtomicWriteResult result = writeFileAtomically(dir_ / name, std::as_bytes(std::span(bytes)));
  if (!result.ok() && result.fault != AtomicWriteFault::FOLDER_FLUSH) {
    std::cerr << "tightspot: " << result.reason << "\n";
    return false;
  }
  return true;
}

}  // namespace ts
