#pragma once
// Installed applications from the desktop entries (GIO's GDesktopAppInfo)
// and their icons from the icon theme. The listing, file reads and decoding
// run on the calling thread (the blocking pool); icon theme look-ups are
// queued to the GTK main thread and waited for, at most ten seconds.
#include <memory>

#include "core/runtime/main_thread.h"
#include "platform/installed_apps.h"

namespace orvane::platform::linux_desktop {

class GioInstalledApps final : public InstalledApps {
 public:
  explicit GioInstalledApps(core::runtime::MainThread& main_thread);
  ~GioInstalledApps() override;
  GioInstalledApps(const GioInstalledApps&) = delete;
  GioInstalledApps& operator=(const GioInstalledApps&) = delete;

  // Entries that the desktop shows in its menus; one without an executable
  // program (a TryExec not found) is not listed by GIO at all.
  Result<std::vector<InstalledAppItem>> list_installed_apps() override;
  std::expected<std::string, IconFileError> icon_file_png(const std::filesystem::path& path) override;
  Result<std::optional<std::string>> named_icon_png(std::string_view name) override;
  Result<std::optional<std::string>> file_type_icon_png(const std::filesystem::path& path) override;

 private:
  struct Theme;
  core::runtime::MainThread& main_thread_;
  std::unique_ptr<Theme> theme_;  // main thread only
};

}  // namespace orvane::platform::linux_desktop
