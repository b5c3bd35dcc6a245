#pragma once
// Replacing a file of the store atomically, failing with the system's text
// as the store's messages carry it.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace orvane::total_recall {

Result<void> replace_store_file(const std::filesystem::path& path, std::string_view bytes);

// Moves a file that no longer parses to "<name>.damaged-<now_ms>" beside it,
// so the store starts that file afresh and the bytes stay for a reader.
// Logs a warning naming both; returns the new path.
Result<std::filesystem::path> set_damaged_file_aside(const std::filesystem::path& path, std::int64_t now_ms,
                                                     std::string_view parse_error);

}  // namespace orvane::total_recall
