#pragma once
// The memory store's atomic replace: a temporary ".<uuid>.tmp" beside the
// target, written and synced, then renamed over it. Messages name the
// temporary file ("Failed to create temp file {}: {}").
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace orvane::memory {

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);
// The same for a file that must not exist yet: false, and nothing written,
// when something is at `path` already.
Result<bool> create_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary files a process ended between staging and renaming
// left in "memory", "memory/knowledge" and learning's backup folders. Call it
// at start-up, before anything can write memory. Returns how many went.
std::size_t remove_stale_memory_temp_files(const std::filesystem::path& config_dir);

}  // namespace orvane::memory
