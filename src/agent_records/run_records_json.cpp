/*
 * Gives the JSON shape of a saved agent run and of the records inside it. A RecordTraits table
 * ties each key to the member that holds it, and the instantiations at the end turn the tables
 * into the RecordCodec code that the header only declares. AgentRunDetail is the outermost record:
 * the run store hands it whole to the writer and the reader, and its lists, such as
 * runtime_events, bring in the smaller tables. Each table stands above the instantiation that uses
 * it, because a specialisation has to be declared before its first use.
 */
#include "agent_records/run_records_json.h"

#include "json/record.h"

namespace orvane::json {

// A row is the only link between key and member. The member can be renamed freely, but a changed
// key string no longer matches the records already on disk.
template <>
struct RecordTraits<agent::ToolCallSummary> {
  using T = agent::ToolCallSummary;
  static constexpr std::string_view name = "ToolCallSummary";
  static constexpr auto fields =
      std::tuple{field("id", &T::id), field("name", &T::name), field("arguments_json", &T::arguments_json)};
};

// The two list rows carry flags that belong together: omit_when_empty lets the writer drop an
// empty list, and defaulted lets the reader accept the gap. With the first alone, a plain text
// message would be written in a form the strict reader refuses. A message with just role "user"
// and text "hi" becomes {"role":"user","text":"hi"}.
template <>
struct RecordTraits<agent::NormalizedMessage> {
  using T = agent::NormalizedMessage;
  static constexpr std::string_view name = "NormalizedMessage";
  // The tuple gives the codec its only field order, so the positional form depends on it. A row
  // inserted after role would take the value that now belongs to iteration and shift all later
  // ones; a new row at the end leaves the earlier positions alone.
  static constexpr auto fields = std::tuple{field("role", &T::role),
                                            field("iteration", &T::iteration, omit_when_absent),
                                            field("text", &T::text, omit_when_absent),
                                            field("images", &T::images, defaulted, omit_when_empty),
                                            field("tool_calls", &T::tool_calls, defaulted, omit_when_empty),
                                            field("tool_call_id", &T::tool_call_id, omit_when_absent),
                                            field("tool_name", &T::tool_name, omit_when_absent)};
};

// Only service_tier and openrouter_route may be left out. context_image_paths has no flag, unlike
// the images of a message, so an empty list still keeps its key.
template <>
struct RecordTraits<agent::AgentRunConfigTrace> {
  using T = agent::AgentRunConfigTrace;
  static constexpr std::string_view name = "AgentRunConfigTrace";
  static constexpr auto fields = std::tuple{field("provider", &T::provider),
                                            field("model", &T::model),
                                            field("base_endpoint_redacted", &T::base_endpoint_redacted),
                                            field("service_tier", &T::service_tier, omit_when_absent),
                                            field("openrouter_route", &T::openrouter_route, omit_when_absent),
                                            field("event_profile", &T::event_profile),
                                            field("wrap_visual_context", &T::wrap_visual_context),
                                            field("tool_count", &T::tool_count),
                                            field("context_image_paths", &T::context_image_paths),
                                            field("proxy_mode", &T::proxy_mode),
                                            field("http_route", &T::http_route)};
};

// status, response_body, error and retry_after_ms are each omitted on their own. The table ties
// none of them to another, so a reader of the record must not conclude from a missing status that
// error is present.
template <>
struct RecordTraits<agent::LlmCallTrace> {
  using T = agent::LlmCallTrace;
  static constexpr std::string_view name = "LlmCallTrace";
  static constexpr auto fields = std::tuple{field("phase", &T::phase),
                                            field("iteration", &T::iteration, omit_when_absent),
                                            field("attempt", &T::attempt),
                                            field("provider", &T::provider),
                                            field("model", &T::model),
                                            field("url_redacted", &T::url_redacted),
                                            field("request_body", &T::request_body),
                                            field("status", &T::status, omit_when_absent),
                                            field("duration_ms", &T::duration_ms),
                                            field("response_body", &T::response_body, omit_when_absent),
                                            field("error", &T::error, omit_when_absent),
                                            field("retry_after_ms", &T::retry_after_ms, omit_when_absent),
                                            field("proxy_mode", &T::proxy_mode),
                                            field("http_route", &T::http_route)};
};

// Rows without a flag, among them preview, truncated and screenshot_paths, keep their keys even
// when the value is empty or false. Code that looks at the JSON can count on these, but has to
// test for iteration, error, output_mode and extra.
template <>
struct RecordTraits<agent::ToolExecutionTrace> {
  using T = agent::ToolExecutionTrace;
  static constexpr std::string_view name = "ToolExecutionTrace";
  static constexpr auto fields = std::tuple{field("iteration", &T::iteration, omit_when_absent),
                                            field("call_id", &T::call_id),
                                            field("tool_name", &T::tool_name),
                                            field("arguments", &T::arguments),
                                            field("status", &T::status),
                                            field("title", &T::title),
                                            field("output", &T::output),
                                            field("preview", &T::preview),
                                            field("truncated", &T::truncated),
                                            field("duration_ms", &T::duration_ms),
                                            field("error", &T::error, omit_when_absent),
                                            field("output_mode", &T::output_mode, omit_when_absent),
                                            field("extra", &T::extra, omit_when_absent),
                                            field("screenshot_paths", &T::screenshot_paths)};
};

// Only event is sure to be there. The delivery outcome added by the run store has neither
// iteration nor message, so it is written with the two keys event and metadata.
template <>
struct RecordTraits<agent::AgentRuntimeTraceEvent> {
  using T = agent::AgentRuntimeTraceEvent;
  static constexpr std::string_view name = "AgentRuntimeTraceEvent";
  static constexpr auto fields = std::tuple{field("event", &T::event),
                                            field("iteration", &T::iteration, omit_when_absent),
                                            field("message", &T::message, omit_when_absent),
                                            field("metadata", &T::metadata, omit_when_absent)};
};

// method and direction identify the entry; the four other keys appear only when their member holds
// a value.
template <>
struct RecordTraits<agent::LocalCodexTraceEvent> {
  using T = agent::LocalCodexTraceEvent;
  static constexpr std::string_view name = "LocalCodexTraceEvent";
  static constexpr auto fields = std::tuple{field("method", &T::method),
                                            field("direction", &T::direction),
                                            field("duration_ms", &T::duration_ms, omit_when_absent),
                                            field("params", &T::params, omit_when_absent),
                                            field("result", &T::result, omit_when_absent),
                                            field("error", &T::error, omit_when_absent)};
};

// The first seven rows, run_id to messages, have no flag and form the core of a record. The last
// five are defaulted, so a file with only the core keys still reads, with no config snapshot and
// empty lists. A row added later needs defaulted as well if records saved before it are to stay
// readable.
template <>
struct RecordTraits<agent::AgentRunDetail> {
  using T = agent::AgentRunDetail;
  static constexpr std::string_view name = "AgentRunDetail";
  static constexpr auto fields =
      std::tuple{field("run_id", &T::run_id),
                 field("created_at", &T::created_at),
                 field("model", &T::model),
                 field("provider", &T::provider),
                 field("iterations", &T::iterations),
                 field("usage", &T::usage),
                 field("messages", &T::messages),
                 field("config_snapshot", &T::config_snapshot, defaulted, omit_when_absent),
                 field("llm_calls", &T::llm_calls, defaulted, omit_when_empty),
                 field("tool_executions", &T::tool_executions, defaulted, omit_when_empty),
                 field("runtime_events", &T::runtime_events, defaulted, omit_when_empty),
                 field("codex_events", &T::codex_events, defaulted, omit_when_empty)};
};

// These definitions answer the extern template declarations in the header. A type named there but
// not here compiles in every user and then fails at link time, so the two lists must hold the same
// types.
template struct RecordCodec<agent::ToolCallSummary>;
template struct RecordCodec<agent::NormalizedMessage>;
template struct RecordCodec<agent::AgentRunConfigTrace>;
template struct RecordCodec<agent::LlmCallTrace>;
template struct RecordCodec<agent::ToolExecutionTrace>;
template struct RecordCodec<agent::AgentRuntimeTraceEvent>;
template struct RecordCodec<agent::LocalCodexTraceEvent>;
template struct RecordCodec<agent::AgentRunDetail>;

}  // namespace orvane::json
