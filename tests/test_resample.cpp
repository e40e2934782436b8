// Pixel work on the renderer's bitmaps: a turn moves every pixel to where the
// turn puts it, a fade scales every channel, and SDL's straight alpha of a
// premultiplied pixel gives that pixel back.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/sdl/Owners.h"
#include "platform/sdl/Resample.h"

namespace {

std::uint32_t& at(cairo_surface_t* s, int x, int y) {
  auto* data = cairo_image_surface_get_data(s);
  return reinterpret_cast<std::uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x];
}

TEST(Resample, AQuarterTurnMovesEveryPixelExactlyAndClearsTheRest) {
  // 6 x 4 of random premultiplied ink inside a clear border of one pixel.
  constexpr int W = 8, H = 6;
  ts::Image from(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H));
  ts::Image to(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, H + 2, W + 2));  // a margin past the turned picture
  std::mt19937 random(5);
  cairo_surface_flush(from.get());
  for (int y = 1; y < H - 1; ++y)
    for (int x = 1; x < W - 1; ++x) {
      const std::uint32_t a = 1 + random() % 255;
      at(from.get(), x, y) = a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8 | random() % (a + 1);
    }
  cairo_surface_mark_dirty(from.get());
  for (int y = 0; y < W + 2; ++y)
    for (int x = 0; x < H + 2; ++x) at(to.get(), x, y) = 0xdeadbeefu;  // every pixel must be written
  // Turned a quarter clockwise and moved one pixel in: from (x, y) to
  // (H - 1 - y + 1, x + 1). `back` maps the turned picture's points to the
  // upright one's: (u, v) = (v' - 1, H + 1 - u') in pixel edges.
  const ts::Matrix back{0, -1, 1, 0, -1, H + 1};
  ts::pixels::resample(from.get(), to.get(), back);
  cairo_surface_flush(to.get());
  for (int y = 0; y < W + 2; ++y)
    for (int x = 0; x < H + 2; ++x) {
      const int ux = y - 1, uy = H - x;  // the upright pixel landing here
      const bool inside = ux >= 0 && ux < W && uy >= 0 && uy < H;
      const std::uint32_t expected = inside ? at(from.get(), ux, uy) : 0u;
      EXPECT_EQ(at(to.get(), x, y), expected) << "turned pixel " << x << "," << y;
    }
}

TEST(Resample, FadingScalesEveryChannelRounded) {
  struct Case {
    std::uint32_t pixel;
    int fade;
    std::uint32_t expected;
  } cases[] = {
      {0xff804020u, 255, 0xff804020u},
      {0xff804020u, 128, 0x80402010u},  // 255*128/255 = 128, 128*128/255 = 64.25, 64 -> 32.1, 32 -> 16.06
      {0xff804020u, 0, 0u},
      {0x80800000u, 51, 0x1a1a0000u},   // 128 * 0.2 = 25.6 -> 26
      {0x01010101u, 127, 0x00000000u},  // 0.498 rounds down
  };
  for (const Case& c : cases) {
    ts::Image image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2));
    cairo_surface_flush(image.get());
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) at(image.get(), x, y) = c.pixel;
    cairo_surface_mark_dirty(image.get());
    ts::pixels::fade(image.get(), c.fade);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(at(image.get(), x, y), c.expected) << std::hex << c.pixel << " faded by " << std::dec << c.fade;
  }
}

TEST(Resample, StraightAlphaPremultipliedAgainGivesThePixelBack) {
  // Every alpha, every channel value it allows.
  std::vector<std::uint32_t> row;
  for (std::uint32_t a = 0; a < 256; ++a)
    for (std::uint32_t c = 0; c <= a; ++c) row.push_back(a << 24 | c << 16 | (a - c) << 8 | c / 2);
  std::vector<std::uint32_t> straight = row;
  ts::pixels::unpremultiply(reinterpret_cast<unsigned char*>(straight.data()), static_cast<int>(row.size()), 1,
                            static_cast<int>(row.size() * 4));
  auto premultiply = [](std::uint32_t s, int shift) {
    const std::uint32_t a = s >> 24, c = (s >> shift) & 0xff;
    return (c * a + 127) / 255;
  };
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::uint32_t p = row[i], s = straight[i];
    ASSERT_EQ(s >> 24, p >> 24);
    if ((p >> 24) == 0) {
      EXPECT_EQ(s, 0u);
      continue;
    }
    for (int shift : {16, 8, 0}) ASSERT_EQ(premultiply(s, shift), (p >> shift) & 0xff) << std::hex << p;
  }
}

}  // namespace
