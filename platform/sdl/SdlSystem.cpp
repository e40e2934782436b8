/*
 * Settles, ahead of and around SDL, the name shown for the program, the folder for its progress,
 * where std::cerr goes, and how lifecycle events reach the game. Message routing keeps its state
 * in two file-level pointers, so routing and restoring work as a pair. Lifecycle events pass from
 * an SDL event watch, under the shared game lock, to the handler of the AppWarnings object that
 * registered it.
 */
#include "SdlSystem.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <streambuf>

#include "../store/EncryptedFileStore.h"

namespace ts {

void nameTheApplication() {
  // SDL reads the window's class from these variables when it opens a window.
  ::setenv("SDL_VIDEO_X11_WMCLASS", WINDOW_CLASS, 0);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", WINDOW_CLASS, 0);
  SDL_SetHint(SDL_HINT_APP_NAME, APP_NAME);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, APP_NAME);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, APP_NAME);
}

std::filesystem::path progressDirectory() {
#if defined(__ANDROID__) || defined(__IPHONEOS__)
  char* pref = SDL_GetPrefPath("Tight Spot Games", "tightspot");
  if (!pref) {
    std::cerr << "tightspot: no folder for saved progress: " << SDL_GetError() << "\n";
    return {};
  }
  // The path copies the string, so SDL's buffer can be freed before returning.
  std::filesystem::path dir = pref;
  SDL_free(pref);
  return dir;
#else
  return defaultDataDirectory();
#endif
}

namespace {

// std::cerr's characters gathered into lines, each handed to SDL_Log (an
// unfinished last line when the buffer goes).
class SystemLogBuffer : public std::streambuf {
 protected:
  // No put area is ever set, so each character arrives here: "ab\n" grows line_ to "ab", then logs
  // it.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (traits_type::to_char_type(c) == '\n')
      flushLine();
    else
      line_ += traits_type::to_char_type(c);
    return c;
  }
  // std::cerr flushes after every output: a line goes when it is whole.
  int sync() override { return 0; }

 public:
  ~SystemLogBuffer() override {
    if (!line_.empty()) flushLine();
  }

 private:
  void flushLine() {
    SDL_Log("%s", line_.c_str());
    line_.clear();
  }
  std::string line_;
};

std::unique_ptr<SystemLogBuffer> systemLog;
std::streambuf* standardError = nullptr;

}  // namespace

void routeMessagesToSystemLog(bool always) {
#if !defined(__ANDROID__) && !defined(__IPHONEOS__)
  if (!always) return;
#endif
  // A second call would save our own buffer as the original, and restoring would then leave
  // std::cerr on a destroyed buffer.
  if (systemLog) return;
  systemLog = std::make_unique<SystemLogBuffer>();
  standardError = std::cerr.rdbuf(systemLog.get());
}

void restoreMessages() {
  if (!systemLog) return;
  std::cerr.flush();
  // Detach first: the reset destroys the buffer, which logs any unfinished line.
  std::cerr.rdbuf(standardError);
  systemLog.reset();
}

struct AppWarningsWatch {
  static int watch(void* self, SDL_Event* e) {
    AppWarning warning;
    switch (e->type) {
      case SDL_APP_TERMINATING:
        warning = AppWarning::Terminating;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        warning = AppWarning::EnteringBackground;
        break;
      case SDL_APP_LOWMEMORY:
        warning = AppWarning::LowMemory;
        break;
      default:
        return 1;
    }
    // Taken only for the three warnings, so other events never wait here.
    std::lock_guard<std::recursive_mutex> between(AppWarnings::gameLock());
    static_cast<AppWarnings*>(self)->warned_(warning);
    return 1;
  }
};

AppWarnings::AppWarnings(std::function<void(AppWarning)> warned) : warned_(std::move(warned)) {
  SDL_AddEventWatch(&AppWarningsWatch::watch, this);
}

AppWarnings::~AppWarnings() {
  // SDL matches the function and pointer together, so both must equal those registered.
  SDL_DelEventWatch(&AppWarningsWatch::watch, this);
}

std::recursive_mutex& AppWarnings::gameLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace ts
