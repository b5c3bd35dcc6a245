#pragma once
// Builders of two run-record entries that take raw input and redact it: the
// settings snapshot of a run and one runtime event of its loop.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent_records/events.h"
#include "agent_records/run_records.h"
#include "config/ai/provider_records.h"
#include "json/value.h"

namespace orvane::net {
class HttpClientSets;
}

namespace orvane::agent {

// The settings of a run as the snapshot takes them.
struct AgentRunTraceSettings {
  std::string provider{};
  std::string model{};
  std::string base_endpoint{};  // as configured; redacted in the snapshot
  std::optional<std::string> service_tier{};
  std::optional<config::OpenRouterRoutePreference> openrouter_route{};
  AgentProfile profile = AgentProfile::voice_assistant;
  bool wrap_visual_context = false;
};

// The proxy mode and route come from the shared HTTP clients as they stand now.
AgentRunConfigTrace agent_run_config_trace(const AgentRunTraceSettings& settings, std::uint64_t tool_count,
                                           std::vector<std::string> context_image_paths,
                                           const net::HttpClientSets& http_clients);

// Appends one event; the message and metadata are redacted, the name is kept as given.
void push_runtime_trace_event(std::vector<AgentRuntimeTraceEvent>& events, std::string_view event,
                              std::optional<std::uint32_t> iteration = std::nullopt,
                              std::optional<std::string_view> message = std::nullopt,
                              const std::optional<json::Value>& metadata = std::nullopt);

}  // namespace orvane::agent
