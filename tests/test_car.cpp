// The car: its bodies, joints and graphics as the art describes them, power
// and steering from the inputs, sideways grip, the hand brake, the lights and
// the shadow.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "code/Car.h"
#include "code/Main.h"
#include "fixtures/LevelRun.h"

namespace {

// Drives a real Car in a small Box2D world without gravity and checks the bodies, joints and
// graphics it leaves behind. Inputs go in through getKeys, a tick makes the car act on them, and a
// world step then turns velocities and forces into movement, so a test sees nothing change until
// it has run a frame. Two tests split the frame by hand, because what they check holds only
// between the tick and the step. Lengths in the world are pixels divided by 30, and a step is a
// thirtieth of a second, so 30 frames make one second. Several flags are statics of Main and
// outlive a Rig, which is why some loops reset them first.
constexpr float STEP = 1.0f / 30;

// A car in an empty world, its container standing for the level's, driven
// frame by frame as the level's frame drives it.
struct Rig {
  explicit Rig(int type = 1, b2Vec2 position = b2Vec2(10, 10), double angle = 0) {
    auto art = std::make_unique<ts::Graphic>();
    art->name = "graphics";
    container.addChild(std::move(art));
    car.setProperties(type, position, angle);
  }
  // One frame of the level: the drive step, then the world step and the
  // graphics following, as the level update does it.
  void frame() {
    car.driveCar();
    world.Step(STEP, 8, 3);
    for (b2Body* b : {car.bodyB, car.rightWheel, car.rightRearWheel, car.leftRearWheel, car.leftWheel})
      followBody(b, 30);
    world.ClearForces();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  ts::Graphic* part(const char* name) { return car.actor->child(name); }
  bool lit(const char* name) { return part(name)->visible; }

  levelrun::TestArt art;
  b2World world{b2Vec2(0, 0)};
  ts::Graphic container;
  GameState state;  // a fresh game's, as the level hands it to its car
  Car car{state, &world, 30, &container};
};

// The heading the car faces: its local -y axis.
b2Vec2 forwardOf(const b2Body* b) {
  // The screen's y axis points down, so at angle 0 forward is (0, -1), towards smaller y. At 90
  // degrees it is (1, 0), to the right.
  return b->GetWorldVector(b2Vec2(0, -1));
}

TEST(Car, BodiesJointsAndGraphicsFollowTheArtOfEachModel) {
  for (int type = 1; type <= 4; ++type) {
    Rig rig(type, b2Vec2(10, 8), 0.5);
    Car& car = rig.car;
    ts::Graphic& actor = *car.actor;
    ASSERT_EQ(actor.currentFrame(), type);

    // Hull: the outline p1..p8 over 30, a convex polygon Box2D keeps whole.
    ASSERT_EQ(car.bodyB->GetType(), b2_dynamicBody);
    EXPECT_FLOAT_EQ(car.bodyB->GetLinearDamping(), 1);
    EXPECT_FLOAT_EQ(car.bodyB->GetAngularDamping(), 1);
    EXPECT_EQ(BodyIdentity::of(car.bodyB)->name, "Masina");
    EXPECT_EQ(BodyIdentity::of(car.bodyB)->graphic.get(), car.masinaGraphic);
    const b2Fixture* hullFixture = car.bodyB->GetFixtureList();
    EXPECT_FLOAT_EQ(hullFixture->GetDensity(), 1);
    EXPECT_FLOAT_EQ(hullFixture->GetFriction(), 1);
    EXPECT_EQ(hullFixture->GetFilterData().groupIndex, 0);
    const auto* poly = static_cast<const b2PolygonShape*>(hullFixture->GetShape());
    ASSERT_EQ(poly->m_count, 8) << "model " << type;
    std::set<std::pair<int, int>> art, body;
    for (int k = 1; k <= 8; ++k) {
      ts::Graphic* p = actor.child(std::string("p").append(std::to_string(k)));
      art.insert({static_cast<int>(std::lround(p->x * 10)), static_cast<int>(std::lround(p->y * 10))});
      body.insert({static_cast<int>(std::lround(poly->m_vertices[k - 1].x * 300)),
                   static_cast<int>(std::lround(poly->m_vertices[k - 1].y * 300))});
    }
    EXPECT_EQ(art, body) << "model " << type;
    EXPECT_NEAR(car.bodyB->GetPosition().x, 10, 1e-6);
    EXPECT_NEAR(car.bodyB->GetAngle(), 0.5, 1e-6);

    // Wheels: boxes the size of their markers (truncated to whole pixels), in
    // the walls' group, aligned with the hull, their centres where the markers
    // are on the turned car.
    struct Wheel {
      b2Body* body;
      const char* marker;
      float linearDamping;
    } wheels[] = {{car.rightWheel, "roataFataDr", 10},
                  {car.leftWheel, "roataFataSt", 10},
                  {car.leftRearWheel, "roataSpateSt", 0},
                  {car.rightRearWheel, "roataSpateDr", 0}};
    for (const Wheel& w : wheels) {
      ts::Graphic* m = actor.child(w.marker);
      EXPECT_EQ(BodyIdentity::of(w.body)->name, "Roata");
      EXPECT_FLOAT_EQ(w.body->GetLinearDamping(), w.linearDamping) << w.marker;
      EXPECT_FLOAT_EQ(w.body->GetAngularDamping(), 0);
      EXPECT_NEAR(w.body->GetAngle(), 0.5, 1e-6);
      const b2Fixture* f = w.body->GetFixtureList();
      EXPECT_EQ(f->GetFilterData().groupIndex, -1);
      EXPECT_FLOAT_EQ(f->GetFriction(), 1);
      const auto* box = static_cast<const b2PolygonShape*>(f->GetShape());
      EXPECT_NEAR(box->m_vertices[2].x * 30, static_cast<int>(m->width() / 2), 1e-4) << w.marker;
      EXPECT_NEAR(box->m_vertices[2].y * 30, static_cast<int>(m->height() / 2), 1e-4) << w.marker;
      const b2Vec2 expected =
          car.bodyB->GetWorldPoint(b2Vec2(static_cast<float>(m->x / 30), static_cast<float>(m->y / 30)));
      EXPECT_NEAR((w.body->GetPosition() - expected).Length(), 0, 1.5 / 30) << w.marker;  // within the truncation
    }

    // Joints, in the order left front, right front, left rear, right rear.
    std::vector<b2Joint*> joints;
    for (b2Joint* j = rig.world.GetJointList(); j; j = j->GetNext()) joints.insert(joints.begin(), j);
    ASSERT_EQ(joints.size(), 4u);
    const b2Body* jointed[] = {car.leftWheel, car.rightWheel, car.leftRearWheel, car.rightRearWheel};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(joints[i]->GetBodyA(), car.bodyB);
      EXPECT_EQ(joints[i]->GetBodyB(), jointed[i]) << i;
      EXPECT_FALSE(joints[i]->GetCollideConnected());
    }
    for (auto* j : {static_cast<b2RevoluteJoint*>(joints[0]), static_cast<b2RevoluteJoint*>(joints[1])}) {
      ASSERT_EQ(j->GetType(), e_revoluteJoint);
      EXPECT_TRUE(j->IsMotorEnabled());
      EXPECT_FLOAT_EQ(j->GetMaxMotorTorque(), 1);
      EXPECT_FALSE(j->IsLimitEnabled());
      EXPECT_NEAR(j->GetJointAngle(), 0, 1e-6);
    }
    for (auto* j : {static_cast<b2PrismaticJoint*>(joints[2]), static_cast<b2PrismaticJoint*>(joints[3])}) {
      ASSERT_EQ(j->GetType(), e_prismaticJoint);
      EXPECT_TRUE(j->IsLimitEnabled());
      EXPECT_EQ(j->GetLowerLimit(), 0);
      EXPECT_EQ(j->GetUpperLimit(), 0);
      EXPECT_FALSE(j->IsMotorEnabled());
    }

    // Drawing order: the level art, the wheels under the hull (the one made
    // later under the one made earlier), the hull on top.
    ASSERT_EQ(rig.container.numChildren(), 6u);
    const b2Body* order[] = {car.rightRearWheel, car.leftRearWheel, car.leftWheel, car.rightWheel, car.bodyB};
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_EQ(rig.container.childAt(i + 1), BodyIdentity::of(const_cast<b2Body*>(order[i]))->graphic.get());
    // Lights off, the shadow of this model.
    for (const char* light : {"backLight1", "backLight2", "stopLight1", "stopLight2"}) EXPECT_FALSE(rig.lit(light));
    EXPECT_EQ(rig.part("umbra")->currentFrame(), type);
  }
}

TEST(Car, PowerAndSteeringFromTheInputs) {
  // The full lock is a fifth of pi, or 36 degrees.
  const double MAX = 0.6283185307179586;
  struct Case {
    const char* name;
    bool up, down, left, right;
    double wheel;
    // Engine speed is negative for forward, matching the local -y heading. The cases with a
    // steering key also pass a wheel value of the opposite sign or a smaller one, which shows that
    // the key replaces the wheel and is not added to it.
    double engine, steering;
  } cases[] = {
      {"nothing: the touch wheel steers", false, false, false, false, 0.2, 0, 0.2},
      {"Up drives forward", true, false, false, false, 0, -60, 0},
      {"Down drives backward", false, true, false, false, 0, 42, 0},
      {"both: backward wins", true, true, false, false, 0, 42, 0},
      {"Right: full right lock", false, false, false, true, -0.3, 0, MAX},
      {"Left: full left lock", false, false, true, false, 0.3, 0, -MAX},
      {"Left and Right: left wins", true, false, true, true, 0.1, -60, -MAX},
  };
  for (const Case& c : cases) {
    Rig rig(1, b2Vec2(10, 10), 0);
    rig.car.getKeys(c.wheel, c.up, c.down, c.left, c.right, false);
    rig.frame();
    EXPECT_DOUBLE_EQ(rig.car.engineSpeed, c.engine) << c.name;
    EXPECT_DOUBLE_EQ(rig.car.steeringAngle, c.steering) << c.name;
    // The engine stops with its pedal released.
    rig.car.getKeys(0, false, false, false, false, false);
    rig.frame();
    EXPECT_EQ(rig.car.engineSpeed, 0) << c.name;
  }
}

TEST(Car, UpDrivesAlongTheHeadingAndDownBackWhateverTheHeading) {
  for (double degrees : {0.0, 30.0, 90.0, -135.0, 180.0}) {
    for (bool up : {true, false}) {
      Rig rig(2, b2Vec2(10, 10), degrees * M_PI / 180);
      const b2Vec2 start = rig.car.bodyB->GetPosition();
      rig.car.getKeys(0, up, !up, false, false, false);
      rig.frames(30);
      const b2Vec2 moved = rig.car.bodyB->GetPosition() - start;
      // Measured against the heading after the drive: the dot product is the distance forward,
      // negative in reverse, and the cross product below is the sideways drift, allowed up to 5%
      // of it.
      const double along = b2Dot(moved, forwardOf(rig.car.bodyB));
      EXPECT_GT(up ? along : -along, 0.3) << degrees << (up ? " up" : " down");
      // Straight on, near enough: the solver's left-right order lets the car
      // wander by a degree or so in a second of full power.
      EXPECT_LT(std::abs(b2Cross(moved, forwardOf(rig.car.bodyB))), 0.05 * std::abs(along)) << degrees;
      EXPECT_NEAR(rig.car.bodyB->GetAngle(), degrees * M_PI / 180, 0.05) << degrees;
    }
  }
}

TEST(Car, SteeringTurnsTheFrontWheelsAndTheCarTurnsWithThem) {
  Rig rig(1, b2Vec2(10, 10), 0);
  rig.car.getKeys(0, true, false, false, true, false);
  rig.frames(15);
  // Both front wheels stand at (nearly) full right lock relative to the hull.
  EXPECT_NEAR(rig.car.rightJoint->GetJointAngle(), 0.628, 0.08);
  EXPECT_NEAR(rig.car.leftJoint->GetJointAngle(), 0.628, 0.08);
  rig.frames(30);
  // Right is clockwise on screen: a positive angle.
  EXPECT_GT(rig.car.bodyB->GetAngle(), 0.3);
}

TEST(Car, KillOrthogonalVelocityKeepsOnlyTheVelocityAlongTheWheel) {
  b2World world(b2Vec2(0, 0));
  for (double degrees : {0.0, 37.0, 90.0, -120.0}) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.angle = static_cast<float>(degrees * M_PI / 180);
    b2Body* wheel = world.CreateBody(&def);
    wheel->SetLinearVelocity(b2Vec2(3, -4));
    wheel->SetAngularVelocity(2);
    const b2Vec2 axis = wheel->GetWorldVector(b2Vec2(0, 1));
    const float along = b2Dot(b2Vec2(3, -4), axis);
    Car::killOrthogonalVelocity(wheel);
    EXPECT_NEAR(b2Cross(wheel->GetLinearVelocity(), axis), 0, 1e-5) << degrees;
    EXPECT_NEAR(b2Dot(wheel->GetLinearVelocity(), axis), along, 1e-5) << degrees;
    EXPECT_EQ(wheel->GetAngularVelocity(), 2);
  }
  // While driving and steering, every wheel leaves each drive step without
  // sideways velocity.
  Rig rig(3, b2Vec2(10, 10), 0.3);
  rig.car.getKeys(0.4, true, false, false, false, false);
  for (int i = 0; i < 40; ++i) {
    rig.car.driveCar();
    for (b2Body* w : {rig.car.leftWheel, rig.car.rightWheel, rig.car.leftRearWheel, rig.car.rightRearWheel})
      EXPECT_NEAR(b2Cross(w->GetLinearVelocity(), w->GetWorldVector(b2Vec2(0, 1))), 0, 1e-4);
    rig.world.Step(STEP, 8, 3);
    rig.world.ClearForces();
  }
}

TEST(Car, TheHandBrakeZeroesTheHullEveryFrameWhileTheEngineStillCreeps) {
  Rig free(1), braked(1);
  free.car.getKeys(0, true, false, false, false, false);
  braked.car.getKeys(0, true, false, false, false, true);
  for (int i = 0; i < 30; ++i) {
    braked.car.driveCar();
    EXPECT_EQ(braked.car.bodyB->GetLinearVelocity(), b2Vec2(0, 0)) << "frame " << i;
    braked.world.Step(STEP, 8, 3);
    braked.world.ClearForces();
    free.frame();
  }
  const float crept = 10 - braked.car.bodyB->GetPosition().y;
  const float drove = 10 - free.car.bodyB->GetPosition().y;
  EXPECT_GT(crept, 0.001f);
  EXPECT_LT(crept, drove / 4);
}

TEST(Car, LightsFollowTheGearAndTheHandBrake) {
  Rig rig;
  struct Step {
    const char* what;
    bool forwardGear, handBrake;
    bool reversing, braking;
  } steps[] = {
      {"start", true, false, false, false},
      {"reverse gear", false, false, true, false},
      {"hand brake in reverse: reversing lights stay", false, true, true, true},
      {"hand brake released", false, false, true, false},
      {"forward gear", true, false, false, false},
      {"hand brake, then reverse gear", true, true, false, true},
      {"reverse while braking: still dark", false, true, false, true},
      {"brake released: now lit", false, false, true, false},
  };
  for (const Step& s : steps) {
    rig.state.directionPedal = s.forwardGear;
    rig.car.getKeys(0, false, false, false, false, s.handBrake);
    rig.frame();
    EXPECT_EQ(rig.lit("backLight1"), s.reversing) << s.what;
    EXPECT_EQ(rig.lit("backLight2"), s.reversing) << s.what;
    EXPECT_EQ(rig.lit("stopLight1"), s.braking) << s.what;
    EXPECT_EQ(rig.lit("stopLight2"), s.braking) << s.what;
  }
}

TEST(Car, TheShadowKeepsItsPlaceInTheLevelWhateverTheHeading) {
  for (double degrees : {0.0, 90.0, -150.0}) {
    Rig rig(1, b2Vec2(10, 10), degrees * M_PI / 180);
    rig.frame();
    ts::Graphic* umbra = rig.part("umbra");
    EXPECT_DOUBLE_EQ(umbra->x, rig.car.distantaX);
    EXPECT_DOUBLE_EQ(umbra->y, rig.car.distantaY);
    // The shadow hangs in the car's own graphic and would turn with it, so its local place has to
    // be turned back. An offset of (3, 5.196) in the level is about (5.196, -3) along the axes of
    // a car at 90 degrees. Going through stage coordinates measures it in the level.
    const ts::Point inLevel = rig.container.globalToLocal(umbra->localToGlobal(ts::Point{0, 0}));
    EXPECT_NEAR(inLevel.x - rig.car.masinaGraphic->x, 3, 1e-3) << degrees;
    EXPECT_NEAR(inLevel.y - rig.car.masinaGraphic->y, 5.196, 1e-3) << degrees;
  }
}

TEST(Car, NothingMovesWhileTheGameIsFrozen) {
  for (bool GameState::*freeze : {&GameState::pauseGame, &GameState::exitScreenPop, &GameState::bigAdContainerOn}) {
    Rig rig;
    rig.car.getKeys(0.3, true, false, false, false, false);
    rig.state.*freeze = true;
    rig.frames(10);
    EXPECT_EQ(rig.car.engineSpeed, 0);
    EXPECT_EQ(rig.car.bodyB->GetPosition(), b2Vec2(10, 10));
    rig.state.*freeze = false;
    rig.frames(10);
    EXPECT_EQ(rig.car.engineSpeed, -60);
    EXPECT_LT(rig.car.bodyB->GetPosition().y, 10);
  }
}

TEST(Car, KillStopsTheDriveStep) {
  Rig rig;
  rig.car.getKeys(0, true, false, false, false, false);
  rig.car.kill();
  rig.frames(10);
  EXPECT_EQ(rig.car.engineSpeed, 0);
  EXPECT_EQ(rig.car.bodyB->GetPosition(), b2Vec2(10, 10));
}

}  // namespace
