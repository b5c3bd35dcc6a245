#include "ai/provider_kinds.h"

#include <array>
#include <utility>

#include "ai/providers/provider_registry.h"
#include "config/ai/provider_settings.h"
#include "core/text.h"

namespace orvane::ai {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kDisplayNames{{
    {"volcengine", "火山引擎"},
    {"openai", "OpenAI"},
    {"xai", "xAI (Grok)"},
    {"zhipu", "智谱"},
    {"deepseek", "DeepSeek"},
    {"qwen", "通义千问"},
    {"kimi", "Kimi"},
    {"minimax", "MiniMax"},
    {"minimax_token_plan", "MiniMax Token Plan"},
    {"siliconflow", "硅基流动"},
    {"mimo", "小米 MiMo"},
    {"mimo_token_plan", "小米 MiMo Token Plan"},
    {"stepfun", "阶跃星辰"},
    {"openai_compatible", "OpenAI 兼容"},
    {"openrouter", "OpenRouter"},
    {"ollama", "Ollama"},
    {"codex", "本机 Codex"},
    {"local_codex", "本机 Codex"},
    {"codex_oauth", "Codex OAuth"},
    {"orvane", "Orvane（联名活动）"},
    {"orvane_member", "Orvane"},
    {"gemini", "Gemini"},
    {"claude", "Claude"},
    {"azure_openai", "Azure OpenAI"},
    {"custom_api", "自定义 API"},
    {"lm_studio", "LM Studio"},
}};

}  // namespace

Result<CorrectorProvider> parse_corrector_provider(std::string_view id) {
  const std::string lower = core::unicode_lower(id);
  for (const auto& slot : config::provider_slots)
    if (slot.id == lower) return slot.kind;
  for (const auto& other : config::provider_ids_without_slot)
    if (other.id == lower) return other.kind;
  if (lower.starts_with(config::custom_provider_id_prefix)) return CorrectorProvider::OpenAiCompatible;
  return fail("Unknown corrector provider: " + std::string(id));
}

std::string_view provider_display_name(std::string_view id) {
  for (const auto& [known, name] : kDisplayNames)
    if (known == id) return name;
  if (id.starts_with(config::custom_provider_id_prefix)) return "自定义服务商";
  return "未知";
}

std::string default_endpoint_for_provider(CorrectorProvider kind) {
  return std::string(language_model_provider(kind).default_endpoint);
}

std::string default_model_for_provider(CorrectorProvider kind) {
  return std::string(language_model_provider(kind).default_model);
}

std::uint64_t assistant_timeout_secs(std::string_view id) {
  return config::is_codex_provider(id) || id == "orvane_member" ? 900 : 600;
}

}  // namespace orvane::ai
