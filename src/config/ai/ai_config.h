#pragma once
// The AI section of config.json (`ai`): correction, the language-model provider
// table, the input assistant, the chat model, memory learning, the Codex
// runtime's proxy settings and the personal preference.
#include <optional>
#include <string>

#include "config/ai/ai_providers.h"
#include "config/ai/ai_settings.h"
#include "config/ai/memory_learning.h"

namespace orvane::config {

struct AiConfig {
  std::optional<AiCorrectionSettings> correction;
  std::optional<AiProviders> providers;
  std::optional<InputAssistantSettings> input_assistant;
  std::optional<ChatModelSettings> chat;
  std::optional<MemoryLearningSettings> memory_learning;
  std::optional<CodexNetworkSettings> codex_network;
  std::optional<std::string> personal_preference;
  std::optional<bool> personal_preference_enabled;
  bool operator==(const AiConfig&) const = default;
};

// The AI section of a new configuration: correction defaults, the preset
// provider table, empty assistant and chat records, the memory-learning and
// Codex network defaults and the personal preference switched on.
AiConfig default_ai_section();

}  // namespace orvane::config
