#pragma once
// The session bus of a test program's desktop: the one the test run gives
// (scripts/test starts each run on a private bus), else a private dbus-daemon
// started on first use. Without either, the desktop libraries would
// autolaunch a bus tied to the test's X display, which ends with that display
// and takes the test program with it.
namespace orvane::test {

// Makes sure DBUS_SESSION_BUS_ADDRESS names a running bus, for this process
// and the programs it starts. Call it on the test's main thread, before GTK
// starts. False when no bus could be started.
bool ensure_session_bus();

}  // namespace orvane::test
