// The promotion feed and its pictures as they come from a server the game
// does not control: the feed reader, the picture header check and the
// download address rule, each over a table of valid and hostile inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Http.h"
#include "platform/Picture.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "state/PromoFeed.h"

namespace {

// TYPE is compared letter for letter, so "Android" finds nothing. The game's own title is compared
// without case, so "tIGHT sPOT" is still taken for this game's entry and left out.
const PromoFilter FILTER{"android", "car-bike", "Tight Spot"};
const std::filesystem::path SAMPLES = std::filesystem::path(TIGHTSPOT_TEST_DIR) / "fixtures" / "promo";

// A file that cannot be opened gives an empty string and no error here, so a missing fixture shows
// up as a failed check in the test that reads it. Binary mode keeps the picture bytes as they are
// on disk.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The values are pasted in without escaping, so a quote or a < in them would break the document.
// The entity row depends on this: its title "&c;" has to reach the parser as a reference.
std::string image(const std::string& title, const std::string& url = "https://h.example/p.png",
                  const std::string& link = "https://store.example/g") {
  return "<image TITLE=\"" + title + "\" URL=\"" + url + "\" LINK=\"" + link + "\"/>";
}

// The attributes go on both the big and the mini entry, so one wrong TYPE or ACTIVE switches off
// both. DELAY is on the mini entry only. Without mini images that entry is still there and active,
// which is why a row that passes only big images expects miniActive true and a delay of 3.
std::string feed(const std::string& bigImages, const std::string& miniImages = "",
                 const std::string& adAttributes = "TYPE=\"android\" ACTIVE=\"true\"", const std::string& delay = "3") {
  return "<root><ads><ad " + adAttributes + "><cat NAME=\"car-bike\">" + bigImages + "</cat></ad></ads><miniads><ad " +
         adAttributes + " DELAY=\"" + delay + "\"><cat NAME=\"car-bike\">" + miniImages +
         "</cat></ad></miniads></root>";
}

std::vector<std::string> titles(const std::vector<PromoImage>& list) {
  std::vector<std::string> out;
  for (const auto& i : list) out.push_back(i.TITLE);
  return out;
}

TEST(PromoFeed, TheSampleFeedListsTheOtherGamesForThisDeviceAndCategory) {
  const PromoFeed f = parsePromoFeed(readFile(SAMPLES / "reclm" / "mobilegames.xml"), FILTER);
  ASSERT_TRUE(f.read);
  ASSERT_EQ(f.bigLists.size(), 1u);  // the ios entry and the strategy category are not this game's
  EXPECT_EQ(titles(f.bigLists[0]), (std::vector<std::string>{"Harbor Haul", "Kart Canyon", "Moto Ridge"}));
  EXPECT_EQ(f.bigLists[0][1].LINK, "https://play.google.com/store/apps/details?id=com.example.kartcanyon");
  EXPECT_TRUE(f.miniActive);
  EXPECT_EQ(f.delayMiniAds, 4);
  ASSERT_EQ(f.miniLists.size(), 1u);
  EXPECT_EQ(f.miniLists[0].size(), 3u);
  EXPECT_TRUE(f.problems.empty());
}

// In big, {} means that no category matched, while {{}} means that one matched and no image in it
// was kept. The reader keeps these apart: another device gives {}, a category with only this
// game's own title gives {{}}.
struct FeedCase {
  const char* what;
  std::string document;
  bool read;
  std::vector<std::vector<std::string>> big;  // titles per list
  bool miniActive;
  int delay;
};

TEST(PromoFeed, ValidAndHostileDocuments) {
  // Too deep a document is refused as a whole: in the 30,000 row a good feed stands before the
  // nesting, and still no list comes back.
  std::string nested;
  for (int i = 0; i < 30000; ++i) nested += "<a>";
  for (int i = 0; i < 30000; ++i) nested += "</a>";
  std::string nested50k;
  for (int i = 0; i < 50000; ++i) nested50k += "<a>";
  for (int i = 0; i < 50000; ++i) nested50k += "</a>";
  // One more than the 16 a list keeps. The expected titles run from "Game 0" to "Game 15", so it
  // is the last image that is dropped.
  std::string seventeen;
  for (int i = 0; i < 17; ++i) seventeen += image("Game " + std::to_string(i));
  std::vector<std::string> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back("Game " + std::to_string(i));
  // Expanded, a is 10 letters, b is eight of those or 80, and c is eight of those or 640. The row
  // expects the title to stay the three characters "&c;", with the rest of the document read as
  // usual.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>" +
      feed(image("&c;"));
  // Many rows put a good image "B" after a refused one, to show that the refusal costs only that
  // image and not the list or the document. Of the delay the whole part is kept: 2.9 gives 2, -3
  // stays -3, and text gives 0.
  const FeedCase cases[] = {
      {"own title in another letter case", feed(image("tIGHT sPOT")), true, {{}}, true, 3},
      {"own title among others", feed(image("TIGHT SPOT") + image("Kart Canyon")), true, {{"Kart Canyon"}}, true, 3},
      {"ACTIVE differs in case only",
       feed(image("A"), image("B"), "TYPE=\"android\" ACTIVE=\"True\""),
       true,
       {},
       false,
       0},
      {"TYPE differs in case only",
       feed(image("A"), image("B"), "TYPE=\"Android\" ACTIVE=\"true\""),
       true,
       {},
       false,
       0},
      {"another device", feed(image("A"), image("B"), "TYPE=\"ios\" ACTIVE=\"true\""), true, {}, false, 0},
      {"not well-formed",
       "<root><ads><ad TYPE=\"android\" ACTIVE=\"true\"><cat NAME=\"car-bike\">",
       false,
       {},
       false,
       0},
      {"not XML at all", "\x89PNG\r\n\x1a\n binary", false, {}, false, 0},
      {"empty", "", false, {}, false, 0},
      {"10 MiB", feed(image("A") + std::string(10u << 20, ' ')), false, {}, false, 0},
      {"30,000 deep", "<root>" + feed(image("A")) + nested + "</root>", false, {}, false, 0},
      {"50,000 deep", "<root>" + nested50k + "</root>", false, {}, false, 0},
      {"entities of its own are not expanded", laughs, true, {{"&c;"}}, true, 3},
      {"image without TITLE",
       feed("<image URL=\"https://h.example/a.png\" LINK=\"https://s.example/a\"/>" + image("B")),
       true,
       {{"B"}},
       true,
       3},
      {"image without URL",
       feed("<image TITLE=\"A\" LINK=\"https://s.example/a\"/>" + image("B")),
       true,
       {{"B"}},
       true,
       3},
      {"image without LINK",
       feed("<image TITLE=\"A\" URL=\"https://h.example/a.png\"/>" + image("B")),
       true,
       {{"B"}},
       true,
       3},
      {"picture from a file", feed(image("A", "file:///etc/passwd") + image("B")), true, {{"B"}}, true, 3},
      {"picture over ftp", feed(image("A", "ftp://h.example/a.png") + image("B")), true, {{"B"}}, true, 3},
      {"picture as data", feed(image("A", "data:image/png;base64,AAAA") + image("B")), true, {{"B"}}, true, 3},
      {"picture over plain http elsewhere",
       feed(image("A", "http://h.example/a.png") + image("B")),
       true,
       {{"B"}},
       true,
       3},
      {"picture over http on this machine", feed(image("A", "http://127.0.0.1:8765/a.png")), true, {{"A"}}, true, 3},
      {"link to javascript",
       feed(image("A", "https://h.example/a.png", "javascript:alert(1)") + image("B")),
       true,
       {{"B"}},
       true,
       3},
      {"link with a scheme of its own",
       feed(image("A", "https://h.example/a.png", "market://details?id=x") + image("B")),
       true,
       {{"B"}},
       true,
       3},
      {"link over plain http",
       feed(image("A", "https://h.example/a.png", "http://s.example/a") + image("B")),
       true,
       {{"B"}},
       true,
       3},
      {"more than 16 pictures", feed(seventeen), true, {sixteen}, true, 3},
      {"two matching categories restart the list",
       "<root><ads><ad TYPE=\"android\" ACTIVE=\"true\"><cat NAME=\"car-bike\">" + image("A") + image("B") +
           "</cat><cat NAME=\"car-bike\">" + image("C") + "</cat></ad></ads></root>",
       true,
       {{"A", "B"}, {"C"}},
       false,
       0},
      {"DELAY not a number",
       feed(image("A"), image("B"), "TYPE=\"android\" ACTIVE=\"true\"", "soon"),
       true,
       {{"A"}},
       true,
       0},
      {"DELAY with a fraction",
       feed(image("A"), image("B"), "TYPE=\"android\" ACTIVE=\"true\"", "2.9"),
       true,
       {{"A"}},
       true,
       2},
      {"DELAY below 0",
       feed(image("A"), image("B"), "TYPE=\"android\" ACTIVE=\"true\"", "-3"),
       true,
       {{"A"}},
       true,
       -3},
  };
  for (const FeedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PromoFeed f = parsePromoFeed(c.document, FILTER);
    EXPECT_EQ(f.read, c.read);
    std::vector<std::vector<std::string>> big;
    for (const auto& list : f.bigLists) big.push_back(titles(list));
    EXPECT_EQ(big, c.big);
    EXPECT_EQ(f.miniActive, c.miniActive);
    EXPECT_EQ(f.delayMiniAds, c.delay);
    // A refused document has to say why. For one that is read, the problems are not checked,
    // whether or not an image was dropped.
    if (!c.read) {
      EXPECT_FALSE(f.problems.empty());
    }
  }
}

// Activity and delay come from the ad entry, the list from the category inside it. A caller
// therefore cannot take miniActive as a promise that miniLists has an element to index.
TEST(PromoFeed, AMiniEntryWithoutThisCategoryIsActiveWithNoList) {
  const PromoFeed f =
      parsePromoFeed("<root><miniads><ad TYPE=\"android\" ACTIVE=\"true\" DELAY=\"5\"><cat NAME=\"strategy\">" +
                         image("A") + "</cat></ad></miniads></root>",
                     FILTER);
  EXPECT_TRUE(f.miniActive);
  EXPECT_EQ(f.delayMiniAds, 5);
  EXPECT_TRUE(f.miniLists.empty());
}

// Makes the first 33 bytes of a PNG: 16 up to and with the chunk name, 8 for the size, 5 more, and
// the 4 letters "crc!", which are not a computed checksum. The literals hold zero bytes, so their
// lengths are given; without that a string would end at the first zero.
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
  std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // Width, then height, each with its highest byte first as PNG has it: 2049 is 0x801 and becomes
  // 00 00 08 01.
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
  return s + std::string("\x08\x06\0\0\0", 5) + "crc!";
}

TEST(PictureHeader, OnlyPngAndJpegWithinTheCapsPass) {
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    int width, height;
  };
  // The caps are tried one at a time: 2049 fails beside a small height, and the file over 2 MiB
  // has a good 100 x 100 header, so only its length can refuse it. The truncated PNG stops at byte
  // 20, after the width and before the height. A width of 0x80000001 would turn negative in a
  // signed 32-bit number.
  const Case cases[] = {
      {"sample PNG", readFile(SAMPLES / "pictures" / "kart-canyon.png"), true, 900, 700},
      {"sample JPEG", readFile(SAMPLES / "pictures" / "harbor-haul.jpg"), true, 900, 700},
      {"PNG header at the cap", pngHeader(2048, 2048), true, 2048, 2048},
      {"PNG claiming 100000 x 100000", pngHeader(100000, 100000), false, 0, 0},
      {"PNG claiming 2049 wide", pngHeader(2049, 10), false, 0, 0},
      {"PNG of width 0", pngHeader(0, 10), false, 0, 0},
      {"PNG width above 2^31", pngHeader(0x80000001u, 10), false, 0, 0},
      {"truncated PNG", pngHeader(100, 100).substr(0, 20), false, 0, 0},
      {"GIF named .png", "GIF89a\x10\0\x10\0\x80\0\0", false, 0, 0},
      {"SVG named .png", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>", false, 0, 0},
      {"JPEG without a frame header", std::string("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xff\xd9", 22),
       false, 0, 0},
      {"JPEG marker length running off the end", std::string("\xff\xd8\xff\xe0\xff\xff", 6), false, 0, 0},
      {"empty", "", false, 0, 0},
      {"larger than 2 MiB", pngHeader(100, 100) + std::string(2u << 20, '\0'), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ts::PictureInfo info;
    std::string error;
    // The reason is printed if a good row is refused, and a refused row must have set one.
    EXPECT_EQ(ts::readPictureHeader(c.bytes, info, error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(info.width, c.width);
      EXPECT_EQ(info.height, c.height);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(PictureDecoder, DecodesTheSamplesToTheirHeaderSizeAndRefusesTheRest) {
  ts::SdlPictureDecoder decoder;
  for (const char* file : {"kart-canyon.png", "harbor-haul.jpg", "mini-moto-ridge.jpg"}) {
    SCOPED_TRACE(file);
    const std::string bytes = readFile(SAMPLES / "pictures" / file);
    ts::PictureInfo info;
    std::string error;
    ASSERT_TRUE(ts::readPictureHeader(bytes, info, error));
    const ts::PictureHandle p = decoder.decode(bytes, file);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width(), info.width);
    EXPECT_EQ(p->height(), info.height);
    ASSERT_TRUE(p->hasPixels());
    EXPECT_EQ(p->pixels()[0] >> 24, 0xffu);  // the cards are opaque
  }
  // A PNG cut after its header passes the check and still does not decode.
  const std::string cut = readFile(SAMPLES / "pictures" / "kart-canyon.png").substr(0, 200);
  // A failed decode gives an empty handle, not the part of the picture read so far.
  EXPECT_FALSE(decoder.decode(cut, "cut.png"));
  EXPECT_FALSE(decoder.decode("GIF89a\x10\0\x10\0\x80\0\0", "gif.png"));
  // Without a decoder the size alone is kept.
  ts::SizeOnlyPictureDecoder sizeOnly;
  // These 33 bytes hold no image data, so the width can come only from the header. The handle is
  // valid but has no pixels, hence code that reads pixels() has to ask hasPixels() first, as the
  // loop above does.
  const ts::PictureHandle p = sizeOnly.decode(pngHeader(300, 200), "header.png");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width(), 300);
  EXPECT_FALSE(p->hasPixels());
}

TEST(DownloadUrl, HttpsAnywhereAndPlainHttpOnlyToThisMachine) {
  // The host is compared as a whole and not by its beginning: 127.0.0.1.evil.example starts like
  // this machine and is refused over http. The scheme is read without case and a port is allowed,
  // while a user name, an empty host, a space or a line break refuses even an https address.
  const std::pair<const char*, bool> cases[] = {
      {"https://promo.example/reclm/mobilegames.xml?1234", true},
      {"HTTPS://promo.example/a.png", true},
      {"http://127.0.0.1:8765/a.png", true},
      {"http://localhost/a.png", true},
      {"http://[::1]:80/a.png", true},
      {"http://promo.example/a.png", false},
      {"http://127.0.0.1.evil.example/a.png", false},
      {"https://user:pw@promo.example/a.png", false},
      {"https:///a.png", false},
      {"file:///etc/passwd", false},
      {"ftp://promo.example/a.png", false},
      {"data:text/plain,hi", false},
      {"javascript:alert(1)", false},
      {"tightspot://open", false},
      {"https://promo.example/a b.png", false},
      {"https://promo.example/a\n.png", false},
      {"", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(ts::isDownloadUrl(url), ok) << url;
}

}  // namespace
