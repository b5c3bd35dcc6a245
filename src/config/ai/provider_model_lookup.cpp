#include "config/ai/provider_model_lookup.h"

#include <array>
#include <utility>

#include "core/text.h"

namespace orvane::config {

namespace {

using SlotMember = std::optional<AiProviderConfig> AiProviders::*;

// Built-in slots whose model the lookups by id may return.
constexpr std::array<std::pair<std::string_view, SlotMember>, 21> kModelSlots{{
    {"volcengine", &AiProviders::volcengine},
    {"openai", &AiProviders::openai},
    {"xai", &AiProviders::xai},
    {"zhipu", &AiProviders::zhipu},
    {"deepseek", &AiProviders::deepseek},
    {"qwen", &AiProviders::qwen},
    {"kimi", &AiProviders::kimi},
    {"minimax", &AiProviders::minimax},
    {"siliconflow", &AiProviders::siliconflow},
    {"ark_coding", &AiProviders::ark_coding},
    {"openai_compatible", &AiProviders::openai_compatible},
    {"openrouter", &AiProviders::openrouter},
    {"ollama", &AiProviders::ollama},
    {"gemini", &AiProviders::gemini},
    {"claude", &AiProviders::claude},
    {"azure_openai", &AiProviders::azure_openai},
    {"custom_api", &AiProviders::custom_api},
    {"lm_studio", &AiProviders::lm_studio},
    {"codex_oauth", &AiProviders::codex_oauth},
    {"local_codex", &AiProviders::local_codex},
    {"codex", &AiProviders::local_codex},
}};

std::optional<std::string> non_blank(const std::optional<std::string>& text) {
  if (!text || core::trim_white_space(*text).empty()) return std::nullopt;
  return text;
}

std::optional<std::string> legacy_model(const LegacyAiCorrectionKeys& legacy, std::string_view id) {
  static constexpr std::array<std::pair<std::string_view, std::optional<std::string> LegacyAiCorrectionKeys::*>, 9>
      kLegacyModels{{
          {"volcengine", &LegacyAiCorrectionKeys::corrector_volcengine_model},
          {"openai", &LegacyAiCorrectionKeys::corrector_openai_model},
          {"zhipu", &LegacyAiCorrectionKeys::corrector_zhipu_model},
          {"deepseek", &LegacyAiCorrectionKeys::corrector_deepseek_model},
          {"qwen", &LegacyAiCorrectionKeys::corrector_qwen_model},
          {"kimi", &LegacyAiCorrectionKeys::corrector_kimi_model},
          {"minimax", &LegacyAiCorrectionKeys::corrector_minimax_model},
          {"openai_compatible", &LegacyAiCorrectionKeys::corrector_openai_compatible_model},
          {"ollama", &LegacyAiCorrectionKeys::corrector_ollama_model},
      }};
  for (const auto& [name, member] : kLegacyModels)
    if (name == id) return non_blank(legacy.*member);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> provider_slot_model(const AiProviders& providers, std::string_view id) {
  if (id == "orvane_member") return providers.orvane_member ? non_blank(providers.orvane_member->model) : std::nullopt;
  for (const auto& [name, member] : kModelSlots) {
    if (name != id) continue;
    const auto& slot = providers.*member;
    return slot ? non_blank(slot->model) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> provider_model_from_config(const AppConfig& config, std::string_view id) {
  if (config.ai && config.ai->providers) {
    const AiProviders& providers = *config.ai->providers;
    if (auto model = provider_slot_model(providers, id)) return model;
    if (providers.custom_providers)
      for (const CustomProvider& custom : *providers.custom_providers)
        if (custom.id == id)
          if (auto model = non_blank(custom.model)) return model;
  }
  return legacy_model(config.legacy_ai_correction, id);
}

std::optional<std::string> input_assistant_model(const AppConfig& config, std::string_view id) {
  if (config.ai && config.ai->input_assistant)
    if (auto model = non_blank(config.ai->input_assistant->model)) return model;
  return provider_model_from_config(config, id);
}

}  // namespace orvane::config
