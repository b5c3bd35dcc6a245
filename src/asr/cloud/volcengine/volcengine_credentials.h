#pragma once
// How the Volcengine speech service is authenticated, resolved from its
// settings. The auth mode picks one form; without one, the first complete
// form counts. Pure; any thread.
#include <optional>
#include <string>
#include <variant>

#include "config/asr/services/volcengine_asr_config.h"
#include "core/result.h"

namespace orvane::asr::cloud {

struct VolcengineApiKey {
  std::string key;  // trimmed
};
struct VolcengineAgentPlanKey {
  std::string key;  // trimmed
};
struct VolcengineAppIdAccessToken {
  std::string app_id;        // trimmed
  std::string access_token;  // trimmed
};
using VolcengineCredentials = std::variant<VolcengineApiKey, VolcengineAgentPlanKey, VolcengineAppIdAccessToken>;

// The error names what the mode (trimmed: "api_key", "agent_plan", "legacy",
// anything else automatic) is missing.
Result<VolcengineCredentials> resolve_volcengine_asr_credentials(const std::optional<std::string>& auth_mode,
                                                                 const std::optional<std::string>& api_key,
                                                                 const std::optional<std::string>& agent_plan_api_key,
                                                                 const std::optional<std::string>& app_id,
                                                                 const std::optional<std::string>& access_token);
Result<VolcengineCredentials> volcengine_asr_credentials_for(const config::VolcengineAsrConfig& section);
bool volcengine_asr_credentials_ok(const config::VolcengineAsrConfig& section);

}  // namespace orvane::asr::cloud
