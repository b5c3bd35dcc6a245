#pragma once
// Replacing a file of the store atomically, failing with the system's text
// as the store's messages carry it.
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace orvane::total_recall {

Result<void> replace_store_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace orvane::total_recall
