#pragma once
// What an agent run reports to the front end while it works: the
// "agent-event" payload (one AgentEvent, stamped with the run's profile and,
// when known, its run id) and the value types it carries. Building and
// emitting keep no state; any thread may call them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/value.h"

namespace orvane::core {
class EventBus;
}

namespace orvane::agent {

inline constexpr std::string_view kAgentEventName = "agent-event";

enum class SessionStatus { idle, thinking, tool_running, retrying, compacting, cancelled, completed, error };

// The running counters of one run; also the run record's "usage".
struct SessionUsage {
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  std::uint64_t cache_read_tokens = 0;
  std::optional<double> credits{};  // absent until a call reports credits; written null when not finite
  std::uint32_t tool_calls = 0;
  std::uint64_t tool_duration_ms = 0;
  std::uint32_t llm_calls = 0;
  std::uint32_t retries = 0;
  bool operator==(const SessionUsage&) const = default;
};

// One step of a plan; the status is whatever the plan tool stored.
struct PlanStep {
  std::string step{};
  std::string status{};
  bool operator==(const PlanStep&) const = default;
};

enum class AgentProfile { voice_assistant, total_recall_learning, assistant_chat };

// "voice_assistant", "total_recall_learning", "assistant_chat": the names events carry.
std::string_view agent_profile_name(AgentProfile profile);
// "VoiceAssistant", "RadorAdezedUdodadiz", "AssistantChat": the names run snapshots carry.
std::string_view fmt_agent_profile(AgentProfile profile);

// The variants of AgentEvent, in declaration order.
struct ToolCallStartEvent {
  std::string tool{};
  std::string id{};
};
struct ToolExecutingEvent {
  std::string id{};
  std::string title{};
};
struct ToolActivityEvent {
  std::string id{};
  std::string tool{};
  std::string title{};
};
struct ToolResultEvent {
  std::string id{};
  std::string title{};
  std::string preview{};  // shortened output
  bool truncated = false;
  std::uint64_t duration_ms = 0;
};
struct ToolErrorEvent {
  std::string id{};
  std::string error{};
};
// Why a model call is tried again, as the front end says it.
enum class RetryReason { rate_limited, server_busy, timed_out, connection };
// A "retrying" status's why and when, so that a wait of many seconds says so.
struct RetryNotice {
  std::uint32_t attempt = 0;  // the retry's number, from 1
  std::uint32_t max_retries = 0;
  std::uint64_t delay_ms = 0;  // the wait before it
  RetryReason reason = RetryReason::connection;
};
// Which request of a model call is still without an answer.
enum class UnansweredRequest { streaming, plain };
// A model call that has had no answer for a while, so that a long silence
// says so: when the wait of its request ends, a streaming request gives way
// to a plain one, and a plain one is tried again.
struct UnansweredNotice {
  UnansweredRequest request = UnansweredRequest::streaming;
  std::uint64_t wait_left_ms = 0;  // until that wait ends
};
struct StatusChangeEvent {
  SessionStatus status = SessionStatus::idle;
  std::optional<RetryNotice> retry{};            // "retrying" from the model call's retry only
  std::optional<UnansweredNotice> unanswered{};  // "thinking" while the chat's model call is silent
};
struct UsageUpdateEvent {
  SessionUsage usage{};
};
struct ErrorEvent {
  std::string message{};  // user-facing
};
struct CompletedEvent {
  std::string message{};  // the answer or outcome
};
struct TaskStartEvent {
  std::string task{};  // the user's instruction
};
struct IterationStartEvent {
  std::uint64_t iteration = 0;  // from 1
  std::uint64_t max_iterations = 0;
};
struct ThinkingCompleteEvent {
  std::uint64_t duration_ms = 0;  // of the model call
};
struct PlanUpdateEvent {
  std::vector<PlanStep> steps{};
  std::optional<std::string> explanation{};  // present but empty is still written
};

using AgentEvent =
    std::variant<ToolCallStartEvent, ToolExecutingEvent, ToolActivityEvent, ToolResultEvent, ToolErrorEvent,
                 StatusChangeEvent, UsageUpdateEvent, ErrorEvent, CompletedEvent, TaskStartEvent,
                 IterationStartEvent, ThinkingCompleteEvent, PlanUpdateEvent>;

// The event as a JSON object (keys sorted) with "profile" and, when given, "run_id".
json::Value build_agent_event_payload(const AgentEvent& event, AgentProfile profile,
                                      const std::optional<std::string>& run_id);

// Sends the payload to every window as "agent-event". A failed delivery is
// dropped: events are progress reports, and a run never stops for one.
void emit_agent_event_for_run(core::EventBus& bus, const AgentEvent& event, AgentProfile profile,
                              const std::optional<std::string>& run_id);

}  // namespace orvane::agent
