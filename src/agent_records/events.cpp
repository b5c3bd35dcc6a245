/*
 * Defines how agent events become JSON and sends them out. Each record type has a table that ties
 * JSON keys to struct members, and the explicit instantiations below the tables compile the codecs
 * that events_json.h declares. At run time an event is written through the table of its active
 * variant, stamped with the profile and perhaps a run id, and passed to the event bus. The tables
 * must come before the instantiations, which read them.
 */
#include "agent_records/events.h"

#include "agent_records/events_json.h"
#include "core/events.h"
#include "json/record.h"

namespace orvane::json {

// Keys are string literals separate from the member names, so renaming a member leaves the JSON
// alone, while changing a literal changes what readers of events and stored records see.
template <>
struct RecordTraits<agent::SessionUsage> {
  using T = agent::SessionUsage;
  static constexpr std::string_view name = "SessionUsage";
  // Credits is the one optional counter: without a value its key is left out, whereas the other
  // counters are written even at 0.
  static constexpr auto fields = std::tuple{field("input_tokens", &T::input_tokens),
                                            field("output_tokens", &T::output_tokens),
                                            field("cache_read_tokens", &T::cache_read_tokens),
                                            field("credits", &T::credits, defaulted, omit_when_absent),
                                            field("tool_calls", &T::tool_calls),
                                            field("tool_duration_ms", &T::tool_duration_ms),
                                            field("llm_calls", &T::llm_calls),
                                            field("retries", &T::retries)};
};

// Has its own table because steps are nested inside a plan update rather than sent as events
// themselves.
template <>
struct RecordTraits<agent::PlanStep> {
  using T = agent::PlanStep;
  static constexpr std::string_view name = "PlanStep";
  static constexpr auto fields = std::tuple{field("step", &T::step), field("status", &T::status)};
};

// The record name carries an "Agent" prefix that the C++ type lacks; the two are independent, and
// the event records below follow the same pattern.
template <>
struct RecordTraits<agent::ToolCallStartEvent> {
  using T = agent::ToolCallStartEvent;
  static constexpr std::string_view name = "AgentToolCallStartEvent";
  static constexpr auto fields = std::tuple{field("tool", &T::tool), field("id", &T::id)};
};

template <>
struct RecordTraits<agent::ToolExecutingEvent> {
  using T = agent::ToolExecutingEvent;
  static constexpr std::string_view name = "AgentToolExecutingEvent";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("title", &T::title)};
};

// Unlike the executing event, this one repeats the tool's name beside the id, so a reader need not
// have kept it from the start event.
template <>
struct RecordTraits<agent::ToolActivityEvent> {
  using T = agent::ToolActivityEvent;
  static constexpr std::string_view name = "AgentToolActivityEvent";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("tool", &T::tool), field("title", &T::title)};
};

// The id is what links a result to the earlier events of the same call, since the tool's name is
// not repeated here.
template <>
struct RecordTraits<agent::ToolResultEvent> {
  using T = agent::ToolResultEvent;
  static constexpr std::string_view name = "AgentToolResultEvent";
  static constexpr auto fields =
      std::tuple{field("id", &T::id), field("title", &T::title), field("preview", &T::preview),
                 field("truncated", &T::truncated), field("duration_ms", &T::duration_ms)};
};

template <>
struct RecordTraits<agent::ToolErrorEvent> {
  using T = agent::ToolErrorEvent;
  static constexpr std::string_view name = "AgentToolErrorEvent";
  static constexpr auto fields = std::tuple{field("id", &T::id), field("error", &T::error)};
};

// The reason is an enum and is written as its text from EnumTraits, for example "rate_limited",
// not as a number.
template <>
struct RecordTraits<agent::RetryNotice> {
  using T = agent::RetryNotice;
  static constexpr std::string_view name = "AgentRetryNotice";
  static constexpr auto fields = std::tuple{field("attempt", &T::attempt), field("max_retries", &T::max_retries),
                                            field("delay_ms", &T::delay_ms), field("reason", &T::reason)};
};

template <>
struct RecordTraits<agent::UnansweredNotice> {
  using T = agent::UnansweredNotice;
  static constexpr std::string_view name = "AgentUnansweredNotice";
  static constexpr auto fields = std::tuple{field("request", &T::request), field("wait_left_ms", &T::wait_left_ms)};
};

// Both notices are optional and their keys disappear when unset, so a plain change to idle carries
// only the status beside the tag, profile and run id. Their own tables above give the nested
// objects their keys.
template <>
struct RecordTraits<agent::StatusChangeEvent> {
  using T = agent::StatusChangeEvent;
  static constexpr std::string_view name = "AgentStatusChangeEvent";
  static constexpr auto fields =
      std::tuple{field("status", &T::status), field("retry", &T::retry, defaulted, omit_when_absent),
                 field("unanswered", &T::unanswered, defaulted, omit_when_absent)};
};

// The counters sit in an object under "usage", not at the top level of the event, so they reuse
// the SessionUsage table unchanged.
template <>
struct RecordTraits<agent::UsageUpdateEvent> {
  using T = agent::UsageUpdateEvent;
  static constexpr std::string_view name = "AgentUsageUpdateEvent";
  static constexpr auto fields = std::tuple{field("usage", &T::usage)};
};

template <>
struct RecordTraits<agent::ErrorEvent> {
  using T = agent::ErrorEvent;
  static constexpr std::string_view name = "AgentErrorEvent";
  static constexpr auto fields = std::tuple{field("message", &T::message)};
};

// Has the same single key as the error event, so only the tag tells the two apart in a payload.
template <>
struct RecordTraits<agent::CompletedEvent> {
  using T = agent::CompletedEvent;
  static constexpr std::string_view name = "AgentCompletedEvent";
  static constexpr auto fields = std::tuple{field("message", &T::message)};
};

template <>
struct RecordTraits<agent::TaskStartEvent> {
  using T = agent::TaskStartEvent;
  static constexpr std::string_view name = "AgentTaskStartEvent";
  static constexpr auto fields = std::tuple{field("task", &T::task)};
};

template <>
struct RecordTraits<agent::IterationStartEvent> {
  using T = agent::IterationStartEvent;
  static constexpr std::string_view name = "AgentIterationStartEvent";
  static constexpr auto fields =
      std::tuple{field("iteration", &T::iteration), field("max_iterations", &T::max_iterations)};
};

template <>
struct RecordTraits<agent::ThinkingCompleteEvent> {
  using T = agent::ThinkingCompleteEvent;
  static constexpr std::string_view name = "AgentThinkingCompleteEvent";
  static constexpr auto fields = std::tuple{field("duration_ms", &T::duration_ms)};
};

// An explanation without a value gets no key. Each step is written through the PlanStep table.
template <>
struct RecordTraits<agent::PlanUpdateEvent> {
  using T = agent::PlanUpdateEvent;
  static constexpr std::string_view name = "AgentPlanUpdateEvent";
  static constexpr auto fields =
      std::tuple{field("steps", &T::steps), field("explanation", &T::explanation, omit_when_absent)};
};

// Each line answers an extern template declaration in events_json.h. A new record type needs a
// table above, a line here and a macro line there; without the line here, code that uses the codec
// fails to link.
template struct RecordCodec<agent::SessionUsage>;
template struct RecordCodec<agent::PlanStep>;
template struct RecordCodec<agent::RetryNotice>;
template struct RecordCodec<agent::UnansweredNotice>;
template struct RecordCodec<agent::ToolCallStartEvent>;
template struct RecordCodec<agent::ToolExecutingEvent>;
template struct RecordCodec<agent::ToolActivityEvent>;
template struct RecordCodec<agent::ToolResultEvent>;
template struct RecordCodec<agent::ToolErrorEvent>;
template struct RecordCodec<agent::StatusChangeEvent>;
template struct RecordCodec<agent::UsageUpdateEvent>;
template struct RecordCodec<agent::ErrorEvent>;
template struct RecordCodec<agent::CompletedEvent>;
template struct RecordCodec<agent::TaskStartEvent>;
template struct RecordCodec<agent::IterationStartEvent>;
template struct RecordCodec<agent::ThinkingCompleteEvent>;
template struct RecordCodec<agent::PlanUpdateEvent>;

}  // namespace orvane::json

namespace orvane::agent {

// Searches the table the JSON codec uses, so an event's profile and a serialised AgentProfile
// cannot drift apart. A value outside the table gives an empty view; the views point at literals
// and stay valid for the whole program.
std::string_view agent_profile_name(AgentProfile profile) {
  for (const auto& [variant, name] : json::EnumTraits<AgentProfile>::variants) {
    if (variant == profile) return name;
  }
  return {};
}

// These names are a second, separate set and must not be derived from the enumerators:
// voice_assistant gives "VoiceAssistant", but the learning profile's name bears no resemblance to
// its enumerator. With no default case, a compiler that checks switches can point out a missing
// profile; the final return covers values outside the enum.
std::string_view fmt_agent_profile(AgentProfile profile) {
  switch (profile) {
    case AgentProfile::voice_assistant:
      return "VoiceAssistant";
    case AgentProfile::total_recall_learning:
      return "RadorAdezedUdodadiz";
    case AgentProfile::assistant_chat:
      return "AssistantChat";
  }
  return {};
}

// Written from the variant's field table, which cannot fail, so no stand-in
// object is needed for a failed serialisation.
json::Value build_agent_event_payload(const AgentEvent& event, AgentProfile profile,
                                      const std::optional<std::string>& run_id) {
  json::Value payload = json::write_value(event);
  // Added after the event's own fields, so a field called "profile" or "run_id" would be
  // overwritten. No event table uses either key, and new ones must avoid both.
  payload["profile"] = agent_profile_name(profile);
  // Only an absent id is left out; an id that is present but empty is still written.
  if (run_id) payload["run_id"] = *run_id;
  return payload;
}

void emit_agent_event_for_run(core::EventBus& bus, const AgentEvent& event, AgentProfile profile,
                              const std::optional<std::string>& run_id) {
  (void)core::emit_event_json(bus, kAgentEventName, build_agent_event_payload(event, profile, run_id));
}

}  // namespace orvane::agent
