#pragma once
// The settings of Volcengine's speech service. Texts are kept exactly as
// read; users trim them and treat blank as absent. Members are declared in
// write order.
#include <optional>
#include <string>

namespace orvane::config {

struct VolcengineAsrConfig {
  std::optional<bool> enabled;
  std::optional<std::string> auth_mode;  // "api_key", "agent_plan", "legacy"; else automatic
  std::optional<std::string> api_key;
  std::optional<std::string> agent_plan_api_key;
  std::optional<std::string> app_id;
  std::optional<std::string> access_token;
  std::string model;  // "bigmodel_nostream" picks the non-streaming endpoint
  // Scheme and host of the speech service ("wss://..."); absent: the public one.
  std::optional<std::string> endpoint;

  bool operator==(const VolcengineAsrConfig&) const = default;
};

// What the speech section holds when the service's key is missing.
VolcengineAsrConfig default_volcengine_asr_config();

}  // namespace orvane::config
