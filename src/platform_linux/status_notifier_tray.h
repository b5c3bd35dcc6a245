#pragma once
// The tray icon as a StatusNotifierItem on the D-Bus session bus: the
// protocol of KDE, Ubuntu's GNOME, XFCE and most panels today. The panel's
// Activate and ContextMenu calls carry the click position, which becomes a
// left or right click released there. Fails when no StatusNotifierWatcher
// is on the bus. Main thread (the bus calls arrive on its main context).
#include <memory>
#include <string>

#include "platform/tray.h"

namespace orvane::platform::linux_desktop {

class StatusNotifierTray final : public Tray {
 public:
  // `bus_address`: empty for the session bus.
  explicit StatusNotifierTray(std::string bus_address = {});
  ~StatusNotifierTray() override;

  Result<void> create(const TrayIconSpec& definition, TrayEventHandler handler) override;
  Result<void> set_tooltip(const std::string& tooltip) override;
  void remove() override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// StatusNotifierItem first, the XEmbed icon when no watcher is on the session bus.
class LinuxTray final : public Tray {
 public:
  LinuxTray();
  ~LinuxTray() override;
  Result<void> create(const TrayIconSpec& definition, TrayEventHandler handler) override;
  Result<void> set_tooltip(const std::string& tooltip) override;
  void remove() override;

 private:
  std::unique_ptr<Tray> status_notifier_;
  std::unique_ptr<Tray> xembed_;
  Tray* active_ = nullptr;
};

}  // namespace orvane::platform::linux_desktop
