#pragma once
// The user's git settings as git in the sandbox reads them: the identity,
// aliases and settings of ~/.gitconfig (also where it links into a dotfiles
// folder), its includes and ~/.config/git/config, as the host's git lists
// them, less everything that signs in: credential helpers and their
// settings, URL rewrites and values that carry a user's password or token,
// extra HTTP headers (an Authorization) and settings named for a password,
// a token or a secret. The closed home holds none of those files.
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::sandbox {

// `listed`: what `git config --list --includes --show-scope -z` prints. The
// system's and the user's settings written as one git configuration file,
// without those that sign in; the sandbox's git reads it as ~/.gitconfig and
// no system settings of its own (GIT_CONFIG_NOSYSTEM), so that a system's
// credential helper stays out too.
std::string git_settings_without_sign_ins(std::string_view listed);

// What the host's own git (/usr/bin/git, /usr/local/bin/git or /bin/git;
// never one of PATH's, which the user's home may hold) lists of the
// settings, run in `current_dir` with the runner's environment, so that
// conditional includes for the repository there count. Empty without git
// or settings.
std::string listed_git_settings(const std::filesystem::path& current_dir);

}  // namespace orvane::sandbox
