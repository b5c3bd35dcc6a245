#pragma once
// A developer's home as users have it, made in a temporary folder: settings
// and sign-ins in hidden entries (~/.gitconfig, ~/.netrc, ~/.ssh, ~/.config,
// ~/.bash_history -> /dev/null), toolchains under hidden folders (cargo, nvm,
// pyenv, a pipx link from ~/.local/bin), projects (a git repository with a
// .env and a Python virtual environment, two pnpm projects whose packages
// are hard links into the store under ~/.local/share) and a large tree of
// photos. Every sign-in holds a value ending in "-secret".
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

 private:
  std::unique_ptr<TempDir> dir_;
  std::filesystem::path home_;
};

}  // namespace orvane::test
