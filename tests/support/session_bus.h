#pragma once
// Session buses for test programs' desktops.
#include <sys/types.h>

#include <string>

namespace orvane::test {

// The session bus of a test program's desktop: the one the test run gives
// (scripts/test starts each run on a private bus), else a private dbus-daemon
// started on first use. Without either, the desktop libraries would
// autolaunch a bus tied to the test's X display, which ends with that display
// and takes the test program with it.
// Makes sure DBUS_SESSION_BUS_ADDRESS names a running bus, for this process
// and the programs it starts. Call it on the test's main thread, before GTK
// starts. False when no bus could be started.
bool ensure_session_bus();

// A dbus-daemon of a test's own for its life, for what must see no other
// test's programs: the run's bus is shared by every test that runs at once,
// so a stand-in panel there would take the tray items of their apps too. It
// starts no service on demand, as a desktop without them: the run's keyring,
// started there again, attached to the run's own and never took its name, so
// each secret lookup waited 25 s and the pages changed when it gave up.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // Empty when the daemon could not start.
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace orvane::test
