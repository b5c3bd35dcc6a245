#include "support/pulse_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace orvane::test {

std::string run_command(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe)) output += chunk.data();
    pclose(pipe);
  }
  return output;
}

PulseServer::PulseServer() {
  const std::string runtime = dir_.path().string();
  const std::string socket = runtime + "/native";
  address_ = "unix:" + socket;
  std::vector<std::string> args{"pulseaudio",
                                "--daemonize=no",
                                "--exit-idle-time=-1",
                                "--system=false",
                                "-n",
                                "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                                "--load=module-null-sink sink_name=spk",
                                "--load=module-virtual-source source_name=mic master=spk.monitor"};
  // The server keeps its state in the private folder, not in the user's home,
  // and stays off the session bus, where a second server (another test run at
  // the same time) could not take the bus name and would not start.
  const std::vector<std::string> own{"HOME=" + runtime, "XDG_RUNTIME_DIR=" + runtime,
                                     "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/no-bus"};
  std::vector<std::string> env = own;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    const bool replaced = std::any_of(own.begin(), own.end(), [&](const std::string& mine) {
      return text.starts_with(mine.substr(0, mine.find('=') + 1));
    });
    if (!replaced) env.emplace_back(text);
  }
  std::vector<char*> argv, envp;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  server_ = fork();
  if (server_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test
    execvpe("pulseaudio", argv.data(), envp.data());
    _exit(127);
  }
  if (server_ < 0) return;
  setenv("PULSE_SERVER", address_.c_str(), 1);
  // Waiting for an outside process to come up, not for a timer of our own.
  for (int i = 0; i < 100 && !ready_; ++i) {
    ready_ = run_command("pactl info").find("Default Source: mic") != std::string::npos;
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

PulseServer::~PulseServer() {
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
  unsetenv("PULSE_SERVER");
}

std::filesystem::path PulseServer::speech_file(const std::string& sentence, const std::string& file_name) const {
  const auto path = dir_ / file_name;
  if (!std::filesystem::exists(path)) run_command("espeak-ng -w '" + path.string() + "' '" + sentence + "'");
  return path;
}

// The null sink renders its players' audio in blocks as long as the lowest
// latency any of them asks for, and sleeps in between; paplay's default asks
// for two seconds. A capture opened during such a sleep, as the first
// recording after a start is, would hear nothing until the next block, which
// no microphone does. At 20 ms the virtual microphone runs like a device.
constexpr const char* kPlayerLatency = "--latency-msec=20";

std::vector<std::string> PulseServer::player(const std::filesystem::path& wav) const {
  return {"/usr/bin/paplay", kPlayerLatency, "-d", "spk", wav.string()};
}

bool PulseServer::play(const std::filesystem::path& wav) const {
  const std::string command = fmt::format("paplay {} -d spk '{}'", kPlayerLatency, wav.string());
  return std::system(command.c_str()) == 0;
}

}  // namespace orvane::test
