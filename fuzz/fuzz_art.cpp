// The art loader on any text: a document is taken or refused with an
// ArtError, never a crash; each class it takes can be made into a graphic.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/ArtLibrary.h"
#include "platform/Graphic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Kept until the next input, since the graphics' library is set to it.
  static std::unique_ptr<ts::ArtLibrary> library;
  library = std::make_unique<ts::ArtLibrary>();
  ts::Graphic::setLibrary(library.get());
  try {
    library->loadText(text, "fuzz");
  } catch (const ts::ArtError&) {
    return 0;
  }
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object() || !doc.contains("classes") || !doc["classes"].is_object()) return 0;
  for (const auto& [name, definition] : doc["classes"].items()) {
    try {
      std::unique_ptr<ts::Graphic> g = ts::Graphic::create(name);
      g->gotoAndStop(g->totalFrames());
      (void)g->getBounds(nullptr);
    } catch (const ts::ArtError&) {
      // A child of an unknown class is refused when made.
    }
  }
  return 0;
}
