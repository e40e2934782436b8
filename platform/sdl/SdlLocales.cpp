#include "SdlLocales.h"

#include <SDL.h>

#include <cstdlib>

namespace ts {

std::vector<std::string> preferredLocales() {
  std::vector<std::string> out;
  // POSIX: LC_ALL overrides LC_MESSAGES, which overrides LANG; an empty one
  // counts as unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      out.emplace_back(v);
      break;
    }
  }
#if SDL_VERSION_ATLEAST(2, 0, 14)
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    for (const SDL_Locale* l = locales; l->language; ++l) out.emplace_back(l->language);
    SDL_free(locales);
  }
#endif
  return out;
}

}  // namespace ts
