#pragma once
// A panel's StatusNotifierWatcher on a D-Bus bus, as KDE's and XFCE's panels
// run one: it owns org.kde.StatusNotifierWatcher, records the item that
// registers and calls the item's methods as the panel does on a click. It
// serves on a thread and main context of its own (a tray registers with a
// blocking call).
#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace orvane::test {

class StatusNotifierWatcher {
 public:
  // `address`: the bus to serve on.
  explicit StatusNotifierWatcher(const std::string& address);
  ~StatusNotifierWatcher();
  StatusNotifierWatcher(const StatusNotifierWatcher&) = delete;
  StatusNotifierWatcher& operator=(const StatusNotifierWatcher&) = delete;

  // The bus name of the item registered last; empty before one is.
  std::string registered();
  // Calls `method` ("Activate", "ContextMenu") of the registered item with a click position.
  void click(const char* method, int x, int y);

 private:
  void serve(const std::string& address);

  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
  std::string registered_;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::thread thread_;
};

}  // namespace orvane::test
