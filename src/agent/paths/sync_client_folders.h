#pragma once
// The folders the sync clients on this home keep in step with another
// machine, as each client's own configuration names them: Dropbox
// (~/.dropbox/info.json), Nextcloud and ownCloud (their .cfg), Syncthing
// (config.xml), OneDrive for Linux (onedrive/config), Yandex.Disk
// (config.cfg), Resilio Sync (config.json and its storage's sync.dat) and
// Insync. A client that is set up but whose file names no folder keeps its
// default one. Google Drive and the other cloud drives reach Linux as FUSE
// mounts (agent/paths/mount_table.h).
#include <filesystem>
#include <string_view>
#include <vector>

namespace orvane::agent {

// What each configuration file names; "~/" is read as `home`.
std::vector<std::filesystem::path> dropbox_folders(std::string_view info_json);
std::vector<std::filesystem::path> owncloud_folders(std::string_view cfg);  // Nextcloud's too
std::vector<std::filesystem::path> syncthing_folders(std::string_view config_xml, const std::filesystem::path& home);
std::vector<std::filesystem::path> resilio_folders(std::string_view config_or_sync_dat, const std::filesystem::path& home);
// `key = "value"` or `key=value` lines (OneDrive's sync_dir, Yandex.Disk's dir).
std::vector<std::filesystem::path> setting_folders(std::string_view text, std::string_view key,
                                                   const std::filesystem::path& home);

// $XDG_CONFIG_HOME, ~/.config when it is unset or not absolute.
std::filesystem::path config_home_of(const std::filesystem::path& home);

// Every such folder of `home`'s clients. Reads their files: blocking.
std::vector<std::filesystem::path> sync_client_folders(const std::filesystem::path& home);

}  // namespace orvane::agent
