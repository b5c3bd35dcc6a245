#pragma once
// Replacing a file of the store atomically, failing with the system's text
// as the store's messages carry it, and making its folders. Screenshots of
// private conversations live here: folders are made owner-only (0700) and
// files are written owner-only (0600).
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/result.h"

namespace orvane::total_recall {

// Creates the missing folders of `dir`, each owner-only; folders already
// there keep their mode. The error is the system's.
std::error_code create_store_dirs(const std::filesystem::path& dir);

Result<void> replace_store_file(const std::filesystem::path& path, std::string_view bytes);

// Moves a file that no longer parses to "<name>.damaged-<now_ms>" beside it,
// so the store starts that file afresh and the bytes stay for a reader.
// Logs a warning naming both; returns the new path.
Result<std::filesystem::path> set_damaged_file_aside(const std::filesystem::path& path, std::int64_t now_ms,
                                                     std::string_view parse_error);

}  // namespace orvane::total_recall
