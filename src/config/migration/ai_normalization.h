#pragma once
// Brings the AI section into its current form on every load. Every function is
// pure and idempotent: normalising a normalised value changes nothing.
#include <optional>
#include <string>
#include <string_view>

#include "config/ai/ai_config.h"

namespace orvane::config {

// The built-in correction prompt; a stored prompt equal to it after trimming
// does not count as customised.
extern const std::string_view default_correction_prompt;

// The Volcengine Ark and MiniMax base URLs (no trailing slash).
extern const std::string_view ark_coding_plan_url;
extern const std::string_view ark_agent_plan_url;
extern const std::string_view minimax_international_url;
extern const std::string_view minimax_mainland_url;

// True when a stored prompt differs from the built-in one after trimming.
bool is_custom_correction_prompt(const std::optional<std::string>& prompt);

AiCorrectionSettings migrate_nested_correction_switches(AiCorrectionSettings settings);
MemoryLearningSettings normalize_memory_learning(MemoryLearningSettings settings);
CodexNetworkSettings normalize_codex_network(CodexNetworkSettings settings);

AiProviderConfig merge_provider_preset(AiProviderConfig user, const AiProviderConfig& preset);
AiProviders migrate_provider_endpoints(AiProviders providers);
// The key and base URL to use for an `ark_coding` slot.
std::optional<std::string> ark_coding_api_key(const AiProviderConfig& slot);
std::optional<std::string> ark_plan_base_url(const AiProviderConfig& slot);

AiConfig normalize_ai_config(AiConfig ai);

}  // namespace orvane::config
