// The chat's model context: the checkpoint that stands in for older
// messages, the pruning of unpaired tool calls, and the compaction step that
// records a new checkpoint (against aimock writing the summary).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/context_window.h"
#include "chat/session_store.h"
#include "core/runtime/runtime.h"
#include "json/read_write.h"
#include "support/files.h"
#include "support/http_test_server.h"
#include "support/model_peers.h"
#include "support/runtime_options.h"
#include "support/temp_dir.h"

namespace orvane::chat {
namespace {

using orvane::json::Value;

// The text goes in as a single block and the timestamp is the same for every message, so only the
// id, the role and the place in the session tell messages apart.
ChatMessage stored(std::string id, ChatRole role, std::string text) {
  return {.id = std::move(id), .role = role, .content = {TextBlock{std::move(text)}}, .timestamp = 1};
}

// Every stored message becomes one model message holding its id.
std::vector<Value> convert(const ChatMessage& message, std::string_view, const EarlierToolCalls&) {
  // The text is ignored and the id put in its place, so an expected context shows exactly which
  // stored messages came through. The outer braces make the one-element list, and a role other
  // than user is written as assistant.
  return {{{"role", message.role == ChatRole::user ? "user" : "assistant"}, {"content", message.id}}};
}

// Ids count from 1 and roles alternate from the user: a count of 4 gives m1 user, m2 assistant, m3
// user, m4 assistant. An odd count therefore ends on a user message.
ChatSession session_of(std::size_t count) {
  ChatSession session;
  for (std::size_t i = 1; i <= count; ++i) {
    session.messages.push_back(stored("m" + std::to_string(i), i % 2 ? ChatRole::user : ChatRole::assistant, "t"));
  }
  return session;
}

Value system(const std::string& prompt) { return {{"role", "system"}, {"content", prompt}}; }
Value said(const char* role, const char* content) { return {{"role", role}, {"content", content}}; }

TEST(ChatContextMessages, CheckpointsThatStillFitStandInForOlderMessages) {
  // These two messages take the place of everything a checkpoint covers, and their text matches no
  // id, so they can't be confused with converted messages.
  const std::vector<Value> history = {said("user", "[Earlier conversation summary]"), said("assistant", "ok")};
  // The session holds `messages` entries but only the first `count` are offered to the builder,
  // which lets a checkpoint point at a message that exists yet lies outside the context being
  // built.
  struct Case {
    const char* name;
    std::size_t messages;
    std::size_t count;
    std::optional<ChatContextCheckpoint> checkpoint;
    std::vector<Value> expected;  // after the system message
    bool removed;
  };
  // A checkpoint is used when its provider is unset or equal to the asking one and its covered
  // message is among the first `count`. With m2 covered out of four, the history replaces m1 and
  // m2, and m3 and m4 follow. With m4 covered and a count of 3, the checkpoint is dropped and m1
  // to m3 are converted as usual. A count of zero leaves just the system message.
  const Case cases[] = {
      {"no checkpoint", 3, 3, std::nullopt, {said("user", "m1"), said("assistant", "m2"), said("user", "m3")}, false},
      {"a checkpoint covering the second message", 4, 4, ChatContextCheckpoint{"m2", history, 5, "deepseek"},
       {history[0], history[1], said("user", "m3"), said("assistant", "m4")}, false},
      {"a checkpoint for any provider", 4, 4, ChatContextCheckpoint{"m2", history, 5, std::nullopt},
       {history[0], history[1], said("user", "m3"), said("assistant", "m4")}, false},
      {"a checkpoint of another provider", 4, 4, ChatContextCheckpoint{"m2", history, 5, "openai"},
       {said("user", "m1"), said("assistant", "m2"), said("user", "m3"), said("assistant", "m4")}, true},
      {"the covered message beyond the count", 4, 3, ChatContextCheckpoint{"m4", history, 5, "deepseek"},
       {said("user", "m1"), said("assistant", "m2"), said("user", "m3")}, true},
      {"a count of zero", 4, 0, ChatContextCheckpoint{"m1", history, 5, "deepseek"}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own session, because the builder removes an unusable checkpoint from the
    // session it is given.
    ChatSession session = session_of(c.messages);
    session.context_checkpoint = c.checkpoint;
    auto [context, removed] = build_chat_context_messages(session, c.count, "prompt", "deepseek", convert);
    std::vector<Value> expected{system("prompt")};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(context, expected);
    EXPECT_EQ(removed, c.removed);
    // The flag and the session must agree: a checkpoint survives only if there was one and it was
    // not reported as removed.
    EXPECT_EQ(session.context_checkpoint.has_value(), !c.removed && c.checkpoint.has_value());
  }
}

// A call and its result stay only as a pair. c1 has both; c2, c3 and c4 have no result, c9 has no
// call, and entries without an id can't be matched. The c3 message then has neither calls nor
// content and goes, while the c4 message keeps its text "ok" beside an empty call list. Assistant
// messages with blank text or an empty array go too, but an object as content stays, and so does
// the empty user message.
TEST(ChatContextMessages, UnpairedToolCallsArePruned) {
  auto messages = orvane::json::parse(R"([
    {"role":"system","content":"s"},
    {"role":"user","content":""},
    {"role":"assistant","content":null,"tool_calls":[{"id":"c1"},{"id":"c2"},{"name":"no id"}]},
    {"role":"tool","tool_call_id":"c1","content":"r1"},
    {"role":"tool","tool_call_id":"c9","content":"orphan"},
    {"role":"assistant","content":null,"tool_calls":[{"id":"c3"}]},
    {"role":"assistant","content":"ok","tool_calls":[{"id":"c4"}]},
    {"role":"assistant","content":"  "},
    {"role":"assistant","content":[]},
    {"role":"assistant","content":{"k":1}},
    {"role":"tool","content":"no id"}])").value();
  // Pruning edits the list in place, so the parsed array is first copied into a vector.
  std::vector<Value> list(messages.begin(), messages.end());
  prune_unpaired_tool_calls(list);
  EXPECT_EQ(orvane::json::write_compact(Value(list)),
            R"([{"content":"s","role":"system"},{"content":"","role":"user"},{"content":null,"role":"assistant","tool_calls":[{"id":"c1"}]},)"
            R"({"content":"r1","role":"tool","tool_call_id":"c1"},{"content":"ok","role":"assistant","tool_calls":[]},{"content":{"k":1},"role":"assistant"}])");
}

// The prompt alone makes compaction due: 80000 characters at four to a token are 20000, and 60 %
// of 32000 is 19200.
class ChatCompaction : public ::testing::Test {
 protected:
  core::runtime::Runtime runtime{test::two_workers()};
  // 20000 estimated tokens: over 60 % of the 32000-token window of an unknown model.
  std::string prompt = std::string(80000, 'p');
  ChatSession session = session_of(9);

  // Waits for the compaction to end and hands back its own result, so a test can look at the
  // error. The session is changed in place, and a default token never stops the step.
  Result<ChatContext> step(const std::string& base, core::runtime::CancellationToken stop = {}) {
    agent::CompactionSummariser summariser{.provider = "deepseek", .base_url = base, .model = "llama-3-70b"};
    return runtime
        .spawn(compact_chat_context(stop, session, session.messages.size(), prompt, "llama-3-70b", "deepseek",
                                    summariser, convert))
        .join()
        .value();
  }
};

TEST_F(ChatCompaction, ACompactedContextBecomesTheSessionsCheckpoint) {
  const test::ModelPeer peer = test::ModelPeer::aimock(test::fixture_path("peers/aimock_agent"));
  ASSERT_TRUE(peer.started()) << peer.log();
  const auto result = step(peer.base_url() + "/v1");
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->compacted);
  EXPECT_TRUE(result->checkpoint_changed);
  // Of the nine stored messages m4 to m9 stay as they are and m1 to m3 go into the summary: 1 + 1
  // + 1 + 6 = 9. The assertion also guards the indexing below.
  ASSERT_EQ(result->context.size(), 9u);  // system, summary, acknowledgement, six recent
  EXPECT_EQ(result->context[0], system(prompt));
  EXPECT_EQ(result->context[1]["content"],
            "[Earlier conversation summary]\n- the user asked for the quarterly report\n\n[Conversation continues below]");
  EXPECT_EQ(result->context.back(), said("user", "m9"));

  ASSERT_TRUE(session.context_checkpoint);
  const ChatContextCheckpoint& checkpoint = *session.context_checkpoint;
  // Coverage reaches m9, not m3, because the replacement history already contains the six recent
  // messages. Stopping at m3 would add them a second time to the next context.
  EXPECT_EQ(checkpoint.covered_through_message_id, "m9");
  EXPECT_EQ(checkpoint.provider, "deepseek");
  // The system message is left out of the checkpoint, so a later context can carry a different
  // prompt, as "new prompt" does below.
  EXPECT_EQ(checkpoint.replacement_history, std::vector<Value>(result->context.begin() + 1, result->context.end()));

  // Saved and loaded again, the next context of the same provider is the checkpoint's.
  test::TempDir config;
  ChatSessionStore store;
  ASSERT_TRUE(store.persist_chat_session(config.path(), session));
  ChatSession loaded = store.load_current_chat_session(config.path());
  EXPECT_EQ(loaded.context_checkpoint, session.context_checkpoint);
  auto [next, removed] = build_chat_context_messages(loaded, loaded.messages.size(), "new prompt", "deepseek", convert);
  EXPECT_FALSE(removed);
  std::vector<Value> expected{system("new prompt")};
  expected.insert(expected.end(), checkpoint.replacement_history.begin(), checkpoint.replacement_history.end());
  EXPECT_EQ(next, expected);
}

TEST_F(ChatCompaction, AStopLeavesTheCheckpointAsItWas) {
  // A valid old checkpoint whose history alone is over the threshold.
  const ChatContextCheckpoint old{"m1", {said("user", "older"), {{"role", "assistant"}, {"content", std::string(80000, 'h')}}}, 5, "deepseek"};
  session.context_checkpoint = old;
  test::HttpTestServer server;
  // The reply is held back, which keeps the compaction waiting on its summary until the stop
  // arrives.
  server.on("POST", "/v1/chat/completions", test::HttpReply{.status = 200, .body = "{}", .hold_at = 0});
  core::runtime::CancellationToken stop;
  auto task = runtime.spawn(compact_chat_context(stop, session, session.messages.size(), "short prompt", "llama-3-70b",
                                                 "deepseek", {.provider = "deepseek", .base_url = server.url("/v1"), .model = "m"},
                                                 convert));
  // Without this wait the stop could come before the summary request, and the test would cover the
  // same road as its second half.
  ASSERT_TRUE(server.wait_for_requests(1));
  stop.cancel();
  const auto result = std::move(task).join().value();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "cancelled");
  EXPECT_EQ(session.context_checkpoint, old);
  // Released only after the join, so the reply can't have ended the step before the stop did.
  server.release();

  // A stop that came first: nothing is built, a stale checkpoint stays too.
  session.context_checkpoint->provider = "openai";
  // The token is already cancelled here. A context build for deepseek would have dropped the
  // openai checkpoint, so its survival shows that the stop is checked first.
  const auto stopped = step(server.url("/v1"), stop);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "cancelled");
  EXPECT_EQ(session.context_checkpoint->provider, "openai");
}

}  // namespace
}  // namespace orvane::chat
