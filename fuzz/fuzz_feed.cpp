// The promotion feed reader on any document: whatever the maker's server (or
// someone in its place) sends, the reader refuses it or keeps only entries
// that are safe to fetch and to open, and never more of them than its caps.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Http.h"
#include "state/PromoFeed.h"

namespace {

bool startsWithHttps(std::string_view url) {
  if (url.size() < 8) return false;
  for (std::size_t i = 0; i < 8; ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != "https://"[i]) return false;
  return true;
}

void check(const std::vector<std::vector<PromoImage>>& lists) {
  std::size_t pictures = 0;
  for (const auto& list : lists)
    for (const PromoImage& image : list) {
      ++pictures;
      if (!ts::isDownloadUrl(image.URL) || !startsWithHttps(image.LINK)) std::abort();
    }
  if (pictures > MAX_PICTURES) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const PromoFilter filter{"android", "car-bike", "Tight Spot"};
  const PromoFeed feed = parsePromoFeed(document, filter);
  if (!feed.read && (!feed.bigLists.empty() || !feed.miniLists.empty() || feed.miniActive)) std::abort();
  check(feed.bigLists);
  check(feed.miniLists);
  return 0;
}
