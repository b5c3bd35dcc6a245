#include "config/ai/provider_settings.h"

#include <array>

#include "config/ai/provider_base_urls.h"
#include "config/ai/provider_ids.h"
#include "core/text.h"

namespace orvane::config {

namespace {

using SlotMember = std::optional<AiProviderConfig> AiProviders::*;
using LegacyText = std::optional<std::string> LegacyAiCorrectionKeys::*;
using SlotText = std::optional<std::string> AiProviderConfig::*;

// What decides the switch of a provider whose slot leaves `enabled` unset.
enum class EnabledWhenUnset { api_key, off, signed_in };

// Where one provider id reads its settings. Fields a row leaves null or
// empty are not read (the id answers none for them).
struct LookupRow {
  std::string_view id;
  SlotMember slot = nullptr;
  LegacyText legacy_endpoint = nullptr;
  LegacyText legacy_model = nullptr;
  LegacyText legacy_api_key = nullptr;
  std::string_view default_endpoint{};  // when the slot or its field is absent
  std::string_view default_model{};
  bool reads_endpoint = true;
  bool reads_api_key = true;
  EnabledWhenUnset enabled = EnabledWhenUnset::api_key;
};

using L = LegacyAiCorrectionKeys;
using P = AiProviders;

constexpr std::array<LookupRow, 27> kRows{{
    {"volcengine", &P::volcengine, &L::corrector_volcengine_endpoint, &L::corrector_volcengine_model,
     &L::corrector_volcengine_api_key},
    {"openai", &P::openai, &L::corrector_openai_endpoint, &L::corrector_openai_model, &L::corrector_openai_api_key},
    {"zhipu", &P::zhipu, &L::corrector_zhipu_endpoint, &L::corrector_zhipu_model, &L::corrector_zhipu_api_key},
    {"deepseek", &P::deepseek, &L::corrector_deepseek_endpoint, &L::corrector_deepseek_model,
     &L::corrector_deepseek_api_key},
    {"qwen", &P::qwen, &L::corrector_qwen_endpoint, &L::corrector_qwen_model, &L::corrector_qwen_api_key},
    {"kimi", &P::kimi, &L::corrector_kimi_endpoint, &L::corrector_kimi_model, &L::corrector_kimi_api_key},
    {"minimax", &P::minimax, &L::corrector_minimax_endpoint, &L::corrector_minimax_model,
     &L::corrector_minimax_api_key},
    {"openai_compatible", &P::openai_compatible, &L::corrector_openai_compatible_endpoint,
     &L::corrector_openai_compatible_model, &L::corrector_openai_compatible_api_key},
    {.id = "xai", .slot = &P::xai, .default_endpoint = kXaiBaseUrl, .default_model = "grok-4.5"},
    {.id = "stepfun", .slot = &P::stepfun, .default_endpoint = kStepFunBaseUrl, .default_model = "step-3.7-flash"},
    // Endpoint and key follow the Ark plan rule below.
    {.id = "ark_coding", .slot = &P::ark_coding, .default_model = "doubao-seed-2.0-mini"},
    {.id = "minimax_token_plan", .slot = &P::minimax_token_plan},
    {.id = "siliconflow", .slot = &P::siliconflow},
    {.id = "mimo", .slot = &P::mimo},
    {.id = "mimo_token_plan", .slot = &P::mimo_token_plan},
    {.id = "openrouter", .slot = &P::openrouter},
    {.id = "gemini", .slot = &P::gemini},
    {.id = "claude", .slot = &P::claude},
    {.id = "azure_openai", .slot = &P::azure_openai},
    {.id = "custom_api", .slot = &P::custom_api},
    {.id = "ollama",
     .slot = &P::ollama,
     .legacy_endpoint = &L::corrector_ollama_endpoint,
     .legacy_model = &L::corrector_ollama_model,
     .reads_api_key = false,
     .enabled = EnabledWhenUnset::off},
    {.id = "lm_studio", .slot = &P::lm_studio, .enabled = EnabledWhenUnset::off},
    {.id = "local_codex", .slot = &P::local_codex, .reads_endpoint = false, .reads_api_key = false,
     .enabled = EnabledWhenUnset::off},
    {.id = "codex", .slot = &P::local_codex, .reads_endpoint = false, .reads_api_key = false,
     .enabled = EnabledWhenUnset::off},
    {.id = "codex_oauth", .slot = &P::codex_oauth, .reads_endpoint = false, .reads_api_key = false,
     .enabled = EnabledWhenUnset::off},
    // The maker's services: "orvane" has its own slot type, the member
    // providers read nothing here.
    {.id = "orvane", .reads_endpoint = false},
    {.id = "orvane_member", .reads_endpoint = false, .reads_api_key = false, .enabled = EnabledWhenUnset::signed_in},
}};

const LookupRow* find_row(std::string_view id) {
  for (const auto& row : kRows)
    if (row.id == id) return &row;
  return nullptr;
}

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

std::optional<std::string> legacy(const AppConfig& config, LegacyText field) {
  return field ? non_blank(config.legacy_ai_correction.*field) : std::nullopt;
}

// Slot first (a blank value skips to the flat key, an absent one takes the
// built-in default), then the flat key.
std::optional<std::string> slot_then_flat(const AppConfig& config, const LookupRow& row, SlotText field,
                                          LegacyText flat, std::string_view fallback) {
  if (const AiProviders* table = provider_table(config); table && row.slot) {
    const auto& slot = table->*row.slot;
    if (slot && (*slot).*field) {
      if (auto value = non_blank((*slot).*field)) return value;
    } else if (!fallback.empty()) {
      return std::string(fallback);
    }
  }
  return legacy(config, flat);
}

const AiProviderConfig* ark_slot(const AppConfig& config) {
  const AiProviders* table = provider_table(config);
  return table && table->ark_coding ? &*table->ark_coding : nullptr;
}

std::optional<std::string> ark_plan_api_key(const AiProviderConfig& slot) {
  if (slot.ark_plan) {
    const ArkPlanAccessConfig& plan = *slot.ark_plan;
    const std::optional<std::string>* chosen = &plan.agent_plan_api_key;
    if (plan.access_method == "coding_plan" ||
        (plan.access_method != "agent_plan" && slot.endpoint && slot.endpoint->find("/api/coding/") != std::string::npos))
      chosen = &plan.coding_plan_api_key;
    if (auto key = trimmed_key(*chosen)) return key;
  }
  return trimmed_key(slot.api_key);
}

std::optional<std::string> ark_plan_endpoint(const AiProviderConfig* slot) {
  if (!slot) return std::string(kArkAgentPlanBaseUrl);
  if (slot->ark_plan && slot->ark_plan->access_method == "agent_plan") return std::string(kArkAgentPlanBaseUrl);
  if (slot->ark_plan && slot->ark_plan->access_method == "coding_plan") return std::string(kArkCodingPlanBaseUrl);
  if (!slot->endpoint) return std::string(kArkAgentPlanBaseUrl);
  return non_blank(slot->endpoint);
}

bool signed_in(const AppConfig& config) { return config.auth && config.auth->user.has_value(); }

// The slot's own switch, when the slot is there and says.
std::optional<bool> slot_switch(const AiProviders& table, std::string_view id) {
  if (id == "orvane") return table.orvane ? table.orvane->enabled : std::nullopt;
  if (id == "kestova_member") return table.kestova_member ? table.kestova_member->enabled : std::nullopt;
  const LookupRow* row = find_row(id);
  if (!row || !row->slot) return std::nullopt;
  const auto& slot = table.*row->slot;
  return slot ? slot->enabled : std::nullopt;
}

}  // namespace

std::optional<std::string> provider_endpoint_from_config(const AppConfig& config, std::string_view id) {
  if (is_custom_id(id)) {
    const CustomProvider* custom = find_custom(config, id);
    return custom ? non_blank(custom->endpoint) : std::nullopt;
  }
  if (id == "ark_coding") return provider_table(config) ? ark_plan_endpoint(ark_slot(config)) : std::nullopt;
  const LookupRow* row = find_row(id);
  if (!row || !row->reads_endpoint) return std::nullopt;
  return slot_then_flat(config, *row, &AiProviderConfig::endpoint, row->legacy_endpoint, row->default_endpoint);
}

std::optional<std::string> provider_model_from_config(const AppConfig& config, std::string_view id) {
  if (is_custom_id(id)) {
    const CustomProvider* custom = find_custom(config, id);
    return custom ? non_blank(custom->model) : std::nullopt;
  }
  const LookupRow* row = find_row(id);
  if (!row || !row->slot) return std::nullopt;
  return slot_then_flat(config, *row, &AiProviderConfig::model, row->legacy_model, row->default_model);
}

std::optional<std::string> provider_api_key_from_config(const AppConfig& config, std::string_view id) {
  if (is_custom_id(id)) {
    const CustomProvider* custom = find_custom(config, id);
    return custom ? trimmed_key(custom->api_key) : std::nullopt;
  }
  if (id == "ark_coding") {
    const AiProviderConfig* slot = ark_slot(config);
    return slot ? ark_plan_api_key(*slot) : std::nullopt;
  }
  if (id == "orvane") {
    const AiProviders* table = provider_table(config);
    if (table && table->orvane)
      if (auto key = trimmed_key(table->orvane->api_key)) return key;
    return trimmed_key(config.legacy_ai_correction.corrector_orvane_api_key);
  }
  const LookupRow* row = find_row(id);
  if (!row || !row->reads_api_key) return std::nullopt;
  const auto key = slot_then_flat(config, *row, &AiProviderConfig::api_key, row->legacy_api_key, {});
  return trimmed_key(key);
}

bool is_provider_enabled(const AppConfig& config, std::string_view id) {
  const LookupRow* row = find_row(id);
  if (const AiProviders* table = provider_table(config)) {
    if (id == "orvane_member") return signed_in(config);
    if (is_custom_id(id)) {
      if (const CustomProvider* custom = find_custom(config, id))
        return custom->enabled.value_or(false) && !core::is_absent_or_blank(custom->endpoint);
    } else if (auto set = slot_switch(*table, id)) {
      return *set;
    }
  }
  if (row && row->enabled == EnabledWhenUnset::off) return false;
  return provider_api_key_from_config(config, id).has_value();
}

std::optional<std::string> provider_slot_model(const AiProviders& providers, std::string_view id) {
  if (id == "orvane_member") return providers.orvane_member ? non_blank(providers.orvane_member->model) : std::nullopt;
  // The start-up normalisation's own mapping leaves these slots out.
  if (id == "minimax_token_plan" || id == "mimo" || id == "mimo_token_plan" || id == "stepfun") return std::nullopt;
  const LookupRow* row = find_row(id);
  if (!row || !row->slot) return std::nullopt;
  const auto& slot = providers.*row->slot;
  return slot ? non_blank(slot->model) : std::nullopt;
}

std::optional<std::string> azure_api_version_for_provider(const AppConfig& config, std::string_view id) {
  const AiProviders* table = provider_table(config);
  if (id != "azure_openai" || !table || !table->azure_openai) return std::nullopt;
  return non_blank(table->azure_openai->api_version);
}

std::optional<std::string> volcengine_fast_service_tier(const AppConfig& config, std::string_view id) {
  const AiProviders* table = provider_table(config);
  if (id != "volcengine" || !table || !table->volcengine || !table->volcengine->service_tier) return std::nullopt;
  const std::string& tier = *table->volcengine->service_tier;
  return core::trim_white_space(tier) == "fast" ? std::optional(tier) : std::nullopt;
}

std::optional<std::string> provider_reasoning_effort(const AppConfig& config, std::string_view id) {
  if (id == "stepfun") return "low";
  if (id == "xai") return default_reasoning_effort_for_model(provider_model_from_config(config, id).value_or("grok-4.5"));
  if (is_custom_id(id)) {
    const CustomProvider* custom = find_custom(config, id);
    return custom ? non_blank(custom->reasoning_effort) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> input_assistant_model(const AppConfig& config, std::string_view id) {
  if (config.ai && config.ai->input_assistant)
    if (auto model = non_blank(config.ai->input_assistant->model)) return model;
  return provider_model_from_config(config, id);
}

std::optional<OpenRouterRoutePreference> openrouter_route_for_model(const AppConfig& config, std::string_view id,
                                                                    std::string_view model) {
  const AiProviders* table = provider_table(config);
  if (id != "openrouter" || !table || !table->openrouter || !table->openrouter->openrouter_routes) return std::nullopt;
  const OpenRouterRoutes& routes = *table->openrouter->openrouter_routes;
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
