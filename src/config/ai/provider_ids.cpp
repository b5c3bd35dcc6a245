#include "config/ai/provider_ids.h"

namespace orvane::config {
namespace {

using enum CorrectorProvider;

// The canonical id of each kind, in kind order.
constexpr ProviderIdKind canonical_ids[] = {
    {"volcengine", Volcengine},
    {"openai", OpenAi},
    {"zhipu", Zhipu},
    {"deepseek", DeepSeek},
    {"qwen", Qwen},
    {"ollama", Ollama},
    {"local_codex", Codex},
    {"kimi", Kimi},
    {"minimax", MiniMax},
    {"siliconflow", SiliconFlow},
    {"openai_compatible", OpenAiCompatible},
    {"openrouter", OpenRouter},
    {"orvane", Orvane},
    {"orvane_member", OrvaneMember},
    {"gemini", Gemini},
    {"claude", Claude},
    {"azure_openai", AzureOpenAi},
    {"custom_api", CustomApi},
    {"lm_studio", LmStudio},
    {"mimo", Mimo},
    {"mimo_token_plan", MimoTokenPlan},
    {"minimax_token_plan", MiniMaxTokenPlan},
};
static_assert(std::size(canonical_ids) == corrector_provider_count);
static_assert([] {
  for (std::size_t i = 0; i < std::size(canonical_ids); ++i) {
    if (static_cast<std::size_t>(canonical_ids[i].kind) != i) return false;
  }
  return true;
}());

}  // namespace

std::string_view corrector_provider_id(CorrectorProvider kind) {
  return canonical_ids[static_cast<std::size_t>(kind)].id;
}

}  // namespace orvane::config
