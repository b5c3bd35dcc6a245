#include "support/session_bus.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace orvane::test {

namespace session_bus {

// Starts dbus-daemon on a private address; the address it prints, or empty.
// The daemon is never stopped: GLib's shared connection to the session bus
// ends its process with SIGTERM when the bus goes, so the bus lasts as long
// as the test program and ends with it.
std::string start_private_bus() {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const std::string print = "--print-address=" + std::to_string(pipe_fds[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(pipe_fds[0]);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", print.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string address;
  char c;
  while (pid > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') address += c;
  close(pipe_fds[0]);
  return address;
}

}  // namespace session_bus

bool ensure_session_bus() {
  if (const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS"); given != nullptr && *given != '\0') return true;
  const std::string address = session_bus::start_private_bus();
  if (address.empty()) return false;
  return setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1) == 0;
}

}  // namespace orvane::test
