#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The C library's allocator under its own names (glibc).
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<std::uint64_t> gMallocs{0};
std::atomic<std::uint64_t> gNews{0};

void* newBlock(std::size_t size) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* newAlignedBlock(std::size_t size, std::align_val_t align) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  gMallocs.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace bench {
Allocations allocationCount() {
  return Allocations{gMallocs.load(std::memory_order_relaxed), gNews.load(std::memory_order_relaxed)};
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

void* operator new(std::size_t size) {
  return newBlock(size);
}
void* operator new[](std::size_t size) {
  return newBlock(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  gNews.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  gNews.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return newAlignedBlock(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return newAlignedBlock(size, align);
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
