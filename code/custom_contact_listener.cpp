#include "custom_contact_listener.h"

#include <box2d/box2d.h>

#include "Car.h"

bool custom_contact_listener::isHull(b2Body* body) {
  // A body without identity gives null and so is not the hull.
  const BodyIdentity* id = BodyIdentity::of(body);
  return id && id->name == Car::HULL_NAME;
}

void custom_contact_listener::BeginContact(b2Contact* contact) {
  // When the crash may sound again is the sound's to say (Main::rearmCrash):
  // one crash bounces on a wall several times.
  for (b2Body* body : {contact->GetFixtureA()->GetBody(), contact->GetFixtureB()->GetBody()})
    if (isHull(body)) {
      hit = true;
      life -= body->GetLinearVelocity().Length();
    }
}

void custom_contact_listener::EndContact(b2Contact* contact) {
  if (isHull(contact->GetFixtureA()->GetBody())) hit = false;
  if (isHull(contact->GetFixtureB()->GetBody())) hit = false;
}
