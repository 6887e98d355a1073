// Memory for large buffers that a program fills once and keeps: from 1 MB on, a mapping of
// whole huge pages of its own, so that filling it costs a few page faults instead of one per
// 4 KB page (where the kernel gives huge pages; else the mapping has small ones). Smaller
// buffers come from operator new.
#pragma once

#include <cstddef>

namespace brindle {

// Uninitialised memory for `bytes` bytes, aligned for any type. Throws std::bad_alloc.
void* AllocateLarge(size_t bytes);
// Frees memory from AllocateLarge(bytes).
void FreeLarge(void* memory, size_t bytes) noexcept;

}  // namespace brindle
