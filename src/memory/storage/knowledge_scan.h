#pragma once
// Whether a knowledge note of an exact title exists, for callers that must
// not create a second one (the skills archive at start-up).
#include <string_view>

namespace orvane::memory {

// True when a note whose file stem is exactly `title` lies directly in
// "memory/knowledge" or directly in "memory" (core files and hidden files do
// not count). Creates the memory folder when missing; folders that cannot be
// listed count as empty.
bool note_title_exists(std::string_view title);

}  // namespace orvane::memory
