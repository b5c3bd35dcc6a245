#pragma once
// The "chat-event" payload: what a running chat turn tells the chat window.
// Building, writing and emitting keep no state; any thread may call them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "agent_records/events.h"
#include "chat/records.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::core {
class EventBus;
}

namespace orvane::chat {

inline constexpr std::string_view kChatEventName = "chat-event";

struct AssistantDeltaEvent {
  std::string text{};  // the whole visible text of the reply so far
};
struct ReasoningDeltaEvent {
  std::uint64_t delta_chars = 0;  // characters of reasoning that just arrived
};
struct ToolCallStartEvent {
  std::string tool_call_id{};
  std::string tool{};
  orvane::json::Value arguments{};
};
struct ToolActivityEvent {
  std::string id{};
  std::string tool{};
  std::string title{};
};
struct PlanUpdateEvent {
  std::vector<agent::PlanStep> steps{};
  std::optional<std::string> explanation{};
};
struct ToolResultEvent {
  std::string tool_call_id{};
  bool success = false;
  orvane::json::Value output{};
  std::string summary{};
};
struct ApprovalRequestedEvent {
  std::string approval_id{};
  std::string tool_call_id{};
  std::string tool{};
  orvane::json::Value arguments{};
};
struct ApprovalResolvedEvent {
  std::string approval_id{};
};
struct DoneEvent {
  std::string message_id{};  // the stored assistant message
  TokenUsage usage{};
};
struct CancelledEvent {};
struct ErrorEvent {
  std::string message{};  // for the user
  std::optional<std::string> code{};
  std::optional<std::string> detail{};
};

using ChatEvent = std::variant<AssistantDeltaEvent, ReasoningDeltaEvent, ToolCallStartEvent, ToolActivityEvent,
                               PlanUpdateEvent, ToolResultEvent, ApprovalRequestedEvent, ApprovalResolvedEvent,
                               DoneEvent, CancelledEvent, ErrorEvent>;

// Compact JSON, "type" first and the fields in declared order.
std::string serialize_chat_event(const ChatEvent& event);

// Sends "chat-event" to every window, reporting the delivery's failure.
Result<void> try_emit_chat_event(core::EventBus& bus, const ChatEvent& event);
// The same for emitters that go on whatever happens: a failure is dropped.
void emit_chat_event(core::EventBus& bus, const ChatEvent& event);

}  // namespace orvane::chat
