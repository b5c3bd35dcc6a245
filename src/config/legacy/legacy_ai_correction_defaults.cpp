#include "config/ai/builtin_prompts.h"
#include "config/ai/provider_presets.h"
#include "config/legacy/legacy_ai_correction_keys.h"

namespace orvane::config {
namespace {

std::optional<std::string> preset_endpoint(const std::optional<AiProviderConfig>& slot) {
  return slot ? slot->endpoint : std::nullopt;
}

}  // namespace

LegacyAiCorrectionKeys default_legacy_ai_correction_settings() {
  const AiProviders presets = ai_provider_presets();
  LegacyAiCorrectionKeys keys;
  keys.enable_ai_correction = true;
  keys.corrector_provider = "volcengine";
  keys.corrector_volcengine_endpoint = preset_endpoint(presets.volcengine);
  keys.corrector_volcengine_model = "doubao-seed-2-0-lite-260428";
  keys.corrector_openai_endpoint = preset_endpoint(presets.openai);
  keys.corrector_openai_model = "gpt-5.4-mini";
  keys.corrector_zhipu_endpoint = preset_endpoint(presets.zhipu);
  keys.corrector_zhipu_model = "glm-5.2";
  keys.corrector_deepseek_endpoint = preset_endpoint(presets.deepseek);
  keys.corrector_deepseek_model = "deepseek-v4-flash";
  keys.corrector_qwen_endpoint = preset_endpoint(presets.qwen);
  keys.corrector_qwen_model = "qwen3.6-flash";
  keys.corrector_ollama_endpoint = "http://localhost:11434";
  keys.corrector_ollama_model = "llama3.2";
  keys.corrector_use_function_call = false;
  keys.corrector_kimi_endpoint = preset_endpoint(presets.kimi);
  keys.corrector_kimi_model = "kimi-k2.6";
  keys.corrector_minimax_endpoint = preset_endpoint(presets.minimax);
  keys.corrector_minimax_model = "MiniMax-M3";
  keys.corrector_openai_compatible_endpoint = preset_endpoint(presets.openai_compatible);
  keys.corrector_openai_compatible_model = "llama-3.3-70b-versatile";
  keys.corrector_timeout_secs = 15;
  keys.corrector_temperature = 0.1;
  keys.corrector_max_output_tokens = 4096;
  keys.corrector_system_prompt = std::string(BUILTIN_CORRECTION_PROMPT);
  keys.corrector_system_prompt_text = std::string(BUILTIN_ORGANIZE_PROMPT);
  keys.ai_chat_system_prompt = std::string(BUILTIN_ASSISTANT_PROMPT);
  keys.ai_chat_use_dictionary = true;
  keys.text_normalization_enabled = false;
  keys.text_normalization_rules = std::string(DEFAULT_NORMALIZATION_RULES);
  return keys;
}

}  // namespace orvane::config
