/*
 * Finds the configuration folder and creates it on request. The base comes from the override if
 * one is set, then from the environment, then from the home folder; the folder's fixed name is
 * appended to it. The override is state shared by the whole process, so reads and changes of it go
 * through one mutex.
 */
#include "core/config_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/system_error.h"

namespace orvane::core {

namespace fs = std::filesystem;

namespace {

std::mutex override_mutex;
std::optional<fs::path> base_override;

// The user's configuration folder (the XDG base directory rule).
std::optional<fs::path> user_config_base() {
  {
    std::lock_guard lock(override_mutex);
    // Returns a copy made under the lock, so a later change of the override cannot affect it.
    if (base_override) return base_override;
  }
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') return fs::path(xdg);
  if (auto home = home_dir()) return *home / ".config";
  return std::nullopt;
}

// Creates `dir` owner-only after its missing parents; an existing directory is fine.
std::error_code create_private_dir_all(const fs::path& dir) {
  std::error_code error;
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    // Missing parents get default permissions; 0700 applies to the last folder alone.
    fs::create_directories(dir.parent_path(), error);
    if (error) return error;
  }
  if (::mkdir(dir.c_str(), 0700) == 0) return {};
  // Saved at once, since the is_directory call below may change errno.
  const int mkdir_errno = errno;
  // Follows links, so a link to a folder is accepted, and an existing folder keeps its
  // permissions. A plain file in its place still yields EEXIST.
  if (mkdir_errno == EEXIST && fs::is_directory(dir, error)) return {};
  return std::error_code(mkdir_errno, std::generic_category());
}

}  // namespace

std::optional<fs::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return fs::path(home);
  // getpwuid_r: tools resolve paths on several threads at once.
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // pw_dir points into `buffer`, so the path must be copied out before this function returns.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return fs::path(found->pw_dir);
  return std::nullopt;
}

Result<fs::path> app_config_dir_in(const fs::path& base) {
  const fs::path dir = base / kConfigDirName;
  if (const std::error_code error = create_private_dir_all(dir))
    return fail("Failed to create config directory: Failed to create private directory: " + system_error_text(error));
  return dir;
}

std::optional<fs::path> app_config_dir_path() {
  const std::optional<fs::path> base = user_config_base();
  if (!base) return std::nullopt;
  return *base / kConfigDirName;
}

Result<fs::path> app_config_dir() {
  const std::optional<fs::path> base = user_config_base();
  if (!base) return fail("Failed to get config directory");
  return app_config_dir_in(*base);
}

ScopedConfigBaseOverride::ScopedConfigBaseOverride(fs::path base) {
  std::lock_guard lock(override_mutex);
  // Keeps the override it displaces, so nested objects work as long as they are destroyed in
  // reverse order of creation.
  previous_ = std::exchange(base_override, std::move(base));
}

ScopedConfigBaseOverride::~ScopedConfigBaseOverride() {
  std::lock_guard lock(override_mutex);
  base_override = std::move(previous_);
}

}  // namespace orvane::core
