#pragma once
// custom_contact_listener: turns the car's collisions into damage and into the
// crash flag `hit`. One instance is created by Main and attached to every
// level's world. The callbacks run on the game's only thread: inside the world
// step of Main::Update, and inside Main::resetLevel for contacts still
// touching when the bodies are destroyed.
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
  // A crash is in progress: set when the hull starts touching something,
  // cleared when any hull contact ends. False at program load; not reset at a
  // level start.
  static bool hit;
  static void resetClassState() { hit = false; }

  // The hull takes damage equal to its speed (the length of its linear
  // velocity, metres per second) at the moment the contact begins.
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;

  static bool isHull(b2Body* body);
};
