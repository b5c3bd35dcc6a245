#include "sandbox/closed_home.h"

#include <cstddef>
#include <string>
#include <system_error>

namespace orvane::sandbox {

namespace fs = std::filesystem;

std::optional<ClosedHome> closed_home(const fs::path& home) {
  std::error_code error;
  ClosedHome closed{.home = fs::canonical(home, error)};
  if (error || closed.home == closed.home.root_path() || !fs::is_directory(closed.home, error)) return std::nullopt;
  std::size_t hidden_entries = 0;
  for (fs::directory_iterator entry(closed.home, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code kind_error;
    const bool hidden = entry->path().filename().string().starts_with('.');
    hidden_entries += hidden;
    if (!entry->is_symlink(kind_error)) {
      if (!hidden) closed.entries.push_back(entry->path());
      continue;
    }
    const fs::path target = fs::read_symlink(entry->path(), kind_error);
    if (kind_error) continue;
    // A device keeps nothing: a history sent to /dev/null stays sent there.
    const fs::file_status status = fs::status(entry->path(), kind_error);
    const bool device = !kind_error && (fs::is_character_file(status) || fs::is_block_file(status));
    if (!hidden || device) closed.links.push_back({entry->path(), target});
  }
  if (error || closed.entries.size() + closed.links.size() > hidden_entries) return std::nullopt;
  return closed;
}

bool lies_in_hidden_part(const fs::path& path, const fs::path& home) {
  const fs::path below = path.lexically_relative(home);
  if (below.empty()) return false;
  const std::string first = below.begin()->string();
  return first.starts_with('.') && first != "." && first != "..";
}

}  // namespace orvane::sandbox
