// Contact rules: a hit costs the hull's speed at the moment the contact
// begins and sets `hit`; any hull contact that ends clears it; each new crash
// re-arms the crash sound.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>

#include "code/Car.h"
#include "code/LevelRun.h"
#include "code/Main.h"
#include "code/custom_contact_listener.h"
#include "support/GameFixture.h"

namespace {

// Records which fixture the hull was in each contact begin.
class Spy : public custom_contact_listener {
 public:
  using custom_contact_listener::custom_contact_listener;
  void BeginContact(b2Contact* c) override {
    hullWasA.push_back(isHull(c->GetFixtureA()->GetBody()));
    custom_contact_listener::BeginContact(c);
  }
  void EndContact(b2Contact* c) override {
    ++ends;
    custom_contact_listener::EndContact(c);
  }
  std::vector<bool> hullWasA;
  int ends = 0;
};

// A hull-like body (the car's identity, no damping, so its speed at the wall
// is the speed it was given) and walls built as the level builds them. The
// contact rules write the life and crash flag they are given: the yard's own,
// or a level run's.
struct Yard {
  explicit Yard(bool hullFirst) : Yard(hullFirst, ownLife, ownHit) {}
  Yard(bool hullFirst, double& life, bool& hit) : life(life), hit(hit), spy(life, hit) {
    world.SetContactListener(&spy);
    identity.name = Car::HULL_NAME;
    if (hullFirst) makeHull();
    // A wall across the hull's way at x = 5 m, made of two boxes meeting at y = 0.
    LevelRun::draw_box(&world, 5, -1, 1, 0.1, M_PI / 2, "terrain");
    LevelRun::draw_box(&world, 5, 1, 1, 0.1, M_PI / 2, "terrain");
    if (!hullFirst) makeHull();
  }
  void makeHull() {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(3, 0);
    hull = world.CreateBody(&def);
    hull->GetUserData().pointer = reinterpret_cast<uintptr_t>(&identity);
    b2PolygonShape shape;
    shape.SetAsBox(0.9f, 0.4f);  // its front edge spans y -0.4 to 0.4
    b2FixtureDef f;
    f.shape = &shape;
    f.density = 1;
    hull->CreateFixture(&f);
  }
  // Steps until the first contact begins (at most 3 s).
  void driveIntoTheWall() {
    for (int i = 0; i < 90 && spy.hullWasA.empty(); ++i) world.Step(1.0f / 30, 8, 3);
  }
  double ownLife = 40;
  bool ownHit = false;
  double& life;
  bool& hit;
  b2World world{b2Vec2(0, 0)};
  Spy spy;
  BodyIdentity identity;
  b2Body* hull = nullptr;
};

TEST(Contact, AHitCostsTheHullsSpeedWhateverItsDirection) {
  struct Case {
    double speed, degrees;  // degrees from the x axis
  } cases[] = {{3, 0}, {3, 45}, {7.5, 30}, {0.5, 10}};
  for (const Case& c : cases) {
    Yard yard(true);
    yard.life = 40;
    yard.hit = false;
    // Only one of the two boxes: the hull comes in below their seam.
    yard.hull->SetTransform(b2Vec2(3, 0.5f), 0);
    const double a = c.degrees * M_PI / 180;
    const b2Vec2 v(static_cast<float>(c.speed * std::cos(a)), static_cast<float>(c.speed * std::sin(a)));
    yard.hull->SetLinearVelocity(v);
    const double speed = v.Length();
    yard.driveIntoTheWall();
    ASSERT_EQ(yard.spy.hullWasA.size(), 1u) << c.degrees;
    EXPECT_TRUE(yard.hit);
    EXPECT_NEAR(yard.life, 40 - speed, 1e-5) << "speed " << c.speed << " at " << c.degrees << " degrees";
  }
}

TEST(Contact, AContactBeginningAtRestCostsNothingButSetsHit) {
  Yard yard(true);
  yard.hull->SetTransform(b2Vec2(4.05f, 1), 0);  // already overlapping the lower box
  yard.life = 12;
  yard.world.Step(1.0f / 30, 8, 3);
  EXPECT_TRUE(yard.hit);
  EXPECT_NEAR(yard.life, 12, 1e-9);
}

TEST(Contact, TwoWallsAtOnceCostTwiceAndTheFirstEndClearsHit) {
  Yard yard(true);
  yard.life = 40;
  // Pressed against the wall, as a driven car would be.
  for (int i = 0; i < 60 && yard.spy.hullWasA.size() < 2; ++i) {
    yard.hull->SetLinearVelocity(b2Vec2(4, 0));
    yard.world.Step(1.0f / 30, 8, 3);
  }
  ASSERT_EQ(yard.spy.hullWasA.size(), 2u);
  EXPECT_NEAR(yard.life, 40 - 2 * 4, 1e-4);
  EXPECT_TRUE(yard.hit);
  EXPECT_EQ(yard.spy.ends, 0);
  // Down along the wall, against the lower box only: the other contact ends.
  yard.hull->SetLinearVelocity(b2Vec2(0, 0));
  yard.hull->SetTransform(b2Vec2(4.01f, 1), 0);
  yard.world.Step(1.0f / 30, 8, 3);
  EXPECT_EQ(yard.spy.ends, 1);
  ASSERT_NE(yard.hull->GetContactList(), nullptr);
  EXPECT_TRUE(yard.hull->GetContactList()->contact->IsTouching());
  EXPECT_FALSE(yard.hit);
}

// When the crash may sound again is the sound's rule (one crash bounces on a
// wall several times): a contact only sets the flag, whichever fixture the hull is.
TEST(Contact, EveryCrashSetsTheFlagAndLeavesTheSoundsLatchWhicheverFixtureTheHullIs) {
  for (bool hullFirst : {true, false}) {
    // The listener a level's run makes: the run's life and flag, in the game
    // whose crash sound's latch is set.
    GameFixture game;
    game.main->hitIsPlaying = true;
    Yard yard(hullFirst, game.main->run->life, game.main->run->hit);
    yard.hit = false;
    yard.hull->SetTransform(b2Vec2(3, 0.5f), 0);
    yard.hull->SetLinearVelocity(b2Vec2(2, 0));
    yard.driveIntoTheWall();
    ASSERT_EQ(yard.spy.hullWasA.size(), 1u);
    // The broad phase orders a pair by creation: this case has the hull as
    // the contact's first fixture when it was made first.
    EXPECT_EQ(yard.spy.hullWasA[0], hullFirst);
    EXPECT_TRUE(yard.hit) << (hullFirst ? "hull is A" : "hull is B");
    EXPECT_TRUE(game.main->hitIsPlaying) << (hullFirst ? "hull is A" : "hull is B");
  }
}

}  // namespace
