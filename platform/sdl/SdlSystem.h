#pragma once
// What the program takes from the system it runs on, decided in one place for
// the desktop and the phones: the name it shows under, where its progress is
// saved, where its messages go, and the system's warnings that it is about to
// be ended.
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace ts {

// The game's name as the desktop shows it, set before SDL opens anything:
// "Tight Spot" for the application and its audio stream (sound mixers,
// screen-saver inhibitors), and the window's class (X11) and app id (Wayland)
// "tightspot", which the menu entry's StartupWMClass names. Values the
// environment already gives (SDL_APP_NAME, SDL_VIDEO_X11_WMCLASS, ...) stay.
inline constexpr const char* APP_NAME = "Tight Spot";
inline constexpr const char* WINDOW_CLASS = "tightspot";
void nameTheApplication();

// Where the saved progress lives by default: on the desktop the XDG data
// folder (ts::defaultDataDirectory, $XDG_DATA_HOME/tightspot); on Android and
// iOS the app's private folder SDL_GetPrefPath gives (neither has a usable
// HOME). Empty when there is none (reported): the progress is then kept in
// memory.
std::filesystem::path progressDirectory();

// On Android and iOS, where a program's standard error is seen by no one,
// sends what the game writes to std::cerr through SDL_Log (the system's log),
// a line at a time. The desktop keeps standard error as it is; `always` routes
// it there too (for tests).
void routeMessagesToSystemLog(bool always = false);
// Puts std::cerr back as it was before routeMessagesToSystemLog.
void restoreMessages();

// The system's warnings that the app may be ended without another word: it is
// being terminated, going to the background (where a phone ends apps it needs
// the memory of) or short of memory. Each is handed to `warned` at once, from
// an SDL event watch, on whichever thread the system sends it (Android: its UI
// thread), while the game's thread is between two ticks: the game's loop holds
// gameLock() while it handles events, ticks and draws.
enum class AppWarning { Terminating, EnteringBackground, LowMemory };
class AppWarnings {
 public:
  explicit AppWarnings(std::function<void(AppWarning)> warned);
  ~AppWarnings();
  AppWarnings(const AppWarnings&) = delete;
  AppWarnings& operator=(const AppWarnings&) = delete;

  // Held by the game's thread while it runs the game; a warning sent on the
  // same thread (the desktop, iOS) runs at once.
  static std::recursive_mutex& gameLock();

 private:
  friend struct AppWarningsWatch;
  std::function<void(AppWarning)> warned_;
};

}  // namespace ts
