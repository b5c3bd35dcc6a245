#include "agent/paths/shared_folders.h"

#include <array>
#include <cstdlib>
#include <string>

#include "agent/paths/agent_paths.h"
#include "core/read_file.h"

namespace orvane::agent {

namespace shared_folders {

namespace fs = std::filesystem;

// Below the home folder, by the default each client gives it.
struct SyncClientFolder {
  std::string_view name;
  std::span<const std::string_view> words;
  std::span<const std::string_view> terms;
};

constexpr std::array<std::string_view, 4> kSyncTerms = {"网盘", "云盘", "同步盘", "同步文件夹"};
constexpr std::array<std::string_view, 1> kDropbox = {"dropbox"};
constexpr std::array<std::string_view, 1> kOneDrive = {"onedrive"};
constexpr std::array<std::string_view, 3> kGoogleDrive = {"google", "gdrive", "drive"};
constexpr std::array<std::string_view, 1> kNextcloud = {"nextcloud"};
constexpr std::array<std::string_view, 1> kOwnCloud = {"owncloud"};
constexpr std::array<std::string_view, 2> kSyncthing = {"syncthing", "sync"};
constexpr std::array<std::string_view, 1> kPCloud = {"pcloud"};
constexpr std::array<std::string_view, 2> kMega = {"mega", "megasync"};
constexpr std::array<std::string_view, 1> kSeafile = {"seafile"};
constexpr std::array<std::string_view, 1> kYandex = {"yandex"};
constexpr std::array<std::string_view, 1> kNutstore = {"nutstore"};
constexpr std::array<std::string_view, 5> kNutstoreTerms = {"坚果云", "网盘", "云盘", "同步盘", "同步文件夹"};

constexpr std::array<SyncClientFolder, 12> kSyncClientFolders = {{
    {"Dropbox", kDropbox, kSyncTerms},
    {"OneDrive", kOneDrive, kSyncTerms},
    {"Google Drive", kGoogleDrive, kSyncTerms},
    {"GoogleDrive", kGoogleDrive, kSyncTerms},
    {"Nextcloud", kNextcloud, kSyncTerms},
    {"ownCloud", kOwnCloud, kSyncTerms},
    {"Sync", kSyncthing, kSyncTerms},
    {"pCloudDrive", kPCloud, kSyncTerms},
    {"MEGA", kMega, kSyncTerms},
    {"Seafile", kSeafile, kSyncTerms},
    {"Yandex.Disk", kYandex, kSyncTerms},
    {"Nutstore Files", kNutstore, kNutstoreTerms},
}};

constexpr std::array<std::string_view, 2> kPublicTerms = {"公共", "共享"};
constexpr std::array<std::string_view, 1> kPublicWords = {"public"};

fs::path user_dirs_file(const fs::path& home) {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  const fs::path base = config_home != nullptr && *config_home == '/' ? fs::path(config_home) : home / ".config";
  return base / "user-dirs.dirs";
}

fs::path public_share_of(const fs::path& home) {
  auto text = core::read_file_bytes(user_dirs_file(home));
  if (!text) return home / "Public";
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
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    fs::path dir;
    if (value == "$HOME" || value == "$HOME/") {
      found = fs::path();  // turned off
      continue;
    }
    if (value.starts_with("$HOME/")) {
      dir = home / std::string(value.substr(6));
    } else if (value.starts_with("/")) {
      dir = fs::path(std::string(value));
    } else {
      continue;
    }
    found = dir;
  }
  return found;
}

std::optional<SharedFolder> shared_folder_holding(const fs::path& path, const std::optional<fs::path>& home) {
  using namespace shared_folders;
  if (!home) return std::nullopt;
  const fs::path public_share = public_share_of(*home);
  if (!public_share.empty() && lies_within(path, public_share)) return SharedFolder{public_share, kPublicTerms, kPublicWords};
  for (const SyncClientFolder& client : kSyncClientFolders) {
    const fs::path folder = *home / client.name;
    if (!lies_within(path, folder)) continue;
    return SharedFolder{folder, client.terms, client.words};
  }
  return std::nullopt;
}

}  // namespace orvane::agent
