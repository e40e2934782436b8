// The picture header check on any bytes: a downloaded file is taken as a PNG
// or JPEG of a sane size or refused with a reason, never read past its end.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so the address sanitizer sees any read
  // past the end of what was downloaded.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ts::PictureInfo info;
  std::string error;
  if (ts::readPictureHeader(std::string_view(bytes.data(), bytes.size()), info, error)) {
    if (info.width <= 0 || info.height <= 0 || info.width > ts::MAX_PICTURE_SIDE ||
        info.height > ts::MAX_PICTURE_SIDE || size > ts::MAX_PICTURE_BYTES)
      std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
