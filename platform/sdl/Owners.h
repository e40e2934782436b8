#pragma once
// Owners of the renderer's SDL and cairo objects: each released by its own
// library's call when its owner goes. An Image may be shared: share() takes one
// more of cairo's references to the same surface.
#include <SDL2/SDL.h>
#include <cairo.h>

#include <memory>

namespace ts {

struct CairoSurfaceRelease {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct SdlTextureRelease {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct SdlSurfaceRelease {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct SdlRendererRelease {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

using Image = std::unique_ptr<cairo_surface_t, CairoSurfaceRelease>;  // a cairo surface
using Context = std::unique_ptr<cairo_t, CairoContextRelease>;
using Texture = std::unique_ptr<SDL_Texture, SdlTextureRelease>;
using Surface = std::unique_ptr<SDL_Surface, SdlSurfaceRelease>;
using OwnedRenderer = std::unique_ptr<SDL_Renderer, SdlRendererRelease>;

// Another owner of the same cairo surface (empty for nullptr).
inline Image share(cairo_surface_t* s) {
  return Image(s ? cairo_surface_reference(s) : nullptr);
}

}  // namespace ts
