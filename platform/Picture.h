#pragma once
// Pictures that come from outside the game (the promotion feed's downloads):
// checked by their first bytes before anything decodes them, held as shared,
// immutable pixels, and shown by a graphic that draws them stretched into its
// box.
//
// Only PNG and JPEG are ever decoded, chosen by the file's own signature
// whatever a server or a file name claims; the width and height are read from
// the header and refused above MAX_SIDE before a decoder sees the data. The
// decoding itself is a platform adapter's (SDL_image on the desktop); a
// headless run without one keeps a picture's size only, which is all the game
// logic needs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ArtLibrary.h"
#include "Graphic.h"

namespace ts {

struct PictureInfo {
  enum class Format { Png, Jpeg } format = Format::Png;
  int width = 0, height = 0;  // pixels
};

inline constexpr int MAX_PICTURE_SIDE = 2048;               // pixels, each way
inline constexpr std::size_t MAX_PICTURE_BYTES = 2u << 20;  // 2 MiB of file

// Reads the signature and the size of a PNG or JPEG file. Returns false with
// `error` set for anything else: another format (GIF, SVG, WebP, text), a
// truncated or malformed header, a size of 0 or above MAX_PICTURE_SIDE, or
// more than MAX_PICTURE_BYTES of data. Never reads past `bytes`.
bool readPictureHeader(std::string_view bytes, PictureInfo& info, std::string& error);

// A decoded picture: its size and its pixels, premultiplied ARGB, 32 bits
// each, row after row. `pixels` may be empty: a picture held by its size only.
// Shared by every graphic that shows it; never changed once made.
class PictureData {
 public:
  PictureData(int width, int height, std::vector<std::uint32_t> pixels = {});
  PictureData(const PictureData&) = delete;
  PictureData& operator=(const PictureData&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  bool hasPixels() const { return !pixels_.empty(); }
  // The art a PictureGraphic draws: one image shape over (0, 0, width, height).
  const ArtClass& art() const { return art_; }

 private:
  int width_, height_;
  std::vector<std::uint32_t> pixels_;
  ArtClass art_;
};

using PictureHandle = std::shared_ptr<const PictureData>;

// Turns downloaded bytes into a picture; nullptr (with a message on standard
// error naming `origin`) for bytes that are not a PNG or JPEG within the caps,
// or that do not decode.
class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;
  virtual PictureHandle decode(std::string_view bytes, const std::string& origin) = 0;
};

// Checks the header and keeps the size only: headless runs and tests.
class SizeOnlyPictureDecoder : public PictureDecoder {
 public:
  PictureHandle decode(std::string_view bytes, const std::string& origin) override;
};

// Shows a picture at its own size in pixels, from (0, 0); scale it (or set its
// width and height) to stretch it. Holds the picture; the pixels are shared.
class PictureGraphic : public Graphic {
 public:
  explicit PictureGraphic(PictureHandle picture);
  const PictureHandle& picture() const { return picture_; }

 private:
  PictureHandle picture_;
};

}  // namespace ts
