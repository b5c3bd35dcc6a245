#pragma once
// Where a write leaves the machine or the user's sight, judged by where it
// lands and never by a folder's name: a network or FUSE file system
// (agent/paths/mount_table.h), a folder a sync client keeps in step as its
// own configuration says (agent/paths/sync_client_folders.h), or the folder
// the desktop's file sharing serves (XDG_PUBLICSHARE_DIR of
// ~/.config/user-dirs.dirs, ~/Public by default). Blocking.
#include <filesystem>
#include <optional>
#include <string_view>

namespace orvane::agent {

// Whether a write to `path` (as written or once links are followed) leaves.
bool write_leaves_machine(const std::filesystem::path& path, const std::optional<std::filesystem::path>& home);

// The XDG_PUBLICSHARE_DIR of `user_dirs` (the text of user-dirs.dirs), "$HOME" read as `home`:
// none when unset, an empty path when set to the home itself (the way the file turns a folder off).
std::optional<std::filesystem::path> public_share_dir(std::string_view user_dirs, const std::filesystem::path& home);

}  // namespace orvane::agent
