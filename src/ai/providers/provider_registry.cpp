#include "ai/providers/provider_registry.h"

#include <array>
#include <atomic>

#include "ai/log_target.h"
#include "log/log.h"

namespace orvane::ai {

namespace providers {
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

// The entries registered for a while; lookups read them without a lock.
std::array<std::atomic<const LanguageModelProvider*>, 8> registered{};

// What the model wire does for an id the table does not know.
const LanguageModelProvider kUnlisted{.id = {}};

bool names(const LanguageModelProvider& entry, std::string_view id) {
  return entry.id_is_prefix ? id.starts_with(entry.id) : entry.id == id;
}

}  // namespace provider_table

const LanguageModelProvider& provider_kind(const LanguageModelProvider& entry) {
  return entry.corrects_as ? *entry.corrects_as : entry;
}

std::vector<const LanguageModelProvider*> language_model_providers() {
  std::vector<const LanguageModelProvider*> entries(provider_table::kBuiltIn.begin(), provider_table::kBuiltIn.end());
  for (const auto& slot : provider_table::registered)
    if (const LanguageModelProvider* entry = slot.load()) entries.push_back(entry);
  return entries;
}

const LanguageModelProvider* find_language_model_provider(std::string_view id) {
  for (const LanguageModelProvider* entry : provider_table::kBuiltIn)
    if (provider_table::names(*entry, id)) return entry;
  for (const auto& slot : provider_table::registered) {
    const LanguageModelProvider* entry = slot.load();
    if (entry && provider_table::names(*entry, id)) return entry;
  }
  return nullptr;
}

const LanguageModelProvider& wire_provider(std::string_view id) {
  const LanguageModelProvider* entry = find_language_model_provider(id);
  return entry ? *entry : provider_table::kUnlisted;
}

std::string client_provider_id(const LanguageModelProvider& entry, const CorrectionRequest& request) {
  return entry.client_id ? entry.client_id(request) : std::string(entry.id);
}

LanguageModelProviderRegistration::LanguageModelProviderRegistration(const LanguageModelProvider& entry)
    : slot_(provider_table::registered.size()) {
  for (std::size_t i = 0; i < provider_table::registered.size(); ++i) {
    const LanguageModelProvider* empty = nullptr;
    if (provider_table::registered[i].compare_exchange_strong(empty, &entry)) {
      slot_ = i;
      return;
    }
  }
  log::error(kLogTarget, "[AI] provider table full: {} is not registered", entry.id);
}

LanguageModelProviderRegistration::~LanguageModelProviderRegistration() {
  if (slot_ < provider_table::registered.size()) provider_table::registered[slot_].store(nullptr);
}

}  // namespace orvane::ai
