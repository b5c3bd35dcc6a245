#include "core/credential_files.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

namespace orvane::core {

namespace credential_files {

constexpr std::array<std::string_view, 10> kBelowHome = {
    ".codex/auth.json", ".ssh",         ".netrc",        ".git-credentials",     ".pgpass",
    ".aws/credentials", ".docker/config.json", ".kube/config", ".config/gh/hosts.yml", ".local/share/keyrings"};

// The same files where a variable moves their folder away from the home.
struct MovedBy {
  std::string_view variable;
  std::string_view below;
};
constexpr std::array<MovedBy, 3> kMovedBy = {{{"CODEX_HOME", "auth.json"},
                                              {"XDG_CONFIG_HOME", "gh/hosts.yml"},
                                              {"XDG_DATA_HOME", "keyrings"}}};

}  // namespace credential_files

std::vector<std::filesystem::path> home_credential_paths(const std::filesystem::path& home) {
  std::vector<std::filesystem::path> paths;
  for (std::string_view below : credential_files::kBelowHome) paths.push_back(home / below);
  for (const credential_files::MovedBy& moved : credential_files::kMovedBy) {
    const char* folder = std::getenv(std::string(moved.variable).c_str());
    if (folder != nullptr && *folder == '/') paths.push_back(std::filesystem::path(folder) / moved.below);
  }
  return paths;
}

}  // namespace orvane::core
