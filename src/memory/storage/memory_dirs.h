#pragma once
// The memory folders the front end can open in the file manager.
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace orvane::memory {

// "root" (the default), "memory" or "" name the memory folder; "knowledge" and
// "topics" its knowledge folder (exact, after trimming). Created when missing.
Result<std::filesystem::path> memory_dir_for_target(const std::optional<std::string>& target);

}  // namespace orvane::memory
