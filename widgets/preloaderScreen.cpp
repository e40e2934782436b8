#include "preloaderScreen.h"

preloaderScreen::preloaderScreen() : ts::Graphic("preloaderScreen") {
  if (ts::Graphic* b = bar()) b->visible = false;  // it paces, it is never seen
}

void registerpreloaderScreen() {
  ts::Graphic::registerClass("preloaderScreen", [] { return std::make_unique<preloaderScreen>(); });
}
