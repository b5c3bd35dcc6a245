#include "core/large_text.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace orvane::core {

void reserve_large_text(std::string& text, std::size_t bytes) {
  text.reserve(bytes);
  // Only the whole pages inside the buffer; a hint the kernel may ignore.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(text.data());
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t last = (start + text.capacity()) & ~(page - 1);
  if (last <= first) return;
  void* const pages = reinterpret_cast<void*>(first);
  (void)::madvise(pages, last - first, MADV_HUGEPAGE);
  // A buffer larger than the allocator keeps for reuse once freed (32 MB,
  // glibc's largest mapping threshold) is fresh memory on every call: it is
  // faulted in by one call instead of a fault per page as the text is
  // written, which made a large reply cost more per byte than a small one.
  constexpr std::size_t kNeverReused = std::size_t{32} << 20;
  if (text.capacity() >= kNeverReused) (void)::madvise(pages, last - first, MADV_POPULATE_WRITE);
}

}  // namespace orvane::core
