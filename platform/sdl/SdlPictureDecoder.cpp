/*
 * Checks a picture's header, decodes its bytes with SDL_image and hands the pixels on as a shared
 * PictureData in premultiplied ARGB. The header is read first, so a refused picture never reaches
 * the decoder, and the size it gave is held against the decoded surface before the pixels are
 * converted. A refusal, a decoding error or a size mismatch gives a null handle.
 */
#include "SdlPictureDecoder.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <iostream>

namespace ts {
namespace {

// SDL's surface as premultiplied ARGB, the renderer's pixel form.
std::vector<std::uint32_t> premultiplied(SDL_Surface* loaded) {
  std::vector<std::uint32_t> out;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) return out;
  out.resize(static_cast<std::size_t>(argb->w) * argb->h);
  for (int y = 0; y < argb->h; ++y) {
    // Rows are found by pitch, which may exceed the width in bytes; the output is packed without
    // gaps.
    const auto* in = reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(argb->pixels) + y * argb->pitch);
    std::uint32_t* row = out.data() + static_cast<std::size_t>(y) * argb->w;
    for (int x = 0; x < argb->w; ++x) {
      const Uint32 p = in[x];
      const Uint32 a = p >> 24;
      // Rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100, and alpha 255 leaves the
      // colour as it is.
      auto mul = [a](Uint32 c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (mul((p >> 16) & 0xff) << 16) | (mul((p >> 8) & 0xff) << 8) | mul(p & 0xff);
    }
  }
  SDL_FreeSurface(argb);
  return out;
}

}  // namespace

PictureHandle SdlPictureDecoder::decode(std::string_view bytes, const std::string& origin) {
  PictureInfo info;
  std::string error;
  if (!readPictureHeader(bytes, info, error)) {
    std::cerr << "tightspot: refusing the picture from '" << origin << "': " << error << "\n";
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return nullptr;
  const char* type = info.format == PictureInfo::Format::Png ? "PNG" : "JPG";
  // The 1 makes SDL_image close rw, whether or not the decoding works.
  SDL_Surface* loaded = IMG_LoadTyped_RW(rw, 1, type);
  if (!loaded) {
    std::cerr << "tightspot: the picture from '" << origin << "' does not decode: " << IMG_GetError() << "\n";
    return nullptr;
  }
  PictureHandle picture;
  if (loaded->w != info.width || loaded->h != info.height) {
    std::cerr << "tightspot: the picture from '" << origin << "' decodes to another size than its header says\n";
  } else {
    auto pixels = premultiplied(loaded);
    if (!pixels.empty()) picture = std::make_shared<const PictureData>(info.width, info.height, std::move(pixels));
  }
  SDL_FreeSurface(loaded);
  return picture;
}

}  // namespace ts
