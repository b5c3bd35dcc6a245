// send_chat_message through the application's command table with the real
// chat subsystems: a streamed answer that runs a tool against @copilotkit/aimock,
// the same through a provider that does not stream and through
// @dwmkerr/mock-llm, saves that fail, the one running chat, stops, and the
// attachment limit. The conversation is read from disk as soon as the command
// returns: a turn ends only once its saves have landed.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "chat/chat_services.h"
#include "chat/records_json.h"
#include "chat/session_store.h"
#include "config/app_config_reader.h"
#include "core/config_dir.h"
#include "fake_app/fake_application.h"
#include "log/log.h"
#include "platform_fake/fake_window_system.h"
#include "state/app_state.h"
#include "support/fake_language_model_server.h"
#include "support/files.h"
#include "support/model_peers.h"
#include "support/stored_secrets.h"
#include "support/temp_dir.h"

namespace orvane::app {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;
using test::FakeLanguageModelServer;
using test::LmWire;

// Wires real chat services and application state into a fake application and records every
// "chat-event" it emits. A test picks a provider with choose, scripts a model server, calls send,
// then compares the events with the conversation on disk. The override_ member points the config
// folder at base before the state and application are built.
struct SendChat : ::testing::Test {
  SendChat() {
    app.states.state.manage(state);
    app.states.chat.manage(chat);
    app.events.listen("chat-event", [this](std::string_view payload) {
      Json event = Json::parse(payload);
      // Called before the lock is taken and before the event is stored: a hook may call seen()
      // without deadlock, but will not find the current event there.
      if (on_event) on_event(event);
      std::lock_guard lock(mutex);
      events.push_back(std::move(event));
    });
  }
  // config.json choosing `provider` for the chat, at `endpoint`.
  void choose(std::string provider, std::string endpoint, std::string model = "gpt-test") {
    // The same document is written to disk and parsed into the live state, so both agree on the
    // provider whichever one is read.
    const Json document = {{"ai",
                            {{"chat", {{"provider", provider}, {"model", model}}},
                             {"providers", {{provider, {{"endpoint", endpoint}, {"api_key", "sk-test"}, {"model", model},
                                                        {"enabled", true}}}}}}}};
    fs::create_directories(config_dir());
    std::ofstream(config_dir() / "config.json") << document.dump(2);
    auto live = config::parse_app_config(document.dump());
    // ASSERT returns from this function only; after a parse failure the calling test carries on.
    ASSERT_TRUE(live) << live.error();
    state->config->set(std::move(*live));
  }
  // Blocks until the turn has ended, so tests that act during a turn call it from another thread.
  Result<Json> send(Json args) { return app.invoke("send_chat_message", std::move(args)); }
  Json message(std::string text) { return {{"text", std::move(text)}, {"attachments", Json::array()}}; }
  // Returns a copy taken under the lock, so a test can walk it while more events arrive.
  std::vector<Json> seen() {
    std::lock_guard lock(mutex);
    return events;
  }
  std::size_t count(std::string_view type) {
    std::size_t n = 0;
    for (const auto& event : seen()) n += event["type"] == type;
    return n;
  }
  fs::path config_dir() const { return base / "Orvane"; }
  // A folder where the conversation's file goes: no save can rename a file over it.
  void block_saves() const { fs::create_directories(chat::chat_session_file(config_dir()) / "in-the-way"); }
  // Expects the file to exist and hold JSON; parsing throws otherwise.
  Json stored() {
    std::ifstream in(chat::chat_session_file(config_dir()));
    return Json::parse(in);
  }

  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  std::shared_ptr<state::AppState> state = state::new_app_state();
  std::shared_ptr<chat::ChatServices> chat = std::make_shared<chat::ChatServices>();
  test::FakeApplication<platform::fake::FakeWindowSystem> app{std::make_shared<platform::fake::FakeWindowSystem>(),
                                                              {.worker_threads = 2, .virtual_time = true}};
  // Runs on whichever thread emits the event, so a test's hook must be quick and able to cope with
  // that.
  std::function<void(const Json&)> on_event;
  std::mutex mutex;
  std::vector<Json> events;
};

// The stored conversation as roles and block types.
std::string shape(const Json& session) {
  std::string out;
  for (const auto& message : session["messages"]) {
    out += message["role"].get<std::string>() + "(";
    // Each type is followed by a space, so one text block from the user reads "user(text )"; the
    // expected strings below include that space.
    for (const auto& block : message["content"]) out += block["type"].get<std::string>() + " ";
    out += ")";
  }
  return out;
}

TEST_F(SendChat, AStreamedAnswerRunsTheToolAndIsKept) {
  const test::ModelPeer peer = test::ModelPeer::aimock(test::fixture_path("peers/aimock_chat"));
  ASSERT_TRUE(peer.started()) << peer.log();
  choose("openai_compatible", peer.base_url() + "/v1");
  auto answered = send(message("what time is it"));
  ASSERT_TRUE(answered) << answered.error();
  // The command itself answers null; the text reaches the front end through events alone.
  EXPECT_EQ(*answered, Json(nullptr));

  std::vector<std::string> types;
  for (const auto& event : seen()) types.push_back(event["type"]);
  // The model's first reply is a tool call, so no text comes before it.
  EXPECT_EQ(types.front(), "tool_call_start");
  EXPECT_EQ(types.back(), "done");
  EXPECT_EQ(count("tool_activity"), 1u);
  EXPECT_EQ(count("tool_result"), 1u);
  EXPECT_GE(count("assistant_delta"), 1u);
  const auto shown = seen();
  // The event just before "done" carries the whole final sentence in a single delta.
  EXPECT_EQ(shown[shown.size() - 2], Json({{"type", "assistant_delta"}, {"text", "It is noon where you are."}}));
  EXPECT_TRUE(shown.back()["usage"].contains("elapsed_ms"));

  const Json session = stored();
  // Four messages make up the turn: the question, the model's call, the tool's result, stored
  // under the user role, and the final answer.
  EXPECT_EQ(shape(session), "user(text )assistant(tool_use )user(tool_result )assistant(text )");
  EXPECT_EQ(session["messages"][1]["content"][0]["name"], "current_datetime");
  // The text comes from the tool that ran in the application, not from the scripted model.
  EXPECT_NE(session["messages"][2]["content"][0]["content"].get<std::string>().find("utc"), std::string::npos);
  EXPECT_EQ(session["messages"][3]["provider"], "openai_compatible");

  // Both requests streamed, the second with the tool's result.
  const Json journal = Json::parse(peer.journal());
  ASSERT_EQ(journal.size(), 2u);
  for (const auto& entry : journal) EXPECT_EQ(entry["body"]["stream"], true);
  // On the wire the result has the role "tool", although the stored conversation keeps it under
  // "user".
  EXPECT_EQ(journal[1]["body"]["messages"].back()["role"], "tool");
  EXPECT_FALSE(chat->running.busy_message());
}

TEST_F(SendChat, AProviderThatDoesNotStreamShowsItsTextOnceComplete) {
  const test::ModelPeer peer = test::ModelPeer::aimock(test::fixture_path("peers/aimock_chat"));
  ASSERT_TRUE(peer.started()) << peer.log();
  // The same scripted conversation through a provider that is not streamed: the final text arrives
  // as one delta and no tool_activity is sent, but the conversation kept on disk has the same
  // shape.
  choose("claude", peer.base_url() + "/v1", "claude-sonnet-4-5");
  ASSERT_EQ(send(message("what time is it")).value(), Json(nullptr));
  EXPECT_EQ(count("assistant_delta"), 1u);
  EXPECT_EQ(count("tool_activity"), 0u);
  EXPECT_EQ(seen().back()["type"], "done");
  EXPECT_EQ(shape(stored()), "user(text )assistant(tool_use )user(tool_result )assistant(text )");
}

TEST_F(SendChat, MockLlmStreamsItsEcho) {
  const test::ModelPeer peer = test::ModelPeer::mock_llm();
  ASSERT_TRUE(peer.started()) << peer.log();
  choose("openai_compatible", peer.base_url() + "/v1");
  ASSERT_EQ(send(message("echo this line")).value(), Json(nullptr));
  EXPECT_GE(count("assistant_delta"), 1u);
  EXPECT_EQ(seen().back()["type"], "done");
  const Json session = stored();
  EXPECT_EQ(shape(session), "user(text )assistant(text )");
  // Looks for the line inside the answer, which leaves room for other words the peer may put
  // around it.
  EXPECT_NE(session["messages"][1]["content"][0]["text"].get<std::string>().find("echo this line"), std::string::npos);
}

// A turn over a dictionary and a note that hold secrets: the system prompt
// hands no value to the model, and the dictionary's ordinary words and the
// note's name still go; the log holds none.
TEST_F(SendChat, StoredSecretsReachTheModelMasked) {
  // The files are laid down directly, before the turn starts, so the turn finds them as stored
  // memory.
  fs::create_directories(config_dir() / "memory" / "knowledge");
  std::ofstream(config_dir() / "memory" / "dictionary.md") << test::kDictionaryWithSecrets;
  std::ofstream(config_dir() / "memory" / "knowledge" / "家里网络.md")
      << "---\ndescription: 路由器密码 Tp8866aa\n---\n" << test::kNoteWithSecrets;
  FakeLanguageModelServer model;
  choose("openai_compatible", model.base_url());
  model.stream(LmWire::chat_completions, {FakeLanguageModelServer::chat_completions_events("好的")});
  // Started before the send, so it covers the log of the entire turn.
  log::Capture log;
  auto answered = send(message("家里网络怎么设置的"));
  ASSERT_TRUE(answered) << answered.error();

  const auto requests = model.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& body = requests[0].body;
  // Searches the complete request body, so a secret would be found in any message or field, not
  // only in the system prompt.
  EXPECT_TRUE(test::holds_no_stored_secret(body));
  EXPECT_TRUE(test::holds_every_ordinary_word(body));
  // The note's name is its file name without ".md"; it is sent although its description holds a
  // password.
  EXPECT_NE(body.find("<name>家里网络</name>"), std::string::npos) << body;
  std::string logged;
  for (const std::string& line : log.messages()) logged += line + "\n";
  EXPECT_TRUE(test::holds_no_stored_secret(logged));
}

TEST_F(SendChat, AnAnswerThatCannotBeSavedEndsTheTurnWithTheSavesErrorAndNoDone) {
  FakeLanguageModelServer model;
  choose("openai_compatible", model.base_url());
  model.stream(LmWire::chat_completions, {FakeLanguageModelServer::chat_completions_events("shown, never kept")});
  const fs::path file = chat::chat_session_file(config_dir());
  // The gate runs when the request reaches the server and before it replies, which places the
  // blocking between the two saves. Returning nullopt lets the scripted answer go out as usual.
  model.http().set_gate([this, file](const test::RecordedRequest&) -> std::optional<test::HttpReply> {
    // The user's message reaches the disk, then the answer's save is blocked.
    for (int i = 0; i < 1000 && test::read_file(file).find("keep this") == std::string::npos; ++i) {
      // Polls at most 1000 times, 5 ms apart, so about five seconds; after that the test goes on
      // and fails at its checks instead of hanging.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The file has to go first: a folder cannot be created where a regular file stands.
    fs::remove(file);
    block_saves();
    return std::nullopt;
  });
  auto answered = send(message("keep this"));
  ASSERT_FALSE(answered);
  EXPECT_TRUE(answered.error().starts_with("替换 current.json 失败: ")) << answered.error();
  // The text was already shown when its save failed. The failure is reported by the command's
  // result alone, with neither "done" nor "error" sent as an event.
  EXPECT_GE(count("assistant_delta"), 1u);
  EXPECT_EQ(count("done"), 0u);
  EXPECT_EQ(count("error"), 0u);
  EXPECT_FALSE(chat->running.busy_message());
}

TEST_F(SendChat, AUserMessageThatCannotBeSavedEndsTheTurnWithTheSavesErrorAndShowsNoAnswer) {
  FakeLanguageModelServer model;
  model.stream(LmWire::chat_completions, {FakeLanguageModelServer::chat_completions_events("never shown")});
  model.answer_text(LmWire::anthropic_messages, "never shown");
  // Blocked before the first turn and left so for both, so even the user's message cannot be
  // saved. Only the conversation's path is taken; choose can still write config.json.
  block_saves();
  // A streamed answer, and one that comes whole from a provider that does not stream.
  for (const auto& [provider, chat_model] : {std::pair{"openai_compatible", "gpt-test"}, {"claude", "claude-sonnet-4-5"}}) {
    choose(provider, model.base_url(), chat_model);
    auto answered = send(message("hello"));
    ASSERT_FALSE(answered) << provider;
    EXPECT_TRUE(answered.error().starts_with("替换 current.json 失败: ")) << answered.error();
    // The list is never cleared between rounds, so it must stay empty through both. The front() in
    // the message is evaluated only when the check fails, that is, when there is an event.
    EXPECT_TRUE(seen().empty()) << provider << ": " << seen().front().dump();
  }
  EXPECT_EQ(model.requests().size(), 2u);  // sent without waiting for the save
  EXPECT_FALSE(chat->running.busy_message());
}

TEST_F(SendChat, OneChatRunsAtATimeAndAStopEndsItWithNull) {
  // Sent before choose, while no chat model is configured.
  EXPECT_EQ(send(message("hi")).error(), "尚未配置聊天模型，请先在聊天页选择模型");
  EXPECT_FALSE(chat->running.busy_message());  // a selection error claims nothing

  FakeLanguageModelServer model;
  choose("openai_compatible", model.base_url());
  FakeLanguageModelServer::StreamScript held{FakeLanguageModelServer::chat_completions_events("first words")};
  // Holds the stream after its beginning, so the turn is surely still running when the second send
  // and the stop arrive.
  held.hold_at = 1;
  model.stream(LmWire::chat_completions, held);
  std::promise<void> shown;
  on_event = [&shown](const Json& event) {
    // A promise can be set only once; this relies on the held stream delivering a single delta.
    if (event["type"] == "assistant_delta") shown.set_value();
  };
  // The async policy is needed: a deferred call would not start until get(), and the wait below
  // would never end.
  auto first = std::async(std::launch::async, [this] { return send(message("hi")); });
  shown.get_future().wait();
  on_event = nullptr;
  // Refused at once and not queued; the running turn is not disturbed.
  EXPECT_EQ(send(message("again")).error(), "已有助理任务正在运行，请先停止当前任务");
  EXPECT_EQ(app.invoke("stop_chat_message").value(), Json(true));
  // A stopped turn ends with null, as a finished one does; the "cancelled" event is what tells
  // them apart.
  EXPECT_EQ(first.get().value(), Json(nullptr));
  // Frees the reply the server is still holding, now that the turn is over.
  model.http().release();
  EXPECT_EQ(count("cancelled"), 1u);
  EXPECT_EQ(seen().back()["type"], "cancelled");
  // The words already shown are not kept: only the user's message stays in the conversation.
  EXPECT_EQ(shape(stored()), "user(text )");
  EXPECT_FALSE(chat->running.busy_message());
}

TEST_F(SendChat, AStopWhileAToolWaitsAnswersItsCallAsCancelled) {
  const test::ModelPeer peer = test::ModelPeer::aimock(test::fixture_path("peers/aimock_chat"));
  ASSERT_TRUE(peer.started()) << peer.log();
  choose("openai_compatible", peer.base_url() + "/v1");
  std::promise<void> asked;
  on_event = [&asked](const Json& event) {
    // The turn now waits for the user's approval, which this test never gives.
    if (event["type"] == "approval_requested") asked.set_value();
  };
  auto sending = std::async(std::launch::async, [this] { return send(message("write a note")); });
  asked.get_future().wait();
  EXPECT_EQ(app.invoke("stop_chat_message").value(), Json(true));
  EXPECT_EQ(sending.get().value(), Json(nullptr));
  EXPECT_EQ(count("cancelled"), 1u);
  EXPECT_EQ(count("tool_result"), 0u);
  const Json session = stored();
  // The stored call still receives a result, so no tool_use is left without its answer in the
  // conversation that later turns build on.
  EXPECT_EQ(shape(session), "user(text )assistant(tool_use )user(tool_result )");
  EXPECT_EQ(session["messages"][2]["content"][0]["content"], "[Tool execution cancelled by user]");
  // The stop also clears the waiting approval, and the file checked next shows that the tool never
  // wrote.
  EXPECT_FALSE(chat->approvals.is_pending());
  EXPECT_FALSE(fs::exists("/tmp/orvane-chat-never-written.txt"));
}

TEST_F(SendChat, TooManyOrTooLargeImagesChangeNothing) {
  FakeLanguageModelServer model;
  choose("openai_compatible", model.base_url());
  const Json image = {{"media_type", "image/png"}, {"data_base64", "AAAA"}};
  Json nine = message("look");
  // One more than the eight images accepted at the end of the test, so the two together pin the
  // limit.
  for (int i = 0; i < 9; ++i) nine["attachments"].push_back(image);
  Json large = message("look");
  // Base64 turns 3 bytes into 4 characters: 11 MiB is 11534336 bytes, divided by 3 gives 3844778
  // groups, so 15379112 characters that decode to just under 11 MiB. The length is a multiple of
  // four, so it is the size that is refused and not the encoding.
  large["attachments"].push_back({{"media_type", "image/png"}, {"data_base64", std::string(11 * 1024 * 1024 / 3 * 4, 'A')}});
  for (auto* args : {&nine, &large}) {
    EXPECT_EQ(send(*args).error(), "附件过大或过多，请减少图片后重试");
  }
  // The refusal comes before the conversation is saved and before the model is asked, so neither
  // trace exists.
  EXPECT_FALSE(fs::exists(chat::chat_session_file(config_dir())));
  EXPECT_TRUE(model.requests().empty());
  Json eight = message("look");
  for (int i = 0; i < 8; ++i) eight["attachments"].push_back(image);
  // Scripted only now, since the refused messages must not reach the server.
  model.stream(LmWire::chat_completions, {FakeLanguageModelServer::chat_completions_events("seen")});
  EXPECT_EQ(send(eight).value(), Json(nullptr));
}

}  // namespace
}  // namespace orvane::app
