// The Codex bridge against the real Codex program: the handshake, a thread
// offering the application's tools, a turn, and one call of those tools.
// Runs in a network namespace of its own (see tests/agent/tests.cmake), with
// aimock in it as the program's model service.
#include <gtest/gtest.h>

#include <fstream>

#include "agent/codex/codex_app_server.h"
#include "agent/codex/codex_model_catalog.h"
#include "agent/codex/codex_params.h"
#include "agent/codex_program/offered_tools.h"
#include "core/runtime/runtime.h"
#include "json/read_write.h"
#include "support/model_peers.h"
#include "support/recording_pass_through.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvane::agent::codex {
namespace {

using boost::asio::awaitable;
using namespace std::chrono_literals;

// Drives one scripted turn and checks both ends of it: the messages the program sends the bridge,
// and the HTTP requests it sends the model. The fixtures choose the reply by whether the request
// already carries a tool result: the first request has none and gets call_1 of read_file, the
// second has one and gets the closing text. The coroutine starts the program, initializes it,
// opens a thread, starts a turn, then reads messages until the turn completes. What it gathers
// goes back to the test body, which compares it with the recorded requests.
constexpr const char* kFixtures = R"({"fixtures": [
  {"match": {"hasToolResult": false},
   "response": {"toolCalls": [{"name": "read_file", "arguments": {"path": "notes/plan.md"}, "id": "call_1"}]}},
  {"match": {"hasToolResult": true}, "response": {"content": "The plan: ship it."}}
]})";

struct TurnSeen {
  // Empty when the turn ran to its end; otherwise the first error, with the other fields left
  // empty.
  std::string failure;
  json::Value tool_call;       // the params of "item/tool/call"
  std::string turn_status;     // of "turn/completed"
  std::string agent_text;      // the completed agent message
};

// The name must equal the one in the fixtures, since the scripted model calls the tool by it.
ToolDefinition read_file_definition() {
  ParameterSchema path;
  path.type = "string";
  ParameterSchema parameters;
  parameters.type = "object";
  parameters.properties = std::map<std::string, ParameterSchema>{{"path", path}};
  parameters.required = std::vector<std::string>{"path"};
  return {"read_file", "Reads a file of the user.", parameters};
}

// The folder is taken by value so that the coroutine's frame owns it: the caller passes a
// temporary, and the body goes on using the path after suspending.
awaitable<TurnSeen> run_one_turn(std::filesystem::path workspace) {
  TurnSeen seen;
  CodexChildSpec launch;  // system mode: the program keeps our CODEX_HOME
  launch.program = test::codex_cli_path();
  auto session = co_await start_codex_app_server(std::move(launch));
  if (!session) co_return TurnSeen{session.error(), {}, {}, {}};
  auto fail_with = [&](std::string text) -> TurnSeen { return TurnSeen{std::move(text), {}, {}, {}}; };
  if (auto initialized = co_await initialize_codex_app_server(*session); !initialized)
    co_return fail_with(initialized.error());
  const CodexModelSpec model = codex_model_spec("gpt-5.5:low");
  json::Value thread_params =
      build_codex_thread_params(CodexAccessMode::read_only, workspace, model, "You are a desktop assistant.",
                                codex_dynamic_tool_specs({read_file_definition()}));
  // Has to come before "thread/start", which takes the parameters away by move.
  if (auto confined = co_await confine_codex_thread(thread_params, *session, workspace, model); !confined)
    co_return fail_with(confined.error());
  auto thread = co_await codex_request(*session, "thread/start", std::move(thread_params), 60s);
  if (!thread) co_return fail_with(thread.error());
  const std::string thread_id = (*thread)["thread"]["id"].get<std::string>();
  json::Value input = codex_turn_input_items("What is my plan?", {}, workspace);
  json::Value turn_params = build_codex_turn_params(CodexAccessMode::read_only, thread_id, std::move(input), workspace, model);
  // The reply only says that the turn has begun; its outcome arrives later as messages, which the
  // loop below reads.
  auto turn = co_await codex_request(*session, "turn/start", std::move(turn_params), 60s);
  if (!turn) co_return fail_with(turn.error());

  // The 60 s bound applies to each wait for a message, not to the turn as a whole. Only a
  // non-empty status ends the loop normally.
  while (seen.turn_status.empty()) {
    auto line = co_await next_codex_message(*session, 60s);
    if (!line) co_return fail_with(line.error());
    auto message = parse_codex_response_json(*line);
    if (!message) co_return fail_with(message.error());
    // A message without a method, such as a plain response, yields "" and so matches no branch
    // below.
    const std::string method = message->value("method", "");
    if (classify_codex_message(*message) == CodexMessageKind::server_request && method == "item/tool/call") {
      seen.tool_call = (*message)["params"];
      // No file is read: the test makes up this text. Its "Ship it on Friday." differs from the
      // scripted "ship it.", so finding it in a request proves that this answer was passed on.
      const json::Value answer = codex_text_tool_response("notes/plan.md: Ship it on Friday.", true);
      // The request's own id goes back with the answer, which is how the program pairs the two.
      if (auto sent = co_await send_codex_response(*session, (*message)["id"], answer); !sent)
        co_return fail_with(sent.error());
    } else if (classify_codex_message(*message) == CodexMessageKind::server_request) {
      (void)co_await answer_codex_request_by_policy(*session, *message);
    } else if (method == "item/completed" && (*message)["params"]["item"].value("type", "") == "agentMessage") {
      // A later agent message overwrites an earlier one, so the last one remains.
      seen.agent_text = (*message)["params"]["item"].value("text", "");
    } else if (method == "turn/completed") {
      seen.turn_status = (*message)["params"]["turn"].value("status", "");
    }
  }
  co_await kill_codex_app_server(*session);
  co_return seen;
}

TEST(CodexProgram, AThreadOffersOurToolsAndATurnCallsOne) {
  // Declared first, so it is destroyed last, after the peer, the recorder and the runtime that
  // work with its files.
  test::TempDir folder;
  // The unnamed stream closes at the end of this statement, so the fixtures are on disk before
  // aimock is given their path.
  std::ofstream(folder / "fixtures.json") << kFixtures;
  const auto peer = test::ModelPeer::aimock(folder / "fixtures.json");
  ASSERT_TRUE(peer.started()) << peer.log();
  const test::RecordingPassThrough recorder(peer.base_url());
  const auto codex_home = folder / "codex-home";
  std::filesystem::create_directories(codex_home);
  std::filesystem::create_directories(folder / "workspace");
  // The program is pointed at the recorder rather than at aimock, so each model request is
  // captured on its way.
  std::ofstream(codex_home / "config.toml") << "model = \"gpt-5.5\"\nmodel_provider = \"mock\"\n"
                                               "[model_providers.mock]\nname = \"mock\"\nbase_url = \""
                                            << recorder.base_url() << "/v1\"\nwire_api = \"responses\"\n";
  // Set before the runtime spawns the turn, because the child process takes its environment at
  // launch.
  test::ScopedEnv home("CODEX_HOME", codex_home.string());

  core::runtime::RuntimeOptions options;
  options.worker_threads = 2;
  core::runtime::Runtime runtime(options);
  const TurnSeen seen = std::move(runtime.spawn(run_one_turn(folder / "workspace"))).join().value();
  ASSERT_EQ(seen.failure, "");
  EXPECT_EQ(seen.tool_call["tool"], "read_file");
  // Compared as parsed JSON, so spacing and key order do not matter.
  EXPECT_EQ(seen.tool_call["arguments"], json::parse(R"({"path":"notes/plan.md"})").value());
  EXPECT_EQ(seen.turn_status, "completed");
  EXPECT_EQ(seen.agent_text, "The plan: ship it.");

  // The model saw our tool and none of Codex's own.
  EXPECT_EQ(test_support::tools_offered(recorder),
            (std::vector<std::vector<std::string>>{{"read_file"}, {"read_file"}}));
  // Our answer reached the model as the call's output.
  const auto requests = recorder.requests();
  // Stops the test here, as back() on an empty list is undefined.
  ASSERT_FALSE(requests.empty());
  EXPECT_NE(requests.back().body.find("Ship it on Friday."), std::string::npos);
}

}  // namespace
}  // namespace orvane::agent::codex
