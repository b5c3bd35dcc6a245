#pragma once
// The provider table `ai.providers`: one optional slot per built-in
// language-model provider id, in declaration order (the order of the array
// form and of writing), then the list of the user's own providers.
#include <optional>
#include <vector>

#include "config/ai/provider_records.h"

namespace orvane::config {

struct AiProviders {
  std::optional<AiProviderConfig> volcengine;
  std::optional<AiProviderConfig> openai;
  std::optional<AiProviderConfig> xai;
  std::optional<AiProviderConfig> zhipu;
  std::optional<AiProviderConfig> deepseek;
  std::optional<AiProviderConfig> qwen;
  std::optional<AiProviderConfig> kimi;
  std::optional<AiProviderConfig> minimax;
  std::optional<AiProviderConfig> minimax_token_plan;
  std::optional<AiProviderConfig> siliconflow;
  std::optional<AiProviderConfig> mimo;
  std::optional<AiProviderConfig> mimo_token_plan;
  std::optional<AiProviderConfig> ark_coding;
  std::optional<AiProviderConfig> stepfun;
  std::optional<AiProviderConfig> openai_compatible;
  std::optional<AiProviderConfig> openrouter;
  std::optional<AiProviderConfig> ollama;
  std::optional<AiProviderConfig> local_codex;
  std::optional<AiProviderConfig> codex_oauth;
  std::optional<OrvaneProviderConfig> orvane;
  std::optional<OrvaneMemberProviderConfig> orvane_member;
  std::optional<OrvaneMemberProviderConfig> kestova_member;
  std::optional<AiProviderConfig> gemini;
  std::optional<AiProviderConfig> claude;
  std::optional<AiProviderConfig> azure_openai;
  std::optional<AiProviderConfig> custom_api;
  std::optional<AiProviderConfig> lm_studio;
  std::optional<std::vector<CustomProvider>> custom_providers;
  bool operator==(const AiProviders&) const = default;
};

}  // namespace orvane::config
