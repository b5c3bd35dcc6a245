#pragma once
// Language-model provider ids and the provider kinds (`CorrectorProvider`) they
// resolve to: the one table that the provider table's slot keys, the kind
// names and the id lookups of the AI features all read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane::config {

// The provider kinds, in their fixed order.
enum class CorrectorProvider : std::uint8_t {
  Volcengine,
  OpenAi,
  Zhipu,
  DeepSeek,
  Qwen,
  Ollama,
  Codex,
  Kimi,
  MiniMax,
  SiliconFlow,
  OpenAiCompatible,
  OpenRouter,
  Orvane,
  OrvaneMember,
  Gemini,
  Claude,
  AzureOpenAi,
  CustomApi,
  LmStudio,
  Mimo,
  MimoTokenPlan,
  MiniMaxTokenPlan,
};
inline constexpr std::size_t corrector_provider_count = 22;

// A provider id and the kind it resolves to.
struct ProviderIdKind {
  std::string_view id;
  CorrectorProvider kind;
};

// The 27 provider slots of `ai.providers`, in declaration order; the position
// in this table is the slot's position in the array form.
inline constexpr std::size_t provider_slot_count = 27;
inline constexpr std::array<ProviderIdKind, provider_slot_count> provider_slots{{
    {"volcengine", CorrectorProvider::Volcengine},
    {"openai", CorrectorProvider::OpenAi},
    {"xai", CorrectorProvider::OpenAiCompatible},
    {"zhipu", CorrectorProvider::Zhipu},
    {"deepseek", CorrectorProvider::DeepSeek},
    {"qwen", CorrectorProvider::Qwen},
    {"kimi", CorrectorProvider::Kimi},
    {"minimax", CorrectorProvider::MiniMax},
    {"minimax_token_plan", CorrectorProvider::MiniMaxTokenPlan},
    {"siliconflow", CorrectorProvider::SiliconFlow},
    {"mimo", CorrectorProvider::Mimo},
    {"mimo_token_plan", CorrectorProvider::MimoTokenPlan},
    {"ark_coding", CorrectorProvider::OpenAiCompatible},
    {"stepfun", CorrectorProvider::OpenAiCompatible},
    {"openai_compatible", CorrectorProvider::OpenAiCompatible},
    {"openrouter", CorrectorProvider::OpenRouter},
    {"ollama", CorrectorProvider::Ollama},
    {"local_codex", CorrectorProvider::Codex},
    {"codex_oauth", CorrectorProvider::Codex},
    {"orvane", CorrectorProvider::Orvane},
    {"orvane_member", CorrectorProvider::OrvaneMember},
    {"kestova_member", CorrectorProvider::OrvaneMember},
    {"gemini", CorrectorProvider::Gemini},
    {"claude", CorrectorProvider::Claude},
    {"azure_openai", CorrectorProvider::AzureOpenAi},
    {"custom_api", CorrectorProvider::CustomApi},
    {"lm_studio", CorrectorProvider::LmStudio},
}};

// Ids that resolve to a kind but have no slot of their own.
inline constexpr std::array<ProviderIdKind, 1> provider_ids_without_slot{{{"codex", CorrectorProvider::Codex}}};

// `id` itself, refused at compile time unless it is a slot key: record
// descriptions name their slots through this.
consteval std::string_view provider_slot_id(std::string_view id) {
  for (const auto& slot : provider_slots) {
    if (slot.id == id) return slot.id;
  }
  throw "not a provider slot id";
}

// Every id beginning with this prefix names a user-defined provider (an entry
// of `custom_providers`) and resolves to the OpenAI-compatible kind.
inline constexpr std::string_view custom_provider_id_prefix = "custom_provider_";

// The canonical id of a kind (e.g. Codex -> "local_codex").
std::string_view corrector_provider_id(CorrectorProvider kind);

}  // namespace orvane::config
