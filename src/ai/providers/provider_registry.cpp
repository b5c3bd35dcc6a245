#include "ai/providers/provider_registry.h"

#include <array>

#include "ai/providers/provider_entries.h"

namespace orvane::ai {

namespace {

// In kind order: the position of an entry is its kind.
const std::array<const LanguageModelProvider*, config::corrector_provider_count> kRegistry{
    &providers::volcengine,  &providers::openai,         &providers::zhipu,
    &providers::deepseek,    &providers::qwen,           &providers::ollama,
    &providers::codex,       &providers::kimi,           &providers::minimax,
    &providers::siliconflow, &providers::openai_compatible, &providers::openrouter,
    &providers::orvane,      &providers::orvane_member,  &providers::gemini,
    &providers::claude,      &providers::azure_openai,   &providers::custom_api,
    &providers::lm_studio,   &providers::mimo,           &providers::mimo_token_plan,
    &providers::minimax_token_plan,
};

}  // namespace

const LanguageModelProvider& language_model_provider(CorrectorProvider kind) {
  return *kRegistry[static_cast<std::size_t>(kind)];
}

std::span<const LanguageModelProvider* const> language_model_providers() { return kRegistry; }

std::string client_provider_id(const LanguageModelProvider& entry, const CorrectionRequest& request) {
  return entry.client_id ? entry.client_id(request) : std::string(entry.id);
}

}  // namespace orvane::ai
