#include "update/install_layout.h"

#include <system_error>

#include "platform_linux/xdg_dirs.h"

namespace orvane::update {

Result<InstallLayout> install_layout_of(const std::filesystem::path& executable, const std::filesystem::path& data_home) {
  std::error_code error;
  const auto root = std::filesystem::weakly_canonical(data_home / "orvane", error);
  if (error) return fail("the data folder cannot be resolved: " + error.message());
  // <root>/versions/<version>/bin/orvane
  const auto bin = executable.parent_path();
  const auto version_dir = bin.parent_path();
  if (executable.filename() != "orvane" || bin.filename() != "bin" || version_dir.parent_path() != root / "versions") {
    return fail("the running executable " + executable.string() + " is not an installation under " +
                (root / "versions").string());
  }
  return InstallLayout{root, version_dir.filename().string()};
}

Result<std::filesystem::path> own_executable() {
  std::error_code error;
  auto own = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("the running executable cannot be found: " + error.message());
  return own;
}

Result<InstallLayout> running_install_layout(const std::optional<std::filesystem::path>& executable) {
  if (executable) return install_layout_of(*executable, platform::linux_desktop::xdg_data_home());
  auto own = own_executable();
  if (!own) return fail(own.error());
  return install_layout_of(*own, platform::linux_desktop::xdg_data_home());
}

Result<std::filesystem::path> launcher_executable() {
  auto own = own_executable();
  if (!own) return own;
  auto layout = install_layout_of(*own, platform::linux_desktop::xdg_data_home());
  if (!layout) return own;
  return layout->current() / "bin" / "orvane";
}

Result<void> switch_current_version(const InstallLayout& layout, std::string_view version) {
  std::error_code error;
  const auto staged = layout.root / "current.new";
  std::filesystem::remove(staged, error);
  std::filesystem::create_directory_symlink(std::filesystem::path("versions") / std::string(version), staged, error);
  if (error) return fail("cannot link the new version: " + error.message());
  std::filesystem::rename(staged, layout.current(), error);
  if (error) {
    std::filesystem::remove(staged, error);
    return fail("cannot switch to the new version: " + error.message());
  }
  return {};
}

}  // namespace orvane::update
