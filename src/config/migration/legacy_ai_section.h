#pragma once
// The AI section of files older than version 3, built from their flat
// correction keys, and the flat record derived back from a current section.
#include <map>
#include <optional>
#include <string>

#include "config/ai/ai_config.h"
#include "config/app_config.h"

namespace orvane::config {

using EnabledProviders = std::map<std::string, bool>;

// Copies what the legacy keys hold and adds a few fixed values; the
// normaliser completes the rest.
AiConfig build_ai_config_from_legacy(const AppConfig& config, std::optional<EnabledProviders> enabled_providers);
AiProviders build_providers_from_legacy(const AppConfig& config, std::optional<EnabledProviders> enabled_providers);

// The legacy record as the AI section says it, so that lookups falling back
// to it see the same values.
LegacyAiCorrectionKeys derive_legacy_ai_fields(const AiConfig& ai);

}  // namespace orvane::config
