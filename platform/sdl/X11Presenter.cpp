#include "X11Presenter.h"

#ifdef TIGHTSPOT_X11_PRESENTER

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <array>
#include <cstring>
#include <iostream>
#include <string>

namespace ts {

namespace {

// Windows of this many pixels and more (1920 x 1080 and up) have two images.
// Below it the server's copy is short (about a third of a millisecond at
// 1280 x 720) and a second image would be memory for no measurable time: one
// image is put, and waited for only when the next frame is about to write it.
constexpr long TWO_IMAGES_FROM = 1920L * 1080;

// Errors of the requests made while the trap is set (Xlib's own handler
// would end the program).
int trappedErrors = 0;
int trapError(Display*, XErrorEvent*) {
  ++trappedErrors;
  return 0;
}

// A connection on this machine (a Unix socket): a server elsewhere cannot
// read our shared memory, and might even attach some other segment of its own
// machine with the same id.
bool localDisplay(Display* display) {
  const std::string name = DisplayString(display);
  return !name.empty() && (name[0] == ':' || name[0] == '/' || name.rfind("unix:", 0) == 0);
}

class X11Presenter : public Presenter {
 public:
  X11Presenter(SDL_Window* window, Display* display, ::Window xwindow)
      : window_(window), display_(display), xwindow_(xwindow) {}
  ~X11Presenter() override {
    release();
    if (gc_) XFreeGC(display_, gc_);
  }

  bool start() {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, xwindow_, &attributes)) return false;
    visual_ = attributes.visual;
    depth_ = attributes.depth;
    XGCValues values;
    values.graphics_exposures = False;
    gc_ = XCreateGC(display_, xwindow_, GCGraphicsExposures, &values);
    return gc_ != nullptr;
  }

  int buffers() const override { return used_; }

  Buffer acquire(SDL_Surface* output) override {
    if (!output) return {};
    // A surface whose pixels are not ours is SDL's, new (a resized window
    // gets a new one): its own pixels are given back when we are done.
    if (output != surface_ || !ours(output->pixels)) {
      surface_ = output;
      own_ = output->pixels;
    }
    Buffer b;
    if (output->w != width_ || output->h != height_) {
      destroyImages();
      if (!createImages(output->w, output->h)) return fail(output);
      b.lost = true;
    }
    const XImage* image = images_[next_].image;
    const SDL_PixelFormat* f = output->format;
    if (image->bytes_per_line != output->pitch || image->bits_per_pixel != 32 || f->BytesPerPixel != 4 ||
        image->red_mask != f->Rmask || image->green_mask != f->Gmask || image->blue_mask != f->Bmask ||
        image->byte_order != (SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst))
      return fail(output);
    // One image: the last put of it must be done before it is written again.
    if (used_ == 1 && putPending_) XSync(display_, False), putPending_ = false;
    output->pixels = image->data;
    b.index = next_;
    return b;
  }

  bool present(int index, const std::vector<SDL_Rect>& boxes) override {
    if (index < 0 || index >= used_ || !images_[static_cast<std::size_t>(index)].image) return false;
    // Two images: the put before this one read the other image, which the
    // next frame writes; it must be done before this returns.
    if (used_ == 2 && putPending_) XSync(display_, False);
    XImage* image = images_[static_cast<std::size_t>(index)].image;
    const SDL_Rect whole{0, 0, width_, height_};
    for (const SDL_Rect& box : boxes) {
      SDL_Rect r;
      if (!SDL_IntersectRect(&box, &whole, &r)) continue;
      XShmPutImage(display_, xwindow_, gc_, image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                   static_cast<unsigned>(r.h), False);
    }
    XFlush(display_);
    putPending_ = true;
    next_ = (index + 1) % used_;
    return true;
  }

  void release() override {
    // The window's surface, if it is still the one drawn into our images,
    // gets its own pixels back (SDL's surface is made anew on a resize, and
    // then holds its own already).
    SDL_Surface* now = SDL_GetWindowSurface(window_);
    if (now && ours(now->pixels)) now->pixels = own_;
    surface_ = nullptr;
    own_ = nullptr;
    destroyImages();
  }

 private:
  struct Image {
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool attached = false;  // the server has it too
  };

  bool ours(const void* pixels) const {
    for (const Image& i : images_)
      if (i.image && pixels == i.image->data) return true;
    return false;
  }

  Buffer fail(SDL_Surface* output) {
    if (ours(output->pixels)) output->pixels = own_;
    destroyImages();
    return {};
  }

  bool createImages(int w, int h) {
    width_ = w, height_ = h;
    used_ = static_cast<long>(w) * h >= TWO_IMAGES_FROM ? 2 : 1;
    for (int n = 0; n < used_; ++n) {
      Image& i = images_[static_cast<std::size_t>(n)];
      i.image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &i.shm,
                                static_cast<unsigned>(w), static_cast<unsigned>(h));
      if (!i.image) return false;
      // Readable and writable by this user alone (the server attaches it
      // through our connection).
      i.shm.shmid =
          shmget(IPC_PRIVATE, static_cast<std::size_t>(i.image->bytes_per_line) * i.image->height, IPC_CREAT | 0600);
      if (i.shm.shmid < 0) return false;
      void* at = shmat(i.shm.shmid, nullptr, 0);
      if (at == reinterpret_cast<void*>(-1)) {
        shmctl(i.shm.shmid, IPC_RMID, nullptr);
        i.shm.shmid = -1;
        return false;
      }
      i.shm.shmaddr = i.image->data = static_cast<char*>(at);
      i.shm.readOnly = False;
      trappedErrors = 0;
      XErrorHandler before = XSetErrorHandler(trapError);
      const bool attached = XShmAttach(display_, &i.shm) && (XSync(display_, False), trappedErrors == 0);
      XSetErrorHandler(before);
      // Gone as soon as both sides let go of it, whatever happens to us.
      shmctl(i.shm.shmid, IPC_RMID, nullptr);
      i.attached = attached;
      if (!attached) return false;
    }
    return true;
  }

  void destroyImages() {
    bool attached = false;
    for (Image& i : images_)
      if (i.attached) XShmDetach(display_, &i.shm), attached = true;
    if (attached) {
      XSync(display_, False);  // the server has let go of them (and read the last put)
    }
    for (Image& i : images_) {
      if (i.shm.shmaddr) shmdt(i.shm.shmaddr);
      if (i.image) {
        i.image->data = nullptr;  // not Xlib's to free
        XDestroyImage(i.image);
      }
      i = Image{};
    }
    width_ = height_ = 0;
    next_ = 0;
    used_ = 1;
    putPending_ = false;
  }

  SDL_Window* window_;  // not owned
  Display* display_;    // SDL's connection, not owned
  ::Window xwindow_;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  GC gc_ = nullptr;
  std::array<Image, 2> images_;
  int width_ = 0, height_ = 0;
  int used_ = 1;                    // images in use at this size
  int next_ = 0;                    // the image the next frame is composed into
  bool putPending_ = false;         // a put not yet known to be done
  SDL_Surface* surface_ = nullptr;  // the window's surface last drawn into our images (not owned)
  void* own_ = nullptr;             // its own pixels (SDL's framebuffer)
};

}  // namespace

std::unique_ptr<Presenter> createX11Presenter(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  if (!display || !localDisplay(display) || !XShmQueryExtension(display)) return nullptr;
  auto presenter = std::make_unique<X11Presenter>(window, display, info.info.x11.window);
  if (!presenter->start()) return nullptr;
  return presenter;
}

}  // namespace ts

#else

namespace ts {

std::unique_ptr<Presenter> createX11Presenter(SDL_Window*) {
  return nullptr;
}

}  // namespace ts

#endif
