#pragma once
// The folders whose files leave the machine or the user's sight: the one the
// desktop's file sharing serves (XDG_PUBLICSHARE_DIR, ~/Public by default)
// and the default folders of the common sync clients, each with the words a
// spoken command names it by. Reads ~/.config/user-dirs.dirs: blocking.
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace orvane::agent {

struct SharedFolder {
  std::filesystem::path path;
  std::span<const std::string_view> terms;  // Chinese words, anywhere in a command
  std::span<const std::string_view> words;  // whole English words
};

// The shared folder that holds `path` (as written or once links are followed), if any.
std::optional<SharedFolder> shared_folder_holding(const std::filesystem::path& path,
                                                  const std::optional<std::filesystem::path>& home);

// The XDG_PUBLICSHARE_DIR of `user_dirs` (the text of user-dirs.dirs), "$HOME" read as `home`:
// none when unset, an empty path when set to the home itself (the way the file turns a folder off).
std::optional<std::filesystem::path> public_share_dir(std::string_view user_dirs, const std::filesystem::path& home);

}  // namespace orvane::agent
