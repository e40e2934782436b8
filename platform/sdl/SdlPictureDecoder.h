#pragma once
// Decodes downloaded pictures with SDL_image: PNG or JPEG only, picked by the
// checked signature (never by what a server or a name says), size refused
// above the caps before decoding, and the decoded size checked against the
// header. Other formats SDL_image knows are never tried.
#include "../Picture.h"

namespace ts {

class SdlPictureDecoder : public PictureDecoder {
 public:
  PictureHandle decode(std::string_view bytes, const std::string& origin) override;
};

}  // namespace ts
