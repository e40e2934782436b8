#pragma once
// Box2D's memory, kept by the game so that a running level never calls the
// system allocator for physics.
//
// Box2D takes its memory in few sizes: its block allocator's 16 KiB chunks
// (bodies, fixtures, contacts) and the arrays of its broad phase and tree,
// which grow by half or double. The physics heap serves every request from a
// free list of blocks of the next power of two, keeps the blocks a world gives
// back for the next world, and is topped up before each level's world is
// built with more than a level has been seen to hold. So contacts reaching a
// new high in the middle of a drive (a new chunk) or the first step finding
// every pair of walls (a larger pair buffer) take blocks from the lists.
// Requests larger than the largest class go to the system heap.
//
// Debian's shared libbox2d calls b2Alloc_Default and b2Free_Default through
// its procedure linkage table, so the definitions in PhysicsHeap.cpp take its
// heap over for the whole program. A build that compiles Box2D itself points
// b2Alloc and b2Free (its user settings) at the same two functions.
#include <cstddef>

namespace ts::physics_heap {

struct Stats {
  std::size_t fromSystem = 0;  // blocks taken from the system heap and kept (large ones go back when freed)
  std::size_t inUse = 0;       // blocks Box2D holds now
  std::size_t free = 0;        // blocks waiting in the free lists
};

// Tops the free lists up to the reserve. Cheap when they hold it already.
void reserve();

Stats stats();

// Box2D's two allocation functions, by their own names in the library.
void* allocate(std::size_t size);
void release(void* block);

}  // namespace ts::physics_heap
