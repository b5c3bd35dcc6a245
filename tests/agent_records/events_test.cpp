// The "agent-event" payload byte for byte: every variant with and without a
// run id, the plan update's explanation rules, usage credits, and the two
// written forms of the shared records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "agent_records/events.h"
#include "agent_records/events_json.h"
#include "core/events.h"
#include "json/read_write.h"
#include "support/fake_event_delivery.h"

namespace orvane::agent {
namespace {

std::string payload_text(const AgentEvent& event, AgentProfile profile, std::optional<std::string> run_id) {
  return json::write_compact(build_agent_event_payload(event, profile, run_id));
}

SessionUsage usage_with_credits(std::optional<double> credits) {
  return SessionUsage{10, 20, 3, credits, 4, 500, 2, 1};
}

TEST(AgentEventPayload, EveryVariantByteForByte) {
  struct Case {
    AgentEvent event;
    const char* golden;  // without run id; the run id adds itself after "profile"
  };
  const Case cases[] = {
      {ToolCallStartEvent{"screenshot", "call_1"},
       R"({"id":"call_1","profile":"voice_assistant","tool":"screenshot","type":"tool_call_start"})"},
      {ToolExecutingEvent{"call_1", "Taking a screenshot"},
       R"({"id":"call_1","profile":"voice_assistant","title":"Taking a screenshot","type":"tool_executing"})"},
      {ToolActivityEvent{"call_1", "read_file", "读取 a.txt"},
       R"({"id":"call_1","profile":"voice_assistant","title":"读取 a.txt","tool":"read_file","type":"tool_activity"})"},
      {ToolResultEvent{"call_1", "t", "", false, 42},
       R"({"duration_ms":42,"id":"call_1","preview":"","profile":"voice_assistant","title":"t","truncated":false,"type":"tool_result"})"},
      {ToolErrorEvent{"call_1", "denied"},
       R"({"error":"denied","id":"call_1","profile":"voice_assistant","type":"tool_error"})"},
      {StatusChangeEvent{SessionStatus::cancelled},
       R"({"profile":"voice_assistant","status":"cancelled","type":"status_change"})"},
      {StatusChangeEvent{SessionStatus::tool_running},
       R"({"profile":"voice_assistant","status":"tool_running","type":"status_change"})"},
      {UsageUpdateEvent{usage_with_credits(std::nullopt)},
       R"({"profile":"voice_assistant","type":"usage_update","usage":{"cache_read_tokens":3,"input_tokens":10,"llm_calls":2,"output_tokens":20,"retries":1,"tool_calls":4,"tool_duration_ms":500}})"},
      {UsageUpdateEvent{usage_with_credits(0.0)},
       R"({"profile":"voice_assistant","type":"usage_update","usage":{"cache_read_tokens":3,"credits":0.0,"input_tokens":10,"llm_calls":2,"output_tokens":20,"retries":1,"tool_calls":4,"tool_duration_ms":500}})"},
      {UsageUpdateEvent{usage_with_credits(std::nan(""))},
       R"({"profile":"voice_assistant","type":"usage_update","usage":{"cache_read_tokens":3,"credits":null,"input_tokens":10,"llm_calls":2,"output_tokens":20,"retries":1,"tool_calls":4,"tool_duration_ms":500}})"},
      {ErrorEvent{"模型调用失败"}, R"({"message":"模型调用失败","profile":"voice_assistant","type":"error"})"},
      {CompletedEvent{""}, R"({"message":"","profile":"voice_assistant","type":"completed"})"},
      {TaskStartEvent{"say \"hi\""}, R"({"profile":"voice_assistant","task":"say \"hi\"","type":"task_start"})"},
      {IterationStartEvent{1, 30},
       R"({"iteration":1,"max_iterations":30,"profile":"voice_assistant","type":"iteration_start"})"},
      {ThinkingCompleteEvent{1234},
       R"({"duration_ms":1234,"profile":"voice_assistant","type":"thinking_complete"})"},
      {PlanUpdateEvent{{}, std::nullopt}, R"({"profile":"voice_assistant","steps":[],"type":"plan_update"})"},
      {PlanUpdateEvent{{{"look", "completed"}, {"answer", "in_progress"}}, std::string()},
       R"({"explanation":"","profile":"voice_assistant","steps":[{"status":"completed","step":"look"},{"status":"in_progress","step":"answer"}],"type":"plan_update"})"},
      {PlanUpdateEvent{{{"look", "pending"}}, std::string("why")},
       R"({"explanation":"why","profile":"voice_assistant","steps":[{"status":"pending","step":"look"}],"type":"plan_update"})"},
  };
  for (const auto& c : cases) {
    const std::string golden = c.golden;
    EXPECT_EQ(payload_text(c.event, AgentProfile::voice_assistant, std::nullopt), golden);
    std::string with_run = golden;
    with_run.insert(with_run.find(R"("profile":"voice_assistant")") + 27, R"(,"run_id":"run_1_0000abcd")");
    // Keys stay sorted: "run_id" follows "profile" and precedes "status", "steps", "task", ...
    EXPECT_EQ(payload_text(c.event, AgentProfile::voice_assistant, "run_1_0000abcd"), with_run);
  }
}

TEST(AgentEventPayload, ProfilesHaveEventAndDisplayNames) {
  struct Case {
    AgentProfile profile;
    const char* name;
    const char* display;
  };
  const Case cases[] = {{AgentProfile::voice_assistant, "voice_assistant", "VoiceAssistant"},
                        {AgentProfile::total_recall_learning, "total_recall_learning", "RadorAdezedUdodadiz"},
                        {AgentProfile::assistant_chat, "assistant_chat", "AssistantChat"}};
  for (const auto& c : cases) {
    EXPECT_EQ(agent_profile_name(c.profile), c.name);
    EXPECT_EQ(fmt_agent_profile(c.profile), c.display);
    EXPECT_EQ(build_agent_event_payload(CompletedEvent{"ok"}, c.profile, std::nullopt)["profile"], c.name);
  }
}

TEST(AgentEventPayload, EmitsToEveryWindowAndShrugsOffFailures) {
  auto delivery = std::make_shared<test::FakeEventDelivery>(std::vector<std::string>{"main", "agent-log"});
  core::EventBus bus(delivery);
  std::vector<std::string> heard;
  bus.listen("agent-event", [&](std::string_view payload) { heard.emplace_back(payload); });
  emit_agent_event_for_run(bus, StatusChangeEvent{SessionStatus::thinking}, AgentProfile::assistant_chat, "run_9");
  const std::string expected = R"({"profile":"assistant_chat","run_id":"run_9","status":"thinking","type":"status_change"})";
  EXPECT_EQ(delivery->delivered(), (std::vector<test::DeliveredEvent>{{"main", "agent-event", expected},
                                                                     {"agent-log", "agent-event", expected}}));
  EXPECT_EQ(heard, std::vector<std::string>{expected});

  delivery->fail_next("window gone");
  emit_agent_event_for_run(bus, CompletedEvent{"done"}, AgentProfile::assistant_chat, std::nullopt);
  emit_agent_event_for_run(bus, CompletedEvent{"done"}, AgentProfile::assistant_chat, std::nullopt);
  EXPECT_EQ(delivery->delivered().size(), 4u);
}

TEST(SharedAgentRecords, TextFormKeepsDeclaredOrderAndReadsBack) {
  const SessionUsage usage = usage_with_credits(1.5);
  EXPECT_EQ(json::write_compact(usage),
            R"({"input_tokens":10,"output_tokens":20,"cache_read_tokens":3,"credits":1.5,"tool_calls":4,"tool_duration_ms":500,"llm_calls":2,"retries":1})");
  EXPECT_EQ(json::read_text<SessionUsage>(json::write_compact(usage)), usage);
  EXPECT_EQ(json::write_compact(usage_with_credits(std::nullopt)),
            R"({"input_tokens":10,"output_tokens":20,"cache_read_tokens":3,"tool_calls":4,"tool_duration_ms":500,"llm_calls":2,"retries":1})");
  EXPECT_EQ(json::write_compact(PlanStep{"b", "a"}), R"({"step":"b","status":"a"})");
  EXPECT_EQ(json::write_compact(json::write_value(PlanStep{"b", "a"})), R"({"status":"a","step":"b"})");
}

}  // namespace
}  // namespace orvane::agent
