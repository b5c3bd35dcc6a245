#pragma once
// Programs installed for the account under the home's hidden folders
// (cargo's and rustup's, nvm's, pyenv's, pipx's, ...). The sandbox shows
// them read-only, although they lie where other programs keep their
// settings, so that commands run with the user's own toolchains; the files
// in them that hold a sign-in stay closed.
#include <filesystem>
#include <vector>

namespace orvane::sandbox {

struct ToolchainPlaces {
  std::vector<std::filesystem::path> folders;           // as written below the home; they need not exist
  std::vector<std::filesystem::path> credential_files;  // inside those
};

ToolchainPlaces toolchain_places(const std::filesystem::path& home);

}  // namespace orvane::sandbox
