#pragma once
// Counts the heap allocations of the benchmark binary. malloc, calloc and
// realloc are replaced by counting versions that hand over to the C library's
// own allocator, so everything is counted: the game's operator new (which
// calls malloc), Box2D's b2Alloc, and the C libraries (SDL, cairo). The
// global operator new is replaced too (tests/support/AllocationCounter, the
// counter the heap tests use), and counted on its own, for the allocations
// made by C++ code.
#include <cstdint>

namespace bench {

struct Allocations {
  std::uint64_t mallocs = 0;  // malloc, calloc, realloc to a new block (all code)
  std::uint64_t news = 0;     // operator new (C++ code)
};

// Allocations since the program started.
Allocations allocationCount();

}  // namespace bench
