#include "config/migration/legacy_ai_section.h"

#include "config/ai/ai_defaults.h"
#include "config/ai/provider_presets.h"
#include "config/migration/ai_normalization.h"
#include "config/model_id_migrations.h"
#include "log/log.h"

namespace orvane::config {

namespace {

constexpr std::string_view kAiCorrectionTarget = "orvane_desktop_lib::config::ai_correction";

using L = LegacyAiCorrectionKeys;
using Text = std::optional<std::string> L::*;
using TextList = OptionalTextList L::*;
using SlotMember = std::optional<AiProviderConfig> AiProviders::*;

// A slot that older files kept as flat keys.
struct LegacySlot {
  const char* id;
  SlotMember slot;
  Text endpoint;
  Text model;
  Text api_key;  // null: the legacy set has no key for it
  TextList custom_models;
  const char* default_model;
};

constexpr LegacySlot kLegacySlots[] = {
    {"volcengine", &AiProviders::volcengine, &L::corrector_volcengine_endpoint, &L::corrector_volcengine_model,
     &L::corrector_volcengine_api_key, &L::custom_models_volcengine, "doubao-seed-2-0-lite-260428"},
    {"openai", &AiProviders::openai, &L::corrector_openai_endpoint, &L::corrector_openai_model,
     &L::corrector_openai_api_key, &L::custom_models_openai, "gpt-5.4-mini"},
    {"zhipu", &AiProviders::zhipu, &L::corrector_zhipu_endpoint, &L::corrector_zhipu_model,
     &L::corrector_zhipu_api_key, &L::custom_models_zhipu, "glm-5.2"},
    {"deepseek", &AiProviders::deepseek, &L::corrector_deepseek_endpoint, &L::corrector_deepseek_model,
     &L::corrector_deepseek_api_key, &L::custom_models_deepseek, "deepseek-v4-flash"},
    {"qwen", &AiProviders::qwen, &L::corrector_qwen_endpoint, &L::corrector_qwen_model, &L::corrector_qwen_api_key,
     &L::custom_models_qwen, "qwen3.6-flash"},
    {"kimi", &AiProviders::kimi, &L::corrector_kimi_endpoint, &L::corrector_kimi_model, &L::corrector_kimi_api_key,
     &L::custom_models_kimi, "kimi-k2.6"},
    {"minimax", &AiProviders::minimax, &L::corrector_minimax_endpoint, &L::corrector_minimax_model,
     &L::corrector_minimax_api_key, &L::custom_models_minimax, "MiniMax-M3"},
    {"openai_compatible", &AiProviders::openai_compatible, &L::corrector_openai_compatible_endpoint,
     &L::corrector_openai_compatible_model, &L::corrector_openai_compatible_api_key,
     &L::custom_models_openai_compatible, "llama-3.3-70b-versatile"},
    {"ollama", &AiProviders::ollama, &L::corrector_ollama_endpoint, &L::corrector_ollama_model, nullptr,
     &L::custom_models_ollama, "llama3.2"},
};

// Slots older files never had: their preset endpoint and model. `from_map`:
// the switch comes from `enabled_providers`; `off_by_default`: false when the
// map has no entry.
struct FixedSlot {
  const char* id;
  SlotMember slot;
  bool from_map;
  bool off_by_default;
};

constexpr FixedSlot kFixedSlots[] = {
    {"xai", &AiProviders::xai, true, false},
    {"minimax_token_plan", &AiProviders::minimax_token_plan, false, false},
    {"siliconflow", &AiProviders::siliconflow, false, false},
    {"mimo", &AiProviders::mimo, false, false},
    {"mimo_token_plan", &AiProviders::mimo_token_plan, false, false},
    {"ark_coding", &AiProviders::ark_coding, false, false},
    {"stepfun", &AiProviders::stepfun, false, false},
    {"local_codex", &AiProviders::local_codex, true, true},
    {"codex_oauth", &AiProviders::codex_oauth, true, true},
    {"gemini", &AiProviders::gemini, true, false},
    {"claude", &AiProviders::claude, true, false},
    {"openrouter", &AiProviders::openrouter, true, false},
    {"lm_studio", &AiProviders::lm_studio, true, false},
};

std::optional<bool> map_switch(const EnabledProviders& map, const std::string& id) {
  const auto found = map.find(id);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

bool use_function_call_from_legacy(const L& legacy) {
  if (legacy.corrector_use_function_call) return *legacy.corrector_use_function_call;
  if (!is_custom_correction_prompt(legacy.corrector_system_prompt)) return false;
  log::info(kAiCorrectionTarget, "[Config Migration] Detected custom prompt, enabling function call");
  return true;
}

}  // namespace

AiProviders build_providers_from_legacy(const AppConfig& config, std::optional<EnabledProviders> enabled_providers) {
  const EnabledProviders map = enabled_providers.value_or(EnabledProviders{});
  const L& legacy = config.legacy_ai_correction;
  const AiProviders presets = ai_provider_presets();
  std::optional<std::string> qwen_model = legacy.corrector_qwen_model;
  migrate_qwen_model_id(qwen_model);

  AiProviders providers;
  const auto build_legacy = [&](const LegacySlot& entry) {
    AiProviderConfig slot;
    slot.endpoint = legacy.*entry.endpoint;
    slot.model = entry.slot == &AiProviders::qwen ? qwen_model : legacy.*entry.model;
    if (entry.api_key) slot.api_key = legacy.*entry.api_key;
    if (entry.slot == &AiProviders::volcengine && !slot.api_key) slot.api_key = legacy.corrector_api_key;
    slot.custom_models = add_user_model_to_provider(slot.model, legacy.*entry.custom_models, entry.default_model);
    slot.enabled = map_switch(map, entry.id);
    providers.*entry.slot = std::move(slot);
  };
  const auto build_fixed = [&](const FixedSlot& entry) {
    const AiProviderConfig& preset = *(presets.*entry.slot);
    AiProviderConfig slot;
    slot.endpoint = preset.endpoint;
    slot.model = preset.model;
    if (entry.slot == &AiProviders::openrouter) slot.model = "openai/gpt-4o-mini";
    if (entry.off_by_default) slot.service_tier = "priority";
    if (entry.from_map) slot.enabled = map_switch(map, entry.id);
    if (entry.off_by_default && !slot.enabled) slot.enabled = false;
    providers.*entry.slot = std::move(slot);
  };
  // Slot order matters only for the order of the user-model log lines.
  build_legacy(kLegacySlots[0]);  // volcengine
  build_legacy(kLegacySlots[1]);  // openai
  build_fixed(kFixedSlots[0]);    // xai
  for (std::size_t i = 2; i < 7; ++i) build_legacy(kLegacySlots[i]);  // zhipu .. minimax
  for (std::size_t i = 1; i < 7; ++i) build_fixed(kFixedSlots[i]);    // minimax_token_plan .. stepfun
  build_legacy(kLegacySlots[7]);  // openai_compatible
  build_legacy(kLegacySlots[8]);  // ollama
  build_fixed(kFixedSlots[7]);    // local_codex
  build_fixed(kFixedSlots[8]);    // codex_oauth
  providers.orvane = OrvaneProviderConfig{map_switch(map, "orvane"), legacy.corrector_orvane_api_key};
  for (std::size_t i = 9; i < 13; ++i) build_fixed(kFixedSlots[i]);  // gemini .. lm_studio
  providers.orvane_member = OrvaneMemberProviderConfig{};
  providers.kestova_member = OrvaneMemberProviderConfig{};
  return providers;
}

AiConfig build_ai_config_from_legacy(const AppConfig& config, std::optional<EnabledProviders> enabled_providers) {
  const L& legacy = config.legacy_ai_correction;
  AiCorrectionSettings correction;
  correction.enabled = legacy.enable_ai_correction;
  correction.enabled_presshold = legacy.enable_ai_correction_presshold;
  correction.enabled_toggle = legacy.enable_ai_correction_toggle;
  correction.provider = legacy.corrector_provider;
  correction.timeout_secs = legacy.corrector_timeout_secs;
  correction.temperature = legacy.corrector_temperature;
  correction.max_output_tokens = legacy.corrector_max_output_tokens;
  correction.system_prompt = legacy.corrector_system_prompt;
  correction.system_prompt_text = legacy.corrector_system_prompt_text;
  correction.user_prompt = legacy.corrector_user_prompt;
  correction.use_function_call = use_function_call_from_legacy(legacy);
  correction.use_custom_prompt = false;

  InputAssistantSettings assistant;
  assistant.use_dictionary = legacy.ai_chat_use_dictionary;
  assistant.use_memory = legacy.ai_chat_use_dictionary;

  AiConfig ai;
  ai.correction = std::move(correction);
  ai.providers = build_providers_from_legacy(config, std::move(enabled_providers));
  ai.input_assistant = std::move(assistant);
  ai.chat = ChatModelSettings{};
  ai.memory_learning = default_memory_learning_settings();
  ai.codex_network = default_codex_network_settings();
  ai.personal_preference_enabled = true;
  return ai;
}

LegacyAiCorrectionKeys derive_legacy_ai_fields(const AiConfig& ai) {
  L legacy;
  if (const auto& c = ai.correction) {
    legacy.enable_ai_correction = c->enabled;
    legacy.enable_ai_correction_presshold = c->enabled_presshold;
    legacy.enable_ai_correction_toggle = c->enabled_toggle;
    legacy.corrector_provider = c->provider;
    legacy.corrector_use_function_call = c->use_function_call;
    legacy.corrector_timeout_secs = c->timeout_secs;
    legacy.corrector_temperature = c->temperature;
    legacy.corrector_max_output_tokens = c->max_output_tokens;
    legacy.corrector_system_prompt = c->system_prompt;
    legacy.corrector_system_prompt_text = c->system_prompt_text;
    legacy.corrector_user_prompt = c->user_prompt;
  }
  if (ai.input_assistant) legacy.ai_chat_use_dictionary = ai.input_assistant->use_dictionary;
  if (!ai.providers) return legacy;
  const AiProviders& providers = *ai.providers;
  for (const LegacySlot& entry : kLegacySlots) {
    const auto& slot = providers.*entry.slot;
    if (!slot) continue;
    legacy.*entry.endpoint = slot->endpoint;
    legacy.*entry.model = slot->model;
    if (entry.api_key) legacy.*entry.api_key = slot->api_key;
    legacy.*entry.custom_models = slot->custom_models;
  }
  if (providers.orvane) legacy.corrector_orvane_api_key = providers.orvane->api_key;

  EnabledProviders enabled;
  const auto note = [&](const char* id, const std::optional<bool>& on) {
    if (on) enabled.emplace(id, *on);
  };
  constexpr std::pair<const char*, SlotMember> kSwitchSlots[] = {
      {"volcengine", &AiProviders::volcengine}, {"openai", &AiProviders::openai},
      {"zhipu", &AiProviders::zhipu},           {"deepseek", &AiProviders::deepseek},
      {"qwen", &AiProviders::qwen},             {"kimi", &AiProviders::kimi},
      {"minimax", &AiProviders::minimax},       {"openai_compatible", &AiProviders::openai_compatible},
      {"openrouter", &AiProviders::openrouter}, {"ollama", &AiProviders::ollama},
      {"local_codex", &AiProviders::local_codex}, {"codex_oauth", &AiProviders::codex_oauth},
      {"lm_studio", &AiProviders::lm_studio},
  };
  for (const auto& [id, member] : kSwitchSlots)
    if (const auto& slot = providers.*member) note(id, slot->enabled);
  if (providers.orvane) note("orvane", providers.orvane->enabled);
  if (providers.orvane_member) note("orvane_member", providers.orvane_member->enabled);
  if (providers.kestova_member) note("kestova_member", providers.kestova_member->enabled);
  if (!enabled.empty()) legacy.enabled_providers = std::move(enabled);
  return legacy;
}

}  // namespace orvane::config
