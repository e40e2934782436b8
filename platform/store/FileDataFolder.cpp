#include "FileDataFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace ts {

namespace {

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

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
  const std::filesystem::path target = dir_ / name;
  std::string temp = target.string() + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  bool ok = fd >= 0;
  if (ok) {
    ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
  }
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    std::cerr << "tightspot: " << name << " cannot be written (" << std::strerror(errno) << ")\n";
    if (fd >= 0) ::unlink(temp.c_str());
    return false;
  }
  if (const int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace ts
