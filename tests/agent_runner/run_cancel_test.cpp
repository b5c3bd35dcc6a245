// Cancelling a run at each place it can be waiting, and the one forced
// compaction after a context overflow. A cancelled run delivers nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent_runner/run_fixture.h"

namespace orvane::agent::runner_test {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class AgentRunCancel : public AgentRunTest {
 protected:
  // The held request has reached the service (the transfer runs on the HTTP client's own thread).
  void wait_for_model_request() {
    // Drives the run until it can only wait, then blocks for the request, which arrives on another
    // thread. The count of 1 fits only the first model request of a test.
    runtime.run_until_idle();
    ASSERT_TRUE(model.wait_for_requests(1));
  }

  // What the cancelled endings share: a successful result with an empty notify answer, cancelled
  // as the last event, no completed event, and the assistant flag released. A failed ASSERT leaves
  // only this helper, so the calling test goes on.
  void expect_cancelled(const AgentRunResult& result) {
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->output_mode, RespondOutputMode::notify);
    EXPECT_EQ(result->answer_text, "");
    EXPECT_FALSE(result->reply_bundle);
    EXPECT_EQ(event_kinds().back(), "status_change:cancelled");
    EXPECT_TRUE(events_of("completed").empty());
    EXPECT_FALSE(assistant_run_active->load());
  }
};

TEST_F(AgentRunCancel, BeforeTheFirstIteration) {
  cancel->store(true);
  // The result still names the screenshot's path although no model call was made.
  config.images = {{"AAAA", "当前屏幕", "screenshots/agent_1.jpg"}};
  const AgentRunResult result = run();
  expect_cancelled(result);
  EXPECT_EQ(result->image_path, "screenshots/agent_1.jpg");
  EXPECT_TRUE(model.requests().empty());
  EXPECT_EQ(result->usage, SessionUsage{});
  const AgentRunDetail detail = record(result->run_id);
  ASSERT_EQ(detail.runtime_events.size(), 1u);
  EXPECT_EQ(detail.runtime_events[0].event, "cancelled_before_iteration");
  // The check belongs to iteration 1, though that iteration never started and records no
  // iteration_start.
  EXPECT_EQ(detail.runtime_events[0].iteration, 1u);
}

TEST_F(AgentRunCancel, WhileTheModelCallIsHeldTheRequestIsAbandoned) {
  test::HttpReply held = test::HttpReply::json(chat_reply("too late"));
  // Holds the reply back from its start, so the model call stays pending while the flag is set.
  held.hold_at = 0;
  reply(held);
  auto task = start();
  wait_for_model_request();
  EXPECT_TRUE(assistant_run_active->load());
  cancel->store(true);
  const AgentRunResult result = finish(task);
  expect_cancelled(result);
  EXPECT_EQ(result->usage.llm_calls, 0u);
  // Two cancel events are expected: the abandoned wait records the first, and the loop's check
  // before its next iteration records the second. The abandoned call is not counted in the usage.
  EXPECT_THAT(runtime_event_names(record(result->run_id)),
              ElementsAre("iteration_start", "cancelled_during_llm_wait", "cancelled_before_iteration"));
}

TEST_F(AgentRunCancel, DuringAHeldToolTheToolIsAborted) {
  // The test never advances the clock by these 100 seconds, so the run can finish only if the tool
  // is aborted.
  add_tool("shell", 100s);
  reply(chat_reply(std::nullopt, {{"call_s", "shell", {{"command", "sleep 100"}}}}));
  auto task = start();
  runtime.drive_until([&] { return tool_log->has("start shell"); });
  cancel->store(true);
  const AgentRunResult result = finish(task);
  expect_cancelled(result);
  EXPECT_FALSE(tool_log->has("end shell"));
  EXPECT_EQ(model.requests().size(), 1u);
  EXPECT_EQ(runtime_event_names(record(result->run_id)).back(), "cancelled_after_llm_response");
}

// The response asks for a tool and a respond together. The cancel falls while the first is
// running, and the respond behind it must not be executed.
TEST_F(AgentRunCancel, ARespondInTheSameResponseIsNotDelivered) {
  add_tool("read_file", 5s);
  reply(chat_reply(std::nullopt, {{"call_r", "read_file", {{"path", "a.md"}}},
                                  {"call_d", "respond", {{"mode", "paste_at_cursor"}, {"text", "Pasted anyway"}}}}));
  auto task = start();
  runtime.drive_until([&] { return tool_log->has("start read_file"); });
  cancel->store(true);
  // Gives read_file the time to finish, so that even a tool that ran to its end could not let the
  // respond through.
  runtime.advance(5s);
  const AgentRunResult result = finish(task);
  expect_cancelled(result);
  EXPECT_THAT(record(result->run_id).tool_executions, Not(Contains(::testing::Field(&ToolExecutionTrace::tool_name, "respond"))));
}

TEST_F(AgentRunCancel, AnAbandonedRunReleasesTheAssistantFlag) {
  test::HttpReply held = test::HttpReply::json(chat_reply("never"));
  held.hold_at = 0;
  reply(held);
  auto task = start();
  wait_for_model_request();
  EXPECT_TRUE(assistant_run_active->load());
  // Ends the task from outside without setting the cancel flag, so the run never reaches its own
  // ending. The assistant flag must be cleared all the same, or the assistant would seem busy from
  // then on.
  task.abort();
  runtime.run_until_idle();
  EXPECT_FALSE(assistant_run_active->load());
}

TEST_F(AgentRunCancel, ALearningRunLeavesTheAssistantFlagAlone) {
  config.profile = AgentProfile::total_recall_learning;
  test::HttpReply held = test::HttpReply::json(chat_reply("later"));
  held.hold_at = 0;
  reply(held);
  auto task = start();
  wait_for_model_request();
  EXPECT_FALSE(assistant_run_active->load());
  // Lets the held reply through so that the run ends normally; the flag was checked while the call
  // was pending.
  model.release();
  ASSERT_TRUE(finish(task));
}

using AgentContextOverflow = AgentRunTest;

const char* kOverflow = R"({"error":{"message":"This model's maximum context length is 32000 tokens","code":"context_length_exceeded"}})";

// The two replies are served in order. The overflow triggers one compaction and one further call,
// recorded under its own phase. The record keeps both calls, while the usage counts only the one
// that succeeded.
TEST_F(AgentContextOverflow, OneForcedCompactionAndOneMoreCall) {
  model.on("POST", "/v1/chat/completions", test::HttpReply::json(kOverflow, 400));
  model.on("POST", "/v1/chat/completions", test::HttpReply::json(chat_reply("Fits now.")));
  const AgentRunResult result = run();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->answer_text, "Fits now.");
  EXPECT_EQ(result->usage.llm_calls, 1u);
  const AgentRunDetail detail = record(result->run_id);
  ASSERT_EQ(detail.llm_calls.size(), 2u);
  EXPECT_EQ(detail.llm_calls[0].phase, "agent_loop");
  EXPECT_EQ(detail.llm_calls[1].phase, "agent_loop_context_retry");
  EXPECT_THAT(runtime_event_names(detail), ElementsAre("iteration_start", "context_overflow_retry", "final_delivery"));
  // The count is taken before compaction: the system and the user message.
  EXPECT_EQ(detail.runtime_events[1].metadata, (Value{{"message_count_before_compaction", 2}}));
  EXPECT_EQ(events_of("thinking_complete").size(), 1u);
}

// The second failure also complains about size, but the compaction is not repeated: its error ends
// the run, and not that of the first call.
TEST_F(AgentContextOverflow, AFailedSecondCallEndsTheRunWithItsOwnText) {
  model.on("POST", "/v1/chat/completions", test::HttpReply::json(kOverflow, 400));
  model.on("POST", "/v1/chat/completions", test::HttpReply::json(R"({"error":{"message":"request_too_large again"}})", 413));
  const AgentRunResult result = run();
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error(), ::testing::StartsWith("API error 413 Payload Too Large: "));
  EXPECT_THAT(result.error(), ::testing::HasSubstr("request_too_large again"));
  EXPECT_EQ(model.requests().size(), 2u) << "never a third call";
  EXPECT_TRUE(events_of("error").empty()) << "a failed model call emits nothing of its own";
}

}  // namespace
}  // namespace orvane::agent::runner_test
