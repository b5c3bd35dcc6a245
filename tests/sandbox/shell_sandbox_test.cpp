#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "core/runtime/time.h"
#include "sandbox_run.h"
#include "support/temp_dir.h"

namespace orvane::sandbox {
namespace {

namespace fs = std::filesystem;
using testing::kPlainEnvironment;
using testing::run_to_end;

std::vector<std::string> sh(const std::string& script) { return {"/bin/sh", "-c", script}; }

TEST(ShellSandboxOutput, KeepsTenThousandBytesOfBothStreamsAndKillsTheRunnerBeyond) {
  test::TempDir workspace;
  struct Case {
    std::string name, script;
    std::size_t out_bytes, err_bytes;
    bool exceeded;
  };
  const Case cases[] = {
      {"12000 on stdout", "head -c 12000 /dev/zero | tr '\\0' a; sleep 30", 10000, 0, true},
      {"exactly 10000 in all", "head -c 6000 /dev/zero | tr '\\0' a; head -c 4000 /dev/zero | tr '\\0' b >&2", 6000, 4000,
       false},
  };
  for (const Case& c : cases) {
    auto result = run_to_end(sh(c.script), workspace.path(), kPlainEnvironment);
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    EXPECT_EQ(result->stdout_text.size(), c.out_bytes) << c.name;
    EXPECT_EQ(result->stderr_text.size(), c.err_bytes) << c.name;
    EXPECT_EQ(result->output_limit_exceeded, c.exceeded) << c.name;
    EXPECT_EQ(result->exit_code, c.exceeded ? 128 + SIGKILL : 0) << c.name;
    EXPECT_FALSE(result->access_denied) << c.name;
  }

  // Both streams share the budget, kept in the order the chunks arrived: the
  // pause lets the reader take the first stream's chunks before the second's
  // arrive (two pipes ready at once have no order).
  auto shared = run_to_end(
      sh("head -c 6000 /dev/zero | tr '\\0' a; sleep 1; head -c 6000 /dev/zero | tr '\\0' b >&2; sleep 30"),
      workspace.path(), kPlainEnvironment);
  ASSERT_TRUE(shared) << shared.error();
  EXPECT_EQ(shared->stdout_text, std::string(6000, 'a'));
  EXPECT_EQ(shared->stderr_text, std::string(4000, 'b'));
  EXPECT_TRUE(shared->output_limit_exceeded);
}

TEST(ShellSandboxOutput, ClassifiesFailures) {
  test::TempDir workspace;
  struct Case {
    std::string name, script;
    bool access_denied;
  };
  const Case cases[] = {
      {"denied access in stderr", "echo 'Access to the path X is denied' >&2; exit 1", true},
      {"writing outside the workspace", "echo x > /etc/orvane-sandbox-probe", true},
      {"same words on stdout", "echo 'permission denied'; exit 1", false},
      {"same words with exit 0", "echo 'Permission denied' >&2", false},
      {"the command's own 127", "echo 'not found' >&2; exit 127", false},
  };
  for (const Case& c : cases) {
    auto result = run_to_end(sh(c.script), workspace.path(), kPlainEnvironment);
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    EXPECT_EQ(result->access_denied, c.access_denied) << c.name << ": " << result->stderr_text;
  }

  // The runner's own failure is an error, never an output.
  auto system_wide = run_to_end(sh("true"), "/", kPlainEnvironment);
  ASSERT_FALSE(system_wide);
  EXPECT_EQ(system_wide.error(), "Assistant Shell sandbox runner failed before executing the command: windows-acl-run: "
                                 "workspace must not contain the temp root: workspace=/, temp=/tmp");
}

TEST(ShellSandboxOutput, DecodesInvalidUtf8AsReplacementCharacters) {
  test::TempDir workspace;
  auto result = run_to_end(sh("printf 'a\\377b'; printf '\\303' >&2"), workspace.path(), kPlainEnvironment);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->stdout_text, "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(result->stderr_text, "\xEF\xBF\xBD");
}

TEST(ShellSandboxStart, RefusesWhatCannotRun) {
  test::TempDir workspace;
  struct Case {
    std::string name;
    std::vector<std::string> argv;
    fs::path runner;
    std::string error;
  };
  const Case cases[] = {
      {"empty argv", {}, ORVANE_SANDBOX_RUNNER, "Assistant Shell sandbox received an empty argv"},
      {"no runner", {"/bin/true"}, workspace / "no-runner",
       "Assistant Shell sandbox runner unavailable: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    auto result = run_to_end(c.argv, workspace.path(), kPlainEnvironment, c.runner);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
}

TEST(ShellSandboxStart, CommandSeesOnlyTheGivenVariablesAndTheStandardDescriptors) {
  test::TempDir workspace;
  ::setenv("SECRET_TOKEN", "do-not-pass", 1);
  auto environment = run_to_end({"/usr/bin/env"}, workspace.path(), kPlainEnvironment);
  ::unsetenv("SECRET_TOKEN");
  ASSERT_TRUE(environment) << environment.error();
  std::vector<std::string> names;
  std::istringstream lines(environment->stdout_text);
  for (std::string line; std::getline(lines, line);) names.push_back(line.substr(0, line.find('=')));
  std::ranges::sort(names);
  // PWD: bubblewrap names the directory it started the command in.
  EXPECT_EQ(names, (std::vector<std::string>{"LANG", "PATH", "PWD", "TEMP", "TMP", "TMPDIR"}));

  // A descriptor of ours without close-on-exec stays behind.
  const int leaked = ::open("/dev/null", O_RDONLY);
  auto descriptors = run_to_end({"/bin/ls", "/proc/self/fd"}, workspace.path(), kPlainEnvironment);
  ::close(leaked);
  ASSERT_TRUE(descriptors) << descriptors.error();
  EXPECT_EQ(descriptors->stdout_text, "0\n1\n2\n3\n");  // 3: ls's own listing
}

// A task abandoned by its caller's time limit kills the runner's whole group:
// nothing of the command keeps running.
TEST(ShellSandboxStart, AbandonedRunEndsTheCommandAndWhatItStarted) {
  test::TempDir workspace;
  core::runtime::Runtime runtime;
  // A duration no other process on the machine has on its command line
  // (another run of this suite may be in the same test now): its fraction
  // is this process's id and the moment.
  const std::string marker =
      "31." + std::to_string(::getpid()) +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1'000'000);
  auto run = [&]() -> boost::asio::awaitable<bool> {
    auto timed = co_await core::runtime::timeout(
        std::chrono::milliseconds(500),
        run_assistant_shell_sandboxed(sh("sleep " + marker + " & sleep " + marker), workspace.path(), workspace.path(),
                                      kPlainEnvironment, ORVANE_SANDBOX_RUNNER));
    co_return !timed.has_value();
  };
  auto timed_out = runtime.spawn(run()).join();
  ASSERT_TRUE(timed_out && *timed_out);

  auto sleepers_left = [&] {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
      // A process may end while it is read: its file then reads as an error, not as text.
      const int file = ::open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
      if (file < 0) continue;
      std::string text(4096, '\0');
      const ssize_t got = ::read(file, text.data(), text.size());
      ::close(file);
      if (got > 0 && std::string_view(text.data(), static_cast<std::size_t>(got)).find(marker) != std::string_view::npos)
        ++count;
    }
    return count;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sleepers_left() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(sleepers_left(), 0);
}

}  // namespace
}  // namespace orvane::sandbox
