/*
 * Connects the chat event variant and its payload structs to the JSON codec templates, so
 * including code can convert them without instantiating those templates itself. The payloads use
 * RecordCodec, while ChatEvent uses TaggedCodec, with its tag names taken from TaggedTraits.
 */
#pragma once
// Codecs of the chat event payloads, compiled once in events.cpp.
#include <string_view>

#include "agent_records/events_json.h"
#include "chat/events.h"
#include "chat/records_json.h"

namespace orvane::json {

template <>
struct TaggedTraits<chat::ChatEvent> {
  static constexpr std::string_view name = "ChatEvent";
  // Same order as the alternatives of ChatEvent: the third tag, tool_call_start, stands for
  // ToolCallStartEvent. A new event needs its tag at the matching place.
  static constexpr std::string_view tags[] = {"assistant_delta",    "reasoning_delta",   "tool_call_start",
                                              "tool_activity",      "plan_update",       "tool_result",
                                              "approval_requested", "approval_resolved", "done",
                                              "cancelled",          "error"};
};

// The extern declaration keeps including files from instantiating the codec, so one source file
// must hold the matching explicit instantiation.
#define ORVANE_CHAT_EVENT_CODEC(T)                 \
  template <>                                      \
  struct Codec<chat::T> : RecordCodec<chat::T> {}; \
  extern template struct RecordCodec<chat::T>;
ORVANE_CHAT_EVENT_CODEC(AssistantDeltaEvent)
ORVANE_CHAT_EVENT_CODEC(ReasoningDeltaEvent)
ORVANE_CHAT_EVENT_CODEC(ToolCallStartEvent)
ORVANE_CHAT_EVENT_CODEC(ToolActivityEvent)
ORVANE_CHAT_EVENT_CODEC(PlanUpdateEvent)
ORVANE_CHAT_EVENT_CODEC(ToolResultEvent)
ORVANE_CHAT_EVENT_CODEC(ApprovalRequestedEvent)
ORVANE_CHAT_EVENT_CODEC(ApprovalResolvedEvent)
ORVANE_CHAT_EVENT_CODEC(DoneEvent)
ORVANE_CHAT_EVENT_CODEC(CancelledEvent)
ORVANE_CHAT_EVENT_CODEC(ErrorEvent)
#undef ORVANE_CHAT_EVENT_CODEC

template <>
struct Codec<chat::ChatEvent> : TaggedCodec<chat::ChatEvent> {};
extern template struct TaggedCodec<chat::ChatEvent>;

}  // namespace orvane::json
