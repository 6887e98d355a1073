// Memory for large buffers that a program fills once and keeps: from 1 MB on, a mapping of
// whole huge pages of its own, so that filling it costs a few page faults instead of one per
// 4 KB page (where the kernel gives huge pages; else the mapping has small ones). Smaller
// buffers come from operator new.
#pragma once

#include <cstddef>
#include <new>

namespace brindle {

// Uninitialised memory for `bytes` bytes, aligned for any type. Throws std::bad_alloc.
void* AllocateLarge(size_t bytes);
// Frees memory from AllocateLarge(bytes).
void FreeLarge(void* memory, size_t bytes) noexcept;

// A standard allocator over AllocateLarge, for containers that grow large.
template <typename T>
struct TLargePageAllocator {
  using value_type = T;

  TLargePageAllocator() = default;
  template <typename U>
  explicit TLargePageAllocator(const TLargePageAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T))
      throw std::bad_array_new_length();
    return static_cast<T*>(AllocateLarge(n * sizeof(T)));
  }
  void deallocate(T* memory, size_t n) noexcept { FreeLarge(memory, n * sizeof(T)); }

  friend bool operator==(const TLargePageAllocator&, const TLargePageAllocator&) { return true; }
};

}  // namespace brindle
