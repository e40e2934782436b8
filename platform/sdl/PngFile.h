#pragma once
// Writing a picture as a PNG file all at once: encoded in memory, written to a
// temporary file beside the target, flushed to disk and renamed over it, so a
// full disk or a failed write leaves no cut-short picture and is reported.
#include <string>

struct SDL_Surface;

namespace ts {

// False, with `error` saying why, when the file could not be written whole;
// the target is then as it was. A target that is there and is not a regular
// file (a device such as /dev/full) is refused and left alone.
bool savePngFile(SDL_Surface* surface, const std::string& path, std::string& error);

}  // namespace ts
