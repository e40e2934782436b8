#pragma once
// Counts the heap allocations of C++ code in the binary that compiles
// tests/support/AllocationCounter.cpp in: it replaces the global operator new
// and delete, every form, with versions that count each new and hand over to
// malloc (aligned_alloc for over-aligned types). Each binary that takes it
// has counts of its own.
#include <cstdint>

namespace allocations {

// operator new calls since the program started, on every thread.
std::uint64_t news();
// Those of them for over-aligned types, served by aligned_alloc (which a
// replaced malloc does not see).
std::uint64_t alignedNews();

}  // namespace allocations
