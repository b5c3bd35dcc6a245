/*
 * Gives the agent event types their JSON vocabulary: enum values map to fixed strings, variants of
 * AgentEvent map to tags, and each record type gets a codec built on its field table. The enum and
 * tag tables are visible to every includer, while the record codecs are only declared here and
 * instantiated in events.cpp. Code that reads or writes these types should include this header so
 * that it sees the specialisations first.
 */
#pragma once
// Codecs of the agent event types, compiled once in events_json.cpp beside
// their field tables. SessionUsage and PlanStep have two written forms with
// the same keys: a JSON value inside event payloads, compact text in stored
// records and chat events.
#include <string_view>
#include <utility>

#include "agent_records/events.h"
#include "json/read_write.h"
#include "json/record_codec.h"
#include "json/record_table.h"

namespace orvane::json {

// The strings are the external form of a status, so tool_running appears in a status change as
// "tool_running". A new enumerator needs a pair here.
template <>
struct EnumTraits<agent::SessionStatus> {
  using S = agent::SessionStatus;
  static constexpr std::pair<S, std::string_view> variants[] = {
      {S::idle, "idle"},           {S::thinking, "thinking"},   {S::tool_running, "tool_running"},
      {S::retrying, "retrying"},   {S::compacting, "compacting"}, {S::cancelled, "cancelled"},
      {S::completed, "completed"}, {S::error, "error"}};
};

template <>
struct EnumTraits<agent::RetryReason> {
  using R = agent::RetryReason;
  static constexpr std::pair<R, std::string_view> variants[] = {{R::rate_limited, "rate_limited"},
                                                                {R::server_busy, "server_busy"},
                                                                {R::timed_out, "timed_out"},
                                                                {R::connection, "connection"}};
};

template <>
struct EnumTraits<agent::UnansweredRequest> {
  using R = agent::UnansweredRequest;
  static constexpr std::pair<R, std::string_view> variants[] = {{R::streaming, "streaming"}, {R::plain, "plain"}};
};

// Also searched by agent_profile_name, so a change here alters the "profile" stamp on event
// payloads as well.
template <>
struct EnumTraits<agent::AgentProfile> {
  using P = agent::AgentProfile;
  static constexpr std::pair<P, std::string_view> variants[] = {{P::voice_assistant, "voice_assistant"},
                                                                {P::total_recall_learning, "total_recall_learning"},
                                                                {P::assistant_chat, "assistant_chat"}};
};

template <>
struct TaggedTraits<agent::AgentEvent> {
  static constexpr std::string_view name = "AgentEvent";
  // Matched to the variant by position, so the order must follow AgentEvent exactly: index 5 is
  // "status_change" and the sixth alternative is StatusChangeEvent. Inserting or moving an
  // alternative on one side only would label events with the wrong tag.
  static constexpr std::string_view tags[] = {
      "tool_call_start", "tool_executing", "tool_activity", "tool_result",     "tool_error",
      "status_change",   "usage_update",   "error",         "completed",       "task_start",
      "iteration_start", "thinking_complete", "plan_update"};
};

// Makes Codec inherit the table-driven RecordCodec, then declares that the instantiation exists
// elsewhere, so including files need not see the field tables.
#define ORVANE_AGENT_EVENT_CODEC(T)                    \
  template <>                                          \
  struct Codec<agent::T> : RecordCodec<agent::T> {};   \
  extern template struct RecordCodec<agent::T>;
// Covers the event variants and also the four records nested inside them, since a nested field
// needs a codec of its own. The macro is undefined after the list to keep it out of including
// files.
ORVANE_AGENT_EVENT_CODEC(SessionUsage)
ORVANE_AGENT_EVENT_CODEC(PlanStep)
ORVANE_AGENT_EVENT_CODEC(RetryNotice)
ORVANE_AGENT_EVENT_CODEC(UnansweredNotice)
ORVANE_AGENT_EVENT_CODEC(ToolCallStartEvent)
ORVANE_AGENT_EVENT_CODEC(ToolExecutingEvent)
ORVANE_AGENT_EVENT_CODEC(ToolActivityEvent)
ORVANE_AGENT_EVENT_CODEC(ToolResultEvent)
ORVANE_AGENT_EVENT_CODEC(ToolErrorEvent)
ORVANE_AGENT_EVENT_CODEC(StatusChangeEvent)
ORVANE_AGENT_EVENT_CODEC(UsageUpdateEvent)
ORVANE_AGENT_EVENT_CODEC(ErrorEvent)
ORVANE_AGENT_EVENT_CODEC(CompletedEvent)
ORVANE_AGENT_EVENT_CODEC(TaskStartEvent)
ORVANE_AGENT_EVENT_CODEC(IterationStartEvent)
ORVANE_AGENT_EVENT_CODEC(ThinkingCompleteEvent)
ORVANE_AGENT_EVENT_CODEC(PlanUpdateEvent)
#undef ORVANE_AGENT_EVENT_CODEC

}  // namespace orvane::json
