#pragma once
// A software window's frames on a local X server, double-buffered: two
// shared-memory images of the window's size (MIT-SHM). Presenting puts the
// changed boxes of one image (`XShmPutImage`) and flushes the request
// without waiting; the next frame is composed into the other image while the
// server copies. Before an image is written again the server must be done
// with it: each present first waits (`XSync`, a round trip that needs no
// event, so SDL's event pump on the same connection can take nothing it
// waits for) for the put before it — the other image's, one frame of
// composing ago, usually long done. A window under 1920 x 1080 has one image,
// put the same way and waited for when the next frame is about to be drawn
// into it (the tick and the events in between). Private to platform/sdl.
#include <SDL2/SDL.h>

#include <memory>

#include "Presenter.h"

namespace ts {

// The presenter of `window` (not owned; must outlive it), whose renderer is
// SDL's software renderer drawing into the window's own framebuffer; nullptr
// when the window is not on X11, the server is not local or has no MIT-SHM,
// the game was built without X11, or anything fails. Then SDL presents the
// framebuffer as before.
std::unique_ptr<Presenter> createX11Presenter(SDL_Window* window);

}  // namespace ts
