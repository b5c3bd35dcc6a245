/*
 * Caps and trims glibc's malloc through its own tuning calls.
 */
#include "core/memory_release.h"

#include <malloc.h>

namespace orvane::core {

void limit_allocator_arenas() { ::mallopt(M_ARENA_MAX, 2); }

void release_free_memory() { ::malloc_trim(0); }

}  // namespace orvane::core
