#pragma once
// Provider ids and their kinds: which kind an id resolves to, the name a
// message shows for it, and the built-in base URL and model of each kind.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/ai/provider_ids.h"
#include "core/result.h"

namespace orvane::ai {

using config::CorrectorProvider;

// The id lower-cased (no trimming) and matched exactly; ids beginning
// "custom_provider_" are OpenAI-compatible. Fails with "Unknown corrector
// provider: <id as given>".
Result<CorrectorProvider> parse_corrector_provider(std::string_view id);

// "OpenAI", "通义千问", ... ; "未知" for an id without a name (exact match).
std::string_view provider_display_name(std::string_view id);

std::string default_endpoint_for_provider(CorrectorProvider kind);
std::string default_model_for_provider(CorrectorProvider kind);

// Processing limit of a voice-assistant run: 900 s for the Codex ids and
// "orvane_member", 600 s otherwise.
std::uint64_t assistant_timeout_secs(std::string_view id);

}  // namespace orvane::ai
