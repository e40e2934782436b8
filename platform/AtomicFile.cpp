/*
 * Runs the replacement as a straight line of system calls, returning early with a fault that tells
 * how far it got. writeAll puts the bytes in the temporary file, and failed turns a saved errno
 * into the result. The data is flushed before the rename, so that the target's name does not come
 * to stand for contents still missing from the disk.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ts {

namespace fs = std::filesystem;

namespace {

// One write may take only part of the bytes, so it loops: of 10 bytes with 4 taken, the next call
// starts at data + 4 with 6 left. An empty span succeeds without a call.
bool writeAll(int fd, std::span<const std::byte> bytes) {
  const std::byte* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

AtomicWriteResult failed(AtomicWriteFault fault, const std::string& what, int error) {
  AtomicWriteResult result;
  result.fault = fault;
  result.systemError = std::strerror(error);
  result.reason = what + " (" + result.systemError + ")";
  return result;
}

}  // namespace

AtomicWriteResult writeFileAtomically(const fs::path& target, std::span<const std::byte> bytes,
                                      const AtomicWriteOptions& options) {
  const std::string name = target.filename().string();
  // mkostemp fills in the six X's in place, so temp then holds the real name for chmod, rename and
  // unlink.
  std::string temp = target.string() + ATOMIC_TEMP_SUFFIX + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return failed(AtomicWriteFault::WRITE, name + " cannot be written", errno);
  // The system's text is taken at the call that failed, before the clean-up
  // calls can change errno.
  bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  int error = written ? 0 : errno;
  // close can still report a write error; an earlier error is kept over it.
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temp.c_str());
    return failed(AtomicWriteFault::WRITE, name + " cannot be written", error);
  }
  // A mode that cannot be set leaves the file for the user alone (0600), which
  // is no reason to fail the write.
  if (options.mode != 0600) ::chmod(temp.c_str(), static_cast<mode_t>(options.mode));
  if (options.stopBeforeRename) {
    AtomicWriteResult result;
    result.fault = AtomicWriteFault::STOPPED;
    result.reason = "stopped before renaming " + fs::path(temp).filename().string() + " (test)";
    return result;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    error = errno;
    ::unlink(temp.c_str());
    return failed(AtomicWriteFault::REPLACE, name + " cannot be replaced", error);
  }
  // A bare file name has an empty parent path, which open would refuse.
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0 || ::fsync(dirFd) != 0) {
    error = errno;
    if (dirFd >= 0) ::close(dirFd);
    return failed(AtomicWriteFault::FOLDER_FLUSH, "the folder " + folder.string() + " cannot be flushed", error);
  }
  ::close(dirFd);
  return {};
}

}  // namespace ts
