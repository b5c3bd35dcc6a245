#pragma once
// Which model a language-model provider is configured with.
#include <optional>
#include <string>
#include <string_view>

#include "config/ai/ai_providers.h"
#include "config/app_config.h"

namespace orvane::config {

// The slot's model as stored when it is present and not blank. Ids without a
// slot of their own ("minimax_token_plan", "mimo", "stepfun", "orvane",
// custom ids ...) give nothing; "codex" means `local_codex`.
std::optional<std::string> provider_slot_model(const AiProviders& providers, std::string_view id);

// The non-blank model of the provider's slot, of its custom-provider entry,
// or of the legacy correction keys; nothing when none is set.
std::optional<std::string> provider_model_from_config(const AppConfig& config, std::string_view id);

// `ai.input_assistant.model` when set and not blank, else the provider's model.
std::optional<std::string> input_assistant_model(const AppConfig& config, std::string_view id);

}  // namespace orvane::config
