#pragma once
// Car: the player's car as a top-down rigid-body model. A hull body shaped
// from the car art, four wheel bodies, the two front wheels on motorised hinge
// joints (steering), the two rear wheels locked to the hull, front-wheel drive,
// and wheels that do not slide sideways. It also drives the car's lights and
// shadow.
//
// Units: metres, radians and seconds for the bodies; level pixels (30 per
// metre) and degrees clockwise for the graphics.
//
// Ownership: the world owns the bodies and joints (they go when the level's run
// tears the level down); the level container owns the graphics. The Car owns the
// identities attached to its bodies, so it must
// outlive the destruction of its bodies (the contact callbacks read the
// identities then).
#include <box2d/b2_math.h>

#include <array>
#include <memory>
#include <string>

#include "../platform/ChildRef.h"
#include "../platform/Graphic.h"
#include "../platform/GraphicRef.h"
#include "../state/GameState.h"

class b2World;
class b2Body;
class b2RevoluteJoint;
class b2PrismaticJoint;

// What a body is, attached as its user data: the graphic that follows it and
// the graphic's instance name ("Masina" for the hull, "Roata" for a wheel).
// Walls have none.
struct BodyIdentity {
  std::string name;
  ts::GraphicRef graphic;

  // The graphic while it exists, else nullptr (after the level container went).
  ts::Graphic* liveGraphic() const { return graphic.get(); }
  static BodyIdentity* of(b2Body* body);
};

class Car {
 public:
  static constexpr const char* HULL_NAME = "Masina";
  static constexpr const char* WHEEL_CLASS = "Roata";

  // `state` (the game's: the freeze flags and the gear), `world` and
  // `levelContainer` outlive the car's use of them (the level's run tears the
  // level down in that order).
  Car(const GameState& state, b2World* world, double worldScale, ts::Graphic* levelContainer);
  ~Car();
  Car(const Car&) = delete;
  Car& operator=(const Car&) = delete;

  // Stores the tuning, centres the steering inputs and builds the car.
  // position in metres, angles in radians.
  void setProperties(int type, b2Vec2 position, double angle = 0, double maxSteerAngle = 0.6283185307179586,
                     double steerSpeed = 5, double horsepower = 60);
  // Builds the bodies, joints and graphics and starts the drive step.
  void setupCar();
  // The control state for the following drive steps (handed over by the
  // level's frame, LevelRun::Update, right before it calls driveCar).
  void getKeys(double steeringWheelRot, bool accelerate, bool brake, bool turnLeft, bool turnRight, bool frana);
  // The drive step, called once a frame by the level's frame: inputs to
  // drive state, wheel grip, engine forces, steering motors, shadow. Does
  // nothing while the game is frozen, before setupCar or after kill.
  void driveCar();
  void updateKeys();
  // A dynamic box body with a graphic of `className` inserted into the level
  // container at drawing position 1. x, y in the container's parent's
  // coordinates and the half-extents in level pixels.
  b2Body* createObject(const std::string& className, int x, int y, int halfWidth, int halfHeight, double density,
                       double friction, int collisionGroup, double linearDamping = 0, double angularDamping = 0);
  // Removes the body's velocity across its local y axis (full sideways grip).
  static void killOrthogonalVelocity(b2Body* body);
  // Stops the drive step.
  void kill();

  // Puts the car at rest at a level position (metres) and heading (radians),
  // wheels aligned with the hull and the graphics following. For scripted
  // runs and tests.
  void place(b2Vec2 position, double angle);

  // ---- given at construction
  b2World* _world;
  double world_scale;
  ts::Graphic* levelContainer;  // non-owning

  // ---- bodies and joints (owned by the world)
  b2Body* bodyB = nullptr;  // the hull
  b2Body* leftWheel = nullptr;
  b2Body* rightWheel = nullptr;
  b2Body* leftRearWheel = nullptr;
  b2Body* rightRearWheel = nullptr;
  b2RevoluteJoint* leftJoint = nullptr;
  b2RevoluteJoint* rightJoint = nullptr;
  b2PrismaticJoint* leftRearJoint = nullptr;
  b2PrismaticJoint* rightRearJoint = nullptr;

  // ---- control inputs (getKeys)
  double steeringWheelRot = 0;  // radians
  bool accelerate = false, brake = false, turnLeft = false, turnRight = false, frana = false;

  // ---- tuning (setProperties)
  int TYPE = 1;
  b2Vec2 POSITION{0, 0};  // metres
  double ANGLE = 0;       // radians
  double MAX_STEER_ANGLE = 0.6283185307179586;
  double STEER_SPEED = 5;
  double HORSEPOWERS = 60;

  // ---- drive state
  double engineSpeed = 0;    // force along each front wheel's local y axis; negative drives forward
  double steeringAngle = 0;  // target angle of the front wheels relative to the hull, radians

  // ---- shadow
  double distantaUmbra = 6;                // level pixels
  double unghiUmbra = 0.5235987755982988;  // pi/6
  double distantaX = 0, distantaY = 0;     // last offset, actor pixels

  // The hull graphic ("Masina") and its actor; non-owning, in the container.
  ts::Graphic* masinaGraphic = nullptr;
  ts::Graphic* actor = nullptr;

 private:
  void createHull();
  void createWheels();
  void createJoints();
  b2Body* createWheelAt(const char* markerName, double linearDamping);
  ts::Graphic* actorPart(const char* partName) const;
  // The actor's parts touched at every drive step.
  ts::ChildRef backLight1_{"backLight1"}, backLight2_{"backLight2"}, stopLight1_{"stopLight1"},
      stopLight2_{"stopLight2"}, umbra_{"umbra"};
  BodyIdentity* newIdentity(const std::string& name, ts::Graphic* graphic);
  static void setLights(ts::Graphic* a, ts::Graphic* b, bool on);

  const GameState& state_;
  bool driving_ = false;  // from setupCar until kill
  std::array<std::unique_ptr<BodyIdentity>, 5> identities_;
  std::size_t identityCount_ = 0;
};

// The body's graphic (if it still exists) takes the body's pose: position x
// `worldScale` in level pixels, angle in degrees brought into [-180, 180].
void followBody(b2Body* body, double worldScale);
