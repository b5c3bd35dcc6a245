#include "asr/provider_queries.h"

#include "asr/speech_providers.h"

namespace orvane::asr {

nlohmann::json get_available_ai_providers() {
  return {"orvane_member", "local_codex", "codex_oauth", "volcengine", "zhipu", "deepseek", "qwen",
          "kimi", "minimax", "minimax_token_plan", "siliconflow", "mimo", "mimo_token_plan", "ark_coding",
          "stepfun", "gemini", "claude", "openai", "xai", "azure_openai", "openrouter", "ollama",
          "lm_studio", "openai_compatible", "custom_api", "orvane"};
}

// The built-in services; the user's own endpoints are listed by the page itself.
nlohmann::json get_available_asr_providers() {
  nlohmann::json ids = nlohmann::json::array();
  for (const SpeechProvider* provider : speech_providers()) {
    if (!provider->id_is_prefix) ids.push_back(provider->id);
  }
  return ids;
}

nlohmann::json get_available_recognition_languages() { return nlohmann::json::array(); }

}  // namespace orvane::asr
