#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "EncryptedFileStore.h"

namespace ts {

std::filesystem::path dataDirectoryFor(const char* xdgDataHome, const char* home) {
  // The XDG rule: a variable that is unset, empty or not an absolute path
  // counts as unset, and ~/.local/share stands in for it.
  const std::filesystem::path xdg = xdgDataHome ? xdgDataHome : "";
  if (xdg.is_absolute()) return xdg / "tightspot";
  const std::filesystem::path user = home ? home : "";
  if (user.is_absolute()) return user / ".local" / "share" / "tightspot";
  return {};
}

std::filesystem::path defaultDataDirectory() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    // Without HOME, the home directory the system has for the user.
    if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
  }
  std::filesystem::path dir = dataDirectoryFor(std::getenv("XDG_DATA_HOME"), home);
  if (dir.empty()) std::cerr << "tightspot: no data directory for saved progress (neither XDG_DATA_HOME nor HOME)\n";
  return dir;
}

}  // namespace ts
