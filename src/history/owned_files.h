#pragma once
// Files a record names by a path relative to the configuration directory
// ("recordings/<name>.wav", "screenshots/<name>.png"). A path is honoured only
// when its first component is the expected folder, every component is a plain
// name (no root, drive, "." or ".."; "/" and "\" both separate), every folder
// on the way is a real directory and the file itself is a regular file, all
// examined without following links.
#include <filesystem>
#include <optional>
#include <string_view>

namespace orvane::history {

std::optional<std::filesystem::path> resolve_owned_file(const std::filesystem::path& config_dir,
                                                        std::string_view relative, std::string_view folder);

// Deletes the file when resolve_owned_file accepts it; failures are ignored.
void remove_owned_file(const std::filesystem::path& config_dir, std::string_view relative, std::string_view folder);

}  // namespace orvane::history
