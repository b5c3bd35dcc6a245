#pragma once
// The keys of the provider table `ai.providers` (each the id of a built-in
// language-model provider) and the prefix of the user's own providers' ids.
// What a provider does is the language-model table's business
// (ai/providers/provider_registry.h); this is the configuration format.
#include <array>
#include <cstddef>
#include <string_view>

namespace orvane::config {

// The 27 slots of `ai.providers`, in declaration order; the position in
// this table is the slot's position in the array form.
inline constexpr std::size_t provider_slot_count = 27;
inline constexpr std::array<std::string_view, provider_slot_count> provider_slots{
    "volcengine",   "openai",        "xai",         "zhipu",
    "deepseek",     "qwen",          "kimi",        "minimax",
    "minimax_token_plan", "siliconflow", "mimo",    "mimo_token_plan",
    "ark_coding",   "stepfun",       "openai_compatible", "openrouter",
    "ollama",       "local_codex",   "codex_oauth", "orvane",
    "orvane_member", "kestova_member", "gemini",    "claude",
    "azure_openai", "custom_api",    "lm_studio",
};

// `id` itself, refused at compile time unless it is a slot key: record
// descriptions name their slots through this.
consteval std::string_view provider_slot_id(std::string_view id) {
  for (const std::string_view slot : provider_slots) {
    if (slot == id) return slot;
  }
  throw "not a provider slot id";
}

// Every id beginning with this prefix names a user-defined provider (an entry
// of `custom_providers`).
inline constexpr std::string_view custom_provider_id_prefix = "custom_provider_";

}  // namespace orvane::config
