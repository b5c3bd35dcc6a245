#pragma once
// The tray icon as a GtkStatusIcon (XEmbed system tray): unlike
// AppIndicator it reports which button was clicked and where. Main thread only.
#include <memory>

#include "platform/tray.h"

namespace orvane::platform::linux_desktop {

class GtkStatusTray final : public Tray {
 public:
  GtkStatusTray();
  ~GtkStatusTray() override;

  Result<void> create(const TrayIconSpec& definition, TrayEventHandler handler) override;
  Result<void> set_tooltip(const std::string& tooltip) override;
  void remove() override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::platform::linux_desktop
