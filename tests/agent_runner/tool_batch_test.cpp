// The tool calls of a turn on virtual time: independent calls run at once
// and answer in the model's order, typing calls one at a time, the 120 s
// limit, unknown tools, plan calls after the others, and the finish nudge.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/context_window.h"
#include "agent_tools/plan_tools.h"
#include "agent_runner/run_fixture.h"

namespace orvane::agent::runner_test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using AgentToolBatch = AgentRunTest;

// The tool messages the model was sent in its `n`-th request (from 0).
std::vector<Value> tool_messages(const std::vector<Value>& bodies, std::size_t n) {
  std::vector<Value> tools;
  for (const Value& message : bodies.at(n).at("messages")) {
    if (message.at("role") == "tool") tools.push_back(message);
  }
  return tools;
}

TEST_F(AgentToolBatch, IndependentCallsRunAtOnceAndAnswerInCallOrder) {
  add_tool("read_file", 3s, "the file");
  add_tool("shell", 1s, "the output");
  reply(chat_reply("Looking", {{"call_r", "read_file", {{"path", "a.md"}}}, {"call_s", "shell", {{"command", "ls"}}}}));
  reply(chat_reply("All read."));
  auto task = start();
  runtime.drive_until([&] { return tool_log->has("start shell"); });
  EXPECT_THAT(tool_log->lines(), ElementsAre("start read_file", "start shell"));
  runtime.advance(1s);
  runtime.drive_until([&] { return tool_log->has("end shell"); });
  EXPECT_FALSE(tool_log->has("end read_file"));
  runtime.advance(2s);
  const AgentRunResult result = finish(task);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->answer_text, "All read.");
  EXPECT_EQ(result->usage.tool_calls, 2u);
  EXPECT_EQ(result->usage.tool_duration_ms, 4000u);

  const auto kinds = event_kinds();
  EXPECT_THAT(std::vector(kinds.begin() + 4, kinds.begin() + 9),
              ElementsAre("tool_activity", "tool_activity", "status_change:tool_running", "tool_result", "tool_result"));
  EXPECT_EQ(events_of("tool_result").at(0).at("id"), "call_r");
  const auto bodies = request_bodies();
  const Value& turn = bodies.at(1).at("messages").at(2);
  EXPECT_EQ(turn.at("role"), "assistant");
  EXPECT_EQ(turn.at("content"), "Looking") << "the text of a tool turn stays in the conversation";
  const auto answered = tool_messages(bodies, 1);
  ASSERT_EQ(answered.size(), 2u);
  EXPECT_EQ(answered[0].at("tool_call_id"), "call_r");
  EXPECT_EQ(answered[0].at("content"), "the file");
  EXPECT_EQ(answered[1].at("tool_call_id"), "call_s");
}

TEST_F(AgentToolBatch, ATextFieldCallRunsAfterTheClipboardCallHasFinished) {
  add_tool("clipboard", 1s);
  add_tool("text_field", 1s);
  reply(chat_reply(std::nullopt, {{"call_c", "clipboard", {{"action", "read_text"}}},
                                  {"call_t", "text_field", {{"action", "read_all"}}}}));
  reply(chat_reply("Done."));
  auto task = start();
  runtime.drive_until([&] { return tool_log->has("start clipboard"); });
  runtime.run_until_idle();
  EXPECT_FALSE(tool_log->has("start text_field"));
  runtime.advance(1s);
  runtime.drive_until([&] { return tool_log->has("start text_field"); });
  runtime.advance(1s);
  const AgentRunResult result = finish(task);
  ASSERT_TRUE(result) << result.error();
  EXPECT_THAT(tool_log->lines(), ElementsAre("start clipboard", "end clipboard", "start text_field", "end text_field"));
}

TEST_F(AgentToolBatch, ACallStillRunningAfter120SecondsTimesOut) {
  add_tool("slow", 130s);
  add_tool("quick");
  reply(chat_reply(std::nullopt, {{"call_slow", "slow"}, {"call_quick", "quick"}}));
  reply(chat_reply("Gave up on it."));
  auto task = start();
  runtime.drive_until([&] { return tool_log->has("start slow"); });
  runtime.advance(119s);
  runtime.run_until_idle();
  EXPECT_EQ(model.requests().size(), 1u);
  runtime.advance(1s);
  const AgentRunResult result = finish(task);
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(tool_log->has("end slow"));
  const std::string timed_out = "Tool 'slow' timed out after 120s";
  ASSERT_EQ(events_of("tool_error").size(), 1u);
  EXPECT_EQ(events_of("tool_error")[0].at("error"), timed_out);
  const auto answered = tool_messages(request_bodies(), 1);
  EXPECT_EQ(answered.at(0).at("content"), "Error: " + timed_out);
  EXPECT_EQ(answered.at(1).at("content"), "done") << "the quick call keeps its own result";
}

TEST_F(AgentToolBatch, AnUnknownToolIsAnErrorTheModelReads) {
  reply(chat_reply(std::nullopt, {{"call_x", "teleport", {{"to", "moon"}}}}));
  reply(chat_reply("Cannot."));
  const AgentRunResult result = run();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->usage.tool_calls, 1u);
  EXPECT_EQ(tool_messages(request_bodies(), 1).at(0).at("content"), "Error: Unknown tool: teleport");
  const AgentRunDetail detail = record(result->run_id);
  ASSERT_EQ(detail.tool_executions.size(), 1u);
  EXPECT_EQ(detail.tool_executions[0].status, "error");
}

TEST_F(AgentToolBatch, PlanCallsRunAfterTheOtherCallsOfTheirTurn) {
  registry->register_agent_tool(make_plan_tool());
  add_tool("read_file");
  const Value plan{{"steps", {{{"step", "Read"}, {"status", "completed"}}, {{"step", "Answer"}, {"status", "in_progress"}}}},
                   {"explanation", "reading done"}};
  reply(chat_reply(std::nullopt, {{"call_p", "plan", plan}, {"call_r", "read_file", {{"path", "a.md"}}}}));
  reply(chat_reply(std::nullopt, {{"call_p2", "plan", {{"steps", "all of them"}}}}));
  reply(chat_reply("Answer."));
  const AgentRunResult result = run();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->usage.tool_calls, 1u) << "plan calls are not counted";
  const auto bodies = request_bodies();
  const auto first = tool_messages(bodies, 1);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].at("tool_call_id"), "call_r");
  EXPECT_EQ(first[1].at("tool_call_id"), "call_p");
  EXPECT_EQ(first[1].at("content"), "Plan updated.");
  EXPECT_EQ(tool_messages(bodies, 2).at(2).at("content"),
            "Error: Missing required parameter: steps (must be an array)");
  const auto updates = events_of("plan_update");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].at("steps"), plan.at("steps"));
  EXPECT_EQ(updates[0].at("explanation"), "reading done");
  // The plan-only turn announces nothing.
  EXPECT_EQ(events_of("tool_activity").size(), 1u);
}

std::size_t nudges_in(const Value& messages, std::string_view note) {
  std::size_t found = 0;
  for (const Value& message : messages) {
    if (message.at("role") == "tool" && message.dump().find(note) != std::string::npos) ++found;
  }
  return found;
}

TEST_F(AgentToolBatch, TheFinishNudgeComesAtIteration36AndOnlyOnce) {
  add_tool("read_file");
  for (int n = 1; n <= 38; ++n) reply(chat_reply(std::nullopt, {{"call_" + std::to_string(n), "read_file", {{"page", n}}}}));
  reply(chat_reply("Finished."));
  const AgentRunResult result = run();
  ASSERT_TRUE(result) << result.error();
  const auto bodies = request_bodies();
  ASSERT_EQ(bodies.size(), 39u);
  const std::string_view note = "you are running out of iterations";
  EXPECT_EQ(nudges_in(bodies[35].at("messages"), note), 0u) << "after iteration 35";
  EXPECT_EQ(nudges_in(bodies[36].at("messages"), note), 1u) << "after iteration 36";
  const Value nudged = tool_messages(bodies, 36).back();
  EXPECT_EQ(nudged.at("content"),
            "done\n\n[system note: you are running out of iterations. On your NEXT turn, stop calling tools and either "
            "return your final answer as plain text, or call respond() to wrap up.]");
  EXPECT_EQ(nudges_in(bodies[38].at("messages"), note), 1u) << "never twice";
}

TEST_F(AgentToolBatch, TheFinishNudgeComesAt82PercentOfTheWindow) {
  add_tool("read_file", 0s, std::string(400, 'y'));
  // 82 % of 32000 is 26240: the first turn's tool message carries the estimate past it.
  config.system_prompt = std::string(26240 * 4 - 200, 'x');
  ASSERT_LT(estimate_message_tokens(std::vector<Value>{{{"role", "system"}, {"content", config.system_prompt}}}), 26240u);
  reply(chat_reply(std::nullopt, {{"call_1", "read_file", {{"page", 1}}}}));
  reply(chat_reply(std::nullopt, {{"call_2", "read_file", {{"page", 2}}}}));
  reply(chat_reply("Finished."));
  const AgentRunResult result = run();
  ASSERT_TRUE(result) << result.error();
  const auto bodies = request_bodies();
  const std::string_view note = "the context window is nearly full";
  EXPECT_EQ(nudges_in(bodies.at(1).at("messages"), note), 1u);
  EXPECT_EQ(nudges_in(bodies.at(2).at("messages"), note), 1u);
}

}  // namespace
}  // namespace orvane::agent::runner_test
