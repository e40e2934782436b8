/*
 * Routes the global allocation operators through two helpers: block for plain requests and
 * alignedBlock for over-aligned ones. Each helper counts the request and returns null on failure;
 * the throwing forms pass that result through orThrow, while the nothrow forms return it as it is.
 * The counts only grow, so a caller measures a stretch of code by the difference between two
 * readings.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so allocations made by other static initialisers are counted too. Relaxed
// order is enough because the numbers guard no other data.
std::atomic<std::uint64_t> gNews{0};
std::atomic<std::uint64_t> gAlignedNews{0};

void* block(std::size_t size) noexcept {
  gNews.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which orThrow would mistake for exhausted memory, so an empty
  // request takes one byte.
  return std::malloc(size == 0 ? 1 : size);
}

void* alignedBlock(std::size_t size, std::align_val_t align) noexcept {
  gNews.fetch_add(1, std::memory_order_relaxed);
  // An aligned request raises both counters, so alignedNews() is a part of news() and not an
  // addition to it.
  gAlignedNews.fetch_add(1, std::memory_order_relaxed);
  const auto a = static_cast<std::size_t>(align);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + a - 1) / a * a;
  // With alignment 32, 20 bytes become (20 + 31) / 32 * 32 = 32. Size 0 rounds to 0 and takes one
  // whole alignment unit instead.
  return std::aligned_alloc(a, rounded == 0 ? a : rounded);
}

void* orThrow(void* p) {
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace allocations {
std::uint64_t news() {
  return gNews.load(std::memory_order_relaxed);
}
std::uint64_t alignedNews() {
  return gAlignedNews.load(std::memory_order_relaxed);
}
}  // namespace allocations

void* operator new(std::size_t size) {
  return orThrow(block(size));
}
void* operator new[](std::size_t size) {
  return orThrow(block(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return block(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return block(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return orThrow(alignedBlock(size, align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return orThrow(alignedBlock(size, align));
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return alignedBlock(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return alignedBlock(size, align);
}

// free accepts blocks from both malloc and aligned_alloc, so each delete form can ignore its size
// and alignment arguments.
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
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
