#pragma once
// The process's allocator and the memory it holds free. Large buffers freed
// on the runtime's threads (a captured frame and its copies) stay with the
// process by default: every thread that allocates gets an arena of its own
// (up to eight per processor), and each keeps the blocks it was given back
// for reuse, as the allocator's threshold for handing a freed block back at
// once rises to the largest it has seen.
namespace orvane::core {

// At most two arenas for the whole process, so that buffers freed on any
// thread are reused by the next, not kept once per thread. Call first in
// main, before a thread starts (arenas made before stay).
void limit_allocator_arenas();

// Hands what the arenas hold free back to the system. Takes milliseconds
// when there is much to return: run it where blocking is allowed.
void release_free_memory();

}  // namespace orvane::core
