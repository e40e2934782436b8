#include "PngFile.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_rwops.h>
#include <sys/stat.h>

#include <span>
#include <vector>

#include "../AtomicFile.h"

namespace ts {
namespace {

// An SDL stream that appends what is written to a growing buffer.
SDL_RWops* bufferStream(std::vector<unsigned char>& out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &out;
  rw->size = [](SDL_RWops* self) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::vector<unsigned char>*>(self->hidden.unknown.data1)->size());
  };
  rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return SDL_SetError("not seekable"); };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
    auto& buffer = *static_cast<std::vector<unsigned char>*>(self->hidden.unknown.data1);
    const auto* bytes = static_cast<const unsigned char*>(data);
    buffer.insert(buffer.end(), bytes, bytes + size * count);
    return count;
  };
  rw->close = [](SDL_RWops* self) -> int {
    SDL_FreeRW(self);
    return 0;
  };
  return rw;
}

}  // namespace

bool savePngFile(SDL_Surface* surface, const std::string& path, std::string& error) {
  const auto failed = [&](const std::string& why) {
    error = "cannot write '" + path + "': " + why;
    return false;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return failed("it is not a regular file");

  std::vector<unsigned char> png;
  SDL_RWops* stream = bufferStream(png);
  if (!stream) return failed(SDL_GetError());
  if (IMG_SavePNG_RW(surface, stream, 1) != 0 || png.empty()) return failed(SDL_GetError());

  // A picture is as readable as any file the user makes.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  AtomicWriteOptions options;
  options.mode = 0666 & ~mask;
  const AtomicWriteResult written =
      writeFileAtomically(path, std::as_bytes(std::span<const unsigned char>(png)), options);
  // The picture is whole on disk once renamed; a folder that cannot be
  // flushed loses it only to a crash, as any file the system writes.
  if (!written.ok() && written.fault != AtomicWriteFault::FOLDER_FLUSH)
    return failed(written.systemError.empty() ? "the disk may be full" : written.systemError);
  return true;
}

}  // namespace ts
