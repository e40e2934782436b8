#include "PhysicsHeap.h"

#include <box2d/b2_settings.h>

#include <array>
#include <cstdlib>
#include <mutex>

namespace ts::physics_heap {
namespace {

constexpr int SMALLEST = 6;  // 64 bytes
constexpr int LARGEST = 17;  // 128 KiB
constexpr int CHUNK = 14;    // Box2D's block allocator takes 16 KiB at a time
constexpr int LARGE = -1;    // a block straight from the system heap
// Before each world: 4 free blocks of every class, and 48 chunks (3,500
// contacts). The twenty reference drives hold at most 11 chunks and 3 blocks
// of any other class at once.
constexpr std::size_t RESERVE = 4;
constexpr std::size_t RESERVE_CHUNKS = 48;

// In front of every block, keeping the block 16-byte aligned as malloc's are.
struct alignas(16) Header {
  int sizeClass;  // SMALLEST..LARGEST, or LARGE
  Header* next;   // in a free list
};

struct Heap {
  std::mutex lock;
  std::array<Header*, LARGEST + 1> lists{};
  Stats stats;
};

Heap& heap() {
  static Heap* h = new Heap;  // never destroyed: Box2D may free after static destruction
  return *h;
}

int classOf(std::size_t size) {
  int k = SMALLEST;
  while (k <= LARGEST && (std::size_t{1} << k) < size) ++k;
  return k <= LARGEST ? k : LARGE;
}

Header* fromSystem(Heap& h, int sizeClass, std::size_t size) {
  auto* block = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (!block) return nullptr;
  block->sizeClass = sizeClass;
  block->next = nullptr;
  ++h.stats.fromSystem;
  return block;
}

}  // namespace

void reserve() {
  Heap& h = heap();
  const std::lock_guard<std::mutex> hold(h.lock);
  for (int k = SMALLEST; k <= LARGEST; ++k) {
    const std::size_t wanted = k == CHUNK ? RESERVE_CHUNKS : RESERVE;
    std::size_t have = 0;
    for (Header* b = h.lists[k]; b && have < wanted; b = b->next) ++have;
    for (; have < wanted; ++have) {
      Header* b = fromSystem(h, k, std::size_t{1} << k);
      if (!b) return;  // short of memory: the lists refill on demand
      b->next = h.lists[k];
      h.lists[k] = b;
      ++h.stats.free;
    }
  }
}

Stats stats() {
  Heap& h = heap();
  const std::lock_guard<std::mutex> hold(h.lock);
  return h.stats;
}

void* allocate(std::size_t size) {
  Heap& h = heap();
  const int k = classOf(size);
  const std::lock_guard<std::mutex> hold(h.lock);
  Header* b = nullptr;
  if (k != LARGE && h.lists[k]) {
    b = h.lists[k];
    h.lists[k] = b->next;
    --h.stats.free;
  } else {
    b = fromSystem(h, k, k == LARGE ? size : std::size_t{1} << k);
    if (!b) return nullptr;
  }
  ++h.stats.inUse;
  return b + 1;
}

void release(void* block) {
  if (!block) return;
  Heap& h = heap();
  Header* b = static_cast<Header*>(block) - 1;
  const std::lock_guard<std::mutex> hold(h.lock);
  --h.stats.inUse;
  if (b->sizeClass == LARGE) {
    std::free(b);
    --h.stats.fromSystem;
    return;
  }
  b->next = h.lists[b->sizeClass];
  h.lists[b->sizeClass] = b;
  ++h.stats.free;
}

}  // namespace ts::physics_heap

// Box2D's allocation functions (see PhysicsHeap.h).
void* b2Alloc_Default(int32 size) {
  return ts::physics_heap::allocate(size > 0 ? static_cast<std::size_t>(size) : 1);
}

void b2Free_Default(void* mem) {
  ts::physics_heap::release(mem);
}
