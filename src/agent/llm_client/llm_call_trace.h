#pragma once
// One LlmCallTrace per HTTP exchange of a model call, appended to the run's
// list when the caller gave a trace context (the agent loop always does;
// compaction and the chat give none and leave no record).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent_records/run_records.h"
#include "json/value.h"

namespace orvane::agent {

// Where and how one model call is recorded. The list is lent to the one call
// that appends to it.
struct LlmTraceContext {
  std::string phase{};                    // "agent_loop" or "agent_loop_context_retry"
  std::optional<std::uint32_t> iteration{};
  std::uint32_t attempt = 1;              // set by the retry, from 1
  std::vector<LlmCallTrace>* llm_call_traces = nullptr;
};

// What one exchange gave; the record redacts the URL, the bodies and the error.
struct LlmExchangeOutcome {
  std::optional<std::uint16_t> status{};
  std::uint64_t duration_ms = 0;
  std::optional<json::Value> response_body{};
  std::optional<std::string> error{};
  std::optional<std::uint64_t> retry_after_ms{};
};

// Appends the record, with the proxy mode and route of this moment; nothing
// without a context.
void record_llm_call_trace(const LlmTraceContext* trace, std::string_view provider, std::string_view model,
                           std::string_view url, const json::Value& request_body, LlmExchangeOutcome outcome);

}  // namespace orvane::agent
