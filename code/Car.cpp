/*
 * Builds a drivable car as Box2D bodies with matching graphics, then steers and pushes it from
 * stored inputs. setProperties keeps the model's figures and builds a hull from the art's outline,
 * four wheels at the art's markers and the joints between them. Each body's user data points to a
 * BodyIdentity kept by the Car, through which followBody copies the body's pose to its graphic.
 * From then on getKeys stores the inputs, and driveCar turns them into forces, joint motor speeds
 * and lights. Physics is in metres and radians, graphics in pixels and degrees, with world_scale
 * as pixels per metre.
 */
#include "Car.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iostream>

#include "../state/GameState.h"

namespace {

// Eight is also Box2D's default b2_maxPolygonVertices, so a longer outline would not fit in one
// polygon shape.
constexpr int OUTLINE_POINTS = 8;
constexpr double RADIANS_TO_DEGREES = 180.0 / M_PI;

b2Vec2 toVec(double x, double y) {
  return b2Vec2(static_cast<float>(x), static_cast<float>(y));
}

// Twice the signed area, positive when counter-clockwise in Box2D's sense.
double signedArea2(const b2Vec2* v, int n) {
  // For the unit square (0,0), (1,0), (1,1), (0,1) the terms are 0, 1, 1, 0, so the sum is 2; the
  // reverse order gives -2.
  double a = 0;
  for (int i = 0; i < n; ++i) {
    const b2Vec2& p = v[i];
    const b2Vec2& q = v[(i + 1) % n];
    a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
  }
  return a;
}

// Tests the turn at each corner, wrapping round the end. Collinear or repeated points give a cross
// product of 0 and are refused, as is a clockwise outline, so the winding must be put right before
// the call.
bool strictlyConvexCcw(const b2Vec2* v, int n) {
  for (int i = 0; i < n; ++i) {
    b2Vec2 e1 = v[(i + 1) % n] - v[i];
    b2Vec2 e2 = v[(i + 2) % n] - v[(i + 1) % n];
    if (b2Cross(e1, e2) <= 0) return false;
  }
  return true;
}

}  // namespace

// A body with user data must hold a BodyIdentity pointer there, since the cast cannot check it. A
// null body gives null.
BodyIdentity* BodyIdentity::of(b2Body* body) {
  return body ? reinterpret_cast<BodyIdentity*>(body->GetUserData().pointer) : nullptr;
}

// With a worldScale of 30, a body at (2, 3.5) puts its graphic at (60, 105). The axes are not
// flipped, and a body without a live graphic is skipped.
void followBody(b2Body* body, double worldScale) {
  BodyIdentity* id = BodyIdentity::of(body);
  ts::Graphic* g = id ? id->liveGraphic() : nullptr;
  if (!g) return;
  const b2Vec2 p = body->GetPosition();
  g->x = p.x * worldScale;
  g->y = p.y * worldScale;
  g->setRotation(body->GetAngle() * RADIANS_TO_DEGREES);
}

Car::Car(const GameState& state, b2World* world, double worldScale, ts::Graphic* levelContainer)
    : _world(world), world_scale(worldScale), levelContainer(levelContainer), state_(state) {}

Car::~Car() {
  kill();
}

// The values are stored before setupCar because it reads TYPE, POSITION and ANGLE. Each call adds
// a new set of graphics, bodies and joints and removes none, so it is meant for one call per Car.
void Car::setProperties(int type, b2Vec2 position, double angle, double maxSteerAngle, double steerSpeed,
                        double horsepower) {
  TYPE = type;
  POSITION = position;
  ANGLE = angle;
  MAX_STEER_ANGLE = maxSteerAngle;
  STEER_SPEED = steerSpeed;
  HORSEPOWERS = horsepower;
  steeringWheelRot = 0;
  turnLeft = turnRight = false;
  setupCar();
}

BodyIdentity* Car::newIdentity(const std::string& name, ts::Graphic* graphic) {
  assert(identityCount_ < identities_.size());
  auto id = std::make_unique<BodyIdentity>();
  id->name = name;
  id->graphic = graphic;
  // Taken before the move below empties id. The bodies keep this raw pointer while identities_
  // owns the object, so it is valid no longer than the Car.
  BodyIdentity* raw = id.get();
  if (identityCount_ < identities_.size()) identities_[identityCount_++] = std::move(id);
  return raw;
}

ts::Graphic* Car::actorPart(const char* partName) const {
  return actor ? actor->child(partName) : nullptr;
}

void Car::setupCar() {
  assert(_world && levelContainer);
  if (!_world || !levelContainer) return;
  // The car art, on top of everything in the container so far.
  masinaGraphic = &levelContainer->addChild(ts::Graphic::create(HULL_NAME));
  actor = masinaGraphic->child("actor");
  if (actor) actor->gotoAndStop(TYPE);
  // The order matters: createHull poses the car graphic, createWheels places the wheels through
  // that pose, and createJoints needs all five bodies.
  createHull();
  createWheels();
  createJoints();
  setLights(actorPart("backLight1"), actorPart("backLight2"), false);
  setLights(actorPart("stopLight1"), actorPart("stopLight2"), false);
  if (ts::Graphic* umbra = actorPart("umbra")) umbra->gotoAndStop(TYPE);
  driving_ = true;
}

void Car::createHull() {
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.linearDamping = 1;
  def.angularDamping = 1;
  def.position = POSITION;
  def.angle = static_cast<float>(ANGLE);
  masinaGraphic->name = HULL_NAME;
  bodyB = _world->CreateBody(&def);
  bodyB->GetUserData().pointer = reinterpret_cast<uintptr_t>(newIdentity(HULL_NAME, masinaGraphic));

  // The outline p1..p8, in the actor's pixels, as the body's own metres.
  b2Vec2 outline[OUTLINE_POINTS];
  // Counts the points up to the first missing one, so the tests below read the array only when all
  // eight are filled.
  int found = 0;
  for (int k = 1; k <= OUTLINE_POINTS; ++k) {
    // Appended, not "p" + number: GCC 12 warns falsely (-Wrestrict) on that.
    ts::Graphic* p = actorPart(std::string("p").append(std::to_string(k)).c_str());
    if (!p) break;
    outline[found++] = toVec(p->x / world_scale, p->y / world_scale);
  }
  // Box2D wants the vertices counter-clockwise in its own (x, y) sense; art
  // drawn the other way round is simply reversed.
  if (found == OUTLINE_POINTS && signedArea2(outline, found) < 0) std::reverse(outline, outline + found);
  b2PolygonShape shape;
  if (found == OUTLINE_POINTS && strictlyConvexCcw(outline, found)) {
    shape.Set(outline, found);
  } else {
    // Broken car art: drive it as the box of its drawing rather than not at all.
    std::cerr << "tightspot: car art: model " << TYPE << ": p1..p8 do not form a convex outline; using its bounds\n";
    // SetAsBox takes half sizes and a centre. The fallback rectangle gives halves of 27 and 63
    // pixels and a centre of (0, 0), the body's origin.
    ts::Rect b = actor ? actor->getBounds(actor) : ts::Rect{-27, -63, 54, 126};
    shape.SetAsBox(static_cast<float>(b.width / 2 / world_scale), static_cast<float>(b.height / 2 / world_scale),
                   toVec((b.x + b.width / 2) / world_scale, (b.y + b.height / 2) / world_scale), 0);
  }
  b2FixtureDef fixture;
  fixture.shape = &shape;
  fixture.density = 1;
  fixture.friction = 1;
  // Group 0 leaves collisions to the category and mask bits. The wheels' group of -1 only stops
  // them hitting one another; what keeps them from hitting the hull is the joints, whose
  // collideConnected is false by default.
  fixture.filter.groupIndex = 0;
  bodyB->CreateFixture(&fixture);
  followBody(bodyB, world_scale);
}

b2Body* Car::createWheelAt(const char* markerName, double linearDamping) {
  ts::Graphic* marker = actorPart(markerName);
  // The marker's centre through the car graphic's transform just set: level
  // coordinates, since the container is still at the origin and unscaled.
  ts::Point centre =
      marker ? actor->localToGlobal(ts::Point{marker->x, marker->y}) : masinaGraphic->localToGlobal(ts::Point{0, 0});
  const double w = marker ? marker->width() : 0, h = marker ? marker->height() : 0;
  // The casts drop fractions: a marker 13 pixels wide gives a half width of 6, so a box of 12.
  b2Body* wheel = createObject(WHEEL_CLASS, static_cast<int>(centre.x), static_cast<int>(centre.y),
                               static_cast<int>(w / 2), static_cast<int>(h / 2), 1, 1, -1, linearDamping, 0);
  // createObject makes its bodies at angle 0. The wheel must be turned before createJoints,
  // because a joint takes the angle between its bodies at Initialize as its zero.
  wheel->SetTransform(wheel->GetPosition(), static_cast<float>(ANGLE));
  followBody(wheel, world_scale);
  return wheel;
}

void Car::createWheels() {
  rightWheel = createWheelAt("roataFataDr", 10);
  leftWheel = createWheelAt("roataFataSt", 10);
  leftRearWheel = createWheelAt("roataSpateSt", 0);
  rightRearWheel = createWheelAt("roataSpateDr", 0);
}

void Car::createJoints() {
  auto revolute = [this](b2Body* wheel) {
    b2RevoluteJointDef def;
    // The hull goes first, as body A: the joint angle is then the wheel's relative to the hull,
    // and place() can read the hull's anchor with GetLocalAnchorA.
    def.Initialize(bodyB, wheel, wheel->GetWorldCenter());
    def.enableMotor = true;
    def.maxMotorTorque = 1;
    // The joint itself does not bound the steering; the wheel turns no further than the target
    // angle driveCar steers it to.
    def.enableLimit = false;
    return static_cast<b2RevoluteJoint*>(_world->CreateJoint(&def));
  };
  // A prismatic joint prevents relative rotation, and limits of 0 and 0 prevent sliding, so a rear
  // wheel is held rigidly to the hull.
  auto prismatic = [this](b2Body* wheel) {
    b2PrismaticJointDef def;
    def.Initialize(bodyB, wheel, wheel->GetWorldCenter(), b2Vec2(1, 0));
    def.enableLimit = true;
    def.lowerTranslation = 0;
    def.upperTranslation = 0;
    def.enableMotor = false;
    return static_cast<b2PrismaticJoint*>(_world->CreateJoint(&def));
  };
  leftJoint = revolute(leftWheel);
  rightJoint = revolute(rightWheel);
  leftRearJoint = prismatic(leftRearWheel);
  rightRearJoint = prismatic(rightRearWheel);
}

// x and y are pixels in the container's parent frame, hence the subtraction of its position below.
// The sizes are halves, as SetAsBox expects.
b2Body* Car::createObject(const std::string& className, int x, int y, int halfWidth, int halfHeight, double density,
                          double friction, int collisionGroup, double linearDamping, double angularDamping) {
  ts::Graphic& g = levelContainer->addChildAt(ts::Graphic::create(className), 1);
  g.name = className;
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.linearDamping = static_cast<float>(linearDamping);
  def.angularDamping = static_cast<float>(angularDamping);
  def.position = toVec((x - levelContainer->x) / world_scale, (y - levelContainer->y) / world_scale);
  def.angle = 0;
  b2Body* body = _world->CreateBody(&def);
  body->GetUserData().pointer = reinterpret_cast<uintptr_t>(newIdentity(className, &g));
  followBody(body, world_scale);
  b2PolygonShape shape;
  shape.SetAsBox(static_cast<float>(halfWidth / world_scale), static_cast<float>(halfHeight / world_scale));
  b2FixtureDef fixture;
  fixture.shape = &shape;
  fixture.density = static_cast<float>(density);
  fixture.friction = static_cast<float>(friction);
  fixture.filter.groupIndex = static_cast<int16>(collisionGroup);
  body->CreateFixture(&fixture);
  return body;
}

// Only stores the inputs; they act at the next driveCar and stay in force until the next call
// here.
void Car::getKeys(double steeringWheelRot_, bool accelerate_, bool brake_, bool turnLeft_, bool turnRight_,
                  bool frana_) {
  steeringWheelRot = steeringWheelRot_;
  accelerate = accelerate_;
  brake = brake_;
  turnLeft = turnLeft_;
  turnRight = turnRight_;
  frana = frana_;
}

void Car::driveCar() {
  if (state_.pauseGame || state_.exitScreenPop || state_.bigAdContainerOn) return;
  if (!driving_ || !bodyB) return;
  // Must come before the forces and motors below, which use the engineSpeed and steeringAngle it
  // sets.
  updateKeys();
  for (b2Body* wheel : {leftWheel, rightWheel, leftRearWheel, rightRearWheel}) killOrthogonalVelocity(wheel);
  for (b2Body* wheel : {leftWheel, rightWheel}) {
    // The car's front is its local -y, so a negative engineSpeed drives forward.
    b2Vec2 force = wheel->GetWorldVector(b2Vec2(0, 1));
    force *= static_cast<float>(engineSpeed);
    wheel->ApplyForce(force, wheel->GetPosition(), true);
  }
  // The motor speed is proportional to the angle still to turn: with a target of 0.5, a joint at
  // 0.2 and a STEER_SPEED of 5 it is 1.5 radians a second, falling to 0 at the target.
  leftJoint->SetMotorSpeed(static_cast<float>((steeringAngle - leftJoint->GetJointAngle()) * STEER_SPEED));
  rightJoint->SetMotorSpeed(static_cast<float>((steeringAngle - rightJoint->GetJointAngle()) * STEER_SPEED));
  // The shadow keeps a fixed offset in the level's frame, whatever the heading.
  const double theta = bodyB->GetAngle();
  // This is the level's offset turned back by the heading. With unghiUmbra 0 and distance d,
  // heading 0 gives (0, d) and a quarter turn gives (d, 0), which the car's own rotation brings
  // back to (0, d).
  distantaX = distantaUmbra * std::sin(theta + unghiUmbra);
  distantaY = distantaUmbra * std::cos(theta + unghiUmbra);
  if (ts::Graphic* umbra = umbra_.in(actor)) {
    umbra->x = distantaX;
    umbra->y = distantaY;
  }
}

void Car::setLights(ts::Graphic* a, ts::Graphic* b, bool on) {
  if (a) a->visible = on;
  if (b) b->visible = on;
}

void Car::updateKeys() {
  ts::Graphic* back1 = backLight1_.in(actor);
  ts::Graphic* back2 = backLight2_.in(actor);
  // The first light stands for the pair, and the lights are touched only when their state has to
  // change.
  const bool backLit = back1 && back1->visible;
  if (state_.directionPedal && backLit) setLights(back1, back2, false);
  if (!state_.directionPedal && back1 && !backLit && !frana) setLights(back1, back2, true);
  // Later lines win: brake overrides accelerate, and turnLeft overrides turnRight, which overrides
  // the wheel's angle. With HORSEPOWERS at 10, accelerate gives -10 and brake 7, a weaker push the
  // other way.
  if (accelerate) engineSpeed = -HORSEPOWERS;
  if (brake) engineSpeed = 0.7 * HORSEPOWERS;
  steeringAngle = steeringWheelRot;
  if (turnRight) steeringAngle = MAX_STEER_ANGLE;
  if (turnLeft) steeringAngle = -MAX_STEER_ANGLE;
  // Stops the hull alone, on each tick that frana is held; the wheels' velocities and the hull's
  // spin are not set here.
  if (frana) bodyB->SetLinearVelocity(b2Vec2(0, 0));
  ts::Graphic* stop1 = stopLight1_.in(actor);
  ts::Graphic* stop2 = stopLight2_.in(actor);
  if (stop1) {
    if (frana && !stop1->visible) setLights(stop1, stop2, true);
    if (!frana && stop1->visible) setLights(stop1, stop2, false);
  }
  // engineSpeed outlives the call, so without this the last push would go on after both inputs are
  // released.
  if (!accelerate && !brake) engineSpeed = 0;
}

// Keeps only the velocity along the body's own y axis, so a wheel rolls but does not slide
// sideways. At angle 0, (3, 4) becomes (0, 4). Spin is untouched.
void Car::killOrthogonalVelocity(b2Body* body) {
  const b2Vec2 v = body->GetLinearVelocityFromLocalPoint(b2Vec2(0, 0));
  const b2Vec2 d = body->GetWorldVector(b2Vec2(0, 1));
  body->SetLinearVelocity(b2Dot(v, d) * d);
}

// Makes driveCar return early. The bodies, joints and graphics stay where they are, and the bodies
// keep their velocities.
void Car::kill() {
  driving_ = false;
}

void Car::place(b2Vec2 position, double angle) {
  if (!bodyB) return;
  const float a = static_cast<float>(angle);
  // The hull moves first because the wheel positions below come from GetWorldPoint on its new
  // transform.
  bodyB->SetTransform(position, a);
  // Each wheel goes back to where its joint holds it on the hull.
  const std::pair<b2Body*, b2Vec2> wheels[] = {{leftWheel, leftJoint->GetLocalAnchorA()},
                                               {rightWheel, rightJoint->GetLocalAnchorA()},
                                               {leftRearWheel, leftRearJoint->GetLocalAnchorA()},
                                               {rightRearWheel, rightRearJoint->GetLocalAnchorA()}};
  for (b2Body* body : {bodyB, leftWheel, rightWheel, leftRearWheel, rightRearWheel}) {
    body->SetLinearVelocity(b2Vec2(0, 0));
    body->SetAngularVelocity(0);
  }
  // Giving the wheels the hull's angle also sets the steering straight, as they shared one angle
  // when the joints were made.
  for (const auto& [wheel, anchor] : wheels) wheel->SetTransform(bodyB->GetWorldPoint(anchor), a);
  for (b2Body* body : {bodyB, leftWheel, rightWheel, leftRearWheel, rightRearWheel}) followBody(body, world_scale);
}
