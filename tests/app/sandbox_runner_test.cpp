/*
 * Checks the assistant's sandbox: how its command line is parsed, what a confined command can
 * write, read and reach, and what happens when bubblewrap cannot be used. Most tests start the
 * application's own executable as a child in runner mode and judge it by exit code and output
 * streams. The set-up test instead calls run_assistant_sandbox_runner directly, so that it can
 * choose the bwrap path and read the error. Each test gets a temporary workspace, and the
 * confinement tests pair a refusal with something that does work, so that a sandbox that runs
 * nothing would not pass.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "result_text.h"

#include "app/sandbox/bubblewrap_runner.h"
#include "child_process.h"
#include "core/random.h"
#include "support/temp_dir.h"

namespace orvane::app::sandbox {
namespace {

namespace fs = std::filesystem;
using test::run_child;

// Comes right after the executable in every argv here and selects the runner mode.
constexpr const char* kFlag = "--orvane-assistant-sandbox-runner";

// Places the command unchanged after the "--" separator, as separate arguments, so no shell
// quoting is involved.
std::vector<std::string> runner(const fs::path& workspace, std::vector<std::string> command) {
  std::vector<std::string> argv = {ORVANE_EXECUTABLE, kFlag, "--workspace", workspace.string(), "--"};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

TEST(SandboxRunnerCommandLine, UsageErrorsPrintOneLineAndExit127) {
  test::TempDir workspace;
  const std::string ws = workspace.path().string();
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  // Each row breaks one rule. The option name is case-sensitive, its value must be a separate
  // argument, and a single "-" does not count as the separator. The last row is refused because
  // "/" contains "/tmp", the temp root.
  const Case cases[] = {
      {{kFlag}, "missing --workspace"},
      {{kFlag, "--Workspace", ws, "--", "true"}, "missing --workspace"},
      {{kFlag, "--workspace=" + ws, "--", "true"}, "missing --workspace"},
      {{kFlag, "--workspace"}, "missing workspace path"},
      {{kFlag, "--workspace", ws}, "missing -- before command argv"},
      {{kFlag, "--workspace", ws, "-", "true"}, "missing -- before command argv"},
      {{kFlag, "--workspace", ws, "--"}, "missing command argv"},
      {{kFlag, "--workspace", ws + "/absent", "--", "true"}, "workspace is not an existing directory: " + ws + "/absent"},
      {{kFlag, "--workspace", "/", "--", "true"}, "workspace must not contain the temp root: workspace=/, temp=/tmp"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {ORVANE_EXECUTABLE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // TMPDIR is fixed because the last row's message names the temp root.
    const auto result = run_child(argv, workspace.path(), {"PATH=/usr/bin:/bin", "TMPDIR=/tmp"});
    EXPECT_EQ(result.exit_code, 127) << c.line;
    // An exact comparison: one prefixed line on standard error and nothing on standard output.
    EXPECT_EQ(result.err, "windows-acl-run: " + c.line + "\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST(SandboxRunnerCommandLine, CommandGetsEverythingAfterTheSeparatorAndItsExitCodePassesThrough) {
  test::TempDir workspace;
  // The shell takes "sh" as $0, so "$@" is "--" and "-x" and printf writes "--,-x,". Only the
  // first "--" separates; a later one belongs to the command.
  const auto result = run_child(runner(workspace.path(), {"/bin/sh", "-c", "printf '%s,' \"$@\"; exit 3", "sh", "--", "-x"}),
                                workspace.path());
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, "--,-x,");
  EXPECT_EQ(result.err, "");

  // 127 of the command itself carries no runner line.
  const auto own_127 = run_child(runner(workspace.path(), {"/bin/sh", "-c", "exit 127"}), workspace.path());
  EXPECT_EQ(own_127.exit_code, 127);
  EXPECT_EQ(own_127.err, "");
}

TEST(SandboxRunnerConfinement, WritesOnlyInsideTheWorkspaceAndItsPrivateTemp) {
  test::TempDir workspace;
  // Outside the temp root, so that the sandbox sees it (read-only).
  const fs::path outside = fs::current_path() / ("sandbox-outside-" + core::random_alphanumeric(8));
  fs::create_directory(outside);
  // Written without a newline, which is why "visible" and "refused" run together in the expected
  // output.
  std::ofstream(outside / "readable") << "visible";
  // The && chain writes in the workspace, writes and reads back in the private temp folder, then
  // reads the outside file. After the semicolon the write outside must fail for "refused" to be
  // printed. That last echo makes the exit code 0 whatever the chain did, so the output is what
  // proves the earlier steps.
  const std::string script =
      "echo in > inside && echo tmp > \"$TMPDIR/t\" && cat \"$TMPDIR/t\" && cat " + (outside / "readable").string() +
      "; echo out > " + (outside / "written").string() + " 2>/dev/null || echo refused";
  const auto result = run_child(runner(workspace.path(), {"/bin/sh", "-c", script}), workspace.path());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "tmp\nvisiblerefused\n");
  EXPECT_TRUE(fs::exists(workspace / "inside"));
  EXPECT_FALSE(fs::exists(outside / "written"));
  // Not a TempDir, so it has to be removed by hand.
  fs::remove_all(outside);
}

TEST(SandboxRunnerConfinement, HasNoNetwork) {
  // Port 0 is left in the address, so the kernel picks a free port, and getsockname reads it back
  // for the script.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The kernel completes connections into this backlog, so a client succeeds although the test
  // never calls accept.
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  // Prints only after connecting and gives up after two seconds. The port is converted from
  // network byte order for the script.
  const std::string connect = "import socket; socket.create_connection(('127.0.0.1', " +
                              std::to_string(ntohs(address.sin_port)) + "), 2); print('connected')";

  test::TempDir workspace;
  // The control run: without it, a script that fails for some other reason would look like a
  // blocked network.
  const auto unsandboxed = run_child({"/usr/bin/python3", "-c", connect}, workspace.path());
  ASSERT_EQ(unsandboxed.out, "connected\n");  // the listener is reachable from outside
  const auto sandboxed = run_child(runner(workspace.path(), {"/usr/bin/python3", "-c", connect}), workspace.path());
  EXPECT_NE(sandboxed.exit_code, 0);
  EXPECT_EQ(sandboxed.out, "");
  ::close(listener);
}

TEST(SandboxRunnerConfinement, BackgroundProcessesEndWithTheCommand) {
  test::TempDir workspace;
  // The background sleep inherits the output pipes: they close only if it is gone.
  const auto result = run_child(runner(workspace.path(), {"/bin/sh", "-c", "sleep 60 & echo started"}),
                                workspace.path(), {}, std::chrono::seconds(15));
  // The limit of 15 seconds is well below the sleep's 60, so a surviving process would still hold
  // the pipes when time runs out.
  EXPECT_TRUE(result.streams_closed);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "started\n");
}

TEST(SandboxRunnerSetUp, FailsClearlyWithoutUsableBubblewrap) {
  test::TempDir workspace;
  // Nothing exists at this path, which gives the "not installed" message and not the start-up
  // failure checked below.
  const auto missing = run_assistant_sandbox_runner({"/bin/true"}, workspace.path(), workspace.path().string(),
                                                    {.bwrap = workspace / "no-bwrap", .temp_root = {}});
  EXPECT_EQ(test::error_of(missing), "bubblewrap (bwrap) is not installed; sandboxed commands cannot run");

  // What bubblewrap says when user namespaces are switched off.
  const fs::path refusing = workspace / "bwrap";
  std::ofstream(refusing) << "#!/bin/sh\necho 'bwrap: No permissions to creating new namespace' >&2\nexit 1\n";
  // The script must be executable, or it could not run and print its refusal.
  fs::permissions(refusing, fs::perms::owner_all);
  const auto refused =
      run_assistant_sandbox_runner({"/bin/true"}, workspace.path(), workspace.path().string(), {.bwrap = refusing, .temp_root = {}});
  // The "bwrap: " prefix is cut from the quoted reason, and the runner puts its own explanation in
  // front.
  EXPECT_EQ(test::error_of(refused),
            "cannot start the sandbox (user namespaces may be disabled): No permissions to creating new namespace");
}

}  // namespace
}  // namespace orvane::app::sandbox
