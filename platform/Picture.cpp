/*
 * Finds a picture's format and size from its headers, without decoding pixels, and wraps pictures
 * as art a Graphic can show. readPictureHeader() picks the PNG or JPEG reader by signature, then
 * holds both to the same size limits. A PictureData builds one-frame art whose single image shape
 * points back to it, and PictureGraphic keeps the handle of the picture it shows.
 */
#include "Picture.h"

#include <algorithm>
#include <cassert>
#include <iostream>

namespace ts {
namespace {

// The caller must have checked that at + bytes lies within b. The bytes 0x01 0x2c give 300.
std::uint32_t bigEndian(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

bool readPngSize(std::string_view b, std::uint32_t& w, std::uint32_t& h, std::string& error) {
  // Signature, then the IHDR chunk: length 13, type, width, height.
  if (b.size() < 24 || bigEndian(b, 8, 4) != 13 || b.substr(12, 4) != "IHDR") {
    error = "PNG without a proper IHDR header";
    return false;
  }
  w = bigEndian(b, 16, 4);
  h = bigEndian(b, 20, 4);
  return true;
}

// Walks the markers up to the first start-of-frame, which holds the size.
bool readJpegSize(std::string_view b, std::uint32_t& w, std::uint32_t& h, std::string& error) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xff) break;
    const unsigned char marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xd9 || marker == 0xda) break;  // end, or scan data before any frame header
    const std::uint32_t length = bigEndian(b, at + 2, 2);
    if (length < 2) break;
    // 0xc4, 0xc8 and 0xcc lie within the range but are not frame headers.
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      // The length counts its own two bytes, then one of precision, two of height and two of
      // width: 7, or 9 with the marker.
      if (length < 7 || at + 9 > b.size()) break;
      h = bigEndian(b, at + 5, 2);
      w = bigEndian(b, at + 7, 2);
      return true;
    }
    // The length leaves out the two marker bytes: from 2 with length 16, the next marker is at 20.
    at += 2 + length;
  }
  error = "JPEG without a readable frame header";
  return false;
}

}  // namespace

// On failure info.format may already be set, while the width and height are left as they were.
bool readPictureHeader(std::string_view b, PictureInfo& info, std::string& error) {
  if (b.size() > MAX_PICTURE_BYTES) {
    error = "larger than " + std::to_string(MAX_PICTURE_BYTES) + " bytes";
    return false;
  }
  std::uint32_t w = 0, h = 0;
  static constexpr std::string_view PNG_SIGNATURE{"\x89PNG\r\n\x1a\n", 8};
  if (b.size() >= 8 && b.substr(0, 8) == PNG_SIGNATURE) {
    info.format = PictureInfo::Format::Png;
    if (!readPngSize(b, w, h, error)) return false;
  } else if (b.size() >= 3 && b.substr(0, 3) == std::string_view("\xff\xd8\xff", 3)) {
    info.format = PictureInfo::Format::Jpeg;
    if (!readJpegSize(b, w, h, error)) return false;
  } else {
    error = "neither a PNG nor a JPEG file";
    return false;
  }
  if (w == 0 || h == 0 || w > MAX_PICTURE_SIDE || h > MAX_PICTURE_SIDE) {
    error = "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels (at most " +
            std::to_string(MAX_PICTURE_SIDE) + " each way)";
    return false;
  }
  info.width = static_cast<int>(w);
  info.height = static_cast<int>(h);
  return true;
}

PictureData::PictureData(int width, int height, std::vector<std::uint32_t> pixels)
    : width_(std::max(0, width)), height_(std::max(0, height)), pixels_(std::move(pixels)) {
  // Pixels are either absent or exactly width x height. A mismatch stops a build with asserts; in
  // others the pixels are dropped and the size stays.
  assert(pixels_.empty() || pixels_.size() == static_cast<std::size_t>(width_) * height_);
  if (!pixels_.empty() && pixels_.size() != static_cast<std::size_t>(width_) * height_) pixels_.clear();
  art_.name = "Picture";
  Shape s;
  s.kind = Shape::Kind::Image;
  s.w = width_;
  s.h = height_;
  // The shape holds this object's address, so the picture must stay where it was built.
  s.picture = this;
  art_.shapes.push_back(std::move(s));
  art_.frameBounds.push_back(Rect{0, 0, static_cast<double>(width_), static_cast<double>(height_)});
  art_.heldFrames.push_back(1);
  art_.clickThrough = false;
}

PictureHandle SizeOnlyPictureDecoder::decode(std::string_view bytes, const std::string& origin) {
  PictureInfo info;
  std::string error;
  if (!readPictureHeader(bytes, info, error)) {
    std::cerr << "tightspot: refusing the picture from '" << origin << "': " << error << "\n";
    return nullptr;
  }
  return std::make_shared<const PictureData>(info.width, info.height);
}

namespace {
const PictureHandle& emptyPicture() {
  static const PictureHandle none = std::make_shared<const PictureData>(0, 0);
  return none;
}
}  // namespace

// The base is built first, so it reads the picture before the move empties the handle. A null
// handle, as from a refused decode(), shows the shared 0 x 0 picture.
PictureGraphic::PictureGraphic(PictureHandle picture)
    : Graphic(picture ? picture->art() : emptyPicture()->art()),
      picture_(picture ? std::move(picture) : emptyPicture()) {}

}  // namespace ts
