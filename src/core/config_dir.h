#pragma once
// The configuration directory: the root of every file the application keeps
// for the user (config.json, backups, logs, memory, recordings, ...).
//
// On this platform it is "Orvane" under $XDG_CONFIG_HOME, or under
// ~/.config when that variable is unset or not absolute. Any thread may call.
#include <filesystem>
#include <optional>

#include "core/result.h"

namespace orvane::core {

inline constexpr const char* kConfigDirName = "Orvane";
// The configuration and its backups, which hold the API keys.
inline constexpr const char* kConfigFileName = "config.json";
inline constexpr const char* kConfigBackupsDirName = ".backups";

// The user's home folder: $HOME when it is absolute, else the password
// database's entry; nothing when neither gives one.
std::optional<std::filesystem::path> home_dir();

// The configuration directory, created (with missing parents) owner-only when
// missing. Resolved anew on every call; nothing is cached.
Result<std::filesystem::path> app_config_dir();

// Where app_config_dir is, without creating it; none without a home folder.
std::optional<std::filesystem::path> app_config_dir_path();

// The same for an explicit base folder in place of the user's config folder.
Result<std::filesystem::path> app_config_dir_in(const std::filesystem::path& base);

// Points app_config_dir at `base` for the whole process while it lives, so
// that tests of any module can keep their files in a temporary folder.
class ScopedConfigBaseOverride {
 public:
  explicit ScopedConfigBaseOverride(std::filesystem::path base);
  ~ScopedConfigBaseOverride();
  ScopedConfigBaseOverride(const ScopedConfigBaseOverride&) = delete;
  ScopedConfigBaseOverride& operator=(const ScopedConfigBaseOverride&) = delete;

 private:
  std::optional<std::filesystem::path> previous_;
};

}  // namespace orvane::core
