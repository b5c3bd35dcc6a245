/*
 * Runs the Codex route from request to answer against a fake program, a shell script that each
 * test writes, and checks the answer, the events, the records and the end of the child process.
 * RouteRun holds what one run needs: request() builds a valid request, the test alters it or the
 * script, and run() drives the route on its own runtime and waits for the result. The script and
 * the environment must be in place before the run starts. The route writes into records and
 * reports through the event bus, so both are read after it has ended.
 */
#include "agent/codex_bridge/codex_agent_route.h"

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

// One route run on a fake program, with its events and records.
struct RouteRun {
  FakeCodexProgram fake;
  test::TempDir config;
  // The request holds a pointer to this bus, so the RouteRun must stay in place until the run is
  // over.
  RunEvents events;
  // Passed to the route by reference. What a test puts in beforehand is the state of a run already
  // under way, which the route adds to.
  CodexAgentRunRecords records;
  // Empty unless a test replaces PATH; the change ends with this object.
  std::optional<test::ScopedEnv> path;

  // The same two messages that request() describes. Their count of 2 is the baseline: a finished
  // turn makes it 3, a cancelled one leaves it.
  RouteRun() {
    records.messages = {json::Value{{"role", "system"}, {"content", "system"}},
                        json::Value{{"role", "user"}, {"content", "hello"}}};
  }
  // A new request carries a cancellation token of its own, so a test can cancel its run without
  // touching another.
  CodexAgentRunRequest request(std::vector<std::shared_ptr<const AgentTool>> tools = {}) {
    CodexRunState tools_state = run_state(config.path(), nullptr, std::move(tools));
    return CodexAgentRunRequest{.provider = "local_codex",
                                .model = "gpt-5.5:low",
                                .system_prompt = "system",
                                .user_text = "hello",
                                .images = {},
                                .profile = AgentProfile::voice_assistant,
                                .codex_auth_mode = "",
                                .codex_reasoning_effort = std::nullopt,
                                .codex_service_tier = std::nullopt,
                                .codex_network = {std::string("disabled"), std::nullopt, std::nullopt},
                                .tool_registry = tools_state.tool_registry,
                                .tool_context = tools_state.tool_context,
                                .events = &events.bus,
                                .run_id = "run_1",
                                .cancel = {},
                                .interpret_respond = tools_state.interpret_respond,
                                .probe_limit = 5s};
  }
  Result<CodexAgentAnswer> run(CodexAgentRunRequest route) {
    core::runtime::Runtime runtime({.worker_threads = 2});
    // The closure uses this object and its records from a worker thread, which is sound because
    // join() below waits for the task. It is mutable so that the request can be moved on into the
    // route.
    auto task = runtime.spawn([this, route = std::move(route)]() mutable -> awaitable<Result<CodexAgentAnswer>> {
      co_return co_await run_codex_agent(std::move(route), records);
    });
    // value() unwraps the outcome of the task itself. Whether the route succeeded is still inside
    // the Result that is returned.
    return std::move(task).join().value();
  }
  // Status changes and errors travel under the same event name and are told apart by their type;
  // the order of the payloads is kept.
  std::vector<std::string> statuses() const {
    std::vector<std::string> found;
    for (const auto& payload : events.payloads("agent-event"))
      if (payload["type"] == "status_change") found.push_back(payload["status"].get<std::string>());
    return found;
  }
  std::vector<std::string> errors() const {
    std::vector<std::string> found;
    for (const auto& payload : events.payloads("agent-event"))
      if (payload["type"] == "error") found.push_back(payload["message"].get<std::string>());
    return found;
  }
};

// Inheriting from RouteRun lets a test use the script, the records and the helpers as its own
// members, new for each test.
struct AgentRoute : ::testing::Test, RouteRun {};

TEST(CodexRouteChoice, ByProvider) {
  // Spaces around the provider and the case of its letters do not matter, but a hyphen is not
  // taken for an underscore.
  EXPECT_TRUE(takes_codex_route("  Local_Codex "));
  EXPECT_TRUE(takes_codex_route("CODEX_OAUTH"));
  EXPECT_TRUE(takes_codex_route("codex"));
  EXPECT_FALSE(takes_codex_route("codex-oauth"));
  EXPECT_FALSE(takes_codex_route("openai"));
}

TEST_F(AgentRoute, FailuresShowTheirMessage) {
  struct Row {
    const char* name;
    std::function<void(RouteRun&, CodexAgentRunRequest&)> setup;
    const char* message;
    // Counts the traced protocol messages. 0 means the run failed before the first one; 4 are the
    // request and response of initialize and thread/start.
    std::size_t codex_events;
    bool logged;  // "[CodexRuntime] Local Codex turn failed"
  };
  const Row rows[] = {
      {"no program",
       [](RouteRun& one, CodexAgentRunRequest&) {
         one.fake.explicit_program.emplace(std::string(kCodexBinVariable), std::nullopt);
         // Replaces the caller's PATH, where a real Codex might be found. The system folders stay
         // on it, so the row expects none there.
         one.path.emplace("PATH", one.fake.bin.path().string() + ":/usr/bin:/bin");
       },
       "未找到可用的 Codex CLI", 0, false},
      {"a managed home that cannot be created",
       [](RouteRun& one, CodexAgentRunRequest& route) {
         one.fake.working(kAnswersStartUp);
         // A regular file under the folder's name makes creating the managed home fail. The script
         // itself would work, so the failure cannot come from there.
         std::ofstream(one.config / "codex") << "a file where the folder goes";
         route.provider = "codex_oauth";
       },
       "无法启动本机 Codex，请检查连接状态后重试", 0, false},
      {"a program gone before the launch",
       [](RouteRun& one, CodexAgentRunRequest&) { one.fake.write("exit 0", "rm \"$0\"; exit 0", ""); },
       "无法启动本机 Codex，请检查连接状态后重试", 0, false},
      {"a thread without an id",
       [](RouteRun& one, CodexAgentRunRequest&) {
         // The script answers initialize, reads one more line without replying, then answers
         // thread/start with a thread that has no id. The run stops there, after both pairs were
         // traced.
         one.fake.working("read -r l; echo '{\"id\":1,\"result\":{}}'; read -r l\n"
                           "read -r l; echo '{\"id\":2,\"result\":{\"thread\":{}}}'\n");
       },
       "本机 Codex 执行失败，请检查模型、推理强度和速度设置后重试", 4, true},
      {"a failed turn",
       [](RouteRun& one, CodexAgentRunRequest&) {
         // The start-up succeeds and the turn ends as failed, so 7 events are traced: three more
         // than for the thread without an id.
         one.fake.working(kAnswersStartUp + say({completed("failed")}));
       },
       "本机 Codex 执行失败，请检查模型、推理强度和速度设置后重试", 7, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RouteRun one;
    // The request comes first because a row may alter it, and the set-up comes before the run,
    // which reads the script and the environment.
    CodexAgentRunRequest route = one.request();
    row.setup(one, route);
    log::Capture capture;
    EXPECT_EQ(one.run(std::move(route)).error(), row.message);
    EXPECT_EQ(one.errors(), std::vector<std::string>{row.message});
    // A failure brings no status of its own. The error event tells of it, and "thinking" remains
    // the last status.
    EXPECT_EQ(one.statuses(), std::vector<std::string>{"thinking"});
    EXPECT_EQ(one.records.codex_events.size(), row.codex_events);
    // The call is counted even in the rows where no program was started.
    EXPECT_EQ(one.records.usage.llm_calls, 1u);
    const auto lines = capture.messages();
    EXPECT_EQ(std::ranges::count(lines, std::string("[CodexRuntime] Local Codex turn failed")), row.logged ? 1 : 0);
    // Rows that fail before the launch have no process id; where there is one, the child must not
    // outlive the run.
    if (auto pid = one.fake.app_server_pid()) {
      EXPECT_TRUE(test::process_gone(*pid));
    }
  }
}

TEST_F(AgentRoute, TheStartUpPairsAreTraced) {
  fake.working("read -r l; echo '{\"id\":1,\"result\":{}}'; read -r l\n"
               "read -r l; echo '{\"id\":2,\"result\":{\"thread\":{}}}'\n");
  ASSERT_FALSE(run(request()).has_value());
  std::vector<std::string> traced;
  for (const auto& event : records.codex_events) traced.push_back(event.method + " " + event.direction);
  EXPECT_EQ(traced, (std::vector<std::string>{"initialize client_request", "initialize client_response",
                                              "thread/start client_request", "thread/start client_response"}));
  // The trace does not copy the messages as sent: the script answers with an empty result, yet the
  // recorded one is {"ok":true}.
  EXPECT_EQ(records.codex_events[0].params, json::Value::object());
  EXPECT_EQ(records.codex_events[1].result, json::parse(R"({"ok":true})").value());
  EXPECT_EQ((*records.codex_events[2].params)["sandbox"], "read-only");
  // The run's own empty working folder, never the configuration folder, and it is gone now.
  const std::string cwd = (*records.codex_events[2].params)["cwd"].get<std::string>();
  EXPECT_NE(cwd, config.path().string());
  EXPECT_FALSE(std::filesystem::exists(cwd));
}

TEST_F(AgentRoute, ACancelBeforeTheStartLaunchesNothing) {
  fake.working(kAnswersStartUp);
  CodexAgentRunRequest route = request();
  // The route still starts and reports "thinking", then finds the token cancelled. That is an
  // answer marked as cancelled, not an error.
  route.cancel.cancel();
  const auto answer = run(std::move(route));
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->cancelled);
  EXPECT_EQ(answer->answer_text, "");
  EXPECT_EQ(answer->output_mode, RespondOutputMode::notify);
  EXPECT_EQ(answer->usage.llm_calls, 1u);
  EXPECT_EQ(statuses(), (std::vector<std::string>{"thinking", "cancelled"}));
  EXPECT_EQ(fake.app_server_pid(), std::nullopt);
}

TEST_F(AgentRoute, ACancelDuringTheTurnStopsTheChild) {
  // Once the start-up is done the script creates a file named after itself, which tells the test
  // that the turn has been reached.
  fake.working(kAnswersStartUp + "touch \"$0.turning\"");
  CodexAgentRunRequest route = request();
  // Taken before the request is moved away. The copy shares its state with the token inside the
  // route, so cancelling it here reaches the run.
  const core::runtime::CancellationToken cancel = route.cancel;
  core::runtime::Runtime runtime({.worker_threads = 2});
  auto task = runtime.spawn([this, route = std::move(route)]() mutable -> awaitable<Result<CodexAgentAnswer>> {
    co_return co_await run_codex_agent(std::move(route), records);
  });
  // Looks once a millisecond, up to 5000 times, so a script that does not get this far fails the
  // test and does not hang it.
  for (int i = 0; i < 5000 && !fake.has("turning"); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(fake.has("turning"));
  const auto cancelled_at = std::chrono::steady_clock::now();
  cancel.cancel();
  const auto answer = std::move(task).join().value();
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 1s);
  EXPECT_TRUE(test::process_gone(*fake.app_server_pid()));
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->cancelled);
  EXPECT_EQ(answer->answer_text, "");
  EXPECT_EQ(statuses(), (std::vector<std::string>{"thinking", "cancelled"}));
  // A cancelled turn adds no assistant message to the two that were there.
  EXPECT_EQ(records.messages.size(), 2u);
}

const std::string kToolCall =
    R"({"id":9,"method":"item/tool/call","params":{"threadId":"th","turnId":"tu","callId":"c1","tool":"shot","arguments":{}}})";

TEST_F(AgentRoute, ASuccessfulTurnIsFoldedIntoTheRun) {
  // The order is needed: the script asks for the tool, waits for its answer, and then sends the
  // usage, the text and the end of the turn.
  fake.working(kAnswersStartUp + say({kToolCall}) + kAwaitAnswer +
               say({notification("thread/tokenUsage/updated",
                                 R"({"turnId":"tu","tokenUsage":{"last":{"inputTokens":11,"outputTokens":3}}})"),
                    delta("a", "Done."), completed()}));
  // Starting values that show how results are merged: 100 + 11 input tokens give 111, and the path
  // a.jpg, which the tool reports again, is listed once.
  records.image_paths = {"screenshots/a.jpg"};
  records.usage.input_tokens = 100;
  const json::Value shots = json::parse(R"({"screenshot_paths":["screenshots/a.jpg","screenshots/b.jpg"]})").value();
  const auto answer = run(request({fake_tool("shot", answering("taken", shots, "shot"))}));
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(answer->answer_text, "Done.");
  EXPECT_EQ(answer->output_mode, RespondOutputMode::paste_at_cursor);
  EXPECT_EQ(answer->usage.input_tokens, 111u);
  EXPECT_EQ(answer->usage.output_tokens, 3u);
  EXPECT_EQ(answer->usage.tool_calls, 1u);
  EXPECT_EQ(answer->usage.llm_calls, 1u);
  EXPECT_EQ(answer->usage.credits, std::nullopt);
  EXPECT_EQ(records.image_paths, (std::vector<std::string>{"screenshots/a.jpg", "screenshots/b.jpg"}));
  ASSERT_EQ(records.messages.size(), 3u);
  EXPECT_EQ(records.messages[2], (json::Value{{"role", "assistant"}, {"content", "Done."}}));
  EXPECT_EQ(records.tool_executions.size(), 1u);
  EXPECT_EQ(statuses(), (std::vector<std::string>{"thinking", "tool_running", "completed"}));
  EXPECT_TRUE(records.runtime_events.empty());
  EXPECT_TRUE(test::process_gone(*fake.app_server_pid()));
}

TEST_F(AgentRoute, AReplyBundleIsValidated) {
  const std::string respond =
      R"({"id":9,"method":"item/tool/call","params":{"threadId":"th","turnId":"tu","callId":"c1","tool":"respond","arguments":{"mode":"reply_bundle"}}})";
  fake.working(kAnswersStartUp + say({respond}) + kAwaitAnswer + say({completed()}));
  CodexAgentRunRequest route = request();
  route.interpret_respond = [](const json::Value&, const VisibleActionTracker&, const ToolContext&) -> Result<FinalDelivery> {
    return FinalDelivery{"Here it is.", ReplyBundle{"Here it is.", {}}, RespondOutputMode::reply_bundle};
  };
  const auto answer = run(std::move(route));
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(answer->output_mode, RespondOutputMode::reply_bundle);
  ASSERT_TRUE(answer->reply_bundle.has_value());
  ASSERT_EQ(records.runtime_events.size(), 1u);
  EXPECT_EQ(records.runtime_events[0].event, "reply_bundle_validated");
  // With a reply bundle the route does not report "completed", unlike the plain answer above; the
  // status of the respond call is the last one.
  EXPECT_EQ(statuses().back(), "tool_running");
}

}  // namespace
}  // namespace orvane::agent::codex
