#pragma once
// The sign-in entry as an XDG autostart file:
// $XDG_CONFIG_HOME/autostart/<application identifier>.desktop (~/.config when unset).
#include <filesystem>
#include <string>

#include "platform/autostart.h"

namespace orvane::platform::linux_desktop {

class XdgAutostart final : public Autostart {
 public:
  // `entry`: the .desktop file; `executable`: the program the entry starts.
  XdgAutostart(std::filesystem::path entry, std::filesystem::path executable);
  // The user's autostart folder, starting `executable`.
  static XdgAutostart for_current_user(std::filesystem::path executable);

  Result<bool> is_enabled() override;
  Result<void> enable() override;
  Result<void> disable() override;
  Result<std::optional<std::string>> read_command_line() override;
  Result<void> write_command_line(const std::string& command_line) override;

 private:
  std::filesystem::path entry_;
  std::filesystem::path executable_;
};

// Quotes one argument for an Exec line of a .desktop file.
std::string desktop_exec_quote(std::string_view argument);

}  // namespace orvane::platform::linux_desktop
