#include "config/ai/provider_presets.h"

#include <string>

namespace orvane::config {
namespace {

AiProviderConfig preset(std::optional<std::string> endpoint, std::optional<std::string> model) {
  AiProviderConfig config;
  config.endpoint = std::move(endpoint);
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
  // Mainland-China MiniMax host: the international one is migrated to it on load.
  const std::string minimax_endpoint = "https://api.minimaxi.com/v1";
  AiProviders table;
  table.volcengine = preset("https://ark.cn-beijing.volces.com/api/v3", "doubao-seed-2-0-lite-260428");
  table.openai = preset("https://api.openai.com/v1", "gpt-5.4-mini");
  table.xai = preset("https://api.x.ai/v1", "grok-4.5");
  table.zhipu = preset("https://open.bigmodel.cn/api/paas/v4", "glm-5.2");
  table.deepseek = preset("https://api.deepseek.com/v1", "deepseek-v4-flash");
  table.qwen = preset("https://dashscope.aliyuncs.com/compatible-mode/v1", "qwen3.6-flash");
  table.kimi = preset("https://api.moonshot.cn/v1", "kimi-k2.6");
  table.minimax = preset(minimax_endpoint, "MiniMax-M3");
  table.minimax_token_plan = preset(minimax_endpoint, "MiniMax-M3");
  table.siliconflow = preset("https://api.siliconflow.cn/v1", "deepseek-ai/DeepSeek-V3.2");
  table.mimo = preset("https://api.xiaomimimo.com/v1", "mimo-v2.5");
  table.mimo_token_plan = preset("https://token-plan-cn.xiaomimimo.com/v1", "mimo-v2.5");
  table.ark_coding = preset("https://ark.cn-beijing.volces.com/api/plan/v3", "doubao-seed-2.0-mini");
  table.stepfun = preset("https://api.stepfun.com/v1", "step-3.7-flash");
  // A documentation placeholder (RFC 2606): the user supplies the real endpoint.
  table.openai_compatible = preset("https://api.example.com/v1", std::nullopt);
  table.openrouter = preset("https://openrouter.ai/api/v1", std::nullopt);
  table.ollama = preset("http://localhost:11434", std::nullopt);
  table.local_codex = codex_preset();
  table.codex_oauth = codex_preset();
  table.orvane = OrvaneProviderConfig{};
  table.orvane_member = OrvaneMemberProviderConfig{};
  table.kestova_member = OrvaneMemberProviderConfig{};
  table.gemini = preset("https://generativelanguage.googleapis.com/v1beta", "gemini-3.5-flash");
  table.claude = preset("https://api.anthropic.com/v1", "claude-sonnet-4-6");
  table.lm_studio = preset("http://localhost:1234/v1", "");
  return table;
}

}  // namespace orvane::config
