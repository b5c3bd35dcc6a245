#pragma once
// A developer's home as users have it, made in a temporary folder: settings
// and sign-ins in hidden entries (~/.gitconfig linked into a dotfiles
// folder, ~/.netrc, ~/.ssh, ~/.config, ~/.bash_history -> /dev/null, and
// 150 hidden entries of programs no list knows), toolchains in their
// managers' default places (cargo, nvm, pyenv, pipx, asdf, mise, SDKMAN,
// Poetry, dotnet, ghcup, bun, pnpm, a Nix profile leading to a store outside
// the home), projects (a git repository with a .env and a Python virtual
// environment, two pnpm projects whose packages are hard links into the
// store under ~/.local/share) and a large tree of photos. Every sign-in
// holds a value ending in "-secret"; each toolchain's program "<name>-hello"
// prints "<name> ran". What the managers' run commands read is there too:
// Poetry's, pipenv's and conda's environments (their programs print
// "<name> env ran"), Composer's global tools, and git's settings
// in ~/.gitconfig (a link into the dotfiles folder) with an include holding
// an alias ("hist") and ~/.config/git/config. A fake "poetry run" and "mise
// exec" read and write where the real ones do.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "support/temp_dir.h"

namespace orvane::test {

class DeveloperHome {
 public:
  // `photos`: the number of files in ~/photos, a thousand to a folder.
  // `parent`: where the home is made (default: the temporary folder).
  explicit DeveloperHome(std::size_t photos = 100'000, const std::filesystem::path& parent = {});

  const std::filesystem::path& path() const { return home_; }  // canonical
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return home_ / relative; }
  // The toolchains' program folders, then /usr/bin and /bin.
  std::string path_variable() const;

  static constexpr int kHiddenEntries = 150;
  // Where the Nix store is made: outside the temporary folder, which the sandbox closes, as /nix is.
  static constexpr const char* kNixStoreParent = "/var/tmp";

 private:
  void version_managers();

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<TempDir> nix_store_;
  std::filesystem::path home_;
};

}  // namespace orvane::test
