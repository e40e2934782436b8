#pragma once
// preloaderScreen: the first thing shown, while the game loads. Its
// `loadingLogo` is what the player sees; its `preloaderBar` (one frame per
// percent) paces the preloader and is hidden from the first frame on.
#include "../platform/Graphic.h"

class preloaderScreen : public ts::Graphic {
 public:
  preloaderScreen();
  // The pacing bar, or nullptr when the art has none.
  ts::Graphic* bar() const { return child("preloaderBar"); }
};

// Binds the class name "preloaderScreen" to this widget. Called once by Main.
void registerpreloaderScreen();
