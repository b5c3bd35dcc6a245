#pragma once
// Which of MiMo's two keys the speech client uses: the API key or the
// token-plan key. Pure; any thread.
#include <optional>
#include <string_view>

#include "config/asr/services/mimo_asr_config.h"

namespace orvane::asr::cloud {

// Access method "api": false, "token_plan": true; otherwise an endpoint
// containing "token-plan" decides; without an endpoint, the token-plan key
// counts only when no API key is given.
bool mimo_uses_token_plan(const config::MimoAsrConfig& section);

// The chosen key, trimmed; none when it is blank. A view into `section`.
std::optional<std::string_view> mimo_asr_effective_api_key(const config::MimoAsrConfig& section);

}  // namespace orvane::asr::cloud
