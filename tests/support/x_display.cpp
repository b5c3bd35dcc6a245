#include "support/x_display.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "support/session_bus.h"
#include "support/time_scale.h"

// Last: Xlib's macros (None, Status) would rename names of ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace orvane::test {

namespace {

constexpr int kServerNice = -10;

pid_t spawn(const std::function<void()>& exec) {
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test
    exec();
    _exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

using Clock = std::chrono::steady_clock;

// Serves `display`'s events until `holds` or `deadline`; what `holds` reads
// changes only with an event selected beforehand.
template <class Holds>
bool wait_for(Display* display, Clock::time_point deadline, Holds holds) {
  for (;;) {
    if (holds()) return true;
    while (XPending(display) == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd connection{.fd = ConnectionNumber(display), .events = POLLIN, .revents = 0};
      ::poll(&connection, 1, static_cast<int>(left));
    }
    XEvent event;
    XNextEvent(display, &event);
  }
}

// Managed: the window manager has put the window into a frame of its own
// (its parent is no longer the root) and shows it there.
bool managed(Display* display, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XWindowAttributes attributes{};
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return false;
  if (children != nullptr) XFree(children);
  return XGetWindowAttributes(display, window, &attributes) != 0 && parent != root && attributes.map_state == IsViewable;
}

// The window manager lists `window` among its clients (_NET_CLIENT_LIST).
bool listed_as_client(Display* display, Window root, Atom client_list, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, root, client_list, 0, 65536, False, XA_WINDOW, &type, &format, &count, &after, &data) !=
          Success ||
      data == nullptr) {
    return false;
  }
  const Window* clients = reinterpret_cast<const Window*>(data);
  const bool found = format == 32 && std::find(clients, clients + count, window) != clients + count;
  XFree(data);
  return found;
}

// Set on the root window by openbox's start-up command, which it runs once it
// has finished starting.
constexpr const char* kStartedProperty = "_ORVANE_TEST_WINDOW_MANAGER_STARTED";
constexpr const char* kSetStartedProperty =
    "xprop -root -f _ORVANE_TEST_WINDOW_MANAGER_STARTED 8s -set _ORVANE_TEST_WINDOW_MANAGER_STARTED yes";

bool has_property(Display* display, Window window, Atom property) {
  int count = 0;
  Atom* properties = XListProperties(display, window, &count);
  const bool found = std::find(properties, properties + count, property) != properties + count;
  if (properties != nullptr) XFree(properties);
  return found;
}

// openbox sets _NET_SUPPORTING_WM_CHECK before it has finished starting, and
// a window mapped in that gap may never be managed: it is ready once it has
// run its start-up command and then managed a window of ours.
bool window_manager_ready(const std::string& display_name, std::chrono::milliseconds limit) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return false;
  const auto deadline = deadline_after(limit);
  const Window root = DefaultRootWindow(display);
  const Atom started = XInternAtom(display, kStartedProperty, False);
  XSelectInput(display, root, PropertyChangeMask);
  bool ready = wait_for(display, deadline, [&] { return has_property(display, root, started); });
  if (ready) {
    const Atom client_list = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(display, probe, StructureNotifyMask);
    XMapWindow(display, probe);
    ready = wait_for(display, deadline, [&] {
      return managed(display, probe) && listed_as_client(display, root, client_list, probe);
    });
    XDestroyWindow(display, probe);
    // Let go of by the window manager before this connection closes: the X
    // server gives a closed connection's ids to the next client, and openbox,
    // not yet done with the probe, took a test's first window (the same id)
    // for it.
    ready = ready && wait_for(display, deadline, [&] { return !listed_as_client(display, root, client_list, probe); });
  }
  XCloseDisplay(display);
  return ready;
}

}  // namespace

XDisplay::XDisplay(bool with_window_manager, const std::string& screen) {
  start({"Xvfb", "-screen", "0", screen}, with_window_manager);
}

XDisplay::XDisplay(NestedIn nested) {
  if (!nested.outer.ready()) return;
  setenv("DISPLAY", nested.outer.name().c_str(), 1);  // where Xephyr shows its window
  start({"Xephyr", "-screen", "1280x800"}, true);
}

void XDisplay::start(std::vector<std::string> server, bool with_window_manager) {
  // Before any desktop library looks for one: they would autolaunch a bus
  // tied to this display, whose end at the display's would end this program.
  if (!ensure_session_bus()) return;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return;
  // -r: no key auto-repeat. A tap a starved machine holds past the repeat
  // delay (660 ms) would otherwise come as several presses, and a Return
  // would go on through more than the one step it was sent for.
  server.insert(server.end(), {"-displayfd", std::to_string(pipe_fds[1]), "-nolisten", "tcp", "-noreset", "-r"});
  xvfb_ = spawn([&] {
    close(pipe_fds[0]);
    // The X server stamps each key event when it reads it: starved by a busy
    // machine's tests, it stamped a 120 ms tap's release a second after its
    // press. Ahead of the load (where the test may raise it), its time
    // stamps follow the input a test sends, as a desktop's follow the hands.
    (void)setpriority(PRIO_PROCESS, 0, kServerNice);
    std::vector<char*> argv;
    for (auto& argument : server) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
  });
  close(pipe_fds[1]);
  std::string number;
  char c;
  while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipe_fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  setenv("DISPLAY", name_.c_str(), 1);
  if (with_window_manager) {
    // Without key or mouse bindings: openbox's own grabs would take the keys tests press.
    const std::string config = (home_ / "rc.xml").string();
    std::ofstream(config) << "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><keyboard/><mouse/></openbox_config>\n";
    window_manager_ = spawn([&] {
      execlp("openbox", "openbox", "--sm-disable", "--config-file", config.c_str(), "--startup", kSetStartedProperty,
             static_cast<char*>(nullptr));
    });
    if (!window_manager_ready(name_, std::chrono::seconds(60))) return;
  }
  ready_ = true;
}

bool managed_by_window_manager(unsigned long window, std::chrono::milliseconds limit) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XSelectInput(display, window, StructureNotifyMask);
  const bool is_managed = wait_for(display, deadline_after(limit), [&] { return managed(display, window); });
  XCloseDisplay(display);
  return is_managed;
}

XDisplay::~XDisplay() {
  stop(window_manager_);
  stop(xvfb_);
}

}  // namespace orvane::test
