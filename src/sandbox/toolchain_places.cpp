#include "sandbox/toolchain_places.h"

#include <array>
#include <string_view>

namespace orvane::sandbox {

namespace toolchain_places_table {

struct Toolchain {
  std::string_view folder;                    // below the home
  std::array<std::string_view, 2> sign_ins{};  // below the folder; empty ones count for nothing
};

// cargo keeps registry tokens in credentials.toml (credentials before 1.39);
// uv its index passwords in credentials/.
constexpr std::array<Toolchain, 10> kToolchains = {{
    {".cargo", {{"credentials.toml", "credentials"}}},
    {".rustup", {}},
    {".nvm", {}},
    {".pyenv", {}},
    {".rbenv", {}},
    {".volta", {}},
    {".bun/bin", {}},
    {".deno/bin", {}},
    {".local/share/pipx", {}},
    {".local/share/uv", {{"credentials"}}},
}};

}  // namespace toolchain_places_table

ToolchainPlaces toolchain_places(const std::filesystem::path& home) {
  ToolchainPlaces places;
  for (const auto& toolchain : toolchain_places_table::kToolchains) {
    const std::filesystem::path folder = home / toolchain.folder;
    places.folders.push_back(folder);
    for (std::string_view sign_in : toolchain.sign_ins) {
      if (!sign_in.empty()) places.credential_files.push_back(folder / sign_in);
    }
  }
  return places;
}

}  // namespace orvane::sandbox
