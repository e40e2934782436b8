#include "custom_contact_listener.h"

#include <box2d/box2d.h>

#include "../state/GameState.h"
#include "Car.h"

bool custom_contact_listener::hit = false;

bool custom_contact_listener::isHull(b2Body* body) {
  const BodyIdentity* id = BodyIdentity::of(body);
  return id && id->name == Car::HULL_NAME;
}

namespace {

void hullHit(b2Body* hull, b2Body*) {
  custom_contact_listener::hit = true;
  Car::life -= hull->GetLinearVelocity().Length();
  // When the crash may sound again is the sound's to say (Main::rearmCrash):
  // one crash bounces on a wall several times.
}

}  // namespace

void custom_contact_listener::BeginContact(b2Contact* contact) {
  b2Body* a = contact->GetFixtureA()->GetBody();
  b2Body* b = contact->GetFixtureB()->GetBody();
  if (isHull(a)) hullHit(a, b);
  if (isHull(b)) hullHit(b, a);
}

void custom_contact_listener::EndContact(b2Contact* contact) {
  if (isHull(contact->GetFixtureA()->GetBody())) hit = false;
  if (isHull(contact->GetFixtureB()->GetBody())) hit = false;
}
