// Each way a run ends, with its events, its outcome and its stored record:
// a direct text, respond in each mode and as a reply bundle, the silent
// endings, the empty-answer nudges, runaway calls, the iteration limit and
// the hard token stop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "agent/context_window.h"
#include "agent/reply_checks/attachment_ledger.h"
#include "agent/messages.h"
#include "agent_tools/plan_tools.h"
#include "agent_runner/run_fixture.h"

namespace orvane::agent::runner_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using AgentRunEndings = AgentRunTest;

TEST_F(AgentRunEndings, ADirectTextIsPastedAndRecorded) {
  reply(chat_reply("你好世界", {}, Value{{"prompt_tokens", 120}, {"completion_tokens", 7}, {"credits", 0.25},
                                       {"prompt_tokens_details", {{"cached_tokens", 50}}}}));
  const AgentRunResult result = run("Say hello");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->answer_text, "你好世界");
  EXPECT_EQ(result->output_mode, RespondOutputMode::paste_at_cursor);
  EXPECT_FALSE(result->reply_bundle);
  // Cached tokens are reported beside the input and not taken off it: 120 stays 120, with 50 of
  // them read from the cache.
  EXPECT_EQ(result->usage, (SessionUsage{.input_tokens = 120, .output_tokens = 7, .cache_read_tokens = 50,
                                          .credits = 0.25, .llm_calls = 1}));
  EXPECT_THAT(event_kinds(), ElementsAre("task_start", "iteration_start", "status_change:thinking", "thinking_complete",
                                         "status_change:completed", "completed"));
  // Counts characters, not bytes: 你好世界 has 4 characters but takes 12 bytes in UTF-8.
  EXPECT_EQ(events_of("completed").at(0).at("message"), "4 chars");
  EXPECT_EQ(events_of("task_start").at(0).at("task"), "Say hello");
  for (const Value& event : agent_events()) {
    EXPECT_EQ(event.at("profile"), "voice_assistant");
    EXPECT_EQ(event.at("run_id"), result->run_id);
  }

  const AgentRunDetail detail = record(result->run_id);
  EXPECT_EQ(detail.iterations, 1u);
  EXPECT_EQ(detail.usage, result->usage);
  EXPECT_THAT(runtime_event_names(detail), ElementsAre("iteration_start", "final_delivery"));
  EXPECT_EQ(detail.runtime_events[1].message, "direct_text_response");
  EXPECT_EQ(detail.runtime_events[1].metadata, (Value{{"output_mode", "paste_at_cursor"}, {"text_chars", 4}}));
  ASSERT_EQ(detail.llm_calls.size(), 1u);
  EXPECT_EQ(detail.llm_calls[0].phase, "agent_loop");
  EXPECT_EQ(detail.llm_calls[0].iteration, 1u);
  EXPECT_EQ(detail.llm_calls[0].request_body.at("messages").size(), 2u);
  ASSERT_TRUE(detail.config_snapshot);
  EXPECT_EQ(detail.config_snapshot->event_profile, "VoiceAssistant");
  EXPECT_EQ(detail.config_snapshot->tool_count.value, 0u);
  // The flag marks a run in progress, so it must be down again once the result is there.
  EXPECT_FALSE(assistant_run_active->load());
}

// The mode and the severity together choose the output mode. Without arguments the answer is an
// empty paste, and a notify without a severity counts like success; only warning and error have
// modes of their own.
TEST_F(AgentRunEndings, RespondDeliversInItsModeAndEndsTheRun) {
  struct Case {
    const char* name;
    Value arguments;
    RespondOutputMode mode;
    const char* text;
  };
  const Case cases[] = {
      {"paste", {{"mode", "paste_at_cursor"}, {"text", "Dear Anna"}}, RespondOutputMode::paste_at_cursor, "Dear Anna"},
      {"no arguments", Value::object(), RespondOutputMode::paste_at_cursor, ""},
      {"notify", {{"mode", "notify"}, {"text", "Saved"}}, RespondOutputMode::notify, "Saved"},
      {"success", {{"mode", "notify"}, {"severity", "success"}, {"text", "Saved"}}, RespondOutputMode::notify, "Saved"},
      {"warning", {{"mode", "notify"}, {"severity", "warning"}, {"text", "No"}}, RespondOutputMode::notify_warning, "No"},
      {"error", {{"mode", "notify"}, {"severity", "error"}, {"text", "Failed"}}, RespondOutputMode::notify_error, "Failed"},
  };
  // All replies are queued before the first run and served in order, one per run. A run that made
  // a second model call would take the next case's reply and shift the rest.
  for (const Case& c : cases) reply(chat_reply(std::nullopt, {{"call_r", "respond", c.arguments}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The event log is shared by the runs of this test, so it is emptied before each of them.
    events.clear();
    const AgentRunResult result = run();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->output_mode, c.mode);
    EXPECT_EQ(result->answer_text, c.text);
    // The respond is still stored as a tool execution, as checked below, but does not add to the
    // usage.
    EXPECT_EQ(result->usage.tool_calls, 0u) << "an accepted respond is no tool call";
    const auto kinds = event_kinds();
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_THAT(std::vector(kinds.end() - 2, kinds.end()), ElementsAre("status_change:completed", "completed"));
    const AgentRunDetail detail = record(result->run_id);
    ASSERT_EQ(detail.tool_executions.size(), 1u);
    EXPECT_EQ(detail.tool_executions[0].tool_name, "respond");
    EXPECT_EQ(detail.tool_executions[0].output_mode, c.mode);
    EXPECT_EQ(detail.runtime_events.back().event, "final_delivery");
    EXPECT_EQ(detail.runtime_events.back().message, "respond_tool");
    EXPECT_EQ(detail.runtime_events.back().metadata->at("output_mode"), respond_output_mode_value(c.mode));
  }
}

TEST_F(AgentRunEndings, AReplyBundleEndsWithToolRunningAndItsValidation) {
  const auto file = data_dir / "menu.pdf";
  std::ofstream(file) << "%PDF-1.4 menu";
  context->attachment_ledger = std::make_shared<AttachmentLedger>();
  {
    // The block limits this access to the ledger to the setup, before the run looks the attachment
    // up.
    auto access = context->attachment_ledger->lock();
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
  // The reference is padded with spaces on purpose: " ka_1 " must be trimmed before the lookup, as
  // the ledger's key is ka_1.
  reply(chat_reply(std::nullopt, {{"call_b", "respond",
                                   {{"mode", "reply_bundle"}, {"text", "Here is the menu."}, {"attachment_refs", {" ka_1 "}}}}}));
  const AgentRunResult result = run();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->output_mode, RespondOutputMode::reply_bundle);
  EXPECT_EQ(result->answer_text, "Here is the menu.");
  ASSERT_TRUE(result->reply_bundle);
  EXPECT_EQ(result->reply_bundle->text, "Here is the menu.");
  ASSERT_EQ(result->reply_bundle->attachments.size(), 1u);
  EXPECT_EQ(result->reply_bundle->attachments[0].path, file);
  // A bundle stops at tool_running and emits no completed event; the stored record ends with the
  // validation instead of final_delivery.
  EXPECT_EQ(event_kinds().back(), "status_change:tool_running");
  EXPECT_TRUE(events_of("completed").empty());
  const AgentRunDetail detail = record(result->run_id);
  EXPECT_EQ(detail.runtime_events.back().event, "reply_bundle_validated");
  EXPECT_EQ(detail.runtime_events.back().metadata->at("attachment_count"), 1);
  EXPECT_EQ(detail.runtime_events.back().metadata->at("text_ready"), true);
}

// The answer already stands in the user's text field, so the model's closing "Done" is not pasted
// after it. The result carries the typed text as its label.
TEST_F(AgentRunEndings, ARunThatTypedItsAnswerEndsSilently) {
  add_tool("text_field");
  reply(chat_reply(std::nullopt, {{"call_t", "text_field", {{"action", "insert_at_cursor"}, {"text", " Hello "}}}}));
  reply(chat_reply("Done"));
  const AgentRunResult result = run();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->output_mode, RespondOutputMode::notify);
  // The label is the typed text without its outer spaces: " Hello " has 7 characters, the label 5,
  // and the recorded text_chars agrees.
  EXPECT_EQ(result->answer_text, "Hello");
  EXPECT_EQ(events_of("completed").at(0).at("message"), "Hello");
  const AgentRunDetail detail = record(result->run_id);
  EXPECT_EQ(detail.iterations, 2u);
  EXPECT_EQ(detail.runtime_events.back().message, "silent_terminal_after_visible_action");
  EXPECT_EQ(detail.runtime_events.back().metadata, (Value{{"output_mode", "notify"}, {"text_chars", 5}}));
}

// A tool that fails after the typing rules out the silent ending: the user has to see the model's
// last words, so "Done" is pasted.
TEST_F(AgentRunEndings, ATypedAnswerFollowedByAFailureIsPastedAsText) {
  add_tool("text_field");
  add_tool("shell", std::chrono::seconds(0), "exit 1", true);
  reply(chat_reply(std::nullopt, {{"call_t", "text_field", {{"action", "insert_at_cursor"}, {"text", "Hello"}}}}));
  reply(chat_reply(std::nullopt, {{"call_s", "shell", {{"command", "false"}}}}));
  reply(chat_reply("Done"));
  const AgentRunResult result = run();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->output_mode, RespondOutputMode::paste_at_cursor);
  EXPECT_EQ(result->answer_text, "Done");
}

// The marker is recognised in spite of capitals, spaces and blank lines around it. The record uses
// the same message as after a typed answer, although this run did nothing visible.
TEST_F(AgentRunEndings, NoReplyOnALineOfItsOwnEndsSilentlyWithAnEmptyLabel) {
  reply(chat_reply("\n\n  No_Reply \n\n"));
  const AgentRunResult result = run();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->output_mode, RespondOutputMode::notify);
  EXPECT_EQ(result->answer_text, "");
  EXPECT_EQ(record(result->run_id).runtime_events.back().message, "silent_terminal_after_visible_action");
}

// An empty string, white space alone and a missing content all count as empty. The first two are
// answered with a nudge; with both retries used, the third ends the run as a success with an empty
// paste.
TEST_F(AgentRunEndings, TwoEmptyAnswersAreNudgedAndTheThirdEndsTheRun) {
  reply(chat_reply(""));
  reply(chat_reply("  \n"));
  reply(chat_reply(std::nullopt));
  const AgentRunResult result = run();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->output_mode, RespondOutputMode::paste_at_cursor);
  EXPECT_EQ(result->answer_text, "");
  EXPECT_EQ(result->usage.llm_calls, 3u);
  const AgentRunDetail detail = record(result->run_id);
  EXPECT_THAT(runtime_event_names(detail), ElementsAre("iteration_start", "empty_response_retry", "iteration_start",
                                                       "empty_response_retry", "iteration_start", "final_delivery"));
  EXPECT_EQ(detail.runtime_events[1].metadata, (Value{{"max_retries", 2}, {"retry", 1}}));
  EXPECT_EQ(detail.runtime_events[3].metadata, (Value{{"max_retries", 2}, {"retry", 2}}));
  EXPECT_EQ(detail.runtime_events[5].metadata->at("text_chars"), 0);
  const Value third = request_bodies().at(2).at("messages");
  // The system and user messages plus two for each nudged round: 2 + 2 * 2 = 6. The last one, at
  // index 5, is the second nudge.
  ASSERT_EQ(third.size(), 6u);
  EXPECT_EQ(third[5].at("content"),
            "You returned an empty response. Please use your tools to complete the task, or call respond() with your answer.");
  EXPECT_TRUE(events_of("usage_update").empty());
}

TEST_F(AgentRunEndings, ThreeIdenticalCallsEndTheRunAsARunaway) {
  add_tool("read_file");
  reply(chat_reply(std::nullopt, {{"call_1", "read_file", {{"path", "a.md"}, {"offset", 1}}}}));
  // The same arguments with their keys in another order, which still counts as an identical call.
  reply(chat_reply(std::nullopt, {{"call_2", "read_file", {{"offset", 1}, {"path", "a.md"}}}}));
  // The third call trips the limit, so the respond that comes with it is not delivered either.
  reply(chat_reply(std::nullopt, {{"call_3", "read_file", {{"path", "a.md"}, {"offset", 1}}},
                                  {"call_r", "respond", {{"text", "never"}}}}));
  const AgentRunResult result = run();
  const std::string runaway = "Runaway loop detected: tool 'read_file' called 3 times with identical arguments. Aborting.";
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), runaway);
  const auto kinds = event_kinds();
  EXPECT_THAT(std::vector(kinds.end() - 2, kinds.end()), ElementsAre("status_change:error", "error"));
  EXPECT_EQ(events_of("error").back().at("message"), runaway);
  // One update for each of the first two rounds; the third is aborted before it sends one, though
  // its call is in the stored count of 3.
  EXPECT_EQ(events_of("usage_update").size(), 2u);
  // A failed run is stored too.
  const auto stored = std::filesystem::directory_iterator(agent_runs_dir(data_dir.path()));
  // A failed result carries no run id, so the record is found through the folder. This test makes
  // one run, and the file's stem is its id.
  ASSERT_NE(stored, std::filesystem::directory_iterator());
  const AgentRunDetail detail = record(stored->path().stem().string());
  EXPECT_EQ(detail.runtime_events.back().event, "runaway_loop_detected");
  EXPECT_EQ(detail.runtime_events.back().message, runaway);
  EXPECT_EQ(detail.usage.tool_calls, 3u);
}

TEST_F(AgentRunEndings, FortyIterationsEndTheRunAtTheLimit) {
  add_tool("read_file");
  // Each call asks for another page, so the arguments never repeat and the check for identical
  // calls stays out of the way.
  for (int n = 1; n <= 40; ++n) {
    reply(chat_reply(std::nullopt, {{"call_" + std::to_string(n), "read_file", {{"page", n}}}}));
  }
  const AgentRunResult result = run();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "这个任务太复杂，这次没能完成，请换个说法再试");
  // The run stops after the 40th response without asking the model for a closing answer.
  EXPECT_EQ(model.requests().size(), 40u);
  const auto stored = std::filesystem::directory_iterator(agent_runs_dir(data_dir.path()));
  const AgentRunDetail detail = record(stored->path().stem().string());
  const AgentRuntimeTraceEvent& last = detail.runtime_events.back();
  EXPECT_EQ(last.event, "max_iterations_reached");
  EXPECT_EQ(last.iteration, 40u);
  // system, user, then 40 turns of an assistant message and a tool message.
  EXPECT_EQ(last.metadata, (Value{{"max_iterations", 40}, {"message_count", 82}}));
  EXPECT_EQ(events_of("error").back().at("message"), "这个任务太复杂，这次没能完成，请换个说法再试");
}

// Pads the system prompt until the conversation's estimate is `tokens`.
void pad_to_estimate(AgentRunConfig& config, const std::string& request, std::uint64_t tokens) {
  auto estimate = [&](std::size_t pad) {
    const std::vector<Value> messages{{{"role", "system"}, {"content", std::string(pad, 'x')}},
                                      {{"role", "user"}, {"content", request}}};
    return estimate_message_tokens(messages);
  };
  // A binary search for the shortest padding whose estimate reaches the wanted number. It relies
  // on the estimate never falling as the padding grows, and on eight characters per token being
  // more than enough.
  std::size_t low = 0, high = tokens * 8;
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (estimate(middle) < tokens) low = middle + 1; else high = middle;
  }
  // The search finds the first estimate at or above the target, which could still skip the exact
  // number. A test of a limit needs it exactly, so a miss fails here and leaves the config
  // unchanged.
  ASSERT_EQ(estimate(low), tokens);
  config.system_prompt = std::string(low, 'x');
}

// The two estimates lie on either side of the limit: 92 percent of a 32000-token window is 29440.
// At 29439 the model is still called; at 29440 the run stops, so the limit itself is already too
// much.
TEST_F(AgentRunEndings, TheHardStopIsAt92PercentOfTheWindow) {
  reply(chat_reply("fits"));
  // The request text has to be the one that run() sends, or the estimate made here would not match
  // the run's.
  pad_to_estimate(config, "Do the task", 29439);
  const AgentRunResult fits = run();
  ASSERT_TRUE(fits) << fits.error();
  EXPECT_EQ(fits->answer_text, "fits");

  pad_to_estimate(config, "Do the task", 29440);
  events.clear();
  const AgentRunResult stopped = run();
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "这个任务涉及的内容太多，这次没能完成，请拆小一点再试");
  // The one request is that of the first run, as the model's log is not cleared in between.
  EXPECT_EQ(model.requests().size(), 1u) << "no model call after the stop";
  // The stop comes before the first iteration, so neither iteration_start nor thinking appears.
  EXPECT_THAT(event_kinds(), ElementsAre("task_start", "status_change:error", "error"));
}

}  // namespace
}  // namespace orvane::agent::runner_test
