#pragma once
// Which upstream providers serve an OpenRouter model, for the route choice
// of the "openrouter" settings.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "config/app_config.h"
#include "core/result.h"

namespace orvane::ai {

struct LatencyPercentiles {
  std::optional<double> p50, p75, p90, p99;
};

struct OpenRouterEndpointInfo {
  std::string name;
  std::string provider_name;
  std::string tag;
  std::optional<std::int64_t> status;
  std::vector<std::string> supported_parameters;
  std::optional<double> uptime_last_30m;
  std::optional<double> uptime_last_5m;
  std::optional<double> uptime_last_1d;
  std::optional<LatencyPercentiles> latency_last_30m;
  std::optional<LatencyPercentiles> throughput_last_30m;
};

// Trimmed, "/" removed at both ends; letters, digits and - . / : _ only.
Result<std::string> validate_openrouter_model_id(std::string_view model);
// None for an entry without a non-blank "tag".
std::optional<OpenRouterEndpointInfo> parse_openrouter_endpoint(const nlohmann::json& entry);
std::optional<LatencyPercentiles> parse_latency_percentiles(const nlohmann::json* value);
// Every key, in the record's order; null for what is absent.
nlohmann::ordered_json write_openrouter_endpoint_json(const OpenRouterEndpointInfo& endpoint);

// The body of `list_openrouter_model_endpoints`: the endpoints as a JSON array.
boost::asio::awaitable<Result<nlohmann::ordered_json>> list_openrouter_model_endpoints(config::AppConfig config,
                                                                                       std::string model);

}  // namespace orvane::ai
