// What the platform hands to other programs: only web links reach the browser.
#include <gtest/gtest.h>

#include "platform/HeadlessPlatform.h"

namespace {

TEST(OpenUrl, OnlyHttpAndHttpsLinksAreOpened) {
  const struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://play.google.com/store/search?q=pub:Maker", true},
      {"HTTP://example.com/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"market://details?id=x", false},
      {"https://example.com/ --new-window", false},
      {"https://example.com/\n", false},
      {"", false},
  };
  // Each case gets a fresh platform, so openedUrls counts that one call: 1 when opened, 0 when
  // refused. The scheme matches in either letter case, while a space or line break spoils even an
  // https link.
  for (const auto& c : cases) {
    ts::HeadlessPlatform p;
    EXPECT_EQ(p.openUrl(c.url), c.opened) << c.url;
    EXPECT_EQ(p.openedUrls.size(), c.opened ? 1u : 0u) << c.url;
  }
}

TEST(VirtualClock, CountsExactlyOneSecondPerThirtyFrames) {
  ts::HeadlessPlatform p;
  // 29 frames are 966.67 ms and read as 966. Adding a rounded 33 ms per frame would give 957 here
  // and 990 after the thirtieth, and would drift further over the 3000 frames below.
  for (int i = 0; i < 29; ++i) p.advanceFrame();
  EXPECT_EQ(p.millis(), 966);
  p.advanceFrame();
  EXPECT_EQ(p.millis(), 1000);
  for (int i = 0; i < 3000; ++i) p.advanceFrame();
  EXPECT_EQ(p.millis(), 101000);
}

}  // namespace
