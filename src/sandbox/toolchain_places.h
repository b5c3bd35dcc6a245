#pragma once
// Programs installed for the account under the home's hidden folders: the
// version managers' default places (cargo's and rustup's, nvm's, pyenv's,
// asdf's, mise's, SDKMAN's, ...), what the managers' run commands read
// (Poetry's, pipenv's and conda's environments, Maven's repository, Gradle's
// caches, Composer's global packages), a Nix profile, and the folders of the
// command's PATH that lie there with the install prefixes their links lead
// to. The sandbox shows them read-only, although they lie where other
// programs keep their settings, so that commands run with the user's own
// toolchains; the files in them that hold a sign-in stay closed.
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace orvane::sandbox {

struct ToolchainPlaces {
  std::vector<std::filesystem::path> places;            // as written; they need not exist
  std::vector<std::filesystem::path> credential_files;  // inside those, as written
};

// `closed(path)`: the canonical `path` lies where the sandbox closes the
// home. `path_variable`: the command's PATH. Of PATH's folders only those
// that `closed` holds count, with the prefixes their links lead to, and
// never one that is or holds the home or ~/.local/share, or that holds or
// lies in a settings folder (~/.config, ~/.local/state, ~/.cache) or a
// credential file's place. Reads the PATH folders that count.
ToolchainPlaces toolchain_places(const std::filesystem::path& home, std::string_view path_variable,
                                 const std::function<bool(const std::filesystem::path&)>& closed);

}  // namespace orvane::sandbox
