#include "agent/llm_client/llm_call_trace.h"

#include <utility>

#include "agent/trace_redaction.h"
#include "net/http_client_set.h"

namespace orvane::agent {

void record_llm_call_trace(const LlmTraceContext* trace, std::string_view provider, std::string_view model,
                           std::string_view url, const json::Value& request_body, LlmExchangeOutcome outcome) {
  if (!trace || !trace->llm_call_traces) return;
  LlmCallTrace record;
  record.phase = trace->phase;
  record.iteration = trace->iteration;
  record.attempt = trace->attempt;
  record.provider = provider;
  record.model = model;
  record.url_redacted = redact_trace_url(url);
  record.request_body = redact_trace_value(request_body);
  record.status = outcome.status;
  record.duration_ms = outcome.duration_ms;
  if (outcome.response_body) record.response_body = redact_trace_value(*outcome.response_body);
  if (outcome.error) record.error = redact_trace_text(*outcome.error);
  record.retry_after_ms = outcome.retry_after_ms;
  record.proxy_mode = net::proxy_mode_name(net::current_proxy_mode());
  record.http_route = net::http_route_for_provider(provider);
  trace->llm_call_traces->push_back(std::move(record));
}

}  // namespace orvane::agent
