#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>

#include "tests/support/AllocationCounter.h"

// The C library's allocator under its own names (glibc).
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<std::uint64_t> gMallocs{0};

}  // namespace

namespace bench {
Allocations allocationCount() {
  // An over-aligned new goes to aligned_alloc, which the malloc below does not see.
  return Allocations{gMallocs.load(std::memory_order_relaxed) + allocations::alignedNews(), allocations::news()};
}
}  // namespace bench

extern "C" {
void* malloc(std::size_t size) {
  gMallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  gMallocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  void* q = __libc_realloc(p, size);
  if (q != p) gMallocs.fetch_add(1, std::memory_order_relaxed);
  return q;
}
void free(void* p) {
  __libc_free(p);
}
}
