// The game's content as shipped: the twenty wall lists (levels/level<N>.json),
// the level art (assets/art/levels) and the car art (assets/art/car.json).
// These tests read the committed files, the way the game does, and check the
// figures the level data must have, that the art and the walls agree, and that
// every car fits where a level puts it.
#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "code/LevelStore.h"
#include "platform/ArtLibrary.h"
#include "platform/Graphic.h"

namespace {

using nlohmann::json;

constexpr int RECORDS[21] = {0,  142, 183, 201, 202, 195, 181, 187, 158, 173, 149,
                             61, 93,  136, 162, 107, 161, 167, 135, 160, 139};
constexpr double PX = 30;  // level pixels per metre
constexpr double PI = 3.14159265358979323846;

json readLevel(int n) {
  std::ifstream in(std::string(TIGHTSPOT_LEVELS_DIR) + "/level" + std::to_string(n) + ".json");
  EXPECT_TRUE(in) << "level " << n;
  std::stringstream ss;
  ss << in.rdbuf();
  return json::parse(ss.str());
}

struct Pt {
  double x, y;
};

// Corners of a wall record in level pixels: the game builds the box at
// rotation + pi/2 around its centre.
std::vector<Pt> corners(const json& r) {
  const double a = r["rotation"].get<double>() + PI / 2;
  const double w = r["width"].get<double>(), h = r["height"].get<double>();
  const double cx = r["x"].get<double>(), cy = r["y"].get<double>();
  const Pt u{std::cos(a) * w, std::sin(a) * w}, v{-std::sin(a) * h, std::cos(a) * h};
  std::vector<Pt> out;
  for (auto [su, sv] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
    out.push_back({(cx + su * u.x + sv * v.x) * PX, (cy + su * u.y + sv * v.y) * PX});
  return out;
}

double signedArea(const std::vector<Pt>& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
  return a / 2;
}

// Separating-axis test for two convex polygons.
bool overlap(const std::vector<Pt>& a, const std::vector<Pt>& b) {
  for (const auto* poly : {&a, &b})
    for (std::size_t i = 0; i < poly->size(); ++i) {
      const Pt p = (*poly)[i], q = (*poly)[(i + 1) % poly->size()];
      const Pt n{p.y - q.y, q.x - p.x};
      auto range = [&](const std::vector<Pt>& s) {
        double lo = 1e18, hi = -1e18;
        for (auto v : s) lo = std::min(lo, v.x * n.x + v.y * n.y), hi = std::max(hi, v.x * n.x + v.y * n.y);
        return std::pair{lo, hi};
      };
      auto [alo, ahi] = range(a);
      auto [blo, bhi] = range(b);
      if (ahi <= blo || bhi <= alo) return false;
    }
  return true;
}

// The content's art, loaded the way the game loads it.
class Content : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library_ = new ts::ArtLibrary;
    library_->loadDirectory(std::string(TIGHTSPOT_ASSETS_DIR) + "/art");
  }
  static void TearDownTestSuite() {
    delete library_;
    library_ = nullptr;
  }
  void SetUp() override { ts::Graphic::setLibrary(library_); }
  void TearDown() override { ts::Graphic::setLibrary(nullptr); }

  // The hull outline of car model `frame`, in level pixels, and the actor it came from.
  static std::vector<Pt> hull(ts::Graphic& actor, int frame) {
    actor.gotoAndStop(frame);
    std::vector<Pt> pts;
    for (int k = 1; k <= 8; ++k) {
      ts::Graphic* p = actor.child(std::string("p").append(std::to_string(k)));
      if (!p) return {};
      pts.push_back({p->x, p->y});
    }
    return pts;
  }

  static ts::ArtLibrary* library_;
};
ts::ArtLibrary* Content::library_ = nullptr;

// --- the wall lists --------------------------------------------------------

TEST(LevelData, EveryLevelHasTheRecordCountsAndKeysOfTheStore) {
  int total = 0, showLastFalse = 0;
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const json list = readLevel(n);
    ASSERT_TRUE(list.is_array());
    EXPECT_EQ(static_cast<int>(list.size()), RECORDS[n]);
    total += static_cast<int>(list.size());
    int withProps = 0;
    for (const auto& r : list) {
      EXPECT_EQ(r.value("type", ""), "rectangle");
      EXPECT_EQ(r.value("name", ""), "terrain");
      EXPECT_EQ(r.value("bodyType", -1), 0);
      for (const char* k : {"x", "y", "width", "height", "rotation"})
        EXPECT_TRUE(r.contains(k) && r[k].is_number()) << k;
      EXPECT_EQ(r.contains("showLast"), n >= 11);
      if (r.contains("showLast")) {
        ASSERT_TRUE(r["showLast"].is_boolean());
        showLastFalse += !r["showLast"].get<bool>();
      }
      const int props = r.contains("d") + r.contains("f") + r.contains("rest") + r.contains("sensor");
      EXPECT_TRUE(props == 0 || props == 4);
      if (props == 4) {
        ++withProps;
        EXPECT_EQ(r["d"], 1);
        EXPECT_EQ(r["f"], 1);
        EXPECT_EQ(r["rest"], 0);
        EXPECT_EQ(r["sensor"], false);
      }
    }
    EXPECT_EQ(withProps, n == 1 ? 24 : n == 2 ? 2 : 0);
  }
  EXPECT_EQ(total, 3092);
  EXPECT_EQ(showLastFalse, 10);
}

TEST(LevelData, BoxSizesPositionsAndRotationsStayInTheirRanges) {
  std::vector<std::vector<double>> blocks;  // width, height, rotation, level
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9, minRot = 1e9, maxRot = -1e9;
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    int walls = 0, shortOnes = 0;
    for (const auto& r : readLevel(n)) {
      const double w = r["width"], h = r["height"], x = r["x"], y = r["y"], rot = r["rotation"];
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      minRot = std::min(minRot, rot), maxRot = std::max(maxRot, rot);
      if (h != 0.1) {
        blocks.push_back({w, h, rot, static_cast<double>(n)});
        continue;
      }
      ++walls;
      if (n <= 10) {
        EXPECT_GE(w, 0.75);
        EXPECT_LE(w, 1.026);
        shortOnes += w <= 0.8;
      } else {
        EXPECT_GE(w, 0.037);
        EXPECT_LE(w, 8.317);
      }
    }
    // Nine in ten chain boxes are at most 1.6 m long.
    if (n <= 10) {
      EXPECT_GE(shortOnes * 10, walls * 9);
    }
  }
  const std::vector<std::vector<double>> expected = {{2.196, 0.848, 0, 1}, {2.828, 1.068, 0, 2}, {2.032, 0.858, 0, 2}};
  EXPECT_EQ(blocks, expected);
  EXPECT_GE(minX, -3.533);
  EXPECT_LE(maxX, 30.4);
  EXPECT_GE(minY, -3.317);
  EXPECT_LE(maxY, 23.883);
  EXPECT_GE(minRot, -1.564);
  EXPECT_LE(maxRot, 4.712);
}

TEST(LevelData, TheGamesLoaderAcceptsEveryList) {
  LevelStore store;
  ASSERT_NO_THROW(store.load(TIGHTSPOT_LEVELS_DIR));
  for (int n = 1; n <= 20; ++n) EXPECT_EQ(static_cast<int>(store.getLevel(n).size()), RECORDS[n]) << "level " << n;
}

// --- the level art ---------------------------------------------------------

TEST_F(Content, EveryLevelArtHasTheChildrenTheLevelRunUses) {
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    auto level = ts::Graphic::create("Level" + std::to_string(n));
    ts::Graphic* bg = level->child("bg");
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->className(), "Level" + std::to_string(n) + "Bg");
    // The car park itself is one cached bitmap at the level's origin; the
    // surroundings round it are tiles, which are not.
    ts::Graphic* park = bg->child("park");
    ASSERT_TRUE(park);
    EXPECT_EQ(park->className(), "Level" + std::to_string(n) + "Park");
    EXPECT_TRUE(park->cacheAsBitmap);
    EXPECT_FALSE(bg->cacheAsBitmap);
    const ts::Rect parkArea = park->getBounds(level.get());
    EXPECT_NEAR(parkArea.x, 0, 1e-9);
    EXPECT_NEAR(parkArea.y, 0, 1e-9);
    // The background's own top-left corner is its origin (the tiles reach a
    // pixel past their cells, under their neighbours).
    const ts::Rect b = bg->getBounds(bg);
    EXPECT_NEAR(b.x, 0, 1.0);
    EXPECT_NEAR(b.y, 0, 1.0);
    // The surroundings reach far enough that a car standing a metre from any
    // edge of the car park is still at the centre of a view of 700 x 525
    // level pixels (4:3; wider screens show less height) lying on the
    // background, with the camera's margins of 10 and 20 screen pixels to
    // spare.
    const ts::Rect area = bg->getBounds(level.get());
    EXPECT_LE(area.x, PX - 350 - 20);
    EXPECT_LE(area.y, PX - 262.5 - 20);
    EXPECT_GE(area.right(), parkArea.right() - PX + 350 + 20);
    EXPECT_GE(area.bottom(), parkArea.bottom() - PX + 262.5 + 20);
    for (std::size_t i = 0; i < bg->numChildren(); ++i) {
      if (bg->childAt(i) == park) continue;
      EXPECT_FALSE(bg->childAt(i)->cacheAsBitmap);
    }
    EXPECT_TRUE(level->child("pozitieMasina"));
    for (const char* c : {"parcare1", "parcare2", "sageti1", "sageti2", "sageti3"}) {
      ASSERT_TRUE(level->child(c)) << c;
      EXPECT_TRUE(level->child(c)->visible) << c;
    }
    ts::Graphic* finish = level->find("sageti3/finishline");
    ASSERT_TRUE(finish);
    // The finish test compares bounding boxes, so the line lies along an axis.
    EXPECT_EQ(std::fmod(std::abs(finish->rotation()), 90.0), 0.0);
    EXPECT_GT(finish->getBounds(level.get()).width, 0);
    for (const char* s : {"sageti1", "sageti2"}) EXPECT_GT(level->child(s)->numChildren(), 0u) << s;
  }
}

// The background is drawn from the wall list: every record's box is one of
// its polygons, corner for corner, and lies on the background.
TEST_F(Content, EveryWallIsDrawnWhereItsBoxIs) {
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const ts::ArtClass& bg = library_->get("Level" + std::to_string(n) + "Park");
    const ts::Rect area = bg.frameBounds[0];
    std::vector<const ts::Shape*> polys;
    for (const auto& s : bg.shapes)
      if (s.kind == ts::Shape::Kind::Polygon && s.points.size() == 4) polys.push_back(&s);
    for (const auto& r : readLevel(n)) {
      const auto c = corners(r);
      if (r["height"] != 0.1) continue;  // the parked vans are drawn as vans, checked below
      const bool drawn = std::any_of(polys.begin(), polys.end(), [&](const ts::Shape* s) {
        for (int i = 0; i < 4; ++i)
          if (std::abs(s->points[i].x - c[i].x) > 0.15 || std::abs(s->points[i].y - c[i].y) > 0.15) return false;
        return s->fill.visible();
      });
      EXPECT_TRUE(drawn) << "box at " << r["x"] << ", " << r["y"];
      for (auto p : c)
        EXPECT_TRUE(area.contains(p.x, p.y)) << "box at " << r["x"] << ", " << r["y"] << " is off the background";
    }
  }
  // A van block is drawn as a rounded rectangle that fills its box.
  for (int n : {1, 2}) {
    const ts::ArtClass& bg = library_->get("Level" + std::to_string(n) + "Park");
    for (const auto& r : readLevel(n)) {
      if (r["height"] == 0.1) continue;
      const double x = (r["x"].get<double>() - r["height"].get<double>()) * PX, w = 2 * r["height"].get<double>() * PX;
      const bool drawn = std::any_of(bg.shapes.begin(), bg.shapes.end(), [&](const ts::Shape& s) {
        return s.kind == ts::Shape::Kind::Rect && std::abs(s.x - x) < 0.15 && std::abs(s.w - w) < 0.15 &&
               s.fill.visible() && s.fill.color.a == 1;
      });
      EXPECT_TRUE(drawn) << "level " << n << " block at " << r["x"];
    }
  }
}

// The camera pans at the start of a level when the car starts right of (or
// right of and below) the screen centre and the background reaches past the
// screen edge: at 1280 x 720 the view is 700 x 393.75 level pixels.
TEST_F(Content, LevelsWithAnOpeningPanStartTheCarWhereThePanShowsIt) {
  const std::set<int> right = {2, 3, 11, 12, 13, 14}, corner = {5, 8, 10, 15, 16, 17, 18, 19, 20};
  const double viewW = 700, viewH = 720.0 * 700 / 1280;
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    auto level = ts::Graphic::create("Level" + std::to_string(n));
    const ts::Rect bg = level->child("bg")->getBounds(level.get());
    const ts::Graphic* start = level->child("pozitieMasina");
    if (right.count(n) || corner.count(n)) {
      EXPECT_GT(bg.width * 1280 / 700, 1280 + 20);
      EXPECT_GT(start->x, viewW / 2);
    }
    if (corner.count(n)) {
      EXPECT_GT(bg.height * 1280 / 700, 720 + 20);
      EXPECT_GT(start->y, viewH / 2);
    }
    // The car starts on the background, inside the first view or within one
    // view of it, so the pan has somewhere to go.
    EXPECT_TRUE(bg.contains(start->x, start->y));
  }
}

// Every car model fits at the start and in both bays of every level: its
// hull, placed there, touches no wall box.
TEST_F(Content, EveryCarFitsAtTheStartAndInBothBays) {
  auto car = ts::Graphic::create("Masina");
  ts::Graphic* actor = car->child("actor");
  ASSERT_TRUE(actor);
  int nearSeam = 0;
  for (int n = 1; n <= 20; ++n) {
    auto level = ts::Graphic::create("Level" + std::to_string(n));
    std::vector<std::vector<Pt>> walls;
    for (const auto& r : readLevel(n)) walls.push_back(corners(r));
    for (const char* place : {"pozitieMasina", "parcare1", "parcare2"}) {
      const ts::Graphic* at = level->child(place);
      if (std::string(place) != "pozitieMasina" && std::abs(std::abs(at->rotation()) - 180) < 5) ++nearSeam;
      const double a = at->rotation() * PI / 180;
      for (int model = 1; model <= 4; ++model) {
        std::vector<Pt> placed;
        for (auto p : hull(*actor, model))
          placed.push_back(
              {at->x + p.x * std::cos(a) - p.y * std::sin(a), at->y + p.x * std::sin(a) + p.y * std::cos(a)});
        ASSERT_EQ(placed.size(), 8u);
        for (const auto& w : walls)
          EXPECT_FALSE(overlap(placed, w)) << "level " << n << " " << place << " model " << model << " wall at "
                                           << w[0].x / PX << ", " << w[0].y / PX;
      }
    }
  }
  // The heading test across the +-180 degree seam matters in some level.
  EXPECT_GE(nearSeam, 1);
}

// --- the cars --------------------------------------------------------------

TEST_F(Content, EachCarModelHasAConvexHullTheEngineAcceptsAndItsParts) {
  auto car = ts::Graphic::create("Masina");
  ts::Graphic* actor = car->child("actor");
  ASSERT_TRUE(actor);
  EXPECT_EQ(actor->totalFrames(), 4);
  std::set<std::pair<double, double>> sizes;
  for (int model = 1; model <= 4; ++model) {
    SCOPED_TRACE("model " + std::to_string(model));
    const auto pts = hull(*actor, model);
    ASSERT_EQ(pts.size(), 8u);
    // Clockwise on screen (y down), which is counter-clockwise for the engine.
    EXPECT_GT(signedArea(pts), 0);
    for (std::size_t i = 0; i < 8; ++i) {
      const Pt a = pts[i], b = pts[(i + 1) % 8], c = pts[(i + 2) % 8];
      EXPECT_GT((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x), 0) << "not convex at p" << i + 2;
    }
    b2Vec2 v[8];
    for (int i = 0; i < 8; ++i) v[i].Set(static_cast<float>(pts[i].x / PX), static_cast<float>(pts[i].y / PX));
    b2PolygonShape shape;
    shape.Set(v, 8);
    EXPECT_EQ(shape.m_count, 8);

    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (auto p : pts)
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    const double widthM = (maxX - minX) / PX, lengthM = (maxY - minY) / PX;
    EXPECT_GE(widthM, 1.6);
    EXPECT_LE(widthM, 2.0);
    EXPECT_GE(lengthM, 3.6);
    EXPECT_LE(lengthM, 4.8);
    EXPECT_NEAR((minX + maxX) / 2, 0, 0.5);  // the origin is the car's centre
    EXPECT_NEAR((minY + maxY) / 2, 0, 0.5);
    sizes.insert({widthM, lengthM});

    // What is drawn stays on the hull the walls collide with.
    ts::Graphic* body = actor->child("body");
    ASSERT_TRUE(body);
    const ts::Rect drawn = body->getBounds(actor);
    EXPECT_GE(drawn.x, minX - 1);
    EXPECT_LE(drawn.right(), maxX + 1);
    EXPECT_GE(drawn.y, minY - 1);
    EXPECT_LE(drawn.bottom(), maxY + 1);

    for (const char* w : {"roataFataSt", "roataFataDr", "roataSpateSt", "roataSpateDr"}) {
      ts::Graphic* m = actor->child(w);
      ASSERT_TRUE(m) << w;
      EXPECT_EQ(m->className(), "Marker");
      EXPECT_FALSE(m->visible);
      EXPECT_GE(m->width(), 6) << w;
      EXPECT_GE(m->height(), 15) << w;
      EXPECT_LT(std::abs(m->x), maxX) << w;
    }
    // Front wheels toward the nose (-y), left wheels on the left (-x).
    EXPECT_LT(actor->child("roataFataSt")->y, actor->child("roataSpateSt")->y);
    EXPECT_LT(actor->child("roataFataSt")->x, actor->child("roataFataDr")->x);
    for (const char* l : {"backLight1", "backLight2", "stopLight1", "stopLight2"}) {
      ASSERT_TRUE(actor->child(l)) << l;
      EXPECT_GT(actor->child(l)->y, 0) << l << " is not at the rear";
    }
    ts::Graphic* umbra = actor->child("umbra");
    ASSERT_TRUE(umbra);
    EXPECT_EQ(umbra->totalFrames(), 4);
    EXPECT_EQ(actor->childIndex(*umbra), 0) << "the shadow is drawn under the car";
  }
  EXPECT_EQ(sizes.size(), 4u) << "the four models have four different sizes";
  EXPECT_TRUE(library_->has("Roata"));
}

// --- the reference drives ---------------------------------------------------

// The last line the game printed for a script: its final dump.
json runDrive(int n, const std::string& drive) {
  // Named for this process: other runs of the suite may share the directory.
  const auto script = std::filesystem::temp_directory_path() /
                      ("tightspot_drive" + std::to_string(n) + "_" + std::to_string(::getpid()) + ".txt");
  {
    std::ofstream out(script);
    out << drive << "\ndump\n";
  }
  const std::string cmd = std::string(TIGHTSPOT_BINARY) + " --headless --level " + std::to_string(n) +
                          " --seed 1 --script " + script.string() + " 2>&1";
  std::string output, last;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) output += buf;
    pclose(p);
  }
  std::filesystem::remove(script);
  std::istringstream lines(output);
  for (std::string l; std::getline(lines, l);)
    if (!l.empty()) last = l;
  return json::parse(last, nullptr, false);
}

// Each level's stored drive, replayed through the keyboard as a player's keys
// would come, parks in both bays and crosses the finish carefully: with no
// more than a quarter of the life lost (10 of 40), as a player is asked to.
TEST(ReferenceDrives, EveryLevelIsWonByItsDrive) {
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    std::ifstream in(std::string(TIGHTSPOT_LEVELS_DIR) + "/drives/level" + std::to_string(n) + ".txt");
    ASSERT_TRUE(in) << "no reference drive";
    std::stringstream drive;
    drive << in.rdbuf();
    const json dump = runDrive(n, drive.str());
    ASSERT_TRUE(dump.is_object()) << "the game printed no state";
    EXPECT_FALSE(dump["level"]["running"].get<bool>());
    EXPECT_GE(dump["car"]["life"].get<double>(), 30);
    const std::string screen = n == 20 ? "Congratulations" : "Win";
    bool shown = false;
    for (const auto& c : dump["display"]["children"]) shown |= c.value("class", "") == screen;
    EXPECT_TRUE(shown) << "no " << screen << " screen";
  }
}

}  // namespace
