#include "support/x_display.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace orvane::test {

namespace {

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

// openbox announces itself on the root window once it manages the screen.
bool window_manager_running(const std::string& display) {
  const std::string command = "DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char line[256] = {};
  const bool found = std::fgets(line, sizeof line, pipe) != nullptr && std::string(line).find("window id") != std::string::npos;
  pclose(pipe);
  return found;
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
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return;
  server.insert(server.end(), {"-displayfd", std::to_string(pipe_fds[1]), "-nolisten", "tcp", "-noreset"});
  xvfb_ = spawn([&] {
    close(pipe_fds[0]);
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
      execlp("openbox", "openbox", "--sm-disable", "--config-file", config.c_str(), static_cast<char*>(nullptr));
    });
    bool running = false;
    for (int i = 0; i < 500 && !running; ++i) {
      running = window_manager_running(name_);
      if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!running) return;
  }
  ready_ = true;
}

XDisplay::~XDisplay() {
  stop(window_manager_);
  stop(xvfb_);
}

}  // namespace orvane::test
