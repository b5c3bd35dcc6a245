#include "config/ai/provider_presets.h"

#include <string>

#include "config/ai/provider_base_urls.h"

namespace orvane::config {
namespace {

AiProviderConfig preset(std::optional<std::string_view> endpoint, std::optional<std::string> model) {
  AiProviderConfig config;
  if (endpoint) config.endpoint = std::string(*endpoint);
  config.model = std::move(model);
  return config;
}

AiProviderConfig codex_preset() {
  AiProviderConfig config = preset(std::nullopt, "gpt-5.5:low");
  config.enabled = false;
  config.service_tier = "priority";
  return config;
}

}  // namespace

AiProviders ai_provider_presets() {
  AiProviders table;
  table.volcengine = preset(kVolcengineArkBaseUrl, "doubao-seed-2-0-lite-260428");
  table.openai = preset(kOpenAiBaseUrl, "gpt-5.4-mini");
  table.xai = preset(kXaiBaseUrl, "grok-4.5");
  table.zhipu = preset(kZhipuBaseUrl, "glm-5.2");
  table.deepseek = preset(kDeepSeekBaseUrl, "deepseek-v4-flash");
  table.qwen = preset(kQwenBaseUrl, "qwen3.6-flash");
  table.kimi = preset(kKimiBaseUrl, "kimi-k2.6");
  table.minimax = preset(kMiniMaxBaseUrl, "MiniMax-M3");
  table.minimax_token_plan = preset(kMiniMaxBaseUrl, "MiniMax-M3");
  table.siliconflow = preset(kSiliconFlowBaseUrl, "deepseek-ai/DeepSeek-V3.2");
  table.mimo = preset(kMimoBaseUrl, "mimo-v2.5");
  table.mimo_token_plan = preset(kMimoTokenPlanBaseUrl, "mimo-v2.5");
  table.ark_coding = preset(kArkAgentPlanBaseUrl, "doubao-seed-2.0-mini");
  table.stepfun = preset(kStepFunBaseUrl, "step-3.7-flash");
  table.openai_compatible = preset(kOpenAiCompatiblePlaceholderUrl, std::nullopt);
  table.openrouter = preset(kOpenRouterBaseUrl, std::nullopt);
  table.ollama = preset(kOllamaBaseUrl, std::nullopt);
  table.local_codex = codex_preset();
  table.codex_oauth = codex_preset();
  table.orvane = OrvaneProviderConfig{};
  table.orvane_member = OrvaneMemberProviderConfig{};
  table.kestova_member = OrvaneMemberProviderConfig{};
  table.gemini = preset(kGeminiBaseUrl, "gemini-3.5-flash");
  table.claude = preset(kClaudeBaseUrl, "claude-sonnet-4-6");
  table.lm_studio = preset(kLmStudioBaseUrl, "");
  return table;
}

}  // namespace orvane::config
