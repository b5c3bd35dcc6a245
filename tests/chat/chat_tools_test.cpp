// The chat's own tools on a stored conversation, and its tool set per turn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chat/chat_tool_set.h"
#include "chat/conversation_message_time.h"
#include "core/runtime/runtime.h"
#include "json/read_write.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"

namespace orvane::chat {
namespace {

// Only the five fields set below are chosen by a test; the rest keep ChatMessage's defaults. The
// error comes last and is optional because one stored message here needs it: the failed reply
// a-error.
ChatMessage message(std::string id, ChatRole role, std::vector<ContentBlock> content, std::int64_t timestamp,
                    std::optional<std::string> error = std::nullopt) {
  ChatMessage made;
  made.id = std::move(id);
  made.role = role;
  made.content = std::move(content);
  made.timestamp = timestamp;
  made.error = std::move(error);
  return made;
}

// Both moments are 10:00 UTC, but Berlin is at +01:00 on the first and +02:00 on the second. A
// tool that applied one fixed offset to both would get one of them wrong.
const std::int64_t kWinterMs = 1736935200000;  // 2025-01-15 10:00:00 UTC
const std::int64_t kSummerMs = 1752573600000;  // 2025-07-15 10:00:00 UTC

// Members are built in declaration order, and that order matters here: the zone is in place before
// the rest exists, and the tool is made from sessions, which must already be constructed.
struct ConversationMessageTimeTest : ::testing::Test {
  // Runs the tool once from start to end on the calling thread. The final value() unwraps the join
  // result only; a refusal by the tool stays inside the returned ToolOutcome, where tests read it
  // with error().
  agent::ToolOutcome call(orvane::json::Value arguments) {
    auto context = std::make_shared<agent::ToolContext>();
    // The same folder store() writes to, which is how the tool comes to see the stored
    // conversation.
    context->data_dir = home.path();
    auto task = runtime.spawn(tool->execute(std::move(arguments), context));
    // The runtime has no worker threads, so the spawned task makes its progress here. It has to
    // come before join, which takes the finished result.
    runtime.run_until_idle();
    return std::move(task).join().value();
  }
  // For targets that should succeed. ASSERT_TRUE cannot be used in a function that returns a
  // value, hence the EXPECT. The streamed error() is evaluated only when that expectation fails.
  orvane::json::Value output_for(const char* target) {
    auto outcome = call({{"target", target}});
    EXPECT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->title, "消息时间");
    return orvane::json::Value::parse(outcome->output);
  }
  // Puts the given messages into a fresh session and saves it. The ASSERT needs a void function,
  // and a failure ends this helper only, not the test that called it.
  void store(std::vector<ChatMessage> messages) {
    ChatSession session = new_chat_session();
    session.messages = std::move(messages);
    ASSERT_TRUE(sessions.persist_chat_session(home.path(), session));
  }

  test::ScopedTimeZone zone{"Europe/Berlin"};
  test::TempDir home;
  ChatSessionStore sessions;
  core::runtime::Runtime runtime{{.worker_threads = 0}};
  std::shared_ptr<const agent::AgentTool> tool = make_conversation_message_time_tool(sessions);
};

// A number and an absent key get the same answer, since neither is a string target. An unknown
// string is echoed back in its error.
TEST_F(ConversationMessageTimeTest, RefusesAMissingOrUnknownTarget) {
  EXPECT_EQ(call({{"target", 5}}).error(), "target is required");
  EXPECT_EQ(call(orvane::json::Value::object()).error(), "target is required");
  EXPECT_EQ(call({{"target", "latest"}}).error(), "unsupported message-time target: latest");
}

// Nothing has been stored, yet the call still succeeds: "not found" is reported as data with found
// set to false, not as a tool error.
TEST_F(ConversationMessageTimeTest, AnEmptyConversationFindsNoTarget) {
  for (const char* target : {"current_user_message", "previous_user_message", "previous_assistant_message"}) {
    auto outcome = call({{"target", target}});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->preview, "未找到对应消息");
    EXPECT_EQ(orvane::json::Value::parse(outcome->output),
              (orvane::json::Value{{"found", false},
                                   {"reason", "No matching visible message exists in the current chat."},
                                   {"target", target}}));
  }
}

TEST_F(ConversationMessageTimeTest, WalksBackOverHiddenMessagesAndKeepsEachMomentsOffset) {
  store({
      message("u1", ChatRole::user, {TextBlock{"winter question"}}, kWinterMs),
      message("a1", ChatRole::assistant, {TextBlock{"winter answer"}}, kWinterMs + 5000),
      message("a-blank", ChatRole::assistant, {TextBlock{" \n"}}, kSummerMs - 4000),
      message("a-error", ChatRole::assistant, {TextBlock{"partial"}}, kSummerMs - 3000, "stream cut"),
      message("u2", ChatRole::user, {TextBlock{"summer question"}}, kSummerMs),
      message("tool-results", ChatRole::user, {ToolResultBlock{"call-1", "done", std::nullopt}}, kSummerMs + 1000),
  });
  // The tool-result message is not the user's; u2 is the current request.
  const auto current = output_for("current_user_message");
  // Walking back from the end, tool-results is passed over although its role is user, which leaves
  // u2.
  EXPECT_EQ(current["message_id"], "u2");
  // 10:00 UTC plus the two hours of Berlin summer time.
  EXPECT_EQ(current["local_datetime"], "2025-07-15T12:00:00+02:00");
  EXPECT_EQ(current["utc_offset"], "+02:00");

  // Read in summer, a winter message keeps +01:00.
  EXPECT_EQ(output_for("previous_user_message"),
            (orvane::json::Value{{"found", true},
                                 {"local_datetime", "2025-01-15T11:00:00+01:00"},
                                 {"message_id", "u1"},
                                 {"rendered_in_current_system_timezone", true},
                                 {"role", "user"},
                                 {"target", "previous_user_message"},
                                 {"timestamp_semantics", "user_submitted_at"},
                                 {"timezone_abbreviation", "+01:00"},
                                 {"unix_ms", kWinterMs},
                                 {"utc_datetime", "2025-01-15T10:00:00Z"},
                                 {"utc_offset", "+01:00"}}));

  // Blank and failed replies are skipped: the answer before the request is a1.
  auto previous_reply = call({{"target", "previous_assistant_message"}});
  // The lines below dereference the outcome, so the test must stop here if the call failed.
  ASSERT_TRUE(previous_reply);
  const auto reply = orvane::json::Value::parse(previous_reply->output);
  EXPECT_EQ(reply["message_id"], "a1");
  EXPECT_EQ(reply["timestamp_semantics"], "assistant_completed_at");
  // a1 is stored at kWinterMs + 5000, so five seconds past 11:00 local time. The preview puts a
  // space between date and time and before the offset, unlike local_datetime.
  EXPECT_EQ(previous_reply->preview, "2025-01-15 11:00:05 +01:00");
  // Two-space pretty JSON, keys sorted, no final line feed.
  EXPECT_TRUE(previous_reply->output.starts_with("{\n  \"found\": true,\n  \"local_datetime\""));
  EXPECT_FALSE(previous_reply->output.ends_with("\n"));
}

// The largest 64-bit count of milliseconds lies some 292 million years after 1970. The message is
// still matched, so its id is reported along with found being false, and the call itself succeeds.
TEST_F(ConversationMessageTimeTest, AMomentNoCalendarShowsIsReportedInTheOutput) {
  store({message("far", ChatRole::user, {TextBlock{"?"}}, std::numeric_limits<std::int64_t>::max())});
  auto outcome = call({{"target", "current_user_message"}});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->preview, "消息时间无效");
  EXPECT_EQ(orvane::json::Value::parse(outcome->output),
            (orvane::json::Value{{"found", false},
                                 {"message_id", "far"},
                                 {"reason", "The matching message has no valid stored timestamp."},
                                 {"target", "current_user_message"}}));
}

// The manual clock is never advanced, so the calls below all fall into one rate window however
// long the test takes.
TEST(ChatToolSet, OffersItsToolsInOrderAndLimitsEachTurnsCalls) {
  test::TempDir home;
  ChatSessionStore sessions;
  core::ManualClock clock;
  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
  auto names = [](const agent::ToolRegistry& registry) {
    std::vector<std::string> listed;
    for (const auto& definition : registry.collect_tool_definitions()) listed.push_back(definition.name);
    return listed;
  };
  auto turn = new_chat_tool_registry(sessions, clock, false);
  // Guards the two index accesses below.
  ASSERT_GE(names(*turn).size(), 2u);
  EXPECT_THAT(names(*turn), ::testing::Not(::testing::Contains("total_recall_context")));
  EXPECT_EQ(names(*turn)[0], "current_datetime");
  EXPECT_EQ(names(*turn)[1], "conversation_message_time");
  // The tools this build has, in the order of the chat's table.
  const std::vector<std::string> table{"current_datetime", "conversation_message_time", "read_file", "list_files",
                                       "total_recall_context", "plan", "write_file", "edit_file", "delete_file",
                                       "clipboard", "shell", "http_request", "open_url"};
  // The table is filtered down to what is offered and then compared with the offer itself. This
  // catches a wrong order, and also a duplicate or a tool the table does not know.
  const std::vector<std::string> offered = names(*turn);
  std::vector<std::string> in_table_order;
  for (const std::string& name : table) {
    if (std::ranges::find(offered, name) != offered.end()) in_table_order.push_back(name);
  }
  EXPECT_EQ(offered, in_table_order);
  EXPECT_EQ(turn->max_output_chars(), 16000u);
  EXPECT_EQ(turn->read_file_max_output_chars(), 24000u);

  auto context = std::make_shared<agent::ToolContext>();
  context->data_dir = home.path();
  // Takes the registry as a parameter so the same call can be made against both turns' registries.
  auto run = [&](agent::ToolRegistry& registry) {
    auto task = runtime.spawn(registry.execute_registered_tool("current_datetime", orvane::json::Value::object(), context));
    runtime.run_until_idle();
    return std::move(task).join().value();
  };
  // Fifty calls use up the window exactly; the one after the loop is the 51st and must be refused.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(run(*turn)) << "call " << i + 1;
  auto refused = run(*turn);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), ::testing::StartsWith("Rate limit: 50 tool calls in 600 seconds"));
  const std::vector<std::string> with_recall = names(*new_chat_tool_registry(sessions, clock, true));
  const auto list_files = std::ranges::find(with_recall, "list_files");
  // Without list_files in the result, the iterator steps below would go past the end.
  ASSERT_NE(list_files, with_recall.end());
  EXPECT_EQ(*(list_files + 1), "total_recall_context");
  EXPECT_EQ(*(list_files + 2), "plan");
  // The next turn's registry starts with an empty window.
  auto next_turn = new_chat_tool_registry(sessions, clock, false);
  // The first registry is still at its limit and the clock has not moved, so success here shows
  // that the count belongs to a registry and not to the shared clock or session store.
  EXPECT_TRUE(run(*next_turn));
}

}  // namespace
}  // namespace orvane::chat
