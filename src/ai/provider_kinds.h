#pragma once
// Provider ids and their kinds, read from the language-model table: which
// kind's entry an id corrects through, the name a message shows for it, and
// the built-in base URL and model of each kind.
#include <cstdint>
#include <string>
#include <string_view>

#include "ai/providers/provider_registry.h"
#include "core/result.h"

namespace orvane::ai {

// The entry of the kind an id corrects through: the id lower-cased (no
// trimming) and matched exactly; ids beginning "custom_provider_" are
// OpenAI-compatible. Fails with "Unknown corrector provider: <id as given>".
Result<const LanguageModelProvider*> parse_corrector_provider(std::string_view id);

// "OpenAI", "通义千问", ... ; "未知" for an id without a name (exact match).
std::string_view provider_display_name(std::string_view id);

std::string default_endpoint_for_provider(const LanguageModelProvider& kind);
std::string default_model_for_provider(const LanguageModelProvider& kind);

// The local Codex runtime's ids ("codex", "local_codex", "codex_oauth"),
// trimmed and in any ASCII case: the ids of the Codex kind.
bool is_codex_provider(std::string_view id);
// The Codex home of an id (trimmed, any ASCII case): "managed" for a Codex
// entry that keeps its own, "system" for every other id.
std::string codex_auth_mode_label(std::string_view id);

// Processing limit of a voice-assistant run: 900 s for the Codex ids, else
// the limit of the id's entry (matched exactly).
std::uint64_t assistant_timeout_secs(std::string_view id);

}  // namespace orvane::ai
