// Wall time of one shell tool call of `true`: sandboxed (bubblewrap through
// the runner program) against bubblewrap alone, started with the same
// options and on a developer's home with none of its closing, each pair
// interleaved in one run (their order swapped every round) so that the
// shared machine's load weighs on both alike; and on the host after an
// approval. Goal: the sandboxed call within 1.3x bubblewrap alone
// (`vs_bwrap`, the ratio of the medians).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "run_figures.h"
#include "agent/destructive_approval.h"
#include "agent_tools/shell.h"
#include "agent_tools/shell_runners.h"
#include "core/runtime/runtime.h"
#include "sandbox/bubblewrap_runner.h"
#include "sandbox/unix_socket_filter.h"
#include "support/developer_home.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::bench::shell_tool {

using namespace orvane;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kBubblewrap = "/usr/bin/bwrap";

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct ShellCall {
  test::TempDir data;
  core::runtime::Runtime runtime{{.worker_threads = 2}};
  std::shared_ptr<const agent::AgentTool> tool =
      agent::make_configured_shell_tool(agent::kChatShell, {.sandbox_runner = ORVANE_SANDBOX_RUNNER});
  std::shared_ptr<agent::ToolContext> context = std::make_shared<agent::ToolContext>();
  json::Value arguments = {{"command", "true"}};

  explicit ShellCall(bool on_host) {
    context->data_dir = data.path();
    agent::install_destructive_approval_store(context->approval_store);
    if (on_host) {
      arguments["sandbox_permissions"] = "require_escalated";
      arguments["justification"] = "benchmark";
    }
  }
  bool run() {
    auto outcome = runtime.spawn(tool->execute(arguments, context)).join();
    return outcome && *outcome;
  }
};

// bubblewrap started directly with the arguments of `layout`, as the runner
// starts it: the same filter, status pipe, environment and command.
class BareBubblewrap {
 public:
  explicit BareBubblewrap(const sandbox::SandboxLayout& layout) : filter_(*sandbox::unix_socket_filter_fd()) {
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) return;
    status_read_ = status[0];
    status_write_ = status[1];
    for (std::size_t i = 0; i < sandbox::closed_file_count(layout); ++i) {
      empty_inputs_.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    arguments_ = sandbox::bubblewrap_arguments(layout, *agent::bash_argv("true"), status_write_, filter_, empty_inputs_);
    arguments_.insert(arguments_.begin(), kBubblewrap);
    for (const auto& [name, value] : agent::build_shell_child_environment()) environment_.push_back(name + "=" + value);
  }
  ~BareBubblewrap() {
    for (int fd : {filter_, status_read_, status_write_}) {
      if (fd >= 0) ::close(fd);
    }
    for (int fd : empty_inputs_) ::close(fd);
  }

  bool run() {
    ::lseek(filter_, 0, SEEK_SET);  // bubblewrap reads the filter from where the last run left it
    std::vector<char*> argv, envp;
    for (auto& argument : arguments_) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto& entry : environment_) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The descriptors bubblewrap is told about stay open in it.
    posix_spawn_file_actions_adddup2(&actions, filter_, filter_);
    posix_spawn_file_actions_adddup2(&actions, status_write_, status_write_);
    for (int fd : empty_inputs_) posix_spawn_file_actions_adddup2(&actions, fd, fd);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    char drain[4096];
    while (::read(status_read_, drain, sizeof drain) == sizeof drain) {
    }
    return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
  }

 private:
  int filter_ = -1;
  int status_read_ = -1;
  int status_write_ = -1;
  std::vector<int> empty_inputs_;
  std::vector<std::string> arguments_;
  std::vector<std::string> environment_;
};

// The runner's layout for the shell tool's workspace, as it finds the host now.
sandbox::SandboxLayout runner_layout(const ShellCall& call) {
  const fs::path workspace = fs::canonical(agent::assistant_shell_workspace_dir(call.data.path()));
  return *sandbox::sandbox_layout(workspace, workspace.string());
}

// The shell tool's call and bubblewrap alone, interleaved.
void compare(benchmark::State& state, ShellCall& call, BareBubblewrap& bare) {
  std::vector<double> sandboxed, bubblewrap;
  for (auto _ : state) {
    const bool tool_first = sandboxed.size() % 2 == 0;
    double tool_time = 0, bare_time = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = Clock::now();
      const bool ok = (turn == 0) == tool_first ? call.run() : bare.run();
      ((turn == 0) == tool_first ? tool_time : bare_time) = seconds_since(start);
      if (!ok) {
        state.SkipWithError("a run failed");
        return;
      }
    }
    sandboxed.push_back(tool_time);
    bubblewrap.push_back(bare_time);
    state.SetIterationTime(tool_time);
  }
  state.counters["sandboxed_ms"] = bench::median(sandboxed) * 1000;
  state.counters["bwrap_ms"] = bench::median(bubblewrap) * 1000;
  state.counters["vs_bwrap"] = bench::median(sandboxed) / bench::median(bubblewrap);
  state.counters["load"] = bench::load_average();
}

// Against bubblewrap started with the runner's own layout: what the runner adds.
void BM_ShellTrueSandboxedAgainstBubblewrap(benchmark::State& state) {
  ShellCall call(false);
  if (!call.run()) {  // also makes the workspace
    state.SkipWithError("the sandboxed call failed");
    return;
  }
  BareBubblewrap bare(runner_layout(call));
  compare(state, call, bare);
}
BENCHMARK(BM_ShellTrueSandboxedAgainstBubblewrap)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// On a developer's home of a hundred thousand visible entries, with 150
// hidden entries beside its settings, toolchains in their managers' places
// on PATH and pnpm projects. Against bubblewrap that closes nothing of the
// home (the same system, temporary folders and workspace): what closing the
// home costs besides, goal within 1.3x; against bubblewrap started with the
// runner's own layout there: what the runner adds to its mounts. The home
// lies outside the temporary folder, as homes do.
void on_a_developers_home(benchmark::State& state, bool own_layout) {
  const test::DeveloperHome home(100'000, "/var/tmp");
  const test::ScopedEnv home_variable("HOME", home.path().string()), path_variable("PATH", home.path_variable());
  const test::ScopedEnv config_home("XDG_CONFIG_HOME", std::nullopt), data_home("XDG_DATA_HOME", std::nullopt),
      state_home("XDG_STATE_HOME", std::nullopt), codex_home("CODEX_HOME", std::nullopt);
  ShellCall call(false);
  if (!call.run()) {
    state.SkipWithError("the sandboxed call failed");
    return;
  }
  const sandbox::SandboxLayout layout = runner_layout(call);
  state.counters["home_entries"] = static_cast<double>(layout.home_entries.size() + layout.home_links.size());
  state.counters["closed_places"] = static_cast<double>(layout.private_files.size() + layout.private_dirs.size() +
                                                        layout.reopened_dirs.size() + layout.hidden_files.size() +
                                                        layout.hidden_dirs.size());
  BareBubblewrap bare(own_layout ? layout
                                 : sandbox::SandboxLayout{.workspace = layout.workspace,
                                                          .runtime_dir = layout.runtime_dir,
                                                          .current_dir = layout.current_dir,
                                                          .host_temp_dirs = layout.host_temp_dirs});
  compare(state, call, bare);
}

void BM_ShellTrueOnADevelopersHomeAgainstBubblewrap(benchmark::State& state) { on_a_developers_home(state, false); }
BENCHMARK(BM_ShellTrueOnADevelopersHomeAgainstBubblewrap)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ShellTrueOnADevelopersHomeAgainstItsLayout(benchmark::State& state) { on_a_developers_home(state, true); }
BENCHMARK(BM_ShellTrueOnADevelopersHomeAgainstItsLayout)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ShellTrueOnHost(benchmark::State& state) {
  ShellCall call(true);
  for (auto _ : state) {
    (void)agent::grant_destructive_operation(call.context->approval_store, {"shell", call.arguments});
    if (!call.run()) state.SkipWithError("the call failed");
  }
}
BENCHMARK(BM_ShellTrueOnHost)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::shell_tool
