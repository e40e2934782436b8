// The level store and the wall builder: records read by key in any order, bad
// data refused at load with the file, the record and the reason, and the
// walls built as the boxes the records describe.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "code/LevelRun.h"
#include "code/LevelStore.h"
#include "code/Main.h"
#include "fixtures/DataCopy.h"
#include "fixtures/LevelRun.h"
#include "platform/DataFiles.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(LevelStore, ReadsRecordsByKeyInAnyOrderAndCarriesTheOptionalKeys) {
  LevelList list = LevelStore::parse(R"([
    {"bodyType": 0, "rotation": 1.5, "height": 0.1, "width": 0.8, "y": -3.3, "x": 30.4,
     "name": "terrain", "type": "rectangle"},
    {"type": "rectangle", "name": "d", "x": 1, "y": 2, "width": 2.196, "height": 0.848, "rotation": 0,
     "bodyType": 0, "showLast": true, "d": 1, "f": 1, "rest": 0, "sensor": false},
    {"type": "circle", "radius": 3}
  ])",
                                     "inline");
  // An assertion rather than an expectation, because the lines below index up to list[2] and would
  // read past the end of a shorter list.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].type, "rectangle");
  EXPECT_EQ(list[0].name, "terrain");
  EXPECT_DOUBLE_EQ(list[0].x, 30.4);
  EXPECT_DOUBLE_EQ(list[0].y, -3.3);
  EXPECT_DOUBLE_EQ(list[0].width, 0.8);
  EXPECT_DOUBLE_EQ(list[0].height, 0.1);
  EXPECT_DOUBLE_EQ(list[0].rotation, 1.5);
  // A key left out of the record stays an empty optional, which is a different state from a stored
  // false.
  EXPECT_FALSE(list[0].showLast.has_value());
  EXPECT_EQ(list[1].name, "d");
  // An empty optional is unequal to every value, so this comparison checks both that the key was
  // read and what it holds.
  EXPECT_EQ(list[1].showLast, true);
  EXPECT_EQ(list[1].d, 1.0);
  EXPECT_EQ(list[1].rest, 0.0);
  EXPECT_EQ(list[1].sensor, false);
  // Another kind of record only needs its type: the builder skips it.
  EXPECT_EQ(list[2].type, "circle");
}

TEST(LevelStore, BadDataIsRefusedNamingTheRecordAndTheReason) {
  // One valid record, put in front of the bad one in several cases so that the reported number has
  // to be 2. Record numbers in the messages count from 1.
  const std::string good =
      R"({"type": "rectangle", "name": "terrain", "x": 1, "y": 1, "width": 1, "height": 0.1, "rotation": 0, "bodyType": 0})";
  struct Case {
    std::string text;
    // Only the beginning of the expected message; what follows it is left open, such as a JSON
    // parser's own details.
    std::string message;
  } cases[] = {
      {"[" + good + ", " + good + ",", "inline: not valid JSON"},
      {R"([{"type": "rectangle", "x": 1e999}])", "inline: not valid JSON"},  // past any double
      {R"({"type": "rectangle"})", "inline: must be an array"},
      {"[" + good + ", 7]", "inline: record 2: is not an object"},
      {R"([{"name": "terrain", "x": 1}])", "inline: record 1: key 'type' is missing"},
      {"[" + good + R"(, {"type": "rectangle", "name": "terrain", "y": 1, "width": 1, "height": 0.1,
        "rotation": 0, "bodyType": 0}])",
       "inline: record 2: key 'x' is missing"},
      {R"([{"type": "rectangle", "name": "terrain", "x": "1", "y": 1, "width": 1, "height": 0.1,
        "rotation": 0, "bodyType": 0}])",
       "inline: record 1: key 'x' must be a number"},
      {R"([{"type": "rectangle", "name": "terrain", "x": 1, "y": 1, "width": 1, "height": 0.1,
        "rotation": 0, "bodyType": 0.5}])",
       "inline: record 1: key 'bodyType' must be a whole number"},
      {R"([{"type": "rectangle", "name": "terrain", "x": 1, "y": 1, "width": 0, "height": 0.1,
        "rotation": 0, "bodyType": 0}])",
       "inline: record 1: width and height must be greater than 0"},
      {R"([{"type": "rectangle", "name": "terrain", "x": 1, "y": 1, "width": 1, "height": 0.1,
        "rotation": 0, "bodyType": 0, "sensor": 0}])",
       "inline: record 1: key 'sensor' must be true or false"},
  };
  for (const Case& c : cases) {
    try {
      LevelStore::parse(c.text, "inline");
      // Records a failure without leaving the loop, so the remaining cases still run. An exception
      // of a type other than LevelDataError is not caught here and ends the test as failed.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const LevelDataError& e) {
      // Searching backwards from position 0 can only match at the very start, which makes this a
      // prefix test: 0 means the message begins with the expected text.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

// Gives each test its own copy of the fixture levels, so that a test can break or remove a file
// without harming the shared ones or another test.
class LevelFiles : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy(levelrun::fixtures() / "levels", dir_); }
  // The stream is a temporary: it replaces the old file contents and is flushed and closed at the
  // end of the statement, so a load on the next line sees the whole text.
  void write(int n, const std::string& text) { std::ofstream(dir_ / ("level" + std::to_string(n) + ".json")) << text; }
  TempDir tmp_;
  // Refers into tmp_, so it has to stay declared after it: members are initialised in the order of
  // their declaration.
  const fs::path& dir_ = tmp_.path;
};

TEST_F(LevelFiles, TwentyListsAndAnEmptyOneOutsideThem) {
  LevelStore store;
  store.load(dir_);
  EXPECT_EQ(store.getLevel(1).size(), 7u);
  EXPECT_EQ(store.getLevel(2).size(), 4u);
  EXPECT_TRUE(store.getLevel(20).empty());
  // Level numbers start at 1. Numbers outside 1 to 20 give an empty list instead of an error, so
  // they look the same to a caller as level 20 of the fixtures, which exists but has no records.
  for (int n : {0, -1, 21, 1000}) EXPECT_TRUE(store.getLevel(n).empty()) << n;
}

TEST_F(LevelFiles, AMissingOrBrokenFileFailsTheWholeLoadAndKeepsThePreviousLists) {
  LevelStore store;
  store.load(dir_);
  write(7, R"([{"type": "rectangle", "name": "terrain"}])");
  try {
    store.load(dir_);
    ADD_FAILURE() << "broken level 7 accepted";
  } catch (const LevelDataError& e) {
    // Looks for the text anywhere in the message, since the temporary directory may come before
    // the file name.
    EXPECT_NE(std::string(e.what()).find("level7.json: record 1: key 'x' is missing"), std::string::npos) << e.what();
  }
  // Level 7 has to be whole again before level 12 is removed, or the next load could fail on 7 and
  // never show how a missing file is reported. Without the overwrite option the copy itself would
  // throw, as the file exists.
  fs::copy_file(levelrun::fixtures() / "levels" / "level7.json", dir_ / "level7.json",
                fs::copy_options::overwrite_existing);
  fs::remove(dir_ / "level12.json");
  try {
    store.load(dir_);
    ADD_FAILURE() << "missing level 12 accepted";
  } catch (const LevelDataError& e) {
    EXPECT_NE(std::string(e.what()).find("level12.json: cannot be read"), std::string::npos) << e.what();
  }
  // Both loads failed, yet level 1 still has the seven records of the first one: a failed load
  // does not empty the store.
  EXPECT_EQ(store.getLevel(1).size(), 7u);
}

TEST_F(DataCopy, TheGameRefusesToStartOnBadLevelData) {
  // Type, name and x are present, so y is the first key found missing.
  std::ofstream(dir_ / "levels" / "level3.json") << "[{\"type\": \"rectangle\", \"name\": \"terrain\", \"x\": 1}]";
  std::string message;
  EXPECT_NE(run(message), 0);
  EXPECT_NE(message.find("level3.json: record 1: key 'y' is missing"), std::string::npos) << message;
}

// The real car parks keep to the form the store reads.
TEST(LevelStore, TheGamesOwnLevelsLoad) {
  const fs::path dir = TIGHTSPOT_LEVELS_DIR;
  LevelStore store;
  EXPECT_NO_THROW(store.load(dir));
  // An out-of-range level would also be empty, so a non-empty list for each number shows that its
  // file was read and holds records.
  for (int n = 1; n <= LevelStore::LEVEL_COUNT; ++n) EXPECT_FALSE(store.getLevel(n).empty()) << n;
}

// ---- the builder ---------------------------------------------------------------

std::vector<b2Body*> bodiesOf(b2World& world) {
  // Box2D puts a new body at the head of its list, so this walk meets the newest first. Tests
  // match bodies to records by index and need the order turned round.
  std::vector<b2Body*> out;
  for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) out.push_back(b);
  std::reverse(out.begin(), out.end());  // creation order
  return out;
}

// The world-space axis-aligned extent of a body's one (polygon) fixture.
b2AABB extentOf(b2Body* body) {
  // The cast is valid only for a polygon, and the body must have a fixture. Only the first fixture
  // is measured.
  const auto* poly = static_cast<const b2PolygonShape*>(body->GetFixtureList()->GetShape());
  // Starts inside out, with the lower bound above the upper, so the first vertex replaces both
  // bounds.
  b2AABB box{b2Vec2(1e9f, 1e9f), b2Vec2(-1e9f, -1e9f)};
  for (int i = 0; i < poly->m_count; ++i) {
    // Vertices are stored relative to the body and need its transform to become world positions.
    const b2Vec2 v = b2Mul(body->GetTransform(), poly->m_vertices[i]);
    box.lowerBound = b2Min(box.lowerBound, v);
    box.upperBound = b2Max(box.upperBound, v);
  }
  return box;
}

TEST(DrawBox, AWallIsAStaticBoxInTheWheelsGroupWithItsShapeAndBounce) {
  b2World world(b2Vec2(0, 0));
  struct Case {
    double rotation;      // as in the level data
    double spanX, spanY;  // expected world extent, metres
  } cases[] = {
      {0, 0.2, 4},                 // long side upright on screen
      {M_PI / 2, 4, 0.2},          // horizontal
      {M_PI / 4, 2.9698, 2.9698},  // (2 + 0.1) x sqrt 2
  };
  for (const Case& c : cases) {
    // The sizes passed are halves: 2 and 0.1 give a box of 4 by 0.2 m. The caller adds the quarter
    // turn, so a level rotation of 0 arrives as pi/2 and the long side runs along y.
    b2Body* body = LevelRun::draw_box(&world, 5, -2, 2, 0.1, c.rotation + M_PI / 2, "terrain");
    EXPECT_EQ(body->GetType(), b2_staticBody);
    // The body stays at the origin without rotation; the centre (5, -2) and the angle are in the
    // polygon's vertices, which is why the extent is measured below.
    EXPECT_EQ(body->GetPosition(), b2Vec2(0, 0));
    EXPECT_EQ(body->GetAngle(), 0);
    const b2Fixture* f = body->GetFixtureList();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetNext(), nullptr);
    // In Box2D, fixtures that share a negative group index never collide with each other.
    EXPECT_EQ(f->GetFilterData().groupIndex, -1);
    EXPECT_FLOAT_EQ(f->GetRestitution(), 0.2f);
    EXPECT_FLOAT_EQ(f->GetDensity(), 1);
    EXPECT_FLOAT_EQ(f->GetFriction(), b2FixtureDef().friction);
    EXPECT_FALSE(f->IsSensor());
    EXPECT_EQ(body->GetUserData().pointer, 0u);  // no identity: a wall
    b2AABB box = extentOf(body);
    EXPECT_NEAR(box.GetCenter().x, 5, 1e-5);
    EXPECT_NEAR(box.GetCenter().y, -2, 1e-5);
    EXPECT_NEAR(box.upperBound.x - box.lowerBound.x, c.spanX, 1e-3) << c.rotation;
    EXPECT_NEAR(box.upperBound.y - box.lowerBound.y, c.spanY, 1e-3) << c.rotation;
  }
  // The name decides the body type: "terrain" gave a static body above, "d" gives a dynamic one.
  b2Body* loose = LevelRun::draw_box(&world, 1, 1, 0.5, 0.5, 0, "d");
  EXPECT_EQ(loose->GetType(), b2_dynamicBody);
  EXPECT_EQ(loose->GetLinearDamping(), 0);
  EXPECT_EQ(loose->GetAngularDamping(), 0);
  EXPECT_NEAR(loose->GetMass(), 1.0, 1e-5);  // 1 m x 1 m at density 1
}

TEST(ConstructLevel, BuildsTheRectanglesOfTheCurrentLevelInOrderAndSkipsOtherKinds) {
  levelrun::TestArt art;
  GameFixture game;
  game.main->levelStore.useDirectory(levelrun::fixtures() / "levels");
  struct Case {
    int level;
    std::vector<b2BodyType> types;
  } cases[] = {
      {2, {b2_staticBody, b2_dynamicBody, b2_staticBody}}, {20, {}},  // an empty list: no walls
  };
  for (const Case& c : cases) {
    // A new world for each case, so that the bodies counted come from this level alone.
    b2World world(b2Vec2(0, 0));
    // constructLevel takes the level number from here, so it has to be set before the call.
    game.main->currentLevel = c.level;
    game.main->run->constructLevel(&world);
    std::vector<b2Body*> bodies = bodiesOf(world);
    // Level 2 has four records but yields three bodies, since its circle builds nothing.
    ASSERT_EQ(bodies.size(), c.types.size()) << c.level;
    for (std::size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(bodies[i]->GetType(), c.types[i]) << i;
  }
  // Level 2's records around the skipped circle: the walls at y 0 and 20.
  b2World world(b2Vec2(0, 0));
  game.main->currentLevel = 2;
  game.main->run->constructLevel(&world);
  std::vector<b2Body*> bodies = bodiesOf(world);
  EXPECT_NEAR(extentOf(bodies[0]).GetCenter().y, 0, 1e-5);
  // Its rotation pi/2 is built at pi: a horizontal wall 30 m long.
  EXPECT_NEAR(extentOf(bodies[0]).upperBound.x - extentOf(bodies[0]).lowerBound.x, 30, 1e-3);
  EXPECT_NEAR(extentOf(bodies[1]).GetCenter().x, 4, 1e-5);
  EXPECT_NEAR(extentOf(bodies[2]).GetCenter().y, 20, 1e-5);
}

}  // namespace
