#pragma once
// custom_contact_listener: turns the car's collisions into damage and into the
// crash flag `hit`. Each level's run makes one for its world and hands it the
// run's `life` and `hit`. The callbacks run on the game's only thread: inside
// the world step of the level's frame, and inside the tear-down for contacts
// still touching when the bodies are destroyed.
//
// Bodies carry their identity (Car.h's BodyIdentity) as user data; the hull's
// is named "Masina", a wheel's "Roata", and walls carry none. Only the hull
// collides with anything (walls and wheels share collision group -1, and the
// wheels are jointed to the hull), so every contact seen here is between the
// hull and a body without identity.
#include <box2d/b2_world_callbacks.h>

class b2Body;

class custom_contact_listener : public b2ContactListener {
 public:
  // `life` and `hit` outlive the listener.
  custom_contact_listener(double& life, bool& hit) : life(life), hit(hit) {}

  // The car's life, lowered at every hit.
  double& life;
  // A crash is in progress: set when the hull starts touching something,
  // cleared when any hull contact ends.
  bool& hit;

  // The hull takes damage equal to its speed (the length of its linear
  // velocity, metres per second) at the moment the contact begins.
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;

  static bool isHull(b2Body* body);
};
