// A whole turn on the real Codex program: the turn loop serving a call of
// read_file through the registry, the reply streaming to the sink, usage and
// traces; and the chat's turn on an isolated home. aimock is the program's
// model service (see tests/agent/tests.cmake).
#include <gtest/gtest.h>

#include <fstream>

#include "agent/codex_bridge/codex_chat_turn.h"
#include "agent/codex_bridge/codex_turn_loop.h"
#include "agent/codex_bridge/codex_turn_start.h"
#include "agent/destructive_approval.h"
#include "agent/tools/read_file.h"
#include "agent/tools/tool_registry.h"
#include "core/runtime/runtime.h"
#include "json/read_write.h"
#include "support/model_peers.h"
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

  void SetUp() override {
    std::filesystem::create_directories(config / "memory" / "knowledge");
    std::ofstream(config / "memory" / "knowledge" / "trip.md") << kNote << "\n";
  }
  void serve(const std::string& answer) {
    std::ofstream(folder / "fixtures.json") << fixtures(answer);
    peer.emplace(test::ModelPeer::aimock(folder / "fixtures.json"));
    ASSERT_TRUE(peer->started()) << peer->log();
  }
  std::shared_ptr<ToolContext> chat_context() const {
    auto context = std::make_shared<ToolContext>();
    context->data_dir = config;
    install_destructive_approval_store(context->approval_store);
    return context;
  }
  json::Value journal() const { return json::parse(peer->journal()).value(); }
};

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
  serve("Your trip to Lisbon is on the 4th of May.");
  const auto codex_home = folder / "codex-home";
  std::filesystem::create_directories(codex_home);
  std::filesystem::create_directories(folder / "workspace");
  std::ofstream(codex_home / "config.toml") << "model = \"gpt-5.5\"\nmodel_provider = \"mock\"\n"
                                               "[model_providers.mock]\nname = \"mock\"\nbase_url = \""
                                            << peer->base_url() << "/v1\"\nwire_api = \"responses\"\n";
  test::ScopedEnv home("CODEX_HOME", codex_home.string());

  CodexRunState state;
  state.profile = AgentProfile::voice_assistant;
  state.tool_registry = read_file_registry();
  state.tool_context = chat_context();
  auto streamed = std::make_shared<Streamed>();
  std::string thread_id;
  core::runtime::Runtime runtime({.worker_threads = 2});
  auto task = runtime.spawn([&]() -> awaitable<Result<CodexTurnOutcome>> {
    CodexChildSpec launch;
    launch.program = test::codex_cli_path();
    auto session = co_await start_codex_app_server(std::move(launch));
    if (!session) co_return fail(session.error());
    const CodexTurnRequest request{.mode = CodexAccessMode::read_only,
                                   .working_dir = folder / "workspace",
                                   .model = codex_model_spec("gpt-5.5:low"),
                                   .instructions = "You are a desktop assistant.",
                                   .text = "When is my trip?",
                                   .images = {},
                                   .base_dir = config};
    auto ids = co_await start_codex_turn(*session, state, request);
    if (!ids) co_return fail(ids.error());
    thread_id = ids->thread_id;
    auto outcome = co_await run_codex_turn_loop(*session, state, ids->thread_id, ids->turn_id, sink_into(streamed));
    co_await kill_codex_app_server(*session);
    co_return outcome;
  });
  const auto outcome = std::move(task).join().value();
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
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
}

}  // namespace
}  // namespace orvane::agent::codex
