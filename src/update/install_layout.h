#pragma once
// Where an updatable installation lives: "<data home>/orvane/versions/<version>"
// folders, each holding bin/, lib/, share/ and VERSION, and the link
// "<data home>/orvane/current" naming the one the desktop entries start.
// Blocking (file system): the blocking pool.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::update {

struct InstallLayout {
  std::filesystem::path root;  // <data home>/orvane
  std::string running_version;  // the folder name under versions/ of the running executable

  std::filesystem::path versions() const { return root / "versions"; }
  std::filesystem::path version_dir(std::string_view version) const { return versions() / std::string(version); }
  std::filesystem::path current() const { return root / "current"; }
  std::filesystem::path executable(std::string_view version) const { return version_dir(version) / "bin" / "orvane"; }
};

// This process's executable, resolved (/proc/self/exe).
Result<std::filesystem::path> own_executable();

// The installation that `executable` (this process's, resolved) runs from,
// or why it is none: a developer build or a distribution's package is not
// updated in place.
Result<InstallLayout> install_layout_of(const std::filesystem::path& executable, const std::filesystem::path& data_home);

// The same under the user's data folder for `executable`, this process's when none.
Result<InstallLayout> running_install_layout(const std::optional<std::filesystem::path>& executable = std::nullopt);

// The program the desktop entries start: this installation's through
// "current", so that after an update they start the new version; this
// process's own executable when it is no installation.
Result<std::filesystem::path> launcher_executable();

// Points "current" at `version` (a new link renamed over the old one).
Result<void> switch_current_version(const InstallLayout& layout, std::string_view version);

}  // namespace orvane::update
