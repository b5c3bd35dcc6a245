#pragma once
// The memory store's atomic replace: a temporary ".<uuid>.tmp" beside the
// target, written and synced, then renamed over it. Messages name the
// temporary file ("Failed to create temp file {}: {}").
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace orvane::memory {

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);
// The same for a file that must not exist yet: false, and nothing written,
// when something is at `path` already.
Result<bool> create_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace orvane::memory
