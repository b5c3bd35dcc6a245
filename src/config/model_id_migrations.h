#pragma once
// Rewrites of retired language-model ids and the carrying of a user's model
// into a provider's custom list, applied by the configuration migration.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::config {

// "grok-4.20-non-reasoning" and "grok-4.3" become "grok-4.5"; anything else stays.
void migrate_grok_model_id(std::optional<std::string>& model);
// Retired Qwen ids become "qwen3.6-flash" or "qwen3.7-max"; anything else stays.
void migrate_qwen_model_id(std::optional<std::string>& model);
// "gemini-3.1-flash-lite-preview" becomes "gemini-3.1-flash-lite"; anything else stays.
void migrate_gemini_model_id(std::optional<std::string>& model);

// Puts `model` at the front of `custom_models` unless it is absent, equal to
// `default_model` or already listed; an empty result is absent.
std::optional<std::vector<std::string>> add_user_model_to_provider(
    const std::optional<std::string>& model, std::optional<std::vector<std::string>> custom_models,
    std::string_view default_model);

}  // namespace orvane::config
