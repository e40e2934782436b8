#include <SDL2/SDL_error.h>
#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>

#include <iostream>

#include "EncryptedFileStore.h"

namespace ts {

std::filesystem::path defaultDataDirectory() {
  // On Linux: $XDG_DATA_HOME/tightspot (usually ~/.local/share/tightspot).
  char* path = SDL_GetPrefPath("", "tightspot");
  if (!path) {
    std::cerr << "tightspot: no data directory for saved progress (" << SDL_GetError() << ")\n";
    return {};
  }
  std::filesystem::path dir(path);
  SDL_free(path);
  return dir;
}

}  // namespace ts
