/*
 * Answers lookups over two tables, the built-in entries and those registered at run time, and
 * resolves what an entry leaves to another place. A lookup goes through the built-in table first
 * and the registered entries second. Correction and the settings follow the pointers of the entry
 * that was found, while the model wire gets a default entry in place of null for an unknown id.
 */
#include "ai/providers/provider_registry.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

namespace orvane::ai {

namespace providers {
// The same list is included twice under two meanings of the macro: here it declares each entry,
// and below it takes each address, so the declarations must come first.
#define ORVANE_LANGUAGE_MODEL_ENTRY(name) extern const LanguageModelProvider name;
#include "ai/providers/language_model_entries.inc"
#undef ORVANE_LANGUAGE_MODEL_ENTRY
}  // namespace providers

namespace provider_table {

// Every entry of src/ai/providers, as the build listed them.
const std::array kBuiltIn{
#define ORVANE_LANGUAGE_MODEL_ENTRY(name) &providers::name,
#include "ai/providers/language_model_entries.inc"
#undef ORVANE_LANGUAGE_MODEL_ENTRY
};

// The entries registered for a while.
core::RegisteredEntries<LanguageModelProvider> registered;

// What the model wire does for an id the table does not know.
const LanguageModelProvider kUnlisted{.id = {}};

bool names(const LanguageModelProvider& entry, std::string_view id) {
  // With the id "abc" as a prefix, "abc" and "abc-2" both match; without the flag only "abc" does.
  return entry.id_is_prefix ? id.starts_with(entry.id) : entry.id == id;
}

}  // namespace provider_table

const LanguageModelProvider& provider_kind(const LanguageModelProvider& entry) {
  // Follows one link only; the target's own corrects_as is not looked at.
  return entry.corrects_as ? *entry.corrects_as : entry;
}

const config::ProviderSettingsRule* provider_settings_rule(const LanguageModelProvider& entry) {
  return entry.settings ? entry.settings : config::find_provider_settings_rule(entry.id);
}

CredentialRule provider_credential(const LanguageModelProvider& entry) {
  const config::ProviderSettingsRule* rule = provider_settings_rule(entry);
  return rule ? rule->credential : CredentialRule::api_key;
}

std::vector<const LanguageModelProvider*> language_model_providers() {
  std::vector<const LanguageModelProvider*> entries(provider_table::kBuiltIn.begin(), provider_table::kBuiltIn.end());
  provider_table::registered.for_each([&entries](const LanguageModelProvider& entry) { entries.push_back(&entry); });
  return entries;
}

nlohmann::json get_available_ai_providers() {
  std::vector<const LanguageModelProvider*> offered;
  for (const LanguageModelProvider* provider : language_model_providers())
    if (provider->listed_at != 0) offered.push_back(provider);
  // Gaps in the places do no harm: 4, 5, 7 and 11 give volcengine, zhipu, qwen, siliconflow in
  // that order. Entries with an equal place keep table order, because the sort is stable.
  std::ranges::stable_sort(offered, {}, &LanguageModelProvider::listed_at);
  nlohmann::json ids = nlohmann::json::array();
  for (const LanguageModelProvider* provider : offered) ids.push_back(provider->id);
  return ids;
}

const LanguageModelProvider* find_language_model_provider(std::string_view id) {
  // The first match wins, so a registered entry cannot replace a built-in one that already answers
  // to the id.
  for (const LanguageModelProvider* entry : provider_table::kBuiltIn)
    if (provider_table::names(*entry, id)) return entry;
  return provider_table::registered.find(
      [id](const LanguageModelProvider& entry) { return provider_table::names(entry, id); });
}

const LanguageModelProvider& wire_provider(std::string_view id) {
  const LanguageModelProvider* entry = find_language_model_provider(id);
  return entry ? *entry : provider_table::kUnlisted;
}

std::string client_provider_id(const LanguageModelProvider& entry, const CorrectionRequest& request) {
  return entry.client_id ? entry.client_id(request) : std::string(entry.id);
}

LanguageModelProviderRegistration::LanguageModelProviderRegistration(const LanguageModelProvider& entry)
    : entry_(provider_table::registered, entry) {
  // Members are destroyed in reverse order, so the settings rule goes before the entry it belongs
  // to.
  if (entry.settings) settings_.emplace(*entry.settings);
}

}  // namespace orvane::ai
