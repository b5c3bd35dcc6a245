#pragma once
// Images a stored conversation names by path. A path resolves only inside the
// configuration folder and is opened without following links, so an edited
// session file cannot send any other file of the machine to a model; every
// other path counts as missing. Blocking file work.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::chat {

// The file's bytes, or none when it is missing, unreadable or outside the folder.
std::optional<std::string> read_stored_image(const std::filesystem::path& config_dir, std::string_view stored_path);

bool stored_image_exists(const std::filesystem::path& config_dir, std::string_view stored_path);

}  // namespace orvane::chat
