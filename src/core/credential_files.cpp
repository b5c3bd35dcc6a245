#include "core/credential_files.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace orvane::core {

namespace credential_files {

constexpr std::array<std::string_view, 10> kBelowHome = {
    ".codex/auth.json",      ".ssh",          ".netrc",       ".git-credentials",       ".pgpass",
    ".aws/credentials",      ".docker/config.json", ".config/gh/hosts.yml", ".kube/config", ".local/share/keyrings"};

}  // namespace credential_files

std::vector<std::filesystem::path> home_credential_paths(const std::filesystem::path& home) {
  std::vector<std::filesystem::path> paths;
  for (std::string_view below : credential_files::kBelowHome) paths.push_back(home / below);
  if (const char* codex_home = std::getenv("CODEX_HOME"); codex_home != nullptr && *codex_home == '/') {
    paths.push_back(std::filesystem::path(codex_home) / "auth.json");
  }
  return paths;
}

}  // namespace orvane::core
