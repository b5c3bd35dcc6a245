#pragma once
// Where a language-model provider's endpoint, key, model and switch come
// from: its slot of the provider table, its entry among the user's own
// providers, or the flat keys of the earlier format. Every AI feature reads
// them through these lookups so that all agree which source wins. Pure
// functions of a configuration snapshot; they answer none, never fail.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/ai/ai_providers.h"
#include "config/app_config.h"

namespace orvane::config {

// The stored text, untrimmed, when it is not blank; keys come trimmed.
std::optional<std::string> provider_endpoint_from_config(const AppConfig& config, std::string_view id);
std::optional<std::string> provider_model_from_config(const AppConfig& config, std::string_view id);
std::optional<std::string> provider_api_key_from_config(const AppConfig& config, std::string_view id);
// Whether the id's own slot (or custom provider) holds a model that is
// there but blank, which provider_model_from_config reads as none.
bool provider_model_is_blank(const AppConfig& config, std::string_view id);

// The slot's `enabled` when set; otherwise as the id's rule says: on
// exactly when a key is configured, off (the local servers and the Codex
// ids), or on while a user is signed in (the account provider).
bool is_provider_enabled(const AppConfig& config, std::string_view id);

// The slot's model as stored when present and not blank ("codex" reads the
// `local_codex` slot; rules that keep the assistant's model apart give
// none); no fallbacks. The start-up normalisation copies it to the input assistant.
std::optional<std::string> provider_slot_model(const AiProviders& providers, std::string_view id);

std::optional<std::string> azure_api_version_for_provider(const AppConfig& config, std::string_view id);
// "fast" (as stored) when the slot of an id whose tier reaches requests
// (Volcengine) asks for the fast tier.
std::optional<std::string> volcengine_fast_service_tier(const AppConfig& config, std::string_view id);
std::optional<std::string> provider_reasoning_effort(const AppConfig& config, std::string_view id);
// `ai.input_assistant.model` when not blank, else the provider's model.
std::optional<std::string> input_assistant_model(const AppConfig& config, std::string_view id);
// The routing of an OpenRouter model: mode "only" or "prefer" (lower-cased)
// with its trimmed provider tag; none for "auto", other modes or no tag.
std::optional<OpenRouterRoutePreference> openrouter_route_for_model(const AppConfig& config, std::string_view id,
                                                                    std::string_view model);

// "low" for the model "grok-4.5" (trimmed, any case); none otherwise.
std::optional<std::string> default_reasoning_effort_for_model(std::string_view model);
// Trimmed and lower-cased; "off", "none" and "disabled" are "none"; empty: none.
std::optional<std::string> parse_reasoning_effort(std::string_view text);
// "gpt-5.5:low" -> ("gpt-5.5", "low"); a setting without a usable effort whole.
std::pair<std::string, std::optional<std::string>> split_model_and_effort(std::string_view model_setting);

// "priority" for gpt-6 and later and gpt-5.4 and later; none otherwise.
std::optional<std::string> codex_default_service_tier(std::string_view model);

}  // namespace orvane::config
