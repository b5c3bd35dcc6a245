#pragma once
// The files the user's shells run at their start beyond their own start-up
// files: whatever those source by a path known before the shell runs.
#include <filesystem>

namespace orvane::agent {

// `path` is (as written or once links are followed) a file that a start-up
// file of the user's shells in `home` (bash's, zsh's, the login profile,
// fish's config.fish) sources with `source` or `.` by a literal, ~- or
// $HOME-relative path, or that a file sourced so sources in turn, to a few
// levels. Reads only those files, a bounded amount of each; a line's comment
// and a path made at run time ($VAR, globs, commands) are not followed.
bool is_sourced_at_shell_start(const std::filesystem::path& path, const std::filesystem::path& home);

}  // namespace orvane::agent
