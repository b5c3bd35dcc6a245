// Start-up of the real executable until the native side announces
// "backend-ready" (the web views' first paint is not waited for), on a
// private Xvfb display with a fresh home and an existing version-3 config.json.
// Run inside dbus-run-session, as a desktop session would provide a bus.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::bench::startup_backend_ready {

namespace fs = std::filesystem;

// A program of the build beside this program's build folder: <build>/src/<name>.
fs::path built_program(const char* name) {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / name;
}
fs::path orvane_executable() { return built_program("orvane"); }

pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, int out_fd, const char* working_dir = nullptr) {
  std::vector<char*> c_args, c_env;
  for (auto& a : argv) c_args.push_back(a.data());
  c_args.push_back(nullptr);
  for (auto& e : env) c_env.push_back(e.data());
  c_env.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (out_fd >= 0) {
      dup2(out_fd, STDOUT_FILENO);
      dup2(out_fd, STDERR_FILENO);
    }
    if (working_dir && chdir(working_dir) != 0) _exit(126);
    execve(c_args[0], c_args.data(), c_env.data());
    _exit(127);
  }
  return pid;
}

struct Xvfb {
  pid_t pid = -1;
  std::string display;
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten",
                 "tcp", "-noreset"},
                {}, -1);
    close(fds[1]);
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') display += c;
    close(fds[0]);
    display = ":" + display;
  }
  ~Xvfb() {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

void StartupToBackendReady(benchmark::State& state) {
  static Xvfb xvfb;
  const fs::path home = fs::temp_directory_path() / ("orvane-bench-" + std::to_string(getpid()));
  fs::create_directories(home / "config/Orvane");
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all);
  std::ofstream(home / "config/Orvane/config.json") << R"({"config_version": 3, "audio_device": "USB Mic"})";
  std::vector<std::string> env = {"DISPLAY=" + xvfb.display, "HOME=" + home.string(),
                                        "XDG_CONFIG_HOME=" + (home / "config").string(),
                                        "XDG_RUNTIME_DIR=" + (home / "run").string(), "PATH=/usr/bin:/bin",
                                        "ORVANE_LOG=debug", "NO_COLOR=1", "WEBKIT_DISABLE_COMPOSITING_MODE=1"};
  // Run it inside dbus-run-session: without a session bus the desktop libraries autolaunch one.
  if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) env.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=") + bus);
  for (auto _ : state) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) break;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn({orvane_executable().string()}, env, fds[1]);
    close(fds[1]);
    std::string output;
    char buffer[4096];
    bool ready = false;
    while (!ready) {
      pollfd fd{fds[0], POLLIN, 0};
      if (poll(&fd, 1, 60000) <= 0) break;
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      output.append(buffer, static_cast<size_t>(n));
      ready = output.find("Emitted backend-ready") != std::string::npos;
    }
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fds[0]);
    if (!ready) {
      state.SkipWithError("no backend-ready");
      break;
    }
    state.SetIterationTime(elapsed);
  }
  fs::remove_all(home);
}
BENCHMARK(StartupToBackendReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor under the start-up: loading the executable and its libraries,
// measured by the sandbox-runner mode, which exits before doing anything.
void ExecutableLoadOnly(benchmark::State& state) {
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);  // the runner's usage line
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn({orvane_executable().string(), "--orvane-assistant-sandbox-runner"}, {}, quiet);
    waitpid(pid, nullptr, 0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  close(quiet);
}
BENCHMARK(ExecutableLoadOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A sandboxed command that does nothing (/bin/true), from the runner's start
// to its end: through the small runner program the application starts, and
// through the application's own runner mode, which loads the desktop libraries.
void SandboxedCommandStart(benchmark::State& state, const char* program) {
  const fs::path workspace = fs::temp_directory_path() / ("orvane-bench-ws-" + std::to_string(getpid()));
  fs::create_directories(workspace);
  const std::vector<std::string> argv = {built_program(program).string(), "--orvane-assistant-sandbox-runner",
                                         "--workspace", workspace.string(), "--", "/bin/true"};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // In the workspace, as the application starts the runner: the caller's own
    // folder may be one the sandbox hides (a checkout under /tmp).
    const pid_t pid = spawn(argv, {"PATH=/usr/bin:/bin"}, -1, workspace.c_str());
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the sandboxed command failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  fs::remove_all(workspace);
}
BENCHMARK_CAPTURE(SandboxedCommandStart, runner_program, "orvane-sandbox-runner")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(SandboxedCommandStart, application_runner_mode, "orvane")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace orvane::bench::startup_backend_ready
