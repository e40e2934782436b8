#include "ConfigFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace ts {

namespace fs = std::filesystem;

namespace {

std::string systemError() {
  return std::strerror(errno);
}

bool writeAll(int fd, const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> ConfigFile::read(std::string& problem) {
  std::error_code ec;
  const fs::path file = path();
  if (!fs::exists(file, ec)) return std::nullopt;
  if (fs::is_directory(file, ec)) {
    problem = "it is a folder";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problem = "it cannot be opened (" + systemError() + ")";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ConfigFile::write(const std::string& text, std::string& reason) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    reason = "the folder " + dir_.string() + " cannot be made (" + ec.message() + ")";
    return false;
  }
  const fs::path target = path();
  std::string temp = target.string() + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    reason = target.filename().string() + " cannot be written (" + systemError() + ")";
    return false;
  }
  bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  if (!ok) reason = target.filename().string() + " cannot be written (" + systemError() + ")";
  if (::close(fd) != 0 && ok) {
    ok = false;
    reason = target.filename().string() + " cannot be written (" + systemError() + ")";
  }
  // mkostemp makes the file for the user alone; a settings file may be read
  // by the user's other tools as any configuration file is.
  if (ok) ::chmod(temp.c_str(), 0644);
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    reason = target.filename().string() + " cannot be replaced (" + systemError() + ")";
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

std::string ConfigFile::setAside() {
  std::error_code ec;
  const fs::path file = path();
  if (!fs::exists(file, ec)) return "";
  for (int n = 1; n < 1000; ++n) {
    fs::path aside = file;
    aside += ".damaged-" + std::to_string(n);
    if (fs::exists(aside, ec)) continue;
    fs::rename(file, aside, ec);
    return ec ? "" : aside.string();
  }
  return "";
}

fs::path configDirectoryFor(const char* xdgConfigHome, const char* home) {
  // The XDG rule: unset, empty or relative counts as unset.
  const fs::path xdg = xdgConfigHome ? xdgConfigHome : "";
  if (xdg.is_absolute()) return xdg / "tightspot";
  const fs::path user = home ? home : "";
  if (user.is_absolute()) return user / ".config" / "tightspot";
  return {};
}

fs::path defaultConfigDirectory() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
  }
  fs::path dir = configDirectoryFor(std::getenv("XDG_CONFIG_HOME"), home);
  if (dir.empty())
    std::cerr << "tightspot: no configuration folder for the settings (neither XDG_CONFIG_HOME nor HOME)\n";
  return dir;
}

}  // namespace ts
