#include "support/session_bus.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace orvane::test {

namespace session_bus {

struct StartedBus {
  pid_t pid = -1;
  std::string address;  // empty when it did not start
};

// A session bus that starts no service on demand: only what the test runs
// on it is there.
constexpr const char* kBusWithoutActivation = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Starts dbus-daemon on a private address, with the session's own
// configuration or `config` (a file's text); it ends with the test program
// at the latest.
StartedBus start_private_bus(const std::string& config = {}) {
  std::string config_path;
  if (!config.empty()) {
    char path[] = "/tmp/orvane-bus-XXXXXX.conf";
    const int fd = mkstemps(path, 5);
    if (fd < 0) return {};
    close(fd);
    std::ofstream(path) << config;
    config_path = path;
  }
  const std::string config_option = config_path.empty() ? "--session" : "--config-file=" + config_path;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const std::string print = "--print-address=" + std::to_string(pipe_fds[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(pipe_fds[0]);
    execlp("dbus-daemon", "dbus-daemon", config_option.c_str(), "--nofork", print.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  StartedBus bus{.pid = pid, .address = {}};
  char c;
  while (pid > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') bus.address += c;
  close(pipe_fds[0]);
  // Read by now: the daemon printed its address after it.
  if (!config_path.empty()) std::remove(config_path.c_str());
  return bus;
}

}  // namespace session_bus

bool ensure_session_bus() {
  if (const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS"); given != nullptr && *given != '\0') return true;
  // Never stopped: GLib's shared connection to the session bus ends its
  // process with SIGTERM when the bus goes, so this bus lasts as long as the
  // test program and ends with it.
  const std::string address = session_bus::start_private_bus().address;
  if (address.empty()) return false;
  return setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1) == 0;
}

PrivateSessionBus::PrivateSessionBus() {
  auto started = session_bus::start_private_bus(session_bus::kBusWithoutActivation);
  pid_ = started.pid;
  address_ = std::move(started.address);
}

PrivateSessionBus::~PrivateSessionBus() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace orvane::test
