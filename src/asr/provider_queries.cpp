#include "asr/provider_queries.h"

namespace orvane::asr {

nlohmann::json get_available_ai_providers() {
  return {"orvane_member", "local_codex", "codex_oauth", "volcengine", "zhipu", "deepseek", "qwen",
          "kimi", "minimax", "minimax_token_plan", "siliconflow", "mimo", "mimo_token_plan", "ark_coding",
          "stepfun", "gemini", "claude", "openai", "xai", "azure_openai", "openrouter", "ollama",
          "lm_studio", "openai_compatible", "custom_api", "orvane"};
}

nlohmann::json get_available_asr_providers() {
  return {"orvane_member", "local", "volcengine", "aliyun_qwen", "mimo",
          "openai_realtime", "elevenlabs", "stepfun", "soniox"};
}

nlohmann::json get_available_recognition_languages() { return nlohmann::json::array(); }

}  // namespace orvane::asr
