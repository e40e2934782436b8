#pragma once
// Room for a level's physics, made before its world is built, so that a
// running level takes nothing from the system allocator for Box2D. The
// program points it at the physics heap (platform/box2d/PhysicsHeap.h); until
// then making room does nothing, and Box2D takes its memory as it comes.
namespace ts {

using PhysicsReserve = void (*)();

// Set once, at start-up, before any level; nullptr: none.
void setPhysicsReserve(PhysicsReserve reserve);

// Tops the physics memory up for one more world (cheap when it holds enough).
void reservePhysicsMemory();

}  // namespace ts
