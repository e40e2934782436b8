/*
 * Turns the feed's text into lists of pictures for one device and category. The size, the syntax
 * and the nesting are checked in that order, and a failure there returns a feed whose read is
 * still false, with the reason in problems. After that a Reader makes one pass for the big lists
 * and one for the mini lists, adding to the same PromoFeed; a bad image is noted and skipped
 * without stopping the pass.
 */
#include "PromoFeed.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <pugixml.hpp>

#include "../platform/Http.h"

namespace {

constexpr std::size_t MAX_TITLE = 200;

std::string lower(std::string_view s) {
  std::string out(s);
  // The character is taken as unsigned because tolower is undefined for negative values other than
  // EOF, which bytes above 127 can be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Deepest nesting of elements, walked without recursion.
std::size_t depthOf(const pugi::xml_node& top) {
  // depth counts the ancestors of n below top, so an element at depth 0 is one level deep. An
  // image inside root, ads, ad and cat gives 5; text nodes add nothing.
  std::size_t depth = 0, deepest = 0;
  pugi::xml_node n = top.first_child();
  while (n) {
    if (n.type() == pugi::node_element) deepest = std::max(deepest, depth + 1);
    if (n.first_child()) {
      ++depth;
      n = n.first_child();
      continue;
    }
    // With no sibling left, climb until an ancestor has one; coming back to top means the whole
    // tree has been walked.
    while (n && !n.next_sibling()) {
      n = n.parent();
      if (n == top) return deepest;
      --depth;
    }
    if (n) n = n.next_sibling();
  }
  return deepest;
}

// DELAY as a whole number of seconds; 0 when missing or not a number.
int delayOf(const pugi::xml_node& ad) {
  const pugi::xml_attribute a = ad.attribute("DELAY");
  if (!a) return 0;
  const char* text = a.value();
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  while (end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  // The entire value must be a number, apart from spaces around it: "5 " gives 5, "5s" gives 0.
  if (end == text || (end && *end != '\0') || !std::isfinite(v)) return 0;
  // Clamped before the cast, since converting a double outside int's range is undefined. A
  // negative delay stays negative.
  return static_cast<int>(std::trunc(std::clamp(v, -1e6, 1e6)));
}

bool matches(const pugi::xml_node& n, const char* attribute, const std::string& expected) {
  const pugi::xml_attribute a = n.attribute(attribute);
  return a && expected == a.value();
}

class Reader {
 public:
  Reader(const PromoFilter& filter, PromoFeed& feed) : filter_(filter), feed_(feed) {}

  // The images of one matching `cat`, by the title rule, within the cap.
  std::vector<PromoImage> images(const pugi::xml_node& cat, std::size_t& taken) {
    // taken belongs to the calling pass and runs on from one cat to the next, so the cap covers
    // all lists of a kind together.
    std::vector<PromoImage> list;
    const std::string own = lower(filter_.gameName);
    for (const pugi::xml_node& image : cat.children("image")) {
      PromoImage entry{image.attribute("TITLE").value(), image.attribute("URL").value(),
                       image.attribute("LINK").value()};
      if (!image.attribute("TITLE") || entry.TITLE.size() > MAX_TITLE) {
        feed_.problems.push_back("an image without a proper TITLE");
        continue;
      }
      // Neither noted as a problem nor counted against the cap.
      if (lower(entry.TITLE) == own) continue;  // this game's own entry
      if (!ts::isDownloadUrl(entry.URL)) {
        feed_.problems.push_back("image '" + entry.TITLE + "': URL is not an https address");
        continue;
      }
      if (!ts::isDownloadUrl(entry.LINK) || lower(entry.LINK.substr(0, 8)) != "https://") {
        feed_.problems.push_back("image '" + entry.TITLE + "': LINK is not an https address");
        continue;
      }
      // Only this cat's list ends here, and what it already holds is kept. A later cat still gets
      // its own list, empty once the cap is reached.
      if (taken >= MAX_PICTURES) {
        feed_.problems.push_back("more than " + std::to_string(MAX_PICTURES) + " pictures of a kind");
        break;
      }
      ++taken;
      list.push_back(std::move(entry));
    }
    return list;
  }

  bool activeForDevice(const pugi::xml_node& ad) const {
    return matches(ad, "TYPE", filter_.device) && matches(ad, "ACTIVE", "true");
  }

  void big(const pugi::xml_node& root) {
    std::size_t taken = 0;
    for (const pugi::xml_node& ads : root.children("ads"))
      for (const pugi::xml_node& ad : ads.children("ad")) {
        if (!activeForDevice(ad)) continue;
        for (const pugi::xml_node& cat : ad.children("cat"))
          if (matches(cat, "NAME", filter_.category)) feed_.bigLists.push_back(images(cat, taken));
      }
  }

  void mini(const pugi::xml_node& root) {
    std::size_t taken = 0;
    for (const pugi::xml_node& ads : root.children("miniads"))
      for (const pugi::xml_node& ad : ads.children("ad")) {
        if (!activeForDevice(ad)) continue;
        // Set before any cat is looked at, so an active entry counts even when none of its
        // categories match.
        feed_.miniActive = true;
        feed_.delayMiniAds = delayOf(ad);
        for (const pugi::xml_node& cat : ad.children("cat"))
          if (matches(cat, "NAME", filter_.category)) feed_.miniLists.push_back(images(cat, taken));
      }
  }

 private:
  const PromoFilter& filter_;
  PromoFeed& feed_;
};

}  // namespace

PromoFeed parsePromoFeed(std::string_view document, const PromoFilter& filter) {
  PromoFeed feed;
  if (document.size() > ts::MAX_FEED_BYTES) {
    feed.problems.push_back("larger than " + std::to_string(ts::MAX_FEED_BYTES) + " bytes");
    return feed;
  }
  pugi::xml_document doc;
  // The default options: no document type is read, so no entity of its own
  // is ever expanded.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(document.data(), document.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    feed.problems.push_back(std::string("not well-formed XML: ") + parsed.description() + " at byte " +
                            std::to_string(parsed.offset));
    return feed;
  }
  if (depthOf(doc) > MAX_DEPTH) {
    feed.problems.push_back("nested deeper than " + std::to_string(MAX_DEPTH) + " elements");
    return feed;
  }
  // The root element's name is not checked. A document without matching entries is still accepted,
  // with empty results.
  const pugi::xml_node root = doc.document_element();
  feed.read = true;
  Reader reader(filter, feed);
  reader.big(root);
  reader.mini(root);
  return feed;
}
