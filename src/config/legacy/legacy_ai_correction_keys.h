#pragma once
// The flat AI-correction keys that configuration files of earlier versions keep
// at the top level of config.json. Read with the root so that the migration can
// build the AI section from them; never written back. Every value is optional:
// a missing key and null both leave it without a value.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::config {

using OptionalTextList = std::optional<std::vector<std::string>>;

struct LegacyAiCorrectionKeys {
  std::optional<bool> enable_ai_correction;
  std::optional<bool> enable_ai_correction_presshold;
  std::optional<bool> enable_ai_correction_toggle;
  std::optional<std::string> corrector_provider;
  std::optional<std::string> corrector_volcengine_endpoint;
  std::optional<std::string> corrector_volcengine_model;
  std::optional<std::string> corrector_volcengine_api_key;
  std::optional<std::string> corrector_openai_endpoint;
  std::optional<std::string> corrector_openai_model;
  std::optional<std::string> corrector_openai_api_key;
  std::optional<std::string> corrector_zhipu_endpoint;
  std::optional<std::string> corrector_zhipu_model;
  std::optional<std::string> corrector_zhipu_api_key;
  std::optional<std::string> corrector_deepseek_endpoint;
  std::optional<std::string> corrector_deepseek_model;
  std::optional<std::string> corrector_deepseek_api_key;
  std::optional<std::string> corrector_qwen_endpoint;
  std::optional<std::string> corrector_qwen_model;
  std::optional<std::string> corrector_qwen_api_key;
  std::optional<std::string> corrector_ollama_endpoint;
  std::optional<std::string> corrector_ollama_model;
  std::optional<bool> corrector_use_function_call;
  std::optional<bool> corrector_ollama_use_tools;
  std::optional<std::string> corrector_kimi_endpoint;
  std::optional<std::string> corrector_kimi_model;
  std::optional<std::string> corrector_kimi_api_key;
  std::optional<std::string> corrector_minimax_endpoint;
  std::optional<std::string> corrector_minimax_model;
  std::optional<std::string> corrector_minimax_api_key;
  std::optional<std::string> corrector_openai_compatible_endpoint;
  std::optional<std::string> corrector_openai_compatible_model;
  std::optional<std::string> corrector_openai_compatible_api_key;
  std::optional<std::string> corrector_orvane_api_key;
  std::optional<std::uint64_t> corrector_timeout_secs;  // seconds
  std::optional<std::string> corrector_system_prompt;
  std::optional<std::string> corrector_system_prompt_text;
  std::optional<std::string> corrector_user_prompt;
  std::optional<double> corrector_temperature;  // stored without range check
  std::optional<std::uint32_t> corrector_max_output_tokens;
  std::optional<std::string> ai_chat_system_prompt;
  std::optional<bool> ai_chat_use_dictionary;
  // Also keys of the root record, which always takes them: reading leaves these
  // two unset; only the default record fills them.
  std::optional<bool> text_normalization_enabled;
  std::optional<std::string> text_normalization_rules;
  std::optional<std::map<std::string, bool>> enabled_providers;  // provider id -> on/off
  OptionalTextList custom_models_orvane;
  OptionalTextList custom_models_volcengine;
  OptionalTextList custom_models_openai;
  OptionalTextList custom_models_zhipu;
  OptionalTextList custom_models_deepseek;
  OptionalTextList custom_models_qwen;
  OptionalTextList custom_models_kimi;
  OptionalTextList custom_models_minimax;
  OptionalTextList custom_models_openai_compatible;
  OptionalTextList custom_models_ollama;
  OptionalTextList hidden_preset_models_orvane;
  OptionalTextList hidden_preset_models_volcengine;
  OptionalTextList hidden_preset_models_openai;
  OptionalTextList hidden_preset_models_zhipu;
  OptionalTextList hidden_preset_models_deepseek;
  OptionalTextList hidden_preset_models_qwen;
  OptionalTextList hidden_preset_models_kimi;
  OptionalTextList hidden_preset_models_minimax;
  OptionalTextList hidden_preset_models_openai_compatible;
  OptionalTextList hidden_preset_models_ollama;
  std::optional<std::string> text_normalization_pattern;
  std::optional<std::string> text_normalization_replacement;
  std::optional<std::string> corrector_api_endpoint;  // not tied to a provider id
  std::optional<std::string> corrector_api_model;
  std::optional<std::string> corrector_api_key;

  bool operator==(const LegacyAiCorrectionKeys&) const = default;
};

// The group a fresh configuration starts with: correction on through the
// volcengine preset, each provider's preset endpoint and model, the built-in
// prompts and the default normalisation rules.
LegacyAiCorrectionKeys default_legacy_ai_correction_settings();

}  // namespace orvane::config
