#pragma once
// The JSON form of the legacy correction keys: a group flattened into the root
// object, read from the entries the root and the hotkey settings left, never
// written. All 69 keys are optional; the root always takes
// `text_normalization_enabled` and `text_normalization_rules` first.
#include <tuple>

#include "config/legacy/legacy_ai_correction_keys.h"
#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<config::LegacyAiCorrectionKeys> {
  using R = config::LegacyAiCorrectionKeys;
  static constexpr std::string_view name = "LegacyAiCorrectionKeys";
  static constexpr auto fields = std::tuple{
      field("enable_ai_correction", &R::enable_ai_correction),
      field("enable_ai_correction_presshold", &R::enable_ai_correction_presshold),
      field("enable_ai_correction_toggle", &R::enable_ai_correction_toggle),
      field("corrector_provider", &R::corrector_provider),
      field("corrector_volcengine_endpoint", &R::corrector_volcengine_endpoint),
      field("corrector_volcengine_model", &R::corrector_volcengine_model),
      field("corrector_volcengine_api_key", &R::corrector_volcengine_api_key),
      field("corrector_openai_endpoint", &R::corrector_openai_endpoint),
      field("corrector_openai_model", &R::corrector_openai_model),
      field("corrector_openai_api_key", &R::corrector_openai_api_key),
      field("corrector_zhipu_endpoint", &R::corrector_zhipu_endpoint),
      field("corrector_zhipu_model", &R::corrector_zhipu_model),
      field("corrector_zhipu_api_key", &R::corrector_zhipu_api_key),
      field("corrector_deepseek_endpoint", &R::corrector_deepseek_endpoint),
      field("corrector_deepseek_model", &R::corrector_deepseek_model),
      field("corrector_deepseek_api_key", &R::corrector_deepseek_api_key),
      field("corrector_qwen_endpoint", &R::corrector_qwen_endpoint),
      field("corrector_qwen_model", &R::corrector_qwen_model),
      field("corrector_qwen_api_key", &R::corrector_qwen_api_key),
      field("corrector_ollama_endpoint", &R::corrector_ollama_endpoint),
      field("corrector_ollama_model", &R::corrector_ollama_model),
      field("corrector_use_function_call", &R::corrector_use_function_call),
      field("corrector_ollama_use_tools", &R::corrector_ollama_use_tools),
      field("corrector_kimi_endpoint", &R::corrector_kimi_endpoint),
      field("corrector_kimi_model", &R::corrector_kimi_model),
      field("corrector_kimi_api_key", &R::corrector_kimi_api_key),
      field("corrector_minimax_endpoint", &R::corrector_minimax_endpoint),
      field("corrector_minimax_model", &R::corrector_minimax_model),
      field("corrector_minimax_api_key", &R::corrector_minimax_api_key),
      field("corrector_openai_compatible_endpoint", &R::corrector_openai_compatible_endpoint),
      field("corrector_openai_compatible_model", &R::corrector_openai_compatible_model),
      field("corrector_openai_compatible_api_key", &R::corrector_openai_compatible_api_key),
      field("corrector_orvane_api_key", &R::corrector_orvane_api_key),
      field("corrector_timeout_secs", &R::corrector_timeout_secs),
      field("corrector_system_prompt", &R::corrector_system_prompt),
      field("corrector_system_prompt_text", &R::corrector_system_prompt_text),
      field("corrector_user_prompt", &R::corrector_user_prompt),
      field("corrector_temperature", &R::corrector_temperature),
      field("corrector_max_output_tokens", &R::corrector_max_output_tokens),
      field("ai_chat_system_prompt", &R::ai_chat_system_prompt),
      field("ai_chat_use_dictionary", &R::ai_chat_use_dictionary),
      field("text_normalization_enabled", &R::text_normalization_enabled),
      field("text_normalization_rules", &R::text_normalization_rules),
      field("enabled_providers", &R::enabled_providers),
      field("custom_models_orvane", &R::custom_models_orvane),
      field("custom_models_volcengine", &R::custom_models_volcengine),
      field("custom_models_openai", &R::custom_models_openai),
      field("custom_models_zhipu", &R::custom_models_zhipu),
      field("custom_models_deepseek", &R::custom_models_deepseek),
      field("custom_models_qwen", &R::custom_models_qwen),
      field("custom_models_kimi", &R::custom_models_kimi),
      field("custom_models_minimax", &R::custom_models_minimax),
      field("custom_models_openai_compatible", &R::custom_models_openai_compatible),
      field("custom_models_ollama", &R::custom_models_ollama),
      field("hidden_preset_models_orvane", &R::hidden_preset_models_orvane),
      field("hidden_preset_models_volcengine", &R::hidden_preset_models_volcengine),
      field("hidden_preset_models_openai", &R::hidden_preset_models_openai),
      field("hidden_preset_models_zhipu", &R::hidden_preset_models_zhipu),
      field("hidden_preset_models_deepseek", &R::hidden_preset_models_deepseek),
      field("hidden_preset_models_qwen", &R::hidden_preset_models_qwen),
      field("hidden_preset_models_kimi", &R::hidden_preset_models_kimi),
      field("hidden_preset_models_minimax", &R::hidden_preset_models_minimax),
      field("hidden_preset_models_openai_compatible", &R::hidden_preset_models_openai_compatible),
      field("hidden_preset_models_ollama", &R::hidden_preset_models_ollama),
      field("text_normalization_pattern", &R::text_normalization_pattern),
      field("text_normalization_replacement", &R::text_normalization_replacement),
      field("corrector_api_endpoint", &R::corrector_api_endpoint),
      field("corrector_api_model", &R::corrector_api_model),
      field("corrector_api_key", &R::corrector_api_key),
  };
};

}  // namespace orvane::json
