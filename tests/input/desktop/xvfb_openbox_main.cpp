// Entry of the input desktop tests: a private Xvfb display with openbox as
// window manager (focus and _NET_ACTIVE_WINDOW need one) for the whole run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <X11/Xlib.h>

#include "support/temp_dir.h"

namespace {

pid_t start_xvfb(std::string& display) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test
    close(pipe_fds[0]);
    const std::string fd = std::to_string(pipe_fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string number;
  char c;
  while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipe_fds[0]);
  if (number.empty()) return -1;
  display = ":" + number;
  return pid;
}

// Without key or mouse bindings: openbox's own passive grabs (Alt+Space
// opens its window menu) would take the keys the tests press.
pid_t start_openbox(const std::string& config_file) {
  FILE* config = std::fopen(config_file.c_str(), "w");
  if (config == nullptr) return -1;
  std::fputs("<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><keyboard/><mouse/></openbox_config>\n", config);
  std::fclose(config);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    execlp("openbox", "openbox", "--sm-disable", "--config-file", config_file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// openbox announces itself on the root window once it manages the screen.
bool wait_for_window_manager() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  bool ready = false;
  for (int i = 0; i < 500 && !ready; ++i) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        count > 0)
      ready = true;
    if (data != nullptr) XFree(data);
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XCloseDisplay(display);
  return ready;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string display;
  const pid_t xvfb = start_xvfb(display);
  if (xvfb < 0) {
    std::fprintf(stderr, "cannot start Xvfb\n");
    return 1;
  }
  setenv("DISPLAY", display.c_str(), 1);
  orvane::test::TempDir home;
  const pid_t openbox = start_openbox((home / "rc.xml").string());
  if (!wait_for_window_manager()) {
    std::fprintf(stderr, "openbox did not start\n");
    kill(xvfb, SIGTERM);
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  kill(openbox, SIGTERM);
  waitpid(openbox, nullptr, 0);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  return result;
}
