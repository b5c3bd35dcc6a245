#include "sandbox/toolchain_places.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "core/credential_files.h"
#include "core/path_within.h"

namespace orvane::sandbox {

namespace toolchain_places_table {

namespace fs = std::filesystem;

struct Toolchain {
  std::string_view place;                      // below the home
  std::array<std::string_view, 4> sign_ins{};  // below the place, "*" for any one name; empty ones count for nothing
};

// The managers' default places. cargo keeps registry tokens in
// credentials.toml (credentials before 1.39) and may keep them, with a
// proxy's password, in config.toml (config before 1.39); uv its index
// passwords in credentials/; a Node install its global npm settings, with
// the registry's token, in etc/npmrc. asdf and mise read the versions of
// the home's ~/.tool-versions; Poetry's installer links ~/.local/bin/poetry
// into its folder; ~/.nix-profile leads out of the home into the store.
// Beside the managers' own folders, what their run commands read: Poetry's
// and pipenv's virtual environments, conda's environments and its list of
// them, Maven's repository, Gradle's caches and wrapper distributions (not
// their settings: settings.xml and gradle.properties hold the servers'
// passwords) and Composer's global packages (not its auth.json).
constexpr std::array<Toolchain, 28> kToolchains = {{
    {".cargo", {{"credentials.toml", "credentials", "config.toml", "config"}}},
    {".rustup", {}},
    {".nvm", {{"versions/node/*/etc/npmrc"}}},
    {".volta", {{"tools/image/node/*/etc/npmrc"}}},
    {".asdf", {{"installs/nodejs/*/etc/npmrc"}}},
    {".tool-versions", {}},
    {".local/share/mise", {{"installs/node/*/etc/npmrc"}}},
    {".local/share/pnpm", {{"nodejs/*/etc/npmrc"}}},
    {".pyenv", {}},
    {".rbenv", {}},
    {".bun", {}},
    {".deno/bin", {}},
    {".local/share/pipx", {}},
    {".local/share/uv", {{"credentials"}}},
    {".local/share/pypoetry", {}},
    {".sdkman/candidates", {}},
    {".dotnet", {}},
    {".ghcup", {}},
    {".nix-profile", {}},
    {".cache/pypoetry/virtualenvs", {}},
    {".local/share/virtualenvs", {}},
    {".conda/envs", {}},
    {".conda/environments.txt", {}},
    {".m2/repository", {}},
    {".gradle/caches", {}},
    {".gradle/wrapper/dists", {}},
    {".config/composer/vendor", {}},
    {".composer/vendor", {}},
}};

// Where programs keep their settings, which PATH opens nothing of; and the
// data folder, where the managers install, which it opens only below.
constexpr std::array<std::string_view, 3> kSettingsFolders = {".config", ".local/state", ".cache"};
constexpr std::string_view kDataFolder = ".local/share";

// The existing paths `pattern` names below `folder`; a "*" component stands for each entry there.
void expand(const fs::path& folder, const fs::path& pattern, std::vector<fs::path>& found) {
  auto part = pattern.begin();
  if (part == pattern.end()) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(folder, error))) found.push_back(folder);
    return;
  }
  fs::path rest;
  for (auto next = std::next(part); next != pattern.end(); ++next) rest /= *next;
  if (*part != "*") return expand(folder / *part, rest, found);
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    expand(entry->path(), rest, found);
  }
}

// PATH's folders that the sandbox would close, and the install prefixes
// their links lead to ("prefix/bin/program"), unless one is or holds the
// home or a settings folder, or lies in a credential's place or in
// ~/.config, ~/.local/state or ~/.cache.
void add_path_toolchains(std::string_view path_variable, const fs::path& home,
                         const std::function<bool(const fs::path&)>& closed, std::vector<fs::path>& places) {
  std::vector<fs::path> kept_closed = core::home_credential_paths(home);
  for (std::string_view folder : kSettingsFolders) kept_closed.push_back(home / folder);
  auto opens = [&](const fs::path& place) {
    auto holds = [&](const fs::path& kept) { return core::path_within(kept, place); };
    auto lies_in = [&](const fs::path& kept) { return core::path_within(place, kept); };
    return closed(place) && !core::path_within(home, place) && !holds(home / kDataFolder) &&
           std::none_of(kept_closed.begin(), kept_closed.end(), holds) &&
           std::none_of(kept_closed.begin(), kept_closed.end(), lies_in);
  };
  for (std::size_t start = 0; start <= path_variable.size();) {
    const std::size_t end = std::min(path_variable.find(':', start), path_variable.size());
    const fs::path entry(std::string(path_variable.substr(start, end - start)));
    start = end + 1;
    std::error_code error;
    const fs::path folder = entry.is_absolute() ? fs::canonical(entry, error) : fs::path();
    if (folder.empty() || error || !opens(folder)) continue;
    places.push_back(folder);
    for (fs::directory_iterator program(folder, error), last; !error && program != last; program.increment(error)) {
      std::error_code link_error;
      if (!program->is_symlink(link_error)) continue;
      const fs::path target = fs::canonical(program->path(), link_error);
      if (link_error || target.parent_path().filename() != "bin") continue;
      const fs::path prefix = target.parent_path().parent_path();
      if (!core::path_within(prefix, folder) && opens(prefix)) places.push_back(prefix);
    }
  }
}

}  // namespace toolchain_places_table

ToolchainPlaces toolchain_places(const std::filesystem::path& home, std::string_view path_variable,
                                 const std::function<bool(const std::filesystem::path&)>& closed) {
  using namespace toolchain_places_table;
  ToolchainPlaces places;
  for (const Toolchain& toolchain : kToolchains) {
    const fs::path place = home / toolchain.place;
    places.places.push_back(place);
    for (std::string_view sign_in : toolchain.sign_ins) {
      if (!sign_in.empty()) expand(place, sign_in, places.credential_files);
    }
  }
  add_path_toolchains(path_variable, home, closed, places.places);
  return places;
}

}  // namespace orvane::sandbox
