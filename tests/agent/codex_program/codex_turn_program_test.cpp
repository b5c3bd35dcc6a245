// A whole turn on the real Codex program: the turn loop serving a call of
// read_file through the registry, the reply streaming to the sink, usage and
// traces; and the chat's turn on an isolated home. aimock is the program's
// model service (see tests/agent/tests.cmake).
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

#include "agent/codex/codex_model_test.h"
#include "agent/codex_program/offered_tools.h"
#include "codex_bridge/codex_chat_turn.h"
#include "codex_bridge/codex_turn_loop.h"
#include "codex_bridge/codex_turn_start.h"
#include "agent/destructive_approval.h"
#include "agent_tools/read_file.h"
#include "agent_tools/tool_registry.h"
#include "core/runtime/runtime.h"
#include "json/read_write.h"
#include "log/log.h"
#include "support/child_process.h"
#include "support/http_test_server.h"
#include "support/model_peers.h"
#include "support/process_state.h"
#include "support/recording_pass_through.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex {
namespace {

using boost::asio::awaitable;
using namespace std::chrono_literals;

constexpr const char* kNote = "Trip to Lisbon on the 4th of May.";

// First a call of read_file on the note, then the answer streamed in pieces with its usage.
std::string fixtures(const std::string& answer) {
  json::Value file{{"fixtures", json::Value::array({
      {{"match", {{"hasToolResult", false}}},
       {"response", {{"toolCalls", json::Value::array({{{"name", "read_file"},
                                                         {"arguments", {{"path", "memory/knowledge/trip.md"}}},
                                                         {"id", "call_1"}}})}}}},
      {{"match", {{"hasToolResult", true}}},
       {"chunkSize", 4},
       {"response", {{"content", answer}, {"usage", {{"input_tokens", 11}, {"output_tokens", 3}}}}}},
  })}};
  return json::write_compact(file);
}

std::shared_ptr<ToolRegistry> read_file_registry() {
  auto registry = std::make_shared<ToolRegistry>();
  registry->register_agent_tool(make_read_file_tool(
      {.virtual_resources = {}, .list_skills = [] { return std::vector<skills::SkillEntry>{}; }}));
  return registry;
}

struct ProgramTurn : ::testing::Test {
  test::TempDir folder;
  std::filesystem::path config = folder / "config";
  std::optional<test::ModelPeer> peer;
  std::optional<test::RecordingPassThrough> recorder;  // in front of the peer: Codex's raw requests
  std::optional<test::ScopedEnv> explicit_program;
  std::filesystem::path app_server_started = folder / "app-server-started";
  log::Capture logged;  // a failure shows it: what the program said on its standard error when it exited

  std::string log_text() const {
    std::string text = "\nthe log:";
    for (const auto& line : logged.messages()) text += "\n  " + line;
    return text;
  }

  void SetUp() override {
    std::filesystem::create_directories(config / "memory" / "knowledge");
    std::ofstream(config / "memory" / "knowledge" / "trip.md") << kNote << "\n";
  }
  void serve(const std::string& answer) {
    std::ofstream(folder / "fixtures.json") << fixtures(answer);
    serve_fixtures();
  }
  void serve_fixtures() {
    peer.emplace(test::ModelPeer::aimock(folder / "fixtures.json"));
    ASSERT_TRUE(peer->started()) << peer->log();
    recorder.emplace(peer->base_url());
  }
  // Where Codex finds its model service: the recorder, which forwards to aimock.
  std::string model_service() const { return recorder->base_url(); }
  // Every raw model request, `count` of them, offers the app's tools `ours` (sorted) and none of Codex's own.
  void expect_only_our_tools(const std::vector<std::string>& ours, std::size_t count) const {
    EXPECT_EQ(test_support::tools_offered(*recorder), std::vector<std::vector<std::string>>(count, ours));
  }
  std::shared_ptr<ToolContext> chat_context() const {
    auto context = std::make_shared<ToolContext>();
    context->data_dir = config;
    install_destructive_approval_store(context->approval_store);
    return context;
  }
  json::Value journal() const { return json::parse(peer->journal()).value(); }

  // A home whose model service is `service` ("http://127.0.0.1:<port>"), with `more` of config.toml after it.
  std::filesystem::path codex_home_at(const std::filesystem::path& home, const std::string& service,
                                      const std::string& more = "") const {
    std::filesystem::create_directories(home);
    std::ofstream(home / "config.toml") << "model = \"gpt-5.5\"\nmodel_provider = \"mock\"\n"
                                           "[model_providers.mock]\nname = \"mock\"\nbase_url = \""
                                        << service << "/v1\"\nwire_api = \"responses\"\n" << more;
    return home;
  }
  // The program as the commands find it, through a wrapper that marks when the app-server starts
  // (not when the runtime check asks for its help).
  void find_program_through_wrapper() {
    const auto wrapper = folder / "codex";
    std::ofstream(wrapper) << "#!/bin/sh\ncase \"$*\" in *'app-server --disable'*) touch '" << app_server_started.string()
                           << "';; esac\nexec '" << test::codex_cli_path().string() << "' \"$@\"\n";
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    explicit_program.emplace(std::string(kCodexBinVariable), wrapper.string());
  }
  CodexRunState voice_state() const {
    CodexRunState state;
    state.profile = AgentProfile::voice_assistant;
    state.tool_registry = read_file_registry();
    state.tool_context = chat_context();
    return state;
  }
  // The voice assistant's turn on a child of the user's own home; `started` is set once the turn is under way.
  awaitable<Result<CodexTurnOutcome>> voice_turn(CodexRunState& state, CodexTextSink sink,
                                                 std::atomic<bool>* started = nullptr,
                                                 std::filesystem::path program = test::codex_cli_path()) const {
    CodexChildSpec launch;
    launch.program = std::move(program);
    auto session = co_await start_codex_app_server(std::move(launch));
    if (!session) co_return fail(session.error());
    std::filesystem::create_directories(folder / "workspace");
    const CodexTurnRequest request{.mode = CodexAccessMode::read_only,
                                   .working_dir = folder / "workspace",
                                   .model = codex_model_spec("gpt-5.5:low"),
                                   .instructions = "You are a desktop assistant.",
                                   .text = "When is my trip?",
                                   .images = {},
                                   .base_dir = config};
    Result<CodexTurnOutcome> outcome = fail(std::string());
    if (auto ids = co_await start_codex_turn(*session, state, request); !ids) {
      outcome = fail(ids.error());
    } else {
      if (started) started->store(true);
      outcome = co_await run_codex_turn_loop(*session, state, ids->thread_id, ids->turn_id, std::move(sink));
    }
    co_await kill_codex_app_server(*session);
    co_return outcome;
  }
};

// A port on which nothing listens: Codex's model service is unreachable there.
std::string unreachable_service() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return "http://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
}

template <class Ready>
void wait_real_time_for(Ready ready) {
  for (int i = 0; i < 3000 && !ready(); ++i) std::this_thread::sleep_for(10ms);
}

// Moves virtual time on by a second every 60 ms until `finished`; gives the
// virtual seconds it took. Slow enough that a child starting on a busy
// machine answers each request well within its 60 s, and that Codex's retries
// in real time come many times within 180 virtual seconds. Each second moves
// only once a wait is armed: on a busy machine a second moved while the turn
// was still arming its wait counted against it. From `bound` on, each second
// first waits (up to 2 real s) for the task to end: what it does after its
// wait ended takes real time, not virtual.
template <class Finished>
int advance_until(core::runtime::Runtime& runtime, Finished finished, int bound = 1200) {
  int seconds = 0;
  while (!finished() && seconds < 1200) {
    wait_real_time_for([&] { return runtime.virtual_timers()->armed() > 0 || finished(); });
    if (seconds >= bound) {
      for (int i = 0; i < 200 && !finished(); ++i) std::this_thread::sleep_for(10ms);
      if (finished()) break;
    }
    runtime.advance(1s);
    ++seconds;
    std::this_thread::sleep_for(60ms);
  }
  return seconds;
}

struct Streamed {
  std::mutex mutex;
  std::vector<std::string> texts;
};

CodexTextSink sink_into(const std::shared_ptr<Streamed>& streamed) {
  return std::make_shared<std::function<void(std::string)>>([streamed](std::string text) {
    std::lock_guard lock(streamed->mutex);
    streamed->texts.push_back(std::move(text));
  });
}

TEST_F(ProgramTurn, TheLoopServesAToolCallAndStreamsTheReply) {
  ASSERT_NO_FATAL_FAILURE(serve("Your trip to Lisbon is on the 4th of May."));
  test::ScopedEnv home("CODEX_HOME", codex_home_at(folder / "codex-home", model_service()).string());

  CodexRunState state = voice_state();
  auto streamed = std::make_shared<Streamed>();
  core::runtime::Runtime runtime({.worker_threads = 2});
  auto task = runtime.spawn(voice_turn(state, sink_into(streamed)));
  const auto outcome = std::move(task).join().value();
  ASSERT_TRUE(outcome.has_value()) << outcome.error() << log_text();
  EXPECT_EQ(outcome->text, "Your trip to Lisbon is on the 4th of May.");
  EXPECT_EQ(outcome->output_mode, RespondOutputMode::paste_at_cursor);
  EXPECT_EQ(outcome->usage.input_tokens, 11u);
  EXPECT_EQ(outcome->usage.output_tokens, 3u);
  EXPECT_EQ(outcome->usage.tool_calls, 1u);
  ASSERT_GE(streamed->texts.size(), 2u);
  for (std::size_t i = 1; i < streamed->texts.size(); ++i)
    EXPECT_TRUE(streamed->texts[i].starts_with(streamed->texts[i - 1])) << streamed->texts[i];
  EXPECT_EQ(streamed->texts.back(), outcome->text);

  ASSERT_EQ(state.tool_executions.size(), 1u);
  EXPECT_EQ(state.tool_executions[0].tool_name, "read_file");
  EXPECT_EQ(state.tool_executions[0].status, "ok");
  const std::string thread_id = (*state.codex_events[3].result)["thread"]["id"].get<std::string>();
  std::size_t notifications = 0;
  for (const auto& event : state.codex_events) {
    if (event.direction != "server_notification") continue;
    ++notifications;
    EXPECT_EQ((*event.params)["threadId"], thread_id) << event.method;
  }
  EXPECT_GT(notifications, 0u);

  const auto requests = journal();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1]["body"].dump().find(kNote), std::string::npos) << requests[1]["body"].dump();
  expect_only_our_tools({"read_file"}, 2);
}

// An MCP server that marks when it starts, in `folder`; the line that names it in a config.toml.
std::string probe_server(const std::filesystem::path& folder, const std::string& name) {
  const auto server = folder / ("mcp-" + name);
  std::ofstream(server) << "#!/bin/sh\ntouch '" << server.string() << ".started'\ncat >/dev/null\n";
  std::filesystem::permissions(server, std::filesystem::perms::owner_all);
  return "[mcp_servers." + name + "]\ncommand = \"" + server.string() + "\"\n";
}

// A program that runs its arguments in a mount namespace of its own in which
// /etc holds codex/ from `folder`/etc-codex. /etc stays the system's, entry
// by entry: a container's /etc/resolv.conf, /etc/hosts and /etc/hostname are
// mounts of their own, which a user namespace locks to /etc, so /etc can be
// neither an overlay's lower layer nor have a folder made in it; a fresh
// /etc with each entry bound back (links copied) can.
std::filesystem::path etc_codex_layer(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "etc-codex");
  std::filesystem::create_directories(folder / "etc-system");
  const auto layer = folder / "with-etc-codex";
  std::ofstream(layer) << "#!/bin/sh\nset -e\nsystem='" << (folder / "etc-system").string() << "'\n"
                       << "mount --rbind /etc \"$system\"\nmount -t tmpfs -o mode=0755 etc /etc\n"
                       << "for entry in \"$system\"/* \"$system\"/.[!.]*; do\n"
                       << "  name=${entry##*/}\n"
                       << "  if [ -L \"$entry\" ]; then ln -s \"$(readlink \"$entry\")\" \"/etc/$name\"\n"
                       << "  elif [ -d \"$entry\" ]; then mkdir \"/etc/$name\"; mount --rbind \"$entry\" \"/etc/$name\"\n"
                       << "  elif [ -e \"$entry\" ]; then : >\"/etc/$name\"; mount --rbind \"$entry\" \"/etc/$name\"; fi\n"
                       << "done\nmkdir /etc/codex\nmount --rbind '" << (folder / "etc-codex").string() << "' /etc/codex\n"
                       << "exec \"$@\"\n";
  std::filesystem::permissions(layer, std::filesystem::perms::owner_all);
  return layer;
}

// Why this machine cannot lay /etc/codex for a program, or nothing when it can.
std::optional<std::string> etc_codex_layer_unavailable(const std::filesystem::path& folder) {
  const auto layer = etc_codex_layer(folder);
  std::ofstream(folder / "etc-codex/probe") << "laid";
  const auto probe = test::run_child({"/usr/bin/unshare", "-m", layer.string(), "/bin/cat", "/etc/codex/probe", "/etc/hosts"});
  std::filesystem::remove(folder / "etc-codex/probe");
  if (probe.exit_code == 0 && probe.out.starts_with("laid")) return std::nullopt;
  return "a mount namespace of its own in which /etc/codex can be laid: " + probe.err;
}

// The Codex program, run so that it sees /etc with codex/<name> holding
// `text`, and only it does.
std::filesystem::path program_seeing_system_file(const std::filesystem::path& folder, const std::string& name,
                                                 const std::string& text) {
  const auto layer = etc_codex_layer(folder);
  std::ofstream(folder / "etc-codex" / name) << text;
  const auto program = folder / "codex-in-namespace";
  std::ofstream(program) << "#!/bin/sh\nexec /usr/bin/unshare -m '" << layer.string() << "' '"
                         << test::codex_cli_path().string() << "' \"$@\"\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  return program;
}

// Every layer Codex reads names an MCP server: the user's config.toml, in
// TOML that not every reader takes (an array of mixed types); the system's
// /etc/codex (in a mount namespace of the program's own); and a trusted
// project's .codex folder around the thread's working folder. The run
// switches each one off by the program's own account, so none ever starts.
TEST_F(ProgramTurn, NoMcpServerOfAnyLayerEverStarts) {
  if (const auto unavailable = etc_codex_layer_unavailable(folder.path())) GTEST_SKIP() << "needs " << *unavailable;
  ASSERT_NO_FATAL_FAILURE(serve("Your trip to Lisbon is on the 4th of May."));
  const auto workspace = folder / "workspace";
  std::filesystem::create_directories(workspace / ".codex");
  std::ofstream(workspace / ".codex/config.toml") << probe_server(folder.path(), "project_probe");
  const auto codex_home = codex_home_at(folder / "codex-home", model_service(),
                                        "mixed = [1, \"two\", 3.0]\n[projects.\"" + workspace.string() +
                                            "\"]\ntrust_level = \"trusted\"\n" + probe_server(folder.path(), "probe"));
  test::ScopedEnv home("CODEX_HOME", codex_home.string());
  const auto program = program_seeing_system_file(folder.path(), "config.toml", probe_server(folder.path(), "system_probe"));

  CodexRunState state = voice_state();
  core::runtime::Runtime runtime({.worker_threads = 2});
  const auto outcome = std::move(runtime.spawn(voice_turn(state, nullptr, nullptr, program))).join().value();
  ASSERT_TRUE(outcome.has_value()) << outcome.error() << log_text();
  EXPECT_EQ(outcome->text, "Your trip to Lisbon is on the 4th of May.");
  EXPECT_EQ((*state.codex_events[2].params)["config"]["mcp_servers"],
            json::parse(R"({"probe":{"enabled":false},"project_probe":{"enabled":false},"system_probe":{"enabled":false}})")
                .value());
  for (const char* name : {"probe", "project_probe", "system_probe"}) {
    EXPECT_FALSE(std::filesystem::exists(folder / (std::string("mcp-") + name + ".started"))) << name;
  }
  expect_only_our_tools({"read_file"}, 2);
  for (const auto& request : journal()) EXPECT_EQ(request["body"].dump().find("mcp"), std::string::npos);
}

// Codex's managed configuration (/etc/codex/managed_config.toml) sits above
// the thread's settings, so a server it enables cannot be switched off: the
// run ends before a thread starts, and the server never starts; the settings
// page's model test fails the same way. Both name the layer and the server.
TEST_F(ProgramTurn, AnMcpServerOfTheManagedConfigurationEndsTheRunBeforeItsThread) {
  if (const auto unavailable = etc_codex_layer_unavailable(folder.path())) GTEST_SKIP() << "needs " << *unavailable;
  ASSERT_NO_FATAL_FAILURE(serve("Your trip to Lisbon is on the 4th of May."));
  test::ScopedEnv home("CODEX_HOME", codex_home_at(folder / "codex-home", model_service()).string());
  const auto program = program_seeing_system_file(folder.path(), "managed_config.toml",
                                                  probe_server(folder.path(), "managed_probe") + "enabled = true\n");

  CodexRunState state = voice_state();
  core::runtime::Runtime runtime({.worker_threads = 2});
  const auto outcome = std::move(runtime.spawn(voice_turn(state, nullptr, nullptr, program))).join().value();
  ASSERT_FALSE(outcome.has_value());
  const std::string named = "Codex 配置层 legacyManagedConfigTomlFromFile /etc/codex/managed_config.toml 启用了 MCP "
                            "服务器 managed_probe，它在本次运行的设置之上，无法关闭；请在该配置层中停用它后重试";
  EXPECT_EQ(outcome.error(), named) << log_text();
  EXPECT_TRUE(std::ranges::none_of(state.codex_events, [](const auto& event) { return event.method == "thread/start"; }));

  explicit_program.emplace(std::string(kCodexBinVariable), program.string());
  const CodexCommandRequest command{.mode = CodexHomeMode::system, .config_dir = config, .network = {"disabled", {}, {}}};
  const auto tested = std::move(runtime.spawn(test_local_codex_model(command, "gpt-5.5", std::nullopt))).join().value();
  ASSERT_FALSE(tested.has_value());
  EXPECT_EQ(tested.error(), named);

  EXPECT_FALSE(std::filesystem::exists(folder / "mcp-managed_probe.started"));
  EXPECT_TRUE(journal().empty());
}

// Offline, Codex keeps the turn open and says every few seconds that it is
// reconnecting; the turn still ends once 180 s have passed with nothing else.
TEST_F(ProgramTurn, AnUnreachableModelServiceEndsTheTurnAfterItsWait) {
  test::ScopedEnv home("CODEX_HOME", codex_home_at(folder / "codex-home", unreachable_service()).string());
  const auto before = test::child_pids();
  CodexRunState state = voice_state();
  std::atomic<bool> started = false;
  core::runtime::Runtime runtime({.worker_threads = 2, .virtual_time = true});
  auto task = runtime.spawn(voice_turn(state, nullptr, &started));
  wait_real_time_for([&] { return started.load() || task.is_finished(); });
  const int seconds = advance_until(runtime, [&] { return task.is_finished(); }, 180);
  const auto outcome = std::move(task).join().value();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "等待 Codex app-server 响应超时");
  ASSERT_TRUE(state.retry_notice.has_value());
  EXPECT_TRUE(state.retry_notice->starts_with("Reconnecting")) << *state.retry_notice;
  EXPECT_LE(seconds, 181);
  EXPECT_EQ(test::child_pids(), before);
}

// The settings page's model test on the user's own home: it reaches the
// home's model provider, never starts its MCP server, and offline it ends
// within its bound with Codex's own words.
TEST_F(ProgramTurn, TheModelTestUsesTheHomesProviderWithoutItsMcpServers) {
  std::ofstream(folder / "fixtures.json") << R"({"fixtures":[{"match":{"userMessage":"Reply with OK."},"response":{"content":"OK"}}]})";
  ASSERT_NO_FATAL_FAILURE(serve_fixtures());
  test::ScopedEnv home("CODEX_HOME", codex_home_at(folder / "codex-home", model_service(),
                                                   "mixed = [1, \"two\"]\n" + probe_server(folder.path(), "probe"))
                                         .string());
  find_program_through_wrapper();
  const CodexCommandRequest command{.mode = CodexHomeMode::system, .config_dir = config, .network = {"disabled", {}, {}}};
  core::runtime::Runtime runtime({.worker_threads = 2});
  const auto passed = std::move(runtime.spawn(test_local_codex_model(command, "gpt-5.5", std::nullopt))).join().value();
  EXPECT_TRUE(passed.has_value()) << passed.error() << log_text();
  EXPECT_EQ(journal().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder / "mcp-probe.started"));
  expect_only_our_tools({}, 1);
}

TEST_F(ProgramTurn, AnUnreachableModelServiceEndsTheModelTestWithinItsBound) {
  test::ScopedEnv home("CODEX_HOME", codex_home_at(folder / "codex-home", unreachable_service()).string());
  find_program_through_wrapper();
  const auto before = test::child_pids();
  const CodexCommandRequest command{.mode = CodexHomeMode::system, .config_dir = config, .network = {"disabled", {}, {}}};
  core::runtime::Runtime runtime({.worker_threads = 2, .virtual_time = true});
  auto task = runtime.spawn(test_local_codex_model(command, "gpt-5.5", std::nullopt));
  wait_real_time_for([&] { return std::filesystem::exists(app_server_started) || task.is_finished(); });
  const int seconds = advance_until(runtime, [&] { return task.is_finished(); });
  const auto outcome = std::move(task).join().value();
  ASSERT_FALSE(outcome.has_value());
  // The fixed text alone; Codex's words are the log's.
  EXPECT_EQ(outcome.error(), kCodexModelTestFailure);
  const auto messages = logged.messages();
  EXPECT_TRUE(std::ranges::any_of(messages, [](const std::string& line) {
    return line.starts_with("[CodexRuntime] Local Codex model test failed: ") && line.contains("（Codex：Reconnecting");
  })) << ::testing::PrintToString(messages);
  EXPECT_LT(seconds, 180 + 60);  // the wait for the turn, after the start's requests
  EXPECT_EQ(test::child_pids(), before);
}

}  // namespace
}  // namespace orvane::agent::codex

namespace orvane::agent::codex {
namespace {

// A managed home signed in with an API key whose config.toml names the
// model service, as a user's own Codex home would; the chat's isolated home
// must carry that over. The program is found through a wrapper that marks
// when the app-server starts.
struct ChatTurn : ProgramTurn {
  void sign_in() { sign_in_at(model_service()); }
  void sign_in_at(const std::string& model_service) {
    const auto home = codex_home_at(config / "codex" / "managed-home", model_service);
    std::ofstream(home / "auth.json") << R"({"OPENAI_API_KEY":"sk-test-0000","tokens":null,"last_refresh":null})";
    find_program_through_wrapper();
  }
  CodexChatTurnRequest request(std::vector<std::string> images = {}) {
    return CodexChatTurnRequest{.system_prompt = "You are the chat assistant.",
                                .prompt_text = "# 当前用户消息\nWhen is my trip?",
                                .images_base64 = std::move(images),
                                .model_spec = "",
                                .reasoning_effort = std::nullopt,
                                .home_mode = CodexHomeMode::managed,
                                .config_dir = config,
                                .network = {std::string("disabled"), std::nullopt, std::nullopt},
                                .tool_registry = read_file_registry(),
                                .tool_context = chat_context(),
                                .events = nullptr,
                                .run_id = new_codex_chat_run_id(),
                                .text_sink = nullptr,
                                .request_approval = {},
                                .tool_executions = &tool_executions,
                                .codex_events = &codex_events};
  }
  Result<CodexTurnOutcome> run(CodexChatTurnRequest turn) {
    core::runtime::Runtime runtime({.worker_threads = 2});
    return std::move(runtime.spawn(run_codex_chat_turn(std::move(turn)))).join().value();
  }
  bool runs_folder_empty() const {
    const auto runs = config / "tmp" / "codex-runs";
    return !std::filesystem::exists(runs) || std::filesystem::is_empty(runs);
  }
  std::vector<ToolExecutionTrace> tool_executions{ToolExecutionTrace{}};  // one record of an earlier turn
  std::vector<LocalCodexTraceEvent> codex_events;
};

TEST_F(ChatTurn, AChatTurnOnAnIsolatedHome) {
  ASSERT_NO_FATAL_FAILURE(serve("Lisbon, on the 4th of May."));
  sign_in();
  auto streamed = std::make_shared<Streamed>();
  CodexChatTurnRequest turn = request();
  turn.text_sink = sink_into(streamed);
  const auto outcome = run(std::move(turn));
  ASSERT_TRUE(outcome.has_value()) << outcome.error() << log_text();
  EXPECT_EQ(outcome->text, "Lisbon, on the 4th of May.");
  ASSERT_FALSE(streamed->texts.empty());
  EXPECT_EQ(streamed->texts.back(), outcome->text);

  std::vector<std::string> start;
  for (std::size_t i = 0; i < 6 && i < codex_events.size(); ++i)
    start.push_back(codex_events[i].method + " " + codex_events[i].direction);
  EXPECT_EQ(start, (std::vector<std::string>{"initialize client_request", "initialize client_response",
                                             "thread/start client_request", "thread/start client_response",
                                             "turn/start client_request", "turn/start client_response"}));
  ASSERT_EQ(tool_executions.size(), 2u);
  EXPECT_EQ(tool_executions[1].tool_name, "read_file");
  EXPECT_TRUE(runs_folder_empty());
  // The thread ran in the isolated workspace with Codex's own tools off and the default model.
  const json::Value& thread = *codex_events[2].params;
  EXPECT_EQ(thread["model"], "gpt-5.5");
  EXPECT_EQ(thread["config"]["model_reasoning_effort"], "low");
  EXPECT_EQ(thread["environments"], json::Value::array());
  expect_only_our_tools({"read_file"}, 2);
}

TEST_F(ChatTurn, AnUnreachableModelServiceEndsTheChatTurnWithCodexsWords) {
  sign_in_at(unreachable_service());
  const auto before = test::child_pids();
  core::runtime::Runtime runtime({.worker_threads = 2, .virtual_time = true});
  auto task = runtime.spawn(run_codex_chat_turn(request()));
  wait_real_time_for([&] { return std::filesystem::exists(app_server_started) || task.is_finished(); });
  advance_until(runtime, [&] { return task.is_finished(); });
  const auto outcome = std::move(task).join().value();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_TRUE(outcome.error().starts_with(std::string(kCodexTurnFailed) + "（Codex：Reconnecting")) << outcome.error();
  EXPECT_TRUE(runs_folder_empty());
  EXPECT_EQ(test::child_pids(), before);
}

// aimock's journal leaves images out, so this turn's model service is a
// Responses stream of our own that keeps each request body.
TEST_F(ChatTurn, AnAttachedImageReachesTheModelAndABlankOneDoesNot) {
  test::HttpTestServer responses;
  responses.on("POST", "/v1/responses",
               test::HttpReply::sse({
                   {R"({"type":"response.created","response":{"id":"resp_1"}})", "response.created"},
                   {R"({"type":"response.output_item.done","item":{"type":"message","role":"assistant","id":"msg_1",)"
                    R"("content":[{"type":"output_text","text":"A red square."}]}})",
                    "response.output_item.done"},
                   {R"({"type":"response.completed","response":{"id":"resp_1",)"
                    R"("usage":{"input_tokens":5,"output_tokens":2,"total_tokens":7}}})",
                    "response.completed"},
               }));
  sign_in_at(responses.url(""));
  // An 8x8 red JPEG.
  const std::string pixel =
      "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/"
      "2wBDAQMDAwQDBAgEBAgQCwkLEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBD/wAARCAAIAAgDAREAAhEBAxEB/8QAFAABAAAA"
      "AAAAAAAAAAAAAAAACP/EABQQAQAAAAAAAAAAAAAAAAAAAAD/xAAVAQEBAAAAAAAAAAAAAAAAAAAHCf/EABQRAQAAAAAAAAAAAAAAAAAAAAD/2gAMAwEAAhEDEQA/ADoDFU3/2Q==";
  const auto outcome = run(request({pixel, "  "}));
  ASSERT_TRUE(outcome.has_value()) << outcome.error() << log_text();
  EXPECT_EQ(outcome->text, "A red square.");
  const auto requests = responses.requests();
  ASSERT_EQ(requests.size(), 1u);
  const json::Value body = json::parse(requests[0].body).value();
  std::vector<json::Value> images;
  for (const auto& item : body["input"]) {
    if (!item.contains("content") || !item["content"].is_array()) continue;
    for (const auto& part : item["content"])
      if (part.value("type", "") == "input_image") images.push_back(part);
  }
  ASSERT_EQ(images.size(), 1u) << requests[0].body.substr(0, 2000);
  EXPECT_EQ(images[0]["image_url"], "data:image/jpeg;base64," + pixel);
}

}  // namespace
}  // namespace orvane::agent::codex
