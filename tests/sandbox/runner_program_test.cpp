#include <fstream>

#include <gtest/gtest.h>

#include "sandbox/bubblewrap_runner.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace orvane::sandbox {
namespace {

namespace fs = std::filesystem;
using test::run_child;

constexpr const char* kFlag = "--orvane-assistant-sandbox-runner";

std::string error_of(const Result<int>& result) { return result ? std::string() : result.error(); }

TEST(SandboxRunnerProgram, UsageErrorsPrintOneLineAndExit127) {
  test::TempDir workspace;
  const std::string ws = workspace.path().string();
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{}, "missing --orvane-assistant-sandbox-runner"},
      {{"--workspace", ws, "--", "true"}, "missing --orvane-assistant-sandbox-runner"},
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
    std::vector<std::string> argv = {ORVANE_SANDBOX_RUNNER};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto result = run_child(argv, workspace.path(), {"PATH=/usr/bin:/bin", "TMPDIR=/tmp"});
    EXPECT_EQ(result.exit_code, 127) << c.line;
    EXPECT_EQ(result.err, "windows-acl-run: " + c.line + "\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST(SandboxRunnerProgram, CommandGetsEverythingAfterTheSeparatorAndItsExitCodePassesThrough) {
  test::TempDir workspace;
  auto runner = [&](std::vector<std::string> command) {
    std::vector<std::string> argv = {ORVANE_SANDBOX_RUNNER, kFlag, "--workspace", workspace.path().string(), "--"};
    argv.insert(argv.end(), command.begin(), command.end());
    return run_child(argv, workspace.path());
  };
  const auto result = runner({"/bin/sh", "-c", "printf '%s,' \"$@\"; exit 3", "sh", "--", "-x"});
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, "--,-x,");
  EXPECT_EQ(result.err, "");

  // 127 of the command itself carries no runner line.
  const auto own_127 = runner({"/bin/sh", "-c", "exit 127"});
  EXPECT_EQ(own_127.exit_code, 127);
  EXPECT_EQ(own_127.err, "");

  // The background sleep inherits the output pipes: they close only if it is gone.
  const auto background = run_child({ORVANE_SANDBOX_RUNNER, kFlag, "--workspace", workspace.path().string(), "--",
                                     "/bin/sh", "-c", "sleep 60 & echo started"},
                                    workspace.path(), {}, std::chrono::seconds(15));
  EXPECT_TRUE(background.streams_closed);
  EXPECT_EQ(background.out, "started\n");
}

// The runner starts in the workspace, which the sandboxed command writes: a
// library planted there must not be what the runner (outside the sandbox) loads.
TEST(SandboxRunnerProgram, LoadsNoLibraryFromItsWorkingFolder) {
  test::TempDir workspace;
  for (const char* name : {"libc.so.6", "libseccomp.so.2", "libstdc++.so.6", "libfmt.so.9", "libcrypto.so.3"}) {
    std::ofstream(workspace / name) << "planted";
  }
  const auto result = run_child({ORVANE_SANDBOX_RUNNER, kFlag, "--workspace", workspace.path().string(), "--", "/bin/true"},
                                workspace.path());
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
}

TEST(SandboxRunnerProgram, FailsClearlyWithoutUsableBubblewrap) {
  test::TempDir workspace;
  const auto missing = run_assistant_sandbox_runner({"/bin/true"}, workspace.path(), workspace.path().string(),
                                                    {.bwrap = workspace / "no-bwrap"});
  EXPECT_EQ(error_of(missing), "bubblewrap (bwrap) is not installed; sandboxed commands cannot run");

  // What bubblewrap says is the reason, not a guess at one.
  struct Case {
    std::string script, error;
  };
  const Case cases[] = {
      {"echo 'bwrap: No permissions to creating new namespace, likely because the kernel does not allow "
       "non-privileged user namespaces.' >&2\nexit 1",
       "cannot start the sandbox: No permissions to creating new namespace, likely because the kernel does not allow "
       "non-privileged user namespaces."},
      {"echo 'bwrap: Exceeded maximum number of arguments 9000' >&2\nexit 1",
       "cannot start the sandbox: Exceeded maximum number of arguments 9000"},
      {"exit 3", "cannot start the sandbox: bubblewrap exited with code 3"},
      // The sandbox's first process started, and failed to set the sandbox up.
      {"while [ \"$1\" != --json-status-fd ]; do shift; done\necho '{ \"child-pid\": 1 }' >&$2\n"
       "echo \"bwrap: Can't find source path /home/u/.local/bin: No such file or directory\" >&2\nexit 1",
       "cannot start the sandbox: Can't find source path /home/u/.local/bin: No such file or directory"},
      {"kill -9 $$", "cannot start the sandbox: bubblewrap was killed by signal 9"},
  };
  const fs::path refusing = workspace / "bwrap";
  for (const Case& c : cases) {
    std::ofstream(refusing) << "#!/bin/sh\n" << c.script << "\n";
    fs::permissions(refusing, fs::perms::owner_all);
    const auto refused =
        run_assistant_sandbox_runner({"/bin/true"}, workspace.path(), workspace.path().string(), {.bwrap = refusing});
    EXPECT_EQ(error_of(refused), c.error);
  }
}

}  // namespace
}  // namespace orvane::sandbox
