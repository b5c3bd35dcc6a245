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
  (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace orvane::core
