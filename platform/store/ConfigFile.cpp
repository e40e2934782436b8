/*
 * Loads and replaces one small text file whole, and works out the folder it lives in. Failures
 * come back as return values with a reason in words, for the caller to act on. A file whose
 * content turns out unusable can be moved out of the way, so that the next write does not replace
 * it.
 */
#include "ConfigFile.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>

#include "../AtomicFile.h"

namespace ts {

namespace fs = std::filesystem;

namespace {

std::string systemError() {
  return std::strerror(errno);
}

}  // namespace

// An absent file leaves `problem` untouched; that is how the caller tells it from a file that is
// there but unusable.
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
  // The return value is no test here: it is false for a folder that already exists, too.
  if (ec) {
    reason = "the folder " + dir_.string() + " cannot be made (" + ec.message() + ")";
    return false;
  }
  // A settings file may be read by the user's other tools as any
  // configuration file is. Once renamed into place the file counts as
  // written, whether or not the folder could be flushed after it.
  AtomicWriteOptions options;
  options.mode = 0644;
  const AtomicWriteResult result = writeFileAtomically(path(), std::as_bytes(std::span(text)), options);
  if (!result.ok() && result.fault != AtomicWriteFault::FOLDER_FLUSH) {
    reason = result.reason;
    return false;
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
    // A rename would silently replace an earlier damaged copy, so taken numbers are skipped: with
    // .damaged-1 present the file becomes .damaged-2. After 999 the file stays put and the result
    // is empty, as when the rename fails.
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
    // `pw_dir` points into storage that a later getpwuid may overwrite; it is copied into a path
    // just below.
    if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
  }
  fs::path dir = configDirectoryFor(std::getenv("XDG_CONFIG_HOME"), home);
  if (dir.empty())
    std::cerr << "tightspot: no configuration folder for the settings (neither XDG_CONFIG_HOME nor HOME)\n";
  return dir;
}

}  // namespace ts
