#pragma once
// The user's git settings as git in the sandbox reads them: every file the
// host's git reads of the system's and the user's settings (~/.gitconfig,
// also where it links into a dotfiles folder, ~/.config/git/config, and
// what they include, whatever the include's condition), each in its own
// place and without what signs in: credential helpers and their settings,
// URL rewrites and values that carry a user's password or token, extra
// HTTP headers (an Authorization) and settings named for a password, a
// token or a secret. Their includes stay, so that the sandbox's git
// resolves them as the host's does where the command runs (an
// includeIf "gitdir:~/work/" in ~/work/api).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::sandbox {

// `listed`: what `git config --file F --list -z` prints of one file. Its
// settings written again as one git configuration file, in their order,
// without those that sign in.
std::string git_file_without_sign_ins(std::string_view listed);

// One file of git settings.
struct GitSettingsFile {
  std::filesystem::path written;    // as git names it: absolute, lexically normal
  std::filesystem::path canonical;  // where it lies once links are followed
  std::string text;                 // its settings without what signs in
};

// The files the host's own git (/usr/bin/git, /usr/local/bin/git or
// /bin/git; never one of PATH's, which the user's home may hold) reads of
// the system's and the user's settings with the runner's environment, and
// those their includes name (to a depth of 10, as git follows them), with
// the places git looks by default (/etc/gitconfig, ~/.gitconfig,
// ~/.config/git/config), each that exists once. A file git cannot read as
// settings has no text; without git, every one.
std::vector<GitSettingsFile> git_settings_files(const std::filesystem::path& home);

}  // namespace orvane::sandbox
