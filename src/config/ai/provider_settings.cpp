#include "config/ai/provider_settings.h"

#include "config/ai/provider_ids.h"
#include "config/ai/provider_settings_rules.h"
#include "core/text.h"

namespace orvane::config {

namespace provider_settings_lookup {

using SlotText = std::optional<std::string> AiProviderConfig::*;

std::optional<std::string> non_blank(const std::optional<std::string>& text) {
  return core::is_absent_or_blank(text) ? std::nullopt : text;
}

std::optional<std::string> trimmed_key(const std::optional<std::string>& key) {
  if (core::is_absent_or_blank(key)) return std::nullopt;
  return std::string(core::trim_white_space(*key));
}

const AiProviders* provider_table(const AppConfig& config) {
  return config.ai && config.ai->providers ? &*config.ai->providers : nullptr;
}

bool is_custom_id(std::string_view id) { return id.starts_with(custom_provider_id_prefix); }

const CustomProvider* find_custom(const AppConfig& config, std::string_view id) {
  const AiProviders* table = provider_table(config);
  if (!table || !table->custom_providers) return nullptr;
  for (const CustomProvider& custom : *table->custom_providers)
    if (custom.id == id) return &custom;
  return nullptr;
}

std::optional<std::string> legacy(const AppConfig& config, LegacyAiText field) {
  return field ? non_blank(config.legacy_ai_correction.*field) : std::nullopt;
}

// The rule's slot in the table, when both are there.
const AiProviderConfig* rule_slot(const AppConfig& config, const ProviderSettingsRule& rule) {
  const AiProviders* table = provider_table(config);
  if (!table || !rule.slot) return nullptr;
  const auto& slot = table->*rule.slot;
  return slot ? &*slot : nullptr;
}

// Slot first (a blank value skips to the flat key, an absent one takes the
// preset when the rule falls back on it), then the flat key.
std::optional<std::string> slot_then_flat(const AppConfig& config, const ProviderSettingsRule& rule, SlotText field,
                                          LegacyAiText flat, std::optional<std::string_view> fallback) {
  if (provider_table(config) && rule.slot) {
    const AiProviderConfig* slot = rule_slot(config, rule);
    if (slot && (*slot).*field) {
      if (auto value = non_blank((*slot).*field)) return value;
    } else if (rule.falls_back_on_preset && fallback && !fallback->empty()) {
      return std::string(*fallback);
    }
  }
  return legacy(config, flat);
}

std::optional<std::string_view> preset_endpoint(const ProviderSettingsRule& rule) {
  return rule.preset ? rule.preset->endpoint : std::nullopt;
}

std::optional<std::string_view> preset_model(const ProviderSettingsRule& rule) {
  return rule.preset ? rule.preset->model : std::nullopt;
}

// The slot's own switch, when the slot is there and says.
std::optional<bool> slot_switch(const AiProviders& table, const ProviderSettingsRule& rule) {
  if (rule.own_switch) return rule.own_switch(table);
  if (!rule.slot) return std::nullopt;
  const auto& slot = table.*rule.slot;
  return slot ? slot->enabled : std::nullopt;
}

}  // namespace provider_settings_lookup

std::optional<std::string> provider_endpoint_from_config(const AppConfig& config, std::string_view id) {
  using namespace provider_settings_lookup;
  if (is_custom_id(id)) {
    const CustomProvider* custom = find_custom(config, id);
    return custom ? non_blank(custom->endpoint) : std::nullopt;
  }
  const ProviderSettingsRule* rule = find_provider_settings_rule(id);
  if (!rule) return std::nullopt;
  if (rule->endpoint) return rule->endpoint(config);
  if (!rule->reads_endpoint) return std::nullopt;
  return slot_then_flat(config, *rule, &AiProviderConfig::endpoint, rule->legacy_endpoint, preset_endpoint(*rule));
}

std::optional<std::string> provider_model_from_config(const AppConfig& config, std::string_view id) {
  using namespace provider_settings_lookup;
  if (is_custom_id(id)) {
    const CustomProvider* custom = find_custom(config, id);
    return custom ? non_blank(custom->model) : std::nullopt;
  }
  const ProviderSettingsRule* rule = find_provider_settings_rule(id);
  if (!rule || !rule->slot) return std::nullopt;
  return slot_then_flat(config, *rule, &AiProviderConfig::model, rule->legacy_model, preset_model(*rule));
}

bool provider_model_is_blank(const AppConfig& config, std::string_view id) {
  using namespace provider_settings_lookup;
  const std::optional<std::string>* model = nullptr;
  if (is_custom_id(id)) {
    if (const CustomProvider* custom = find_custom(config, id)) model = &custom->model;
  } else if (const ProviderSettingsRule* rule = find_provider_settings_rule(id)) {
    if (const AiProviderConfig* slot = rule_slot(config, *rule)) model = &slot->model;
  }
  return model && *model && core::is_blank(**model);
}

std::optional<std::string> provider_api_key_from_config(const AppConfig& config, std::string_view id) {
  using namespace provider_settings_lookup;
  if (is_custom_id(id)) {
    const CustomProvider* custom = find_custom(config, id);
    return custom ? trimmed_key(custom->api_key) : std::nullopt;
  }
  const ProviderSettingsRule* rule = find_provider_settings_rule(id);
  if (!rule) return std::nullopt;
  if (rule->api_key) return rule->api_key(config);
  if (!rule->reads_api_key || !rule->slot) return std::nullopt;
  return trimmed_key(slot_then_flat(config, *rule, &AiProviderConfig::api_key, rule->legacy_api_key, std::nullopt));
}

bool is_provider_enabled(const AppConfig& config, std::string_view id) {
  using namespace provider_settings_lookup;
  const ProviderSettingsRule* rule = find_provider_settings_rule(id);
  if (const AiProviders* table = provider_table(config)) {
    if (rule && rule->enabled == EnabledWhenUnset::signed_in) return signed_in(config);
    if (is_custom_id(id)) {
      if (const CustomProvider* custom = find_custom(config, id))
        return custom->enabled.value_or(false) && !core::is_absent_or_blank(custom->endpoint);
    } else if (rule) {
      if (auto set = slot_switch(*table, *rule)) return *set;
    }
  }
  if (rule && rule->enabled == EnabledWhenUnset::off) return false;
  return provider_api_key_from_config(config, id).has_value();
}

std::optional<std::string> provider_slot_model(const AiProviders& providers, std::string_view id) {
  using namespace provider_settings_lookup;
  const ProviderSettingsRule* rule = find_provider_settings_rule(id);
  if (!rule) return std::nullopt;
  if (rule->own_slot_model) return rule->own_slot_model(providers);
  // The start-up normalisation's own mapping leaves these slots out.
  if (!rule->assistant_copies_slot_model || !rule->slot) return std::nullopt;
  const auto& slot = providers.*rule->slot;
  return slot ? non_blank(slot->model) : std::nullopt;
}

std::optional<std::string> azure_api_version_for_provider(const AppConfig& config, std::string_view id) {
  using namespace provider_settings_lookup;
  const ProviderSettingsRule* rule = find_provider_settings_rule(id);
  const AiProviderConfig* slot = rule && rule->reads_api_version ? rule_slot(config, *rule) : nullptr;
  return slot ? non_blank(slot->api_version) : std::nullopt;
}

std::optional<std::string> volcengine_fast_service_tier(const AppConfig& config, std::string_view id) {
  using namespace provider_settings_lookup;
  const ProviderSettingsRule* rule = find_provider_settings_rule(id);
  const AiProviderConfig* slot = rule && rule->reads_service_tier ? rule_slot(config, *rule) : nullptr;
  if (!slot || !slot->service_tier) return std::nullopt;
  const std::string& tier = *slot->service_tier;
  return core::trim_white_space(tier) == "fast" ? std::optional(tier) : std::nullopt;
}

std::optional<std::string> provider_reasoning_effort(const AppConfig& config, std::string_view id) {
  using namespace provider_settings_lookup;
  if (is_custom_id(id)) {
    const CustomProvider* custom = find_custom(config, id);
    return custom ? non_blank(custom->reasoning_effort) : std::nullopt;
  }
  const ProviderSettingsRule* rule = find_provider_settings_rule(id);
  return rule && rule->reasoning_effort ? rule->reasoning_effort(config) : std::nullopt;
}

std::optional<std::string> input_assistant_model(const AppConfig& config, std::string_view id) {
  using provider_settings_lookup::non_blank;
  if (config.ai && config.ai->input_assistant)
    if (auto model = non_blank(config.ai->input_assistant->model)) return model;
  return provider_model_from_config(config, id);
}

std::optional<OpenRouterRoutePreference> openrouter_route_for_model(const AppConfig& config, std::string_view id,
                                                                    std::string_view model) {
  using namespace provider_settings_lookup;
  const ProviderSettingsRule* rule = find_provider_settings_rule(id);
  const AiProviderConfig* slot = rule && rule->reads_routes ? rule_slot(config, *rule) : nullptr;
  if (!slot || !slot->openrouter_routes) return std::nullopt;
  const OpenRouterRoutes& routes = *slot->openrouter_routes;
  const auto found = routes.find(std::string(model));
  if (found == routes.end()) return std::nullopt;
  const std::string mode = core::ascii_lower(core::trim_white_space(found->second.mode.value_or("auto")));
  if ((mode != "only" && mode != "prefer") || core::is_absent_or_blank(found->second.provider_tag)) return std::nullopt;
  return OpenRouterRoutePreference{mode, std::string(core::trim_white_space(*found->second.provider_tag))};
}

std::optional<std::string> default_reasoning_effort_for_model(std::string_view model) {
  if (core::ascii_lower(core::trim_white_space(model)) == "grok-4.5") return "low";
  return std::nullopt;
}

std::optional<std::string> parse_reasoning_effort(std::string_view text) {
  const std::string effort = core::ascii_lower(core::trim_white_space(text));
  if (effort.empty()) return std::nullopt;
  if (effort == "off" || effort == "none" || effort == "disabled") return "none";
  return effort;
}

std::pair<std::string, std::optional<std::string>> split_model_and_effort(std::string_view model_setting) {
  model_setting = core::trim_white_space(model_setting);
  if (const auto colon = model_setting.find(':'); colon != std::string_view::npos) {
    const std::string_view model = core::trim_white_space(model_setting.substr(0, colon));
    if (auto effort = parse_reasoning_effort(model_setting.substr(colon + 1)); effort && !model.empty())
      return {std::string(model), std::move(effort)};
  }
  return {std::string(model_setting), std::nullopt};
}

std::optional<std::string> codex_default_service_tier(std::string_view model) {
  std::string model_setting = core::ascii_lower(core::trim_white_space(model));
  model_setting = model_setting.substr(0, model_setting.find(':'));
  if (!model_setting.starts_with("gpt-")) return std::nullopt;
  std::string_view rest = std::string_view(model_setting).substr(4);
  auto number = [&rest]() -> std::optional<unsigned> {
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 9 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    const unsigned value = static_cast<unsigned>(std::stoul(std::string(rest.substr(0, digits))));
    rest.remove_prefix(digits);
    return value;
  };
  const auto major = number();
  if (!major) return std::nullopt;
  std::optional<unsigned> minor;
  if (rest.starts_with('.')) {
    rest.remove_prefix(1);
    minor = number();
    if (!minor) return std::nullopt;
  }
  if (!rest.empty() && rest.front() != '-' && rest.front() != '.') return std::nullopt;
  if (*major >= 6 || (*major == 5 && minor.value_or(0) >= 4)) return "priority";
  return std::nullopt;
}

}  // namespace orvane::config
