#include "agent/node_executable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace orvane::agent {

std::vector<std::filesystem::path> search_path_directories(std::string_view path_variable) {
  std::vector<std::filesystem::path> directories;
  for (;;) {
    const auto colon = path_variable.find(':');
    const std::string_view entry = path_variable.substr(0, colon);
    if (!entry.empty() && entry.front() == '/' &&
        std::ranges::find(directories, std::filesystem::path(entry)) == directories.end())
      directories.emplace_back(entry);
    if (colon == std::string_view::npos) break;
    path_variable.remove_prefix(colon + 1);
  }
  return directories;
}

std::optional<std::filesystem::path> find_in_directories(std::string_view name,
                                                         const std::vector<std::filesystem::path>& directories) {
  for (const auto& directory : directories) {
    const auto candidate = directory / name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> find_node_executable() {
  const char* path = std::getenv("PATH");
  return find_in_directories("node", search_path_directories(path ? path : ""));
}

}  // namespace orvane::agent
