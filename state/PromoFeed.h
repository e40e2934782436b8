#pragma once
// The promotion feed: an XML document from the maker's server listing, per
// device type and game category, promotion pictures and the links they lead
// to. It comes from a server the game does not control, so it is read as
// hostile: a document larger than MAX_FEED_BYTES, not well-formed, or nested
// deeper than MAX_DEPTH is refused whole; an `image` without a `TITLE`, or
// whose `URL` is not a download address (isDownloadUrl) or whose `LINK` is not
// an https address, is skipped. No entity is expanded beyond XML's five
// predefined ones and character references; a document type declaration is
// never read. At most MAX_PICTURES entries of each kind are kept.
//
//   <root>
//     <ads><ad TYPE="android" ACTIVE="true"><cat NAME="car-bike">
//       <image TITLE="..." URL="https://..." LINK="https://..."/>
//     </cat></ad></ads>
//     <miniads><ad TYPE="android" ACTIVE="true" DELAY="5"><cat NAME="car-bike">
//       <image .../>
//     </cat></ad></miniads>
//   </root>
//
// TYPE, ACTIVE and NAME are compared exactly; TITLE without regard to letter
// case (the game's own entry is left out). DELAY is read as a number cut to
// whole seconds; missing or not a number, it is 0.
#include <string>
#include <string_view>
#include <vector>

struct PromoImage {
  std::string TITLE, URL, LINK;
};

// What one start takes from the feed, in document order. Each matching `cat`
// is one list; the game restarts its downloads with every list.
struct PromoFeed {
  bool read = false;  // the document was accepted
  std::vector<std::vector<PromoImage>> bigLists;
  bool miniActive = false;  // an active mini entry for this device
  int delayMiniAds = 0;     // seconds, from the last such entry
  std::vector<std::vector<PromoImage>> miniLists;
  std::vector<std::string> problems;  // what was refused or skipped, for messages
};

struct PromoFilter {
  std::string device;    // TYPE_DEVICE
  std::string category;  // TYPE_CATEGORY
  std::string gameName;  // this game's own title
};

inline constexpr std::size_t MAX_DEPTH = 32;
inline constexpr std::size_t MAX_PICTURES = 16;  // of each kind, over all lists

PromoFeed parsePromoFeed(std::string_view document, const PromoFilter& filter);
