/*
 * Gates links on their way to the platform's launchUrl: openUrl passes on only what isWebUrl
 * accepts, and records it first.
 */
#include "Platform.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace ts {

bool Platform::isWebUrl(const std::string& url) {
  auto lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool scheme = lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
  if (!scheme) return false;
  // No control characters or spaces: the URL goes to another program whole.
  return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

bool Platform::openUrl(const std::string& url) {
  if (!isWebUrl(url)) {
    std::cerr << "tightspot: refusing to open '" << url << "': only http and https links are opened\n";
    return false;
  }
  // launchUrl returns nothing, so these record URLs handed on, not pages known to have opened.
  lastUrl_ = url;
  opened_.push_back(url);
  launchUrl(url);
  return true;
}

}  // namespace ts
