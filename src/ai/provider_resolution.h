#pragma once
// Which provider each AI feature uses and the settings of one request to
// it: dictation correction (`ai.correction`), the input assistant and Total
// Recall (`ai.input_assistant`), the chat page (its arguments or `ai.chat`).
// Resolutions fail with the text the user sees; lookups answer none.
#include <optional>
#include <string>
#include <string_view>

#include "ai/correction_request.h"
#include "ai/providers/provider_registry.h"
#include "config/ai/ai_settings.h"
#include "config/app_config.h"
#include "core/result.h"

namespace orvane::ai {

// `ai.correction.enabled` when set, else the flat `enable_ai_correction`, on
// when neither is set.
bool ai_correction_switched_on(const config::AppConfig& config);
// `ai.correction.use_function_call` when set, else the flat key, else off.
bool correction_uses_function_call(const config::AppConfig& config);

// The stored correction provider when it is set, not "none" and enabled
// (whether correction is switched on is the caller's question).
std::optional<std::string> enabled_correction_provider(const config::AppConfig& config);
// Speech or correction through the account's member service.
bool uses_member_service(const config::AppConfig& config);
// Dictation (not an assistant trigger) with correction on and the member
// service doing both speech and correction.
bool uses_member_speech_and_correction(const config::AppConfig& config, std::string_view trigger_source);
// The base URL a correction will be sent to, for the warm-up at recording
// start: the configured endpoint, else the built-in one of the kind.
std::optional<std::string> correction_provider_endpoint(const config::AppConfig& config);

// The provider id whose shared HTTP client a correction to `id` travels on
// (the warm-up opens its connection on the same client).
std::string correction_client_id(const config::AppConfig& config, std::string_view id);

// The model a correction asks for: the configured one, else the kind's
// correction model or built-in model.
std::string default_correction_model(const std::optional<std::string>& model, const LanguageModelProvider& kind);
// The lookups' settings of a correction request to `id` of `kind`; the
// caller puts the login token in for the account provider.
ProviderRequestFields correction_request_fields(const config::AppConfig& config, std::string_view id,
                                                const LanguageModelProvider& kind);

std::optional<std::string> input_assistant_provider_setting(const config::AppConfig& config);
std::optional<std::string> enabled_input_assistant_provider(const config::AppConfig& config);

// `ai.codex_network` with the defaults for what it leaves unset.
config::CodexNetworkSettings resolve_codex_network_settings(const config::AppConfig& config);

struct ProviderRequestSettings {
  std::string endpoint;  // may be empty for the Codex ids
  std::string model;
  std::string provider;
  std::string codex_home_mode;  // "managed" or "system"
  config::CodexNetworkSettings codex_network;
  std::optional<std::string> api_key;
  std::optional<std::string> service_tier;
  std::optional<std::string> reasoning_effort;  // Codex ids only
  std::optional<std::string> codex_service_tier;
  std::optional<OpenRouterRoutePreference> openrouter_route;
  bool is_codex = false;
};

// The chat page's choice: its arguments, else the saved chat settings.
Result<ProviderRequestSettings> normalize_chat_model_selection(const config::AppConfig& config,
                                                               const std::optional<std::string>& provider,
                                                               const std::optional<std::string>& model,
                                                               const std::optional<std::string>& reasoning_effort,
                                                               const std::optional<std::string>& login_token);
Result<ProviderRequestSettings> resolve_provider_request_settings(const config::AppConfig& config,
                                                                  std::string_view provider,
                                                                  const std::optional<std::string>& model,
                                                                  const std::optional<std::string>& reasoning_effort,
                                                                  const std::optional<std::string>& login_token);

// The voice assistant's provider and the settings of its run: the enabled
// input-assistant provider, its endpoint (the account's agent address for the
// member service), the assistant's model, else the provider's, else the
// kind's, and its key (the login token for the member service; none for the
// local servers and the Codex runtime). The failure says why the assistant
// cannot run (no provider, an unknown id, a correction-only provider, a
// missing key or login).
Result<ProviderRequestSettings> resolve_assistant_request_settings(const config::AppConfig& config,
                                                                   const std::optional<std::string>& login_token);

struct TotalRecallModelSettings {
  std::string endpoint;
  std::string model;
  std::string provider;
  std::optional<std::string> api_key;
  std::optional<std::string> service_tier;
  std::optional<std::string> reasoning_effort;    // Codex ids only
  std::optional<std::string> codex_service_tier;  // Codex ids only
};

// From copies the caller took under the configuration and login-token locks.
Result<TotalRecallModelSettings> resolve_total_recall_model(const config::AppConfig& config,
                                                            const std::optional<std::string>& login_token);

// The local Codex runtime's reasoning effort (the input assistant's setting,
// else the model text's ":effort", else "low") and service tier;
// both none for a provider that is no Codex provider.
struct LocalCodexModelSettings {
  std::optional<std::string> reasoning_effort;
  std::optional<std::string> service_tier;
  bool operator==(const LocalCodexModelSettings&) const = default;
};
LocalCodexModelSettings resolve_local_codex_model_settings(const config::AppConfig& config, std::string_view provider,
                                                           std::string_view model_spec);

// The member agent's address on `base` (blank: the account service).
std::string member_agent_endpoint(std::string_view base, bool total_recall);

}  // namespace orvane::ai
