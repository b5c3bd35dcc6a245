/*
 * Checks how a Codex CLI is found and tried out, using small shell scripts in place of the real
 * program. The tests that run or look for one build temporary folders, point PATH and the variable
 * named by kCodexBinVariable at them, and then call find_codex_cli, which yields a path or a
 * failure kind, or the probe, which also runs what was found. Both read the process environment,
 * so the scoped overrides have to be in place before the call and stay alive until it returns. The
 * remaining checks feed fixed texts to the helpers that interpret a failed run's output.
 */
#include "agent/codex/codex_discovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "codex_test_kit.h"
#include "support/process_state.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex {
namespace {

using boost::asio::awaitable;
using testing::run_task;
using testing::write_script;
using namespace std::chrono_literals;

// Drives the coroutine to its end so that tests can call the probe like a plain function; a test
// that expects a timeout passes a shorter limit.
CodexProbed<CodexRuntimeInfo> probe(std::chrono::milliseconds limit = kProbeTimeLimit) {
  return run_task([limit]() -> awaitable<CodexProbed<CodexRuntimeInfo>> { co_return co_await probe_codex_app_server(limit); });
}

TEST(CodexDiscovery, AnExplicitPathMustNameAnAbsoluteExecutableFileAndWinsOverPath) {
  test::TempDir folder;
  const auto program = write_script(folder.path(), "codex", "exit 0\n");
  std::filesystem::create_symlink(program, folder / "linked-codex");
  write_script(folder.path(), "not-executable", "");
  ::chmod((folder / "not-executable").c_str(), 0644);
  // PATH holds a working codex throughout, so every refused row also proves that a bad explicit
  // path does not fall back to the PATH search.
  test::ScopedEnv path("PATH", folder.path().string());

  struct Row {
    std::string value;
    bool accepted;
  };
  // "codex" is refused for being relative although PATH could resolve it, and the folder is
  // refused although folders carry execute bits. An empty value counts as set and invalid; only an
  // unset variable leads to the search in PATH.
  for (const Row& row : {Row{"codex", false}, Row{folder.path().string(), false},
                         Row{(folder / "missing").string(), false}, Row{"", false},
                         Row{(folder / "not-executable").string(), false}, Row{program.string(), true},
                         Row{(folder / "linked-codex").string(), true}}) {
    test::ScopedEnv explicit_path(std::string(kCodexBinVariable), row.value);
    const auto found = find_codex_cli();
    if (row.accepted) {
      ASSERT_TRUE(found) << row.value;
      EXPECT_EQ(found->string(), row.value);  // returned as given, links not resolved
    } else {
      ASSERT_FALSE(found) << row.value;
      EXPECT_EQ(found.error(), CodexFailureKind::invalid_explicit_path) << row.value;
    }
  }
}

TEST(CodexDiscovery, PathIsSearchedInOrderForAnExecutableCodex) {
  test::TempDir first, second, third;
  write_script(first.path(), "codex", "");
  ::chmod((first / "codex").c_str(), 0644);  // not executable: skipped
  const auto wanted = write_script(second.path(), "codex", "");
  write_script(third.path(), "codex", "");
  test::ScopedEnv explicit_path(std::string(kCodexBinVariable), std::nullopt);
  // The relative entry and the non-executable file are passed over, so the second folder wins; the
  // third folder and the repeated second one come too late to matter.
  test::ScopedEnv path("PATH", "relative:" + first.path().string() + ":" + second.path().string() + ":" +
                                   third.path().string() + ":" + second.path().string());
  EXPECT_EQ(find_codex_cli().value(), wanted);

  // This overrides PATH again inside the earlier override; locals are destroyed in reverse order,
  // so the two unwind correctly.
  test::ScopedEnv nothing("PATH", first.path().string());
  EXPECT_EQ(find_codex_cli().error(), CodexFailureKind::not_found);
  auto ensured = run_task([]() -> awaitable<Result<CodexRuntimeInfo>> { co_return co_await ensure_codex_runtime(); });
  EXPECT_EQ(ensured.error(), "未找到可用的 Codex CLI");
}

TEST(CodexDiscovery, ProbeOutcomes) {
  struct Row {
    const char* name;
    std::string script;
    std::optional<CodexFailureKind> failure;
    std::string version;
  };
  // The probe first runs the script with --version and then tries the app-server command. The last
  // row passes the first step silently and fails the second with exit 2, which makes it
  // unsupported_version, while the "exit 1" row already fails at the version run and is a
  // stale_launcher. A missing version text is no failure: the version is just empty, and "
  // codex-cli 1.2.3 " is trimmed.
  const std::vector<Row> rows = {
      {"version on standard output", "[ \"$1\" = --version ] && { echo ' codex-cli 1.2.3 '; exit 0; }; exit 0\n",
       std::nullopt, "codex-cli 1.2.3"},
      {"version on standard error only", "[ \"$1\" = --version ] && echo v9 >&2; exit 0\n", std::nullopt, "v9"},
      {"no version at all", "exit 0\n", std::nullopt, ""},
      {"version run fails silently", "exit 1\n", CodexFailureKind::stale_launcher, ""},
      {"version run says node is missing", "echo \"/usr/bin/env: 'node': No such file or directory\" >&2; exit 127\n",
       CodexFailureKind::missing_dependency, ""},
      {"app-server is unknown", "[ \"$1\" = --version ] && exit 0; echo 'unknown command' >&2; exit 2\n",
       CodexFailureKind::unsupported_version, ""},
  };
  test::ScopedEnv explicit_path(std::string(kCodexBinVariable), std::nullopt);
  for (const auto& row : rows) {
    test::TempDir folder;
    write_script(folder.path(), "codex", row.script);
    // The test's folder comes first, so a codex installed in the system folders cannot be picked
    // instead.
    test::ScopedEnv path("PATH", folder.path().string() + ":/usr/bin:/bin");
    const auto probed = probe();
    if (row.failure) {
      ASSERT_FALSE(probed) << row.name;
      EXPECT_EQ(probed.error(), *row.failure) << row.name;
    } else {
      ASSERT_TRUE(probed) << row.name;
      EXPECT_EQ(probed->version, row.version) << row.name;
      EXPECT_EQ(probed->path, folder / "codex");
    }
  }
}

TEST(CodexDiscovery, ANodeLauncherWithoutNodeIsAMissingDependency) {
  test::TempDir bin, package;
  // npm's layout: a link in PATH to the package's script.
  std::ofstream(package / "codex.js") << "#!/usr/bin/env node\nrequire('x');\n";
  ::chmod((package / "codex.js").c_str(), 0755);
  std::filesystem::create_symlink(package / "codex.js", bin / "codex");
  test::ScopedEnv explicit_path(std::string(kCodexBinVariable), std::nullopt);
  // No system folders here: a node installed on the machine would otherwise satisfy the launcher
  // and hide the failure.
  test::ScopedEnv path("PATH", bin.path().string());
  EXPECT_TRUE(launcher_lacks_node(bin / "codex"));
  EXPECT_EQ(probe().error(), CodexFailureKind::missing_dependency);

  // Node beside the script it resolves to counts.
  write_script(package.path(), "node", "exit 0\n");
  // The node was written to the package folder, not beside the link in bin, so the check has to
  // follow the link before it looks for a neighbour.
  EXPECT_FALSE(launcher_lacks_node(bin / "codex"));
}

TEST(CodexDiscovery, MissingNodeTexts) {
  // Plain quotes, curly quotes in UTF-8, no quotes and upper case all have to match.
  for (const char* text : {"env: node: No such file or directory", "/usr/bin/env: 'node': No such file or directory",
                           "env: \xE2\x80\x98node\xE2\x80\x99: No such file or directory",
                           "'node' is not recognized as an internal or external command", "Cannot find NODE"}) {
    EXPECT_TRUE(is_missing_node_error(text)) << text;
  }
  // Neither half is enough alone: the text must name node and also say that it was not found.
  for (const char* text : {"No such file or directory", "node crashed", "env: python: No such file or directory"}) {
    EXPECT_FALSE(is_missing_node_error(text)) << text;
  }
  // Both streams are trimmed and joined with "; ", standard output first; a blank stream drops out
  // together with its separator, and two blank ones give no text at all.
  EXPECT_EQ(probe_output_text({1, " out \n", " err "}), "out; err");
  EXPECT_EQ(probe_output_text({1, "", " err "}), "err");
  EXPECT_EQ(probe_output_text({1, " \n", ""}), std::nullopt);
}

TEST(CodexDiscovery, AHangingProbeTimesOutAndLeavesNoProcess) {
  test::TempDir folder;
  // The script starts a grandchild, records its pid beside itself and waits. Ending only the shell
  // would leave the sleep running, which is what the end of this test looks for.
  write_script(folder.path(), "codex", "sleep 60 &\necho $! > \"$(dirname \"$0\")/child\"\nwait\n");
  test::ScopedEnv explicit_path(std::string(kCodexBinVariable), std::nullopt);
  test::ScopedEnv path("PATH", folder.path().string() + ":/usr/bin:/bin");
  EXPECT_EQ(probe(300ms).error(), CodexFailureKind::launch_timeout);
  std::ifstream recorded(folder / "child");
  pid_t sleeper = 0;
  recorded >> sleeper;
  // A missing or empty file leaves 0 here, so the test stops before it polls a meaningless pid.
  ASSERT_GT(sleeper, 0);
  // The process may vanish slightly after the probe returns, so this polls for up to 200 × 10 ms =
  // 2 s. That is far below the 60 s sleep, so the child cannot have ended by itself.
  for (int i = 0; i < 200 && !test::process_gone(sleeper); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(test::process_gone(sleeper));
}

}  // namespace
}  // namespace orvane::agent::codex
