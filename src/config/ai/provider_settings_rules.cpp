#include "config/ai/provider_settings_rules.h"

#include <array>

#include "config/ai/provider_base_urls.h"
#include "config/ai/provider_settings.h"
#include "config/model_id_migrations.h"
#include "core/text.h"

namespace orvane::config {

// The rules' own hooks, named for this file.
namespace provider_settings_hooks {

std::optional<std::string> trimmed_key(const std::optional<std::string>& key) {
  if (core::is_absent_or_blank(key)) return std::nullopt;
  return std::string(core::trim_white_space(*key));
}

const AiProviders* provider_table(const AppConfig& config) {
  return config.ai && config.ai->providers ? &*config.ai->providers : nullptr;
}

// The Ark plans: the access method chooses the host and which of the
// plan's keys is used.
std::optional<std::string> ark_plan_endpoint(const AppConfig& config) {
  const AiProviders* table = provider_table(config);
  if (!table) return std::nullopt;
  const AiProviderConfig* slot = table->ark_coding ? &*table->ark_coding : nullptr;
  if (!slot) return std::string(kArkAgentPlanBaseUrl);
  if (slot->ark_plan && slot->ark_plan->access_method == "agent_plan") return std::string(kArkAgentPlanBaseUrl);
  if (slot->ark_plan && slot->ark_plan->access_method == "coding_plan") return std::string(kArkCodingPlanBaseUrl);
  if (!slot->endpoint) return std::string(kArkAgentPlanBaseUrl);
  return core::is_absent_or_blank(slot->endpoint) ? std::nullopt : slot->endpoint;
}

std::optional<std::string> ark_plan_api_key(const AppConfig& config) {
  const AiProviders* table = provider_table(config);
  if (!table || !table->ark_coding) return std::nullopt;
  const AiProviderConfig& slot = *table->ark_coding;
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

// The maker's key provider has a slot type of its own.
std::optional<std::string> orvane_api_key(const AppConfig& config) {
  const AiProviders* table = provider_table(config);
  if (table && table->orvane)
    if (auto key = trimmed_key(table->orvane->api_key)) return key;
  return trimmed_key(config.legacy_ai_correction.corrector_orvane_api_key);
}

}  // namespace provider_settings_hooks

namespace provider_settings_table {

using L = LegacyAiCorrectionKeys;
using P = AiProviders;

constexpr SlotPreset kCodexPreset{.endpoint = std::nullopt, .model = "gpt-5.5:low", .off_with_priority_tier = true};

const std::array kBuiltIn{
    ProviderSettingsRule{.id = "volcengine",
                         .slot = &P::volcengine,
                         .legacy_endpoint = &L::corrector_volcengine_endpoint,
                         .legacy_model = &L::corrector_volcengine_model,
                         .legacy_api_key = &L::corrector_volcengine_api_key,
                         .preset = SlotPreset{kVolcengineArkBaseUrl, "doubao-seed-2-0-lite-260428"},
                         .reads_service_tier = true,
                         .direct_route = true},
    ProviderSettingsRule{.id = "openai",
                         .slot = &P::openai,
                         .legacy_endpoint = &L::corrector_openai_endpoint,
                         .legacy_model = &L::corrector_openai_model,
                         .legacy_api_key = &L::corrector_openai_api_key,
                         .preset = SlotPreset{kOpenAiBaseUrl, "gpt-5.4-mini"}},
    ProviderSettingsRule{
        .id = "xai",
        .slot = &P::xai,
        .preset = SlotPreset{kXaiBaseUrl, "grok-4.5"},
        .falls_back_on_preset = true,
        .credential = ProviderCredential::optional_api_key,
        .reasoning_effort =
            [](const AppConfig& config) {
              return default_reasoning_effort_for_model(provider_model_from_config(config, "xai").value_or("grok-4.5"));
            },
        .migrate_model = migrate_grok_model_id},
    ProviderSettingsRule{.id = "zhipu",
                         .slot = &P::zhipu,
                         .legacy_endpoint = &L::corrector_zhipu_endpoint,
                         .legacy_model = &L::corrector_zhipu_model,
                         .legacy_api_key = &L::corrector_zhipu_api_key,
                         .preset = SlotPreset{kZhipuBaseUrl, "glm-5.2"},
                         .direct_route = true},
    ProviderSettingsRule{.id = "deepseek",
                         .slot = &P::deepseek,
                         .legacy_endpoint = &L::corrector_deepseek_endpoint,
                         .legacy_model = &L::corrector_deepseek_model,
                         .legacy_api_key = &L::corrector_deepseek_api_key,
                         .preset = SlotPreset{kDeepSeekBaseUrl, "deepseek-v4-flash"},
                         .direct_route = true},
    ProviderSettingsRule{.id = "qwen",
                         .slot = &P::qwen,
                         .legacy_endpoint = &L::corrector_qwen_endpoint,
                         .legacy_model = &L::corrector_qwen_model,
                         .legacy_api_key = &L::corrector_qwen_api_key,
                         .preset = SlotPreset{kQwenBaseUrl, "qwen3.6-flash"},
                         .migrate_model = migrate_qwen_model_id,
                         .direct_route = true},
    ProviderSettingsRule{.id = "kimi",
                         .slot = &P::kimi,
                         .legacy_endpoint = &L::corrector_kimi_endpoint,
                         .legacy_model = &L::corrector_kimi_model,
                         .legacy_api_key = &L::corrector_kimi_api_key,
                         .preset = SlotPreset{kKimiBaseUrl, "kimi-k2.6"},
                         .direct_route = true},
    ProviderSettingsRule{.id = "minimax",
                         .slot = &P::minimax,
                         .legacy_endpoint = &L::corrector_minimax_endpoint,
                         .legacy_model = &L::corrector_minimax_model,
                         .legacy_api_key = &L::corrector_minimax_api_key,
                         .preset = SlotPreset{kMiniMaxBaseUrl, "MiniMax-M3"},
                         .direct_route = true},
    ProviderSettingsRule{.id = "minimax_token_plan",
                         .slot = &P::minimax_token_plan,
                         .preset = SlotPreset{kMiniMaxBaseUrl, "MiniMax-M3"},
                         .assistant_copies_slot_model = false,
                         .direct_route = true},
    ProviderSettingsRule{.id = "siliconflow",
                         .slot = &P::siliconflow,
                         .preset = SlotPreset{kSiliconFlowBaseUrl, "deepseek-ai/DeepSeek-V3.2"},
                         .credential = ProviderCredential::optional_api_key,
                         .direct_route = true},
    ProviderSettingsRule{.id = "mimo",
                         .slot = &P::mimo,
                         .preset = SlotPreset{kMimoBaseUrl, "mimo-v2.5"},
                         .assistant_copies_slot_model = false,
                         .direct_route = true},
    ProviderSettingsRule{.id = "mimo_token_plan",
                         .slot = &P::mimo_token_plan,
                         .preset = SlotPreset{kMimoTokenPlanBaseUrl, "mimo-v2.5"},
                         .assistant_copies_slot_model = false,
                         .direct_route = true},
    // Endpoint and key follow the Ark plan rule.
    ProviderSettingsRule{.id = "ark_coding",
                         .slot = &P::ark_coding,
                         .preset = SlotPreset{kArkAgentPlanBaseUrl, "doubao-seed-2.0-mini"},
                         .falls_back_on_preset = true,
                         .credential = ProviderCredential::optional_api_key,
                         .endpoint = provider_settings_hooks::ark_plan_endpoint,
                         .api_key = provider_settings_hooks::ark_plan_api_key,
                         .direct_route = true},
    ProviderSettingsRule{.id = "stepfun",
                         .slot = &P::stepfun,
                         .preset = SlotPreset{kStepFunBaseUrl, "step-3.7-flash"},
                         .falls_back_on_preset = true,
                         .credential = ProviderCredential::optional_api_key,
                         .assistant_copies_slot_model = false,
                         .reasoning_effort = [](const AppConfig&) { return std::optional<std::string>("low"); },
                         .direct_route = true},
    ProviderSettingsRule{.id = "openai_compatible",
                         .slot = &P::openai_compatible,
                         .legacy_endpoint = &L::corrector_openai_compatible_endpoint,
                         .legacy_model = &L::corrector_openai_compatible_model,
                         .legacy_api_key = &L::corrector_openai_compatible_api_key,
                         .preset = SlotPreset{kOpenAiCompatiblePlaceholderUrl, std::nullopt},
                         .credential = ProviderCredential::optional_api_key},
    ProviderSettingsRule{.id = "openrouter",
                         .slot = &P::openrouter,
                         .preset = SlotPreset{kOpenRouterBaseUrl, std::nullopt},
                         .reads_routes = true},
    ProviderSettingsRule{.id = "ollama",
                         .slot = &P::ollama,
                         .legacy_endpoint = &L::corrector_ollama_endpoint,
                         .legacy_model = &L::corrector_ollama_model,
                         .preset = SlotPreset{kOllamaBaseUrl, std::nullopt},
                         .reads_api_key = false,
                         .enabled = EnabledWhenUnset::off,
                         .credential = ProviderCredential::none},
    ProviderSettingsRule{.id = "local_codex",
                         .slot = &P::local_codex,
                         .preset = kCodexPreset,
                         .reads_endpoint = false,
                         .reads_api_key = false,
                         .enabled = EnabledWhenUnset::off,
                         .credential = ProviderCredential::none,
                         .assistant_model = "gpt-5.5:low"},
    // The earlier name of the local runtime reads its slot.
    ProviderSettingsRule{.id = "codex",
                         .slot = &P::local_codex,
                         .reads_endpoint = false,
                         .reads_api_key = false,
                         .enabled = EnabledWhenUnset::off,
                         .credential = ProviderCredential::none,
                         .assistant_model = "gpt-5.5:low"},
    ProviderSettingsRule{.id = "codex_oauth",
                         .slot = &P::codex_oauth,
                         .preset = kCodexPreset,
                         .reads_endpoint = false,
                         .reads_api_key = false,
                         .enabled = EnabledWhenUnset::off,
                         .credential = ProviderCredential::none,
                         .assistant_model = "gpt-5.5:low"},
    // The maker's services: "orvane" and the member slots have slot types of
    // their own.
    ProviderSettingsRule{.id = "orvane",
                         .reads_endpoint = false,
                         .correction_model = "orvane",
                         .api_key = provider_settings_hooks::orvane_api_key,
                         .own_switch = [](const AiProviders& table) {
                           return table.orvane ? table.orvane->enabled : std::nullopt;
                         },
                         .direct_route = true},
    ProviderSettingsRule{.id = "orvane_member",
                         .reads_endpoint = false,
                         .reads_api_key = false,
                         .enabled = EnabledWhenUnset::signed_in,
                         .credential = ProviderCredential::login_token,
                         .correction_model = "orvane-flash",
                         .assistant_model = "orvane-pro",
                         .own_slot_model = [](const AiProviders& table) -> std::optional<std::string> {
                           if (!table.orvane_member || core::is_absent_or_blank(table.orvane_member->model))
                             return std::nullopt;
                           return table.orvane_member->model;
                         },
                         .direct_route = true},
    ProviderSettingsRule{.id = "kestova_member",
                         .reads_endpoint = false,
                         .reads_api_key = false,
                         .credential = ProviderCredential::login_token,
                         .correction_model = "orvane-flash",
                         .assistant_model = "orvane-pro",
                         .own_switch = [](const AiProviders& table) {
                           return table.kestova_member ? table.kestova_member->enabled : std::nullopt;
                         }},
    ProviderSettingsRule{.id = "gemini",
                         .slot = &P::gemini,
                         .preset = SlotPreset{kGeminiBaseUrl, "gemini-3.5-flash"},
                         .migrate_model = migrate_gemini_model_id},
    ProviderSettingsRule{
        .id = "claude", .slot = &P::claude, .preset = SlotPreset{kClaudeBaseUrl, "claude-sonnet-4-6"}},
    ProviderSettingsRule{.id = "azure_openai", .slot = &P::azure_openai, .reads_api_version = true},
    ProviderSettingsRule{
        .id = "custom_api", .slot = &P::custom_api, .credential = ProviderCredential::optional_api_key},
    ProviderSettingsRule{.id = "lm_studio",
                         .slot = &P::lm_studio,
                         .preset = SlotPreset{kLmStudioBaseUrl, ""},
                         .enabled = EnabledWhenUnset::off,
                         .credential = ProviderCredential::none},
};

// The rules registered for a while.
core::RegisteredEntries<ProviderSettingsRule> registered;

}  // namespace provider_settings_table

const ProviderSettingsRule* find_provider_settings_rule(std::string_view id) {
  for (const ProviderSettingsRule& rule : provider_settings_table::kBuiltIn)
    if (rule.id == id) return &rule;
  return provider_settings_table::registered.find([id](const ProviderSettingsRule& rule) { return rule.id == id; });
}

std::span<const ProviderSettingsRule> builtin_provider_settings_rules() { return provider_settings_table::kBuiltIn; }

ProviderSettingsRuleRegistration::ProviderSettingsRuleRegistration(const ProviderSettingsRule& rule)
    : rule_(provider_settings_table::registered, rule) {}

}  // namespace orvane::config
