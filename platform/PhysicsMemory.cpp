/*
 * Forwards each reserve request to one stored function pointer, the latest set.
 */
#include "PhysicsMemory.h"

namespace ts {
namespace {

PhysicsReserve installed = nullptr;

}  // namespace

void setPhysicsReserve(PhysicsReserve reserve) {
  installed = reserve;
}

void reservePhysicsMemory() {
  // Null skips the call.
  if (installed) installed();
}

}  // namespace ts
