#include "config/ai/provider_presets.h"

#include <string>

#include "config/ai/provider_settings_rules.h"

namespace orvane::config {

AiProviders ai_provider_presets() {
  AiProviders table;
  for (const ProviderSettingsRule& rule : builtin_provider_settings_rules()) {
    if (!rule.preset || !rule.slot) continue;
    AiProviderConfig slot;
    if (rule.preset->endpoint) slot.endpoint = std::string(*rule.preset->endpoint);
    if (rule.preset->model) slot.model = std::string(*rule.preset->model);
    if (rule.preset->off_with_priority_tier) {
      slot.enabled = false;
      slot.service_tier = "priority";
    }
    table.*rule.slot = std::move(slot);
  }
  // The maker's slots, of types of their own, start present and unset.
  table.orvane = OrvaneProviderConfig{};
  table.orvane_member = OrvaneMemberProviderConfig{};
  table.kestova_member = OrvaneMemberProviderConfig{};
  return table;
}

}  // namespace orvane::config
