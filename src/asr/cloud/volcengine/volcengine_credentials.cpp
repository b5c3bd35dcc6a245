/*
 * Turns the optional credential settings into one authentication form, or into an error text for
 * the user. The two functions that take a config section both go through
 * resolve_volcengine_asr_credentials, so the check of a section and the credentials resolved from
 * it follow the same rules. Nothing is stored or sent here.
 */
#include "asr/cloud/volcengine/volcengine_credentials.h"

#include "asr/speech_providers.h"
#include "core/text.h"

namespace orvane::asr::cloud {

namespace {

// An absent setting becomes an empty string, so a missing auth mode matches none of the named
// modes.
std::string trimmed_credential(const std::optional<std::string>& value) {
  return value ? std::string(core::trim_white_space(*value)) : std::string();
}

}  // namespace

Result<VolcengineCredentials> resolve_volcengine_asr_credentials(const std::optional<std::string>& auth_mode,
                                                                 const std::optional<std::string>& api_key,
                                                                 const std::optional<std::string>& agent_plan_api_key,
                                                                 const std::optional<std::string>& app_id,
                                                                 const std::optional<std::string>& access_token) {
  const std::string mode = trimmed_credential(auth_mode);
  const bool has_api_key = non_blank(api_key);
  const bool has_agent_plan_key = non_blank(agent_plan_api_key);
  // The pair counts only as a whole: an app ID without an access token is treated as not
  // configured.
  const bool has_app_token = non_blank(app_id) && non_blank(access_token);
  auto api = [&] { return VolcengineCredentials(VolcengineApiKey{trimmed_credential(api_key)}); };
  auto agent_plan = [&] { return VolcengineCredentials(VolcengineAgentPlanKey{trimmed_credential(agent_plan_api_key)}); };
  auto app_token = [&] {
    return VolcengineCredentials(VolcengineAppIdAccessToken{trimmed_credential(app_id), trimmed_credential(access_token)});
  };
  // A named mode does not fall back to another form: "api_key" with only an Agent Plan key filled
  // in is an error. The comparison is case-sensitive, so "API_KEY" ends in the automatic choice.
  if (mode == "api_key") {
    if (has_api_key) return api();
    return fail("请先配置火山引擎 API Key");
  }
  if (mode == "agent_plan") {
    if (has_agent_plan_key) return agent_plan();
    return fail("请先配置火山引擎 Agent Plan 专属 API Key");
  }
  if (mode == "legacy") {
    if (has_app_token) return app_token();
    return fail("请先配置火山引擎 App ID + Access Token");
  }
  // With several forms filled in, the order of these tests decides.
  if (has_api_key) return api();
  if (has_agent_plan_key) return agent_plan();
  if (has_app_token) return app_token();
  return fail("请先配置火山引擎 API Key 或 App ID + Access Token");
}

Result<VolcengineCredentials> volcengine_asr_credentials_for(const config::VolcengineAsrConfig& section) {
  return resolve_volcengine_asr_credentials(section.auth_mode, section.api_key, section.agent_plan_api_key,
                                            section.app_id, section.access_token);
}

bool volcengine_asr_credentials_ok(const config::VolcengineAsrConfig& section) {
  return volcengine_asr_credentials_for(section).has_value();
}

}  // namespace orvane::asr::cloud
