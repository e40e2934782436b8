// Stars on the result screens: the three of the drive just made appear one
// after another on "Win" and "Congratulations", with a line saying what the
// missing ones need, and the total of all levels.
#include <array>
#include <memory>
#include <nlohmann/json.hpp>

#include "../platform/TextCatalog.h"
#include "Car.h"
#include "LevelRun.h"
#include "LevelStore.h"
#include "Main.h"

namespace {

constexpr int FIRST_STAR_TICKS = 10;  // ticks before the first star shows
constexpr int STAR_GAP_TICKS = 8;     // ticks between the stars
constexpr int POP_TICKS = 6;          // a star lands from POP_SCALE to 1 in these
constexpr double POP_SCALE = 1.6;
constexpr int EMPTY_FRAME = 1, EARNED_FRAME = 2;

std::string starName(int k) {
  return "star" + std::to_string(k);
}

}  // namespace

std::string Main::starsTotalText() const {
  return ts::TextCatalog::shared().format("stars.total",
                                          {std::to_string(starsTotal()), std::to_string(stars::MAX * totalLevels)});
}

void Main::endStars(bool won, bool keep) {
  const int par = levelStore.parMs(currentLevel);
  earnedNow = stars::earned(won, run->life, run->gameTime, par);
  if (keep)
    recordStars(earnedNow);
  else
    starsNow = earnedNow.count();
}

void Main::showStars(ShownScreen& shown) {
  ts::Graphic* screen = shown.get();
  if (!screen) return;
  // Earned stars come first, left to right; the empty slots stay. Each lands
  // on the size the art gives it.
  std::array<double, stars::MAX> sizes{1, 1, 1};
  for (int k = 1; k <= stars::MAX; ++k)
    if (ts::Graphic* star = screen->child(starName(k))) {
      star->gotoAndStop(EMPTY_FRAME);
      sizes[static_cast<std::size_t>(k - 1)] = star->scaleX;
    }
  std::string need;
  auto add = [&need](const std::string& line) { need += (need.empty() ? "" : "   ") + line; };
  const int par = levelStore.parMs(currentLevel);
  if (!earnedNow.careful) add(stars::lifeText());
  if (!earnedNow.inPar && par > 0) add(stars::parText(par));
  if (ts::Graphic* line = screen->child("starsNeed")) line->setText(need);
  if (ts::Graphic* total = screen->child("starsTotal")) total->setText(starsTotalText());
  const int earned = starsNow;
  auto ticks = std::make_shared<int>(0);
  shown.buttons.push_back(stage_.enterFrame.connect([&shown, earned, ticks, sizes] {
    ts::Graphic* on = shown.get();
    if (!on) return;
    const int t = ++*ticks;
    for (int k = 1; k <= earned; ++k) {
      ts::Graphic* star = on->child(starName(k));
      if (!star) continue;
      const int since = t - FIRST_STAR_TICKS - (k - 1) * STAR_GAP_TICKS;
      if (since < 0) continue;
      star->gotoAndStop(EARNED_FRAME);
      const double s = since >= POP_TICKS ? 1 : POP_SCALE - (POP_SCALE - 1) * since / POP_TICKS;
      star->scaleX = star->scaleY = s * sizes[static_cast<std::size_t>(k - 1)];
    }
  }));
}
