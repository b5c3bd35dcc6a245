/*
 * Runs whole chat turns against a shell script that plays the Codex program, then checks the
 * returned error, the recorded trace events, and what is left on disk and in the process table. A
 * test writes the script first, which also points the environment variable at it, then builds a
 * request and spawns the turn on a runtime. The request holds pointers to the fixture's two
 * vectors, so the traces can be read once the turn is over. Tests that time or interrupt a turn
 * hold the runtime themselves and wait for a marker file touched by the script.
 */
#include "codex_bridge/codex_chat_turn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "codex_bridge_kit.h"
#include "core/runtime/runtime.h"
#include "log/log.h"
#include "support/process_state.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex {
namespace {

using boost::asio::awaitable;
using namespace testing;
using namespace std::chrono_literals;

// A managed home is signed in.
struct ChatTurnFixture : ::testing::Test {
  FakeCodexProgram fake;
  // Bound to a member of `fake`, so `fake` must stay declared above it.
  test::TempDir& bin = fake.bin;
  test::TempDir config;
  std::vector<ToolExecutionTrace> tool_executions;
  std::vector<LocalCodexTraceEvent> codex_events;

  // Also called in the middle of a test to put the login file back; creating folders that already
  // exist does no harm.
  void SetUp() override {
    std::filesystem::create_directories(config / "codex" / "managed-home");
    std::ofstream(config / "codex" / "managed-home" / "auth.json") << "{}";
  }
  void program(const std::string& version, const std::string& help, const std::string& app_server) {
    fake.write(version, help, app_server);
  }
  void working_program(const std::string& app_server) { fake.working(app_server); }
  // The fixture must outlive a turn made from this, because the trace pointers refer to its
  // members. Those vectors are not cleared between turns, so a test with several turns sees the
  // events of all of them together.
  CodexChatTurnRequest request() {
    return CodexChatTurnRequest{.system_prompt = "system",
                                .prompt_text = "hello",
                                .images_base64 = {},
                                .model_spec = "",
                                .reasoning_effort = std::nullopt,
                                .home_mode = CodexHomeMode::managed,
                                .config_dir = config.path(),
                                .network = {std::string("disabled"), std::nullopt, std::nullopt},
                                .tool_registry = std::make_shared<ToolRegistry>(),
                                .tool_context = std::make_shared<ToolContext>(),
                                .events = nullptr,
                                .run_id = new_codex_chat_run_id(),
                                .text_sink = nullptr,
                                .request_approval = {},
                                .tool_executions = &tool_executions,
                                .codex_events = &codex_events,
                                .probe_limit = 5s};
  }
  // Blocks until the turn ends. The value() here unwraps the join only; a failed turn still comes
  // back as an error inside the Result.
  Result<CodexTurnOutcome> run(CodexChatTurnRequest turn) {
    core::runtime::Runtime runtime({.worker_threads = 2});
    return std::move(runtime.spawn(run_codex_chat_turn(std::move(turn)))).join().value();
  }
  std::optional<pid_t> app_server_pid() const { return fake.app_server_pid(); }
  bool runs_folder_empty() const {
    const auto runs = config / "tmp" / "codex-runs";
    // A missing folder counts as empty, since a turn that fails early may never have created it.
    return !std::filesystem::exists(runs) || std::filesystem::is_empty(runs);
  }
};

TEST_F(ChatTurnFixture, FailuresBeforeTheLaunchShowTheirKind) {
  struct Row {
    const char* version;
    const char* help;
    const char* text;
  };
  // The first two rows fail the version probe with the same exit code and differ only in the
  // stderr text; the third passes that probe and fails the help probe with code 2.
  const Row rows[] = {
      {"echo \"/usr/bin/env: 'node': No such file or directory\" >&2; exit 1", "exit 0",
       "已找到 Codex 启动器，但缺少它依赖的运行环境"},
      {"exit 1", "exit 0", "PATH 中的 codex 命令无法运行，请检查 PATH 或重新安装 Codex CLI"},
      {"exit 0", "exit 2", "当前 Codex 版本不支持所需的 app-server 协议"},
  };
  for (const auto& row : rows) {
    program(row.version, row.help, kAnswersStartUp);
    const auto outcome = run(request());
    EXPECT_EQ(outcome.error(), row.text) << row.version;
    // The script writes its pid file only after both probe branches, so no pid means the
    // app-server part was never reached.
    EXPECT_EQ(app_server_pid(), std::nullopt);
  }
  EXPECT_TRUE(codex_events.empty());
}

TEST_F(ChatTurnFixture, AProbePastItsLimitIsKilled) {
  program("sleep 30 & echo $! > \"$0.probe\"; wait", "exit 0", "");
  CodexChatTurnRequest turn = request();
  // Far below the script's 30 second sleep, so only the limit can end this probe.
  turn.probe_limit = 300ms;
  EXPECT_EQ(run(std::move(turn)).error(), "Codex CLI 启动超时");
  pid_t probe = 0;
  std::ifstream((bin / "codex").string() + ".probe") >> probe;
  // A missing or empty pid file leaves zero here, and the wait below would then poll no real
  // process.
  ASSERT_GT(probe, 0);
  // The probe's own shell is reaped; what it started was signalled with its group and ends a moment later.
  for (int i = 0; i < 2000 && !test::process_gone(probe); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(test::process_gone(probe));
}

TEST_F(ChatTurnFixture, HomeAndLaunchFailures) {
  working_program(kAnswersStartUp);
  std::filesystem::remove(config / "codex" / "managed-home" / "auth.json");
  EXPECT_EQ(run(request()).error(), "助理 Codex 认证隔离失败：Orvane Codex 尚未授权，请先登录后重试");

  // Restores the login, without which the second half would stop at the same error as the first.
  SetUp();
  // The program goes away after both probes passed.
  program("exit 0", "rm \"$0\"; exit 0", kAnswersStartUp);
  EXPECT_EQ(run(request()).error(), "无法启动本机 Codex，请检查连接状态后重试");
  EXPECT_TRUE(runs_folder_empty());
  EXPECT_TRUE(codex_events.empty());
}

TEST_F(ChatTurnFixture, ANumericThreadIdFailsTheTurnAndKeepsTheResult) {
  working_program("read -r l; echo '{\"id\":1,\"result\":{}}'; read -r l\n"
                  "read -r l; echo '{\"id\":2,\"result\":{\"config\":{}}}'\n"
                  "read -r l; echo '{\"id\":3,\"result\":{\"thread\":{\"id\":7}}}'\n");
  log::Capture capture;
  EXPECT_EQ(run(request()).error(), "本机 Codex 执行失败，请检查模型、推理强度和速度设置后重试");
  // The script answers three requests, yet four events are expected; the last keeps the
  // thread/start result as received, numeric id included.
  ASSERT_EQ(codex_events.size(), 4u);
  EXPECT_EQ(codex_events[3].method, "thread/start");
  EXPECT_EQ(codex_events[3].result, json::parse(R"({"thread":{"id":7}})").value());
  EXPECT_TRUE(test::process_gone(*app_server_pid()));
  EXPECT_TRUE(runs_folder_empty());
  // The returned text is general, so the specific reason has to be found in the log.
  EXPECT_THAT(capture.messages(),
              ::testing::Contains("[CodexRuntime] Local Codex turn failed: Codex app-server 未返回 thread id"));
}

// Virtual time: the program never answers initialize.
TEST_F(ChatTurnFixture, AnUnansweredInitializeTimesOut) {
  working_program("touch \"$0.started\"");
  core::runtime::Runtime runtime({.worker_threads = 2, .virtual_time = true});
  auto task = runtime.spawn(run_codex_chat_turn(request()));
  // The script starts in real time. Moving the virtual clock before the marker exists could expire
  // the limit before the program has run and written its pid.
  for (int i = 0; i < 5000 && !std::filesystem::exists(bin.path().string() + "/codex.started"); ++i)
    std::this_thread::sleep_for(1ms);
  // Small steps with a real pause let the workers run what each step wakes, and the loop needs no
  // knowledge of how long the limit is.
  while (!task.is_finished()) {
    runtime.advance(1s);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(std::move(task).join().value().error(), "本机 Codex 执行失败，请检查模型、推理强度和速度设置后重试");
  ASSERT_EQ(codex_events.size(), 2u);
  EXPECT_EQ(codex_events[1].direction, "client_response");
  EXPECT_EQ(codex_events[1].error, "等待 Codex app-server 响应超时");
  EXPECT_TRUE(test::process_gone(*app_server_pid()));
}

TEST_F(ChatTurnFixture, DroppingTheTurnKillsTheChildAndKeepsNothing) {
  working_program(kAnswersStartUp + "touch \"$0.turning\"");
  log::Capture capture;
  core::runtime::Runtime runtime({.worker_threads = 2});
  auto task = runtime.spawn(run_codex_chat_turn(request()));
  for (int i = 0; i < 5000 && !std::filesystem::exists(bin.path().string() + "/codex.turning"); ++i)
    std::this_thread::sleep_for(1ms);
  // Checked before the abort, so that the empty folder afterwards is known to be the result of
  // cleaning up.
  ASSERT_FALSE(runs_folder_empty());
  task.abort();
  (void)std::move(task).join();
  // A dropped child is killed at once and reaped off the runtime's workers.
  for (int i = 0; i < 2000 && !test::process_gone(*app_server_pid()); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(test::process_gone(*app_server_pid()));
  EXPECT_TRUE(runs_folder_empty());
  // All four start-up requests had been answered by now, so empty vectors show that an aborted
  // turn hands over none of its traces.
  EXPECT_TRUE(codex_events.empty());
  EXPECT_TRUE(tool_executions.empty());
  EXPECT_TRUE(capture.messages().empty());
}

}  // namespace
}  // namespace orvane::agent::codex
