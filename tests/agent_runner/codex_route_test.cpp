/*
 * Runs the local Codex route against a scripted shell program that plays the Codex app server, and
 * checks the answer, errors, status events and traced messages that the route leaves on the run.
 * RouteRun holds one complete setup: a test scripts the fake and adds files or tools first, then
 * runs the route to its end, and only then reads the run and its recorded events. The scripts talk
 * in JSON lines, where "read -r l" takes one message from the route and "echo" answers it. Two
 * further tests check which provider names select the route at all.
 */
#include "agent_runner/codex_route.h"
#include "agent_runner/run_agent.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "agent/reply_checks/attachment_ledger.h"
#include "ai/provider_kinds.h"
#include "codex_bridge/codex_bridge_kit.h"
#include "core/runtime/runtime.h"
#include "log/log.h"
#include "support/process_state.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

using namespace codex;

using boost::asio::awaitable;
using namespace testing;
using namespace std::chrono_literals;

// One route run on a fake program, with its events and records.
struct RouteRun {
  FakeCodexProgram fake;
  test::TempDir config;
  RunEvents events;
  AgentRun run;
  // Replaces PATH for one run when set. Members are destroyed in reverse order, so the old PATH is
  // back before the fake program is torn down.
  std::optional<test::ScopedEnv> path;

  RouteRun() {
    // Points into this same object, so a RouteRun has to stay where it was built: a copy would
    // still report to the first one's bus.
    run.host.events = &events.bus;
    run.config.provider = "local_codex";
    run.config.model = "gpt-5.5:low";
    run.config.system_prompt = "system";
    run.config.codex_network = {std::string("disabled"), std::nullopt, std::nullopt};
    run.run_id = "run_1";
    run.user_message_text = "hello";
    // Two messages are the baseline for later counts: a cancelled run still has 2, an answered one
    // has 3.
    run.messages = {json::Value{{"role", "system"}, {"content", "system"}},
                    json::Value{{"role", "user"}, {"content", "hello"}}};
    run.tool_registry = std::make_shared<ToolRegistry>();
    run.tool_context = std::make_shared<ToolContext>();
    run.tool_context->data_dir = config.path();
    run.cancel_flag = std::make_shared<core::runtime::AwaitableFlag>();
  }
  void tools(std::vector<std::shared_ptr<const AgentTool>> tools) {
    for (auto& tool : tools) run.tool_registry->register_agent_tool(std::move(tool));
  }
  // Blocks until the route has ended, which is why the coroutine may capture this and the fields
  // can be read without a lock afterwards. The value() unwraps only the join; a failure of the
  // route itself comes back inside the returned result.
  AgentRunResult route() {
    core::runtime::Runtime runtime({.worker_threads = 2});
    auto task = runtime.spawn([this]() -> awaitable<AgentRunResult> {
      co_return co_await run_local_codex_route(run, std::chrono::seconds(5));
    });
    return std::move(task).join().value();
  }
  // The status changes in the order they were emitted, with the other event types left out, so
  // that tests can compare the whole sequence.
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

// Inheriting from RouteRun gives each test a fresh fake, run and event log as plain members.
struct AgentRoute : ::testing::Test, RouteRun {};

// Through run_agent with no Codex program anywhere: the route's own failure shows it was taken.
TEST(CodexRouteChoice, RunAgentTakesTheRouteForCodexProviders) {
  test::TempDir empty, data;
  // With nullopt the variable is unset for the test, so a program configured on the developer's
  // machine cannot be picked up.
  test::ScopedEnv explicit_program(std::string(kCodexBinVariable), std::nullopt);
  test::ScopedEnv path("PATH", empty.path().string() + ":/usr/bin:/bin");
  core::runtime::Runtime runtime({.worker_threads = 2});
  auto run = [&](std::string provider) {
    AgentRunConfig config;
    config.provider = std::move(provider);
    config.model = "gpt-5.5";
    // The test starts no server at this address, so a run that takes the ordinary model loop fails
    // there, with an error other than the route's.
    config.base_url = "http://127.0.0.1:9/v1";
    auto context = std::make_shared<ToolContext>();
    context->data_dir = data.path();
    return std::move(runtime.spawn(run_agent({}, "hello", config, std::make_shared<ToolRegistry>(), context, nullptr)))
        .join()
        .value();
  };
  // Surrounding spaces and capitals do not matter: " Local_Codex " selects the route just as
  // local_codex does.
  EXPECT_EQ(run(" Local_Codex ").error(), "未找到可用的 Codex CLI");
  // The hyphen makes this a different provider from codex_oauth. Checking only for a failure would
  // prove nothing, since both paths fail here; the differing text shows that the route was not
  // taken.
  const auto loop = run("codex-oauth");
  ASSERT_FALSE(loop.has_value());
  EXPECT_NE(loop.error(), "未找到可用的 Codex CLI");
}

TEST(CodexRouteChoice, ByProvider) {
  EXPECT_TRUE(ai::is_codex_provider("  Local_Codex "));
  EXPECT_TRUE(ai::is_codex_provider("CODEX_OAUTH"));
  EXPECT_TRUE(ai::is_codex_provider("codex"));
  EXPECT_FALSE(ai::is_codex_provider("codex-oauth"));
  EXPECT_FALSE(ai::is_codex_provider("openai"));
}

// Whatever goes wrong, the user gets one error event with the same text that the route returns,
// the status stays at thinking, and one model call is counted even if no program was launched.
// What differs per row is the message, how far the protocol got and whether a cause is logged.
TEST_F(AgentRoute, FailuresShowTheirMessage) {
  struct Row {
    const char* name;
    std::function<void(RouteRun&)> setup;
    const char* message;
    // How many protocol messages were traced before the failure: 0 when none was exchanged, 2
    // after the initialize pair, 4 once the thread/start pair is added. The configuration exchange
    // between them is not traced.
    std::size_t codex_events;
    // nullptr demands that no such line is logged. An empty string still demands exactly one, but
    // accepts any cause, because the check compares only the start of the line.
    const char* logged;  // the cause after "[CodexRuntime] Local Codex turn failed: ", or nothing
  };
  // In the third row a part of the script deletes its own file, so the program is found at first
  // and missing when it is to be launched.
  const Row rows[] = {
      {"no program",
       [](RouteRun& one) {
         // Both ways to a program are closed: the variable is unset, and PATH is cut down to the
         // fake's folder and the system ones.
         one.fake.explicit_program.emplace(std::string(kCodexBinVariable), std::nullopt);
         one.path.emplace("PATH", one.fake.bin.path().string() + ":/usr/bin:/bin");
       },
       "未找到可用的 Codex CLI", 0, nullptr},
      {"a managed home that cannot be created",
       [](RouteRun& one) {
         // The program itself would start up properly, so the failure can come only from the plain
         // file that occupies the folder's place under the data directory.
         one.fake.working(kAnswersStartUp);
         std::ofstream(one.config / "codex") << "a file where the folder goes";
         one.run.config.provider = "codex_oauth";
       },
       "无法启动本机 Codex，请检查连接状态后重试", 0, nullptr},
      {"a program gone before the launch",
       [](RouteRun& one) { one.fake.write("exit 0", "rm \"$0\"; exit 0", ""); },
       "无法启动本机 Codex，请检查连接状态后重试", 0, nullptr},
      {"a thread without an id",
       [](RouteRun& one) {
         // The second read on the first line swallows a message that gets no answer. Then the
         // configuration request (id 2) and the thread request (id 3) are answered, the latter
         // with an empty thread object. Four traced messages result: the initialize and
         // thread/start pairs.
         one.fake.working("read -r l; echo '{\"id\":1,\"result\":{}}'; read -r l\n"
                           "read -r l; echo '{\"id\":2,\"result\":{\"config\":{}}}'\n"
                           "read -r l; echo '{\"id\":3,\"result\":{\"thread\":{}}}'\n");
       },
       "本机 Codex 执行失败，请检查模型、推理强度和速度设置后重试", 4, "Codex app-server 未返回 thread id"},
      // Codex's managed layer sits above the thread's settings: its server would
      // start. The administrator is told which layer and server, not to check the model.
      {"an MCP server of the managed configuration",
       [](RouteRun& one) {
         // The script ends after the configuration reply, and only the initialize pair is traced:
         // the route stops before it asks for a thread. The logged cause is the shown message
         // without its closing advice.
         one.fake.working("read -r l; echo '{\"id\":1,\"result\":{}}'; read -r l\n"
                           "read -r l; echo '{\"id\":2,\"result\":{\"config\":{},\"layers\":[{\"name\":"
                           "{\"type\":\"legacyManagedConfigTomlFromFile\",\"file\":\"/etc/codex/managed_config.toml\"},"
                           "\"config\":{\"mcp_servers\":{\"managed\":{\"enabled\":true}}}}]}}'\n");
       },
       "Codex 配置层 legacyManagedConfigTomlFromFile /etc/codex/managed_config.toml 启用了 MCP 服务器 managed，它在本次运行的设置之上，"
       "无法关闭；请在该配置层中停用它后重试",
       2,
       "Codex 配置层 legacyManagedConfigTomlFromFile /etc/codex/managed_config.toml 启用了 MCP 服务器 managed，它在本次运行的设置之上，无法关闭"},
      // The provider's key is a variable the application withholds: the user is told which.
      {"a provider whose key is withheld",
       [](RouteRun& one) {
         // The configuration selects the provider corp, whose env_key names the variable that the
         // message must repeat. Again only the initialize pair is traced, as no thread is
         // requested.
         one.fake.working("read -r l; echo '{\"id\":1,\"result\":{}}'; read -r l\n"
                           "read -r l; echo '{\"id\":2,\"result\":{\"config\":{\"model_provider\":\"corp\","
                           "\"model_providers\":{\"corp\":{\"env_key\":\"CORP_API_KEY\"}}}}}'\n");
       },
       "本机 Codex 的模型服务从环境变量 CORP_API_KEY 读取密钥，而 Orvane 不把密钥类环境变量交给它启动的程序。请在 Codex 中登录，或改用 "
       "Orvane 授权后重试",
       2, "本机 Codex 的模型服务从环境变量 CORP_API_KEY 读取密钥"},
      {"a failed turn",
       [](RouteRun& one) {
         // Here start-up succeeds and the turn itself reports the status failed, so the general
         // message applies.
         one.fake.working(kAnswersStartUp + say({completed("failed")}));
       },
       "本机 Codex 执行失败，请检查模型、推理强度和速度设置后重试", 7, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RouteRun one;
    row.setup(one);
    // Starts after the row's setup, so that the lines counted below come from the route.
    log::Capture capture;
    EXPECT_EQ(one.route().error(), row.message);
    EXPECT_EQ(one.errors(), std::vector<std::string>{row.message});
    EXPECT_EQ(one.statuses(), std::vector<std::string>{"thinking"});
    EXPECT_EQ(one.run.codex_events.size(), row.codex_events);
    EXPECT_EQ(one.run.usage.llm_calls, 1u);
    const auto lines = capture.messages();
    const std::string logged_prefix = "[CodexRuntime] Local Codex turn failed: ";
    EXPECT_EQ(std::ranges::count_if(lines, [&](const std::string& line) { return line.starts_with(logged_prefix); }),
              row.logged ? 1 : 0);
    if (row.logged) {
      EXPECT_TRUE(std::ranges::any_of(lines, [&](const std::string& line) {
        return line.starts_with(logged_prefix + row.logged);
      })) << ::testing::PrintToString(lines);
    }
    // Rows that fail before the launch have no pid. In the others the child must have ended by the
    // time the route returns.
    if (auto pid = one.fake.app_server_pid()) {
      EXPECT_TRUE(test::process_gone(*pid));
    }
  }
}

// The thread without an id ends the run right after start-up, which keeps later messages out of
// the trace. Three requests are answered but only two pairs appear, since the configuration
// exchange is left out.
TEST_F(AgentRoute, TheStartUpPairsAreTraced) {
  fake.working("read -r l; echo '{\"id\":1,\"result\":{}}'; read -r l\n"
               "read -r l; echo '{\"id\":2,\"result\":{\"config\":{}}}'\n"
               "read -r l; echo '{\"id\":3,\"result\":{\"thread\":{}}}'\n");
  ASSERT_FALSE(route().has_value());
  std::vector<std::string> traced;
  for (const auto& event : run.codex_events) traced.push_back(event.method + " " + event.direction);
  EXPECT_EQ(traced, (std::vector<std::string>{"initialize client_request", "initialize client_response",
                                              "thread/start client_request", "thread/start client_response"}));
  EXPECT_EQ(run.codex_events[0].params, json::Value::object());
  EXPECT_EQ(run.codex_events[1].result, json::parse(R"({"ok":true})").value());
  EXPECT_EQ((*run.codex_events[2].params)["sandbox"], "read-only");
  // The run's own empty working folder, never the configuration folder, and it is gone now.
  const std::string cwd = (*run.codex_events[2].params)["cwd"].get<std::string>();
  EXPECT_NE(cwd, config.path().string());
  EXPECT_FALSE(std::filesystem::exists(cwd));
}

// A cancelled run is a success with an empty notify answer, not an error. The status still passes
// through thinking, and the missing pid shows that no app server was started.
TEST_F(AgentRoute, ACancelBeforeTheStartLaunchesNothing) {
  fake.working(kAnswersStartUp);
  run.cancel_flag->store(true);
  const auto answer = route();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->answer_text, "");
  EXPECT_EQ(answer->output_mode, RespondOutputMode::notify);
  EXPECT_EQ(answer->usage.llm_calls, 1u);
  EXPECT_EQ(statuses(), (std::vector<std::string>{"thinking", "cancelled"}));
  EXPECT_EQ(fake.app_server_pid(), std::nullopt);
}

TEST_F(AgentRoute, ACancelDuringTheTurnStopsTheChild) {
  // The script leaves a marker file once start-up is answered, which tells the test that the turn
  // has been reached.
  fake.working(kAnswersStartUp + "touch \"$0.turning\"");
  core::runtime::Runtime runtime({.worker_threads = 2});
  // Spawned here and not through route(), which would block until the end and leave no moment to
  // cancel.
  auto task = runtime.spawn([this]() -> awaitable<AgentRunResult> { co_return co_await run_local_codex_route(run); });
  // Polls for up to 5000 steps of at least 1 ms, about five seconds, before the test gives up.
  for (int i = 0; i < 5000 && !fake.has("turning"); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(fake.has("turning"));
  const auto cancelled_at = std::chrono::steady_clock::now();
  run.cancel_flag->store(true);
  const auto answer = std::move(task).join().value();
  // The cancel has to interrupt the wait for the program; the run may not sit until some time
  // limit expires.
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 1s);
  EXPECT_TRUE(test::process_gone(*fake.app_server_pid()));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->answer_text, "");
  EXPECT_EQ(answer->output_mode, RespondOutputMode::notify);
  EXPECT_EQ(statuses(), (std::vector<std::string>{"thinking", "cancelled"}));
  EXPECT_EQ(run.messages.size(), 2u);
}

// A request from the app server to the route, with an id of its own. The script has to wait for
// the reply before it goes on.
const std::string kToolCall =
    R"({"id":9,"method":"item/tool/call","params":{"threadId":"th","turnId":"tu","callId":"c1","tool":"shot","arguments":{}}})";

TEST_F(AgentRoute, ASuccessfulTurnIsFoldedIntoTheRun) {
  // Without the wait after the tool call the turn could complete before the tool's result is in.
  // Token usage, text and completion follow in that order.
  fake.working(kAnswersStartUp + say({kToolCall}) + kAwaitAnswer +
               say({notification("thread/tokenUsage/updated",
                                 R"({"turnId":"tu","tokenUsage":{"last":{"inputTokens":11,"outputTokens":3}}})"),
                    delta("a", "Done."), completed()}));
  // Seeded to show merging instead of replacing: the tool reports a.jpg again and b.jpg as new, so
  // two paths remain. Likewise the 100 input tokens below grow by the turn's 11 to 111.
  run.image_paths = {"screenshots/a.jpg"};
  run.usage.input_tokens = 100;
  const json::Value shots = json::parse(R"({"screenshot_paths":["screenshots/a.jpg","screenshots/b.jpg"]})").value();
  tools({fake_tool("shot", answering("taken", shots, "shot"))});
  const auto answer = route();
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(answer->answer_text, "Done.");
  EXPECT_EQ(answer->output_mode, RespondOutputMode::paste_at_cursor);
  EXPECT_EQ(answer->usage.input_tokens, 111u);
  EXPECT_EQ(answer->usage.output_tokens, 3u);
  EXPECT_EQ(answer->usage.tool_calls, 1u);
  EXPECT_EQ(answer->usage.llm_calls, 1u);
  EXPECT_EQ(answer->usage.credits, std::nullopt);
  EXPECT_EQ(run.image_paths, (std::vector<std::string>{"screenshots/a.jpg", "screenshots/b.jpg"}));
  ASSERT_EQ(run.messages.size(), 3u);
  EXPECT_EQ(run.messages[2], (json::Value{{"role", "assistant"}, {"content", "Done."}}));
  EXPECT_EQ(run.tool_executions.size(), 1u);
  EXPECT_TRUE(answer->generated_images.empty());
  EXPECT_EQ(statuses(), (std::vector<std::string>{"thinking", "tool_running", "completed"}));
  EXPECT_TRUE(run.runtime_events.empty());
  EXPECT_TRUE(test::process_gone(*fake.app_server_pid()));
}

TEST_F(AgentRoute, AGeneratedImageGoesWithTheAnswer) {
  test::TempDir codex_home;
  test::ScopedEnv home_variable("CODEX_HOME", codex_home.path().string());
  // The folder below generated_images carries the thread's id, th, which returns in the path of
  // the delivered copy.
  const auto image = codex_home / "generated_images" / "th" / "cat.png";
  std::filesystem::create_directories(image.parent_path());
  std::ofstream(image) << "png bytes";
  fake.working(kAnswersStartUp + say({completed()}));
  // The scripted turn calls no tool and sends no text. The clipboard tool is there for the route's
  // own copying, which the expected answer reports.
  tools({fake_tool("clipboard", answering("copied", std::nullopt, "clipboard: write_file"))});
  const auto answer = route();
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(answer->answer_text, "已生成图片并复制到剪贴板");
  ASSERT_EQ(answer->generated_images.size(), 1u);
  EXPECT_TRUE(answer->generated_images[0].is_answer);
  // The answer refers to a copy under the run's data directory, not to the file in the Codex home.
  EXPECT_EQ(answer->generated_images[0].path, config / "tmp/codex-generated-images/th/cat.png");
}

TEST_F(AgentRoute, AReplyBundleIsValidated) {
  const auto file = config / "menu.pdf";
  std::ofstream(file) << "%PDF-1.4 menu";
  run.tool_context->attachment_ledger = std::make_shared<AttachmentLedger>();
  {
    // The inner block ends this access to the ledger before the route runs and has to look up ka_1
    // itself.
    auto access = run.tool_context->attachment_ledger->lock();
    ASSERT_TRUE(access);
    access->entries().emplace("ka_1", ResolvedAttachment{.attachment_ref = "ka_1",
                                                         .source_note = "memory/knowledge/menu.md",
                                                         .reference = file.string(),
                                                         .path = file,
                                                         .display_name = "menu.pdf",
                                                         .media_type = "application/pdf",
                                                         .kind = "document",
                                                         .size_bytes = 13,
                                                         .modified_time = std::nullopt,
                                                         .file_id = std::nullopt});
  }
  const std::string respond =
      R"({"id":9,"method":"item/tool/call","params":{"threadId":"th","turnId":"tu","callId":"c1","tool":"respond",)"
      R"("arguments":{"mode":"reply_bundle","text":"Here is the menu.","attachment_refs":["ka_1"]}}})";
  // The test registers no respond tool: the route handles that call itself and takes mode, text
  // and attachments from its arguments.
  fake.working(kAnswersStartUp + say({respond}) + kAwaitAnswer + say({completed()}));
  const auto answer = route();
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(answer->output_mode, RespondOutputMode::reply_bundle);
  EXPECT_EQ(answer->answer_text, "Here is the menu.");
  ASSERT_TRUE(answer->reply_bundle.has_value());
  EXPECT_EQ(answer->reply_bundle->attachments.size(), 1u);
  ASSERT_EQ(run.runtime_events.size(), 1u);
  EXPECT_EQ(run.runtime_events[0].event, "reply_bundle_validated");
  // A bundle that passed validation leaves the status at tool_running, where a plain answer ends
  // with completed.
  EXPECT_EQ(statuses().back(), "tool_running");
}

}  // namespace
}  // namespace orvane::agent
