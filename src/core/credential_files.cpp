#include "core/credential_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "core/base64.h"
#include "core/folder_walk.h"
#include "core/path_within.h"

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

bool same_owner(const fs::path& first, const fs::path& second) {
  struct stat a {}, b {};
  return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_uid == b.st_uid;
}

struct PlaceList {
  fs::path home;  // canonical when it can be
  std::vector<fs::path>& places;

  void add(const fs::path& place) {
    if (place.empty() || path_within(home, place)) return;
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
    if (path_within(home, target)) return false;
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

namespace credential_files {

// The first line of a cache folder's tag (the Cache Directory Tagging convention).
constexpr std::string_view kCacheTagName = "CACHEDIR.TAG";
constexpr std::string_view kCacheTagSignature = "Signature: 8a477f597d28d172789f06886806bc55";

bool tagged_as_cache(int folder_fd, const std::vector<FolderEntry>& entries) {
  const bool has_tag = std::any_of(entries.begin(), entries.end(), [](const FolderEntry& entry) {
    return entry.kind == EntryKind::file && entry.name == kCacheTagName;
  });
  if (!has_tag) return false;
  const int fd = ::openat(folder_fd, std::string(kCacheTagName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char head[kCacheTagSignature.size()];
  const ssize_t read = ::read(fd, head, sizeof head);
  ::close(fd);
  return read == static_cast<ssize_t>(sizeof head) && std::string_view(head, sizeof head) == kCacheTagSignature;
}

FileIdentity identity_of(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// The identities of the folders that exist among `folders`.
std::set<FileIdentity> folder_identities(const std::vector<fs::path>& folders) {
  std::set<FileIdentity> identities;
  for (const fs::path& folder : folders) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) identities.insert(identity_of(info));
  }
  return identities;
}

// Where programs keep what they make again: $XDG_CACHE_HOME when absolute, else ~/.cache.
fs::path cache_home(const fs::path& home) {
  const char* folder = std::getenv("XDG_CACHE_HOME");
  return folder != nullptr && *folder == '/' ? fs::path(folder) : home / ".cache";
}

// What programs fill and manage by themselves, below the home, below the
// data home and below the cache home. pnpm's store and uv's cache hold the
// files projects' node_modules and venvs hard-link; npm's cache and the
// editors' extension folders tens of thousands of folders of packages.
constexpr std::array<std::string_view, 6> kProgramDataBelowHome = {
    ".npm/_cacache", ".vscode/extensions", ".vscode-insiders/extensions", ".vscode-oss/extensions",
    ".vscode-server/extensions", ".cursor/extensions"};
constexpr std::array<std::string_view, 2> kProgramDataBelowDataHome = {"pnpm/store", "Trash"};
constexpr std::array<std::string_view, 1> kProgramDataBelowCacheHome = {"uv"};

}  // namespace credential_files

std::vector<std::filesystem::path> program_data_stores(const std::filesystem::path& home) {
  namespace fs = std::filesystem;
  using namespace credential_files;
  std::vector<fs::path> stores;
  for (std::string_view below : kProgramDataBelowHome) stores.push_back(home / below);
  const char* data_variable = std::getenv("XDG_DATA_HOME");
  std::vector<fs::path> data_homes = {home / ".local/share"};
  if (data_variable != nullptr && *data_variable == '/') data_homes.emplace_back(data_variable);
  for (const fs::path& data_home : data_homes) {
    for (std::string_view below : kProgramDataBelowDataHome) stores.push_back(data_home / below);
  }
  for (const fs::path& cache : {home / ".cache", cache_home(home)}) {
    for (std::string_view below : kProgramDataBelowCacheHome) stores.push_back(cache / below);
  }
  return stores;
}

std::vector<std::filesystem::path> link_targets_in(const std::vector<std::filesystem::path>& places,
                                                   const std::filesystem::path& home,
                                                   const std::vector<std::filesystem::path>& stores) {
  namespace fs = std::filesystem;
  using namespace credential_files;
  std::vector<fs::path> targets;
  std::error_code error;
  const fs::path canonical_home = fs::canonical(home, error);
  PlaceList found{error ? home.lexically_normal() : canonical_home, targets};
  const std::set<FileIdentity> caches = folder_identities({cache_home(home)});
  const std::set<FileIdentity> store_folders = folder_identities(stores);
  walk_folders(places, [&](const fs::path& folder, int folder_fd, const struct stat& info,
                           const std::vector<FolderEntry>& entries) {
    if (caches.contains(identity_of(info)) || tagged_as_cache(folder_fd, entries)) return WalkStep::skip;
    for (const FolderEntry& entry : entries) {
      if (entry.kind == EntryKind::link) found.add_link_target(folder / entry.name);
    }
    return store_folders.contains(identity_of(info)) ? WalkStep::skip : WalkStep::enter;
  });
  return targets;
}

std::optional<FileIdentity> shared_file_identity(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink < 2) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

bool names_file_in(const std::vector<std::filesystem::path>& places, FileIdentity identity,
                   const std::vector<std::filesystem::path>& passed_over) {
  namespace fs = std::filesystem;
  bool named = false;
  const std::set<FileIdentity> passed_over_folders = credential_files::folder_identities(passed_over);
  for (const fs::path& place : places) {
    struct stat info {};
    if (::stat(place.c_str(), &info) == 0 && S_ISREG(info.st_mode) && credential_files::identity_of(info) == identity) {
      return true;
    }
  }
  walk_folders(places, [&](const fs::path&, int folder_fd, const struct stat& folder_info,
                           const std::vector<FolderEntry>& entries) {
    if (passed_over_folders.contains(credential_files::identity_of(folder_info))) return WalkStep::skip;
    // A hard link lies on its file's own file system.
    if (folder_info.st_dev != identity.first) return WalkStep::enter;
    for (const FolderEntry& entry : entries) {
      struct stat info {};
      if (entry.kind == EntryKind::file && ::fstatat(folder_fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          credential_files::identity_of(info) == identity) {
        named = true;
        return WalkStep::stop;
      }
    }
    return WalkStep::enter;
  });
  return named;
}

namespace credential_files {

// A PEM private key's first or last line: a body cut from its first line
// ("tail -n +2 id_rsa") still ends with the other.
bool holds_pem_private_key(std::string_view text) {
  constexpr std::string_view dashes = "-----";
  for (std::string_view marker : {std::string_view("-----BEGIN "), std::string_view("-----END ")}) {
    for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
      const std::size_t label_start = at + marker.size();
      const std::size_t label_end = text.find(dashes, label_start);
      if (label_end == std::string_view::npos) break;
      const std::string_view label = text.substr(label_start, label_end - label_start);
      if (label.ends_with("PRIVATE KEY") || label.ends_with("PRIVATE KEY BLOCK")) return true;
    }
  }
  return false;
}

// The start of an OpenSSH key's body ("openssh-key-v1" and its zero byte in
// base64), which a body cut from both its marker lines still holds.
constexpr std::string_view kOpenSshKeyBody = "b3BlbnNzaC1rZXktdjEA";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_base64(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '='; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Lines of the form "<name> <separator> <value>" (spaces around the
// separator allowed) whose value is base64 of at least `min_value` characters:
// WireGuard's "PrivateKey = ...", a kubeconfig's "client-key-data: ...".
bool holds_keyed_base64_line(std::string_view text, std::string_view name, char separator, std::size_t min_value) {
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (!line.starts_with(name)) continue;
    line = trimmed(line.substr(name.size()));
    if (line.empty() || line.front() != separator) continue;
    const std::string_view value = trimmed(line.substr(1));
    if (value.size() >= min_value && std::all_of(value.begin(), value.end(), is_base64)) return true;
  }
  return false;
}

// A PEM private key in base64 ("base64 -w0 id_rsa", wrapped or not): the
// encoding of "-----BEGIN" starts it, and the first 60 bytes hold its label.
bool holds_base64_pem_private_key(std::string_view text) {
  constexpr std::string_view begin_marker = "LS0tLS1CRUdJTi";
  constexpr std::size_t label_symbols = 80;
  for (std::size_t at = text.find(begin_marker); at != std::string_view::npos; at = text.find(begin_marker, at + 1)) {
    std::string symbols;
    for (std::size_t i = at; i < text.size() && symbols.size() < label_symbols; ++i) {
      if (text[i] == '\n' || text[i] == '\r') continue;
      if (!is_base64(text[i])) break;
      symbols += text[i];
    }
    symbols.resize(symbols.size() - symbols.size() % 4);
    const auto decoded = base64_decode(symbols);
    if (decoded && holds_pem_private_key(std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size()))) {
      return true;
    }
  }
  return false;
}

// age's secret keys: "AGE-SECRET-KEY-1" and the key in upper-case Bech32.
bool holds_age_secret_key(std::string_view text) {
  constexpr std::string_view prefix = "AGE-SECRET-KEY-1";
  for (std::size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
    std::size_t length = 0;
    for (std::size_t i = at + prefix.size(); i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])) &&
                                              !std::islower(static_cast<unsigned char>(text[i]));
         ++i) {
      ++length;
    }
    if (length >= 50) return true;
  }
  return false;
}

// A JSON Web Key with its private part: a "kty" member and a "d" member
// holding a string (the private exponent or scalar).
bool holds_private_jwk(std::string_view text) {
  if (text.find("\"kty\"") == std::string_view::npos) return false;
  constexpr std::string_view member = "\"d\"";
  for (std::size_t at = text.find(member); at != std::string_view::npos; at = text.find(member, at + 1)) {
    std::string_view rest = trimmed(text.substr(at + member.size()));
    while (!rest.empty() && rest.front() == '\n') rest = trimmed(rest.substr(1));
    if (rest.empty() || rest.front() != ':') continue;
    rest = trimmed(rest.substr(1));
    if (!rest.empty() && rest.front() == '"') return true;
  }
  return false;
}

}  // namespace credential_files

bool holds_private_key_block(std::string_view text) {
  using namespace credential_files;
  // A WireGuard key is 44 characters; a kubeconfig's key data is a whole PEM block in base64.
  return holds_pem_private_key(text) || holds_base64_pem_private_key(text) ||
         text.find(kOpenSshKeyBody) != std::string_view::npos ||
         text.find("PuTTY-User-Key-File-") != std::string_view::npos ||
         holds_age_secret_key(text) || holds_private_jwk(text) || holds_keyed_base64_line(text, "PrivateKey", '=', 40) ||
         holds_keyed_base64_line(text, "client-key-data", ':', 40);
}

bool is_env_file_name(std::string_view file_name) { return file_name == ".env" || file_name.starts_with(".env."); }

}  // namespace orvane::core
