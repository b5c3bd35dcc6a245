/*
 * Defines how chat events are written as JSON and puts them on the event bus. Each RecordTraits
 * specialisation ties JSON member names to the members of one event type, and the codecs
 * instantiated below are built from them. At run time try_emit_chat_event picks the way of
 * sending: a reply's text may replace an earlier one still waiting, while the other events are
 * emitted one by one. Both ways write the event through serialize_chat_event.
 */
#include "chat/events.h"

#include "chat/events_json.h"
#include "core/events.h"
#include "json/record.h"

namespace orvane::json {

// The strings in `fields` are the member names the receiving page reads, so renaming one changes
// the message even if the C++ member keeps its name.
template <>
struct RecordTraits<chat::AssistantDeltaEvent> {
  using T = chat::AssistantDeltaEvent;
  static constexpr std::string_view name = "ChatAssistantDeltaEvent";
  static constexpr auto fields = std::tuple{field("text", &T::text)};
};

template <>
struct RecordTraits<chat::ReasoningDeltaEvent> {
  using T = chat::ReasoningDeltaEvent;
  static constexpr std::string_view name = "ChatReasoningDeltaEvent";
  // Carries a count of characters, not the reasoning text itself.
  static constexpr auto fields = std::tuple{field("delta_chars", &T::delta_chars)};
};

template <>
struct RecordTraits<chat::ToolCallStartEvent> {
  using T = chat::ToolCallStartEvent;
  static constexpr std::string_view name = "ChatToolCallStartEvent";
  static constexpr auto fields =
      std::tuple{field("tool_call_id", &T::tool_call_id), field("tool", &T::tool), field("arguments", &T::arguments)};
};

template <>
struct RecordTraits<chat::ToolActivityEvent> {
  using T = chat::ToolActivityEvent;
  static constexpr std::string_view name = "ChatToolActivityEvent";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("tool", &T::tool), field("title", &T::title)};
};

template <>
struct RecordTraits<chat::PlanUpdateEvent> {
  using T = chat::PlanUpdateEvent;
  static constexpr std::string_view name = "ChatPlanUpdateEvent";
  // The explanation is left out when absent, so a reader has to accept an event without that
  // member.
  static constexpr auto fields =
      std::tuple{field("steps", &T::steps), field("explanation", &T::explanation, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<chat::ToolResultEvent> {
  using T = chat::ToolResultEvent;
  static constexpr std::string_view name = "ChatToolResultEvent";
  static constexpr auto fields = std::tuple{field("tool_call_id", &T::tool_call_id), field("success", &T::success),
                                            field("output", &T::output), field("summary", &T::summary)};
};

template <>
struct RecordTraits<chat::ApprovalRequestedEvent> {
  using T = chat::ApprovalRequestedEvent;
  static constexpr std::string_view name = "ChatApprovalRequestedEvent";
  static constexpr auto fields = std::tuple{field("approval_id", &T::approval_id), field("tool_call_id", &T::tool_call_id),
                                            field("tool", &T::tool), field("arguments", &T::arguments)};
};

template <>
struct RecordTraits<chat::ApprovalResolvedEvent> {
  using T = chat::ApprovalResolvedEvent;
  static constexpr std::string_view name = "ChatApprovalResolvedEvent";
  // Names the request only by its id and does not say how it was decided.
  static constexpr auto fields = std::tuple{field("approval_id", &T::approval_id)};
};

template <>
struct RecordTraits<chat::DoneEvent> {
  using T = chat::DoneEvent;
  static constexpr std::string_view name = "ChatDoneEvent";
  static constexpr auto fields = std::tuple{field("message_id", &T::message_id), field("usage", &T::usage)};
};

template <>
struct RecordTraits<chat::CancelledEvent> {
  static constexpr std::string_view name = "ChatCancelledEvent";
  // There is nothing to send beyond the kind of event, hence the empty tuple.
  static constexpr auto fields = std::tuple{};
};

template <>
struct RecordTraits<chat::ErrorEvent> {
  using T = chat::ErrorEvent;
  static constexpr std::string_view name = "ChatErrorEvent";
  static constexpr auto fields = std::tuple{field("message", &T::message),
                                            field("code", &T::code, defaulted, omit_when_absent),
                                            field("detail", &T::detail, defaulted, omit_when_absent)};
};

// These instantiations come after the specialisations because a specialisation must be declared
// before its first use. A new event type needs its traits above and a line here, as well as its
// place in ChatEvent.
template struct RecordCodec<chat::AssistantDeltaEvent>;
template struct RecordCodec<chat::ReasoningDeltaEvent>;
template struct RecordCodec<chat::ToolCallStartEvent>;
template struct RecordCodec<chat::ToolActivityEvent>;
template struct RecordCodec<chat::PlanUpdateEvent>;
template struct RecordCodec<chat::ToolResultEvent>;
template struct RecordCodec<chat::ApprovalRequestedEvent>;
template struct RecordCodec<chat::ApprovalResolvedEvent>;
template struct RecordCodec<chat::DoneEvent>;
template struct RecordCodec<chat::CancelledEvent>;
template struct RecordCodec<chat::ErrorEvent>;
template struct TaggedCodec<chat::ChatEvent>;

}  // namespace orvane::json

namespace orvane::chat {

std::string serialize_chat_event(const ChatEvent& event) { return orvane::json::write_compact(event); }

Result<void> try_emit_chat_event(core::EventBus& bus, const ChatEvent& event) {
  // Each holds the reply's whole text so far: a window may skip one it has not
  // shown yet, and the text of a skipped one is never written; a page may be
  // sent only what a reply's text added.
  if (std::holds_alternative<AssistantDeltaEvent>(event)) {
    // The writer owns a copy of the event because it may run after this function has returned,
    // when `event` may be gone. The shared pointer lets copies of the writer share that one event
    // instead of duplicating the text.
    return bus.emit_replacing(
        kChatEventName, "assistant_delta",
        [kept = std::make_shared<const ChatEvent>(event)] { return serialize_chat_event(*kept); }, "text");
  }
  // Captures the caller's event by reference, which relies on the writer being run before emit
  // returns; a writer kept for later would need its own copy, as above.
  return bus.emit(std::nullopt, kChatEventName, [&event]() -> Result<std::string> { return serialize_chat_event(event); });
}

// Drops the result on purpose, for callers that have no use for a failed emit; those that do call
// try_emit_chat_event.
void emit_chat_event(core::EventBus& bus, const ChatEvent& event) { (void)try_emit_chat_event(bus, event); }

}  // namespace orvane::chat
