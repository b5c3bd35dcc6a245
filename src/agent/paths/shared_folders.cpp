/*
 * Answers whether a write leaves the machine by three tests in turn: the file system it lands on,
 * the desktop's public share, and the folders of sync clients. The first needs no home directory;
 * the other two read configuration below it and are skipped without one. The first test that
 * matches settles the answer.
 */
#include "agent/paths/shared_folders.h"

#include <string>

#include "agent/paths/agent_paths.h"
#include "agent/paths/mount_table.h"
#include "agent/paths/sync_client_folders.h"
#include "core/read_file.h"

namespace orvane::agent {

namespace shared_folders {

namespace fs = std::filesystem;

fs::path public_share_of(const fs::path& home) {
  auto text = core::read_file_bytes(config_home_of(home) / "user-dirs.dirs");
  if (!text) return home / "Public";
  // The default applies when the key is unset. A folder turned off arrives as an empty path, which
  // is still a value, so value_or does not replace it.
  return public_share_dir(*text, home).value_or(home / "Public");
}

}  // namespace shared_folders

std::optional<fs::path> public_share_dir(std::string_view user_dirs, const fs::path& home) {
  constexpr std::string_view kKey = "XDG_PUBLICSHARE_DIR=";
  std::optional<fs::path> found;
  while (!user_dirs.empty()) {
    const std::size_t end = user_dirs.find('\n');
    std::string_view line = user_dirs.substr(0, end);
    user_dirs = end == std::string_view::npos ? std::string_view() : user_dirs.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with(kKey)) continue;
    std::string_view value = line.substr(kKey.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.remove_suffix(1);
    // The length test keeps a lone quote from passing as both the opening and the closing one.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    fs::path dir;
    if (value == "$HOME" || value == "$HOME/") {
      found = fs::path();  // turned off
      continue;
    }
    if (value.starts_with("$HOME/")) {
      // "$HOME/" is six characters, so "$HOME/Pub" leaves "Pub" to append to `home`.
      dir = home / std::string(value.substr(6));
    } else if (value.starts_with("/")) {
      dir = fs::path(std::string(value));
    } else {
      continue;
    }
    // The last usable assignment wins; a later malformed or relative one leaves the earlier result
    // in place.
    found = dir;
  }
  return found;
}

bool write_leaves_machine(const fs::path& path, const std::optional<fs::path>& home) {
  using namespace shared_folders;
  if (lands_on_remote_file_system(path)) return true;
  if (!home) return false;
  if (lies_within(path, public_share_of(*home))) return true;
  for (const fs::path& folder : sync_client_folders(*home))
    if (lies_within(path, folder)) return true;
  return false;
}

}  // namespace orvane::agent
