#include "core/credential_files.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace orvane::core {

namespace credential_files {

namespace fs = std::filesystem;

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

// Folders below a hidden entry that the desktop reads whatever the XDG
// variables say (the user's systemd reads them before the session's
// variables exist); a link in their place leads elsewhere.
constexpr std::array<std::string_view, 2> kDeeperSettingsFolders = {".local/share", ".local/state"};
constexpr std::array<std::string_view, 4> kPlaceVariables = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                                             "CODEX_HOME"};
constexpr std::array<std::string_view, 2> kReopenedBelowHome = {".local/bin", ".local/lib"};

// `inner` is `outer` or lies below it, component by component.
bool within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

bool same_owner(const fs::path& first, const fs::path& second) {
  struct stat a {}, b {};
  return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_uid == b.st_uid;
}

struct PlaceList {
  fs::path home;  // canonical when it can be
  std::vector<fs::path>& places;

  void add(const fs::path& place) {
    if (place.empty() || within(home, place)) return;
    places.push_back(place);
  }
  // Where `path` leads once links are followed; for a file, its folder as
  // well when the home's owner owns it (a dotfiles folder; a system folder
  // such as /etc is nobody's private place). A device, a socket or a pipe
  // (~/.bash_history -> /dev/null) keeps nothing and is no place. False for
  // a link onto the home or above it, which is no place of its own.
  bool add_link_target(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return true;
    const fs::path target = fs::canonical(path, error);
    if (error) return true;
    if (within(home, target)) return false;
    const fs::file_status status = fs::status(target, error);
    if (fs::is_directory(status)) {
      add(target);
    } else if (fs::is_regular_file(status)) {
      add(target);
      if (same_owner(home, target.parent_path())) add(target.parent_path());
    }
    return true;
  }
};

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

HomePrivatePlaces home_private_places(const std::filesystem::path& home) {
  namespace fs = std::filesystem;
  using namespace credential_files;
  HomePrivatePlaces result;
  std::error_code error;
  const fs::path canonical_home = fs::canonical(home, error);
  PlaceList closed{error ? home.lexically_normal() : canonical_home, result.closed};
  for (fs::directory_iterator entry(home, error), end; !error && entry != end; entry.increment(error)) {
    const fs::path name = entry->path().filename();
    if (name.string().starts_with('.') && closed.add_link_target(entry->path())) closed.add(entry->path());
  }
  for (std::string_view below : kDeeperSettingsFolders) closed.add_link_target(home / below);
  for (std::string_view variable : kPlaceVariables) {
    const char* folder = std::getenv(std::string(variable).c_str());
    if (folder == nullptr || *folder != '/') continue;
    closed.add(fs::path(folder).lexically_normal());
    const fs::path resolved = fs::weakly_canonical(folder, error);
    if (!error) closed.add(resolved);
  }
  for (std::string_view below : kReopenedBelowHome) result.reopened.push_back(home / below);
  return result;
}

std::optional<FileIdentity> shared_file_identity(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink < 2) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

std::optional<std::set<FileIdentity>> shared_files_in(const std::vector<std::filesystem::path>& places) {
  namespace fs = std::filesystem;
  std::set<FileIdentity> shared;
  std::size_t walked = 0;
  auto note = [&](const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1) shared.emplace(info.st_dev, info.st_ino);
  };
  for (const fs::path& place : places) {
    if (auto identity = shared_file_identity(place)) shared.insert(*identity);
    std::error_code error;
    if (!fs::is_directory(place, error)) continue;
    for (fs::recursive_directory_iterator entry(place, fs::directory_options::skip_permission_denied, error), end;
         !error && entry != end; entry.increment(error)) {
      if (++walked > kPrivateWalkLimit) return std::nullopt;
      note(entry->path());
    }
  }
  return shared;
}

bool holds_private_key_block(std::string_view text) {
  constexpr std::string_view begin = "-----BEGIN ";
  constexpr std::string_view dashes = "-----";
  for (std::size_t at = text.find(begin); at != std::string_view::npos; at = text.find(begin, at + 1)) {
    const std::size_t label_start = at + begin.size();
    const std::size_t label_end = text.find(dashes, label_start);
    if (label_end == std::string_view::npos) return false;
    const std::string_view label = text.substr(label_start, label_end - label_start);
    if (label.ends_with("PRIVATE KEY") || label.ends_with("PRIVATE KEY BLOCK")) return true;
  }
  return false;
}

bool is_env_file_name(std::string_view file_name) { return file_name == ".env" || file_name.starts_with(".env."); }

}  // namespace orvane::core
