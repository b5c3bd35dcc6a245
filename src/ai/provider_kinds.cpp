/*
 * Answers questions about a provider id by looking it up in the language-model table. How strictly
 * an id is matched depends on the question: the Codex checks share a lookup that trims and ignores
 * ASCII case, while the display name needs the exact id.
 */
#include "ai/provider_kinds.h"

#include "core/text.h"

namespace orvane::ai {

namespace provider_kinds_lookup {

const LanguageModelProvider* find_folded(std::string_view id) {
  return find_language_model_provider(core::ascii_lower(core::trim_white_space(id)));
}

}  // namespace provider_kinds_lookup

// A successful result is never a null pointer, so callers may dereference it once they have
// checked for failure. It points to the entry of the id's kind, which need not be the id's own
// entry.
Result<const LanguageModelProvider*> parse_corrector_provider(std::string_view id) {
  if (const LanguageModelProvider* entry = find_language_model_provider(core::unicode_lower(id)))
    return &provider_kind(*entry);
  return fail("Unknown corrector provider: " + std::string(id));
}

std::string_view provider_display_name(std::string_view id) {
  const LanguageModelProvider* entry = find_language_model_provider(id);
  return entry && !entry->display_name.empty() ? entry->display_name : "未知";
}

std::string default_endpoint_for_provider(const LanguageModelProvider& kind) {
  return std::string(kind.default_endpoint);
}

std::string default_model_for_provider(const LanguageModelProvider& kind) { return std::string(kind.default_model); }

bool is_codex_provider(std::string_view id) {
  const LanguageModelProvider* entry = provider_kinds_lookup::find_folded(id);
  return entry && entry->codex_home != CodexHome::none;
}

std::string codex_auth_mode_label(std::string_view id) {
  const LanguageModelProvider* entry = provider_kinds_lookup::find_folded(id);
  return entry && entry->codex_home == CodexHome::managed ? "managed" : "system";
}

std::uint64_t assistant_timeout_secs(std::string_view id) {
  // The Codex test folds the id, so " CODEX " also gets 900; other ids reach the table unchanged.
  return is_codex_provider(id) ? 900 : wire_provider(id).assistant_timeout_secs;
}

}  // namespace orvane::ai
