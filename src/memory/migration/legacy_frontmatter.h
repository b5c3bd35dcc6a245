#pragma once
// Front matter of older layouts: core files carry none any more and notes
// only a description. The one-time strip (marker ".migrated_v3_no_frontmatter",
// also honoured inside memory/.orvane) and the clean-up of the retired
// learning keys, run on every start. Files are rewritten atomically.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::memory {

// Left in the memory folder once the front matter of its notes was stripped.
inline constexpr std::string_view kStripMarker = ".migrated_v3_no_frontmatter";

// The regular files (links followed) directly in the folder whose name is
// valid UTF-8 and `wanted`, in listing order; none when it cannot be listed.
std::vector<std::filesystem::path> list_regular_files(const std::filesystem::path& folder,
                                                      const std::function<bool(std::string_view name)>& wanted);
// Visible "*.md" regular files directly in the folder; none when it cannot be listed.
std::vector<std::filesystem::path> list_markdown_files(const std::filesystem::path& folder);

// Removes a file's front-matter block; false when it has none.
Result<bool> strip_frontmatter(const std::filesystem::path& path);

// The number of files rewritten.
Result<std::uint64_t> strip_legacy_frontmatter();
// The number of knowledge notes whose front matter named learning_enabled or learning_preference.
Result<std::uint64_t> remove_retired_learning_frontmatter();

}  // namespace orvane::memory
