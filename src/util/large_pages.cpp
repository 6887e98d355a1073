#include "util/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace brindle {
namespace {

// The transparent huge page of x86-64 and of 4 KB-page ARM kernels; elsewhere the mapping
// simply gets small pages.
constexpr size_t kHugePage = size_t{2} << 20;
// From this size on, a buffer is a mapping of whole huge pages: the bytes past its end cost at
// most one page's clearing, less than faulting in its 4 KB pages one by one.
constexpr size_t kMappedFrom = kHugePage / 2;

size_t RoundUp(size_t n, size_t unit) {
  return (n + unit - 1) / unit * unit;
}

}  // namespace

void* AllocateLarge(size_t bytes) {
  if (bytes < kMappedFrom)
    return ::operator new(bytes);
  // Mapped one huge page larger than needed, and cut to start at a huge page boundary.
  const size_t length = RoundUp(bytes, kHugePage);
  void* mapping = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED)
    throw std::bad_alloc();
  auto* const start = static_cast<char*>(mapping);
  const size_t lead =
      RoundUp(reinterpret_cast<uintptr_t>(start), kHugePage) - reinterpret_cast<uintptr_t>(start);
  if (lead != 0)
    ::munmap(start, lead);
  ::munmap(start + lead + length, kHugePage - lead);
  // Only advice: without huge pages (switched off, none free) the mapping has small ones.
  ::madvise(start + lead, length, MADV_HUGEPAGE);
  return start + lead;
}

void FreeLarge(void* memory, size_t bytes) noexcept {
  if (bytes < kMappedFrom)
    ::operator delete(memory);
  else
    ::munmap(memory, RoundUp(bytes, kHugePage));
}

}  // namespace brindle
