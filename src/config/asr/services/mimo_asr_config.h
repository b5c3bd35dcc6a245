#pragma once
// The settings of Xiaomi MiMo's speech service. Texts are kept exactly as
// read; users trim them and treat blank as absent. Members are declared in
// write order.
#include <optional>
#include <string>

namespace orvane::config {

struct MimoAsrConfig {
  std::optional<bool> enabled;
  std::optional<std::string> api_key;
  std::optional<std::string> token_plan_api_key;
  std::optional<std::string> endpoint;
  std::optional<std::string> access_method;  // "api" or "token_plan"; else inferred
  std::string model;

  bool operator==(const MimoAsrConfig&) const = default;
};

// What the speech section holds when the service's key is missing.
MimoAsrConfig default_mimo_asr_config();

}  // namespace orvane::config
