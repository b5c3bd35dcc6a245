/*
 * Fills record entries from a run's raw data. The endpoint, the route preference, and an event's
 * message and metadata pass through the redaction functions on their way in; other fields, such as
 * the model, the image paths and the event name, are copied unchanged. A new field therefore needs
 * a decision on which of the two ways it goes.
 */
#include "agent/run_trace.h"

#include <utility>

#include "agent/trace_redaction.h"
#include "config/ai/provider_records_json.h"
#include "net/http_client_set.h"

namespace orvane::agent {

AgentRunConfigTrace agent_run_config_trace(const AgentRunTraceSettings& settings, std::uint64_t tool_count,
                                           std::vector<std::string> context_image_paths,
                                           const net::HttpClientSets& http_clients) {
  AgentRunConfigTrace trace;
  trace.provider = settings.provider;
  trace.model = settings.model;
  trace.base_endpoint_redacted = redact_trace_url(settings.base_endpoint);
  trace.service_tier = settings.service_tier;
  // The preference is written to a JSON value first, the form that the redaction takes. Without a
  // preference the field stays unset.
  if (settings.openrouter_route) trace.openrouter_route = redact_trace_value(json::write_value(*settings.openrouter_route));
  trace.event_profile = fmt_agent_profile(settings.profile);
  trace.wrap_visual_context = settings.wrap_visual_context;
  trace.tool_count = {tool_count};
  trace.context_image_paths = std::move(context_image_paths);
  trace.proxy_mode = net::proxy_mode_name(http_clients.current_proxy_mode());
  trace.http_route = http_clients.http_route_for_provider(settings.provider);
  return trace;
}

void push_runtime_trace_event(std::vector<AgentRuntimeTraceEvent>& events, std::string_view event,
                              std::optional<std::uint32_t> iteration, std::optional<std::string_view> message,
                              const std::optional<json::Value>& metadata) {
  // Message and metadata start out empty and are filled only from redacted copies, so the raw
  // forms never enter the entry.
  AgentRuntimeTraceEvent entry{std::string(event), iteration, std::nullopt, std::nullopt};
  if (message) entry.message = redact_trace_text(*message);
  if (metadata) entry.metadata = redact_trace_value(*metadata);
  events.push_back(std::move(entry));
}

}  // namespace orvane::agent
