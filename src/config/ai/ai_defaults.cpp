#include "config/ai/ai_defaults.h"

#include "config/ai/ai_config.h"
#include "config/ai/provider_presets.h"

namespace orvane::config {

AiCorrectionSettings default_ai_correction_settings() {
  AiCorrectionSettings settings;
  settings.enabled = true;
  settings.use_function_call = false;
  return settings;
}

MemoryLearningSettings default_memory_learning_settings() {
  MemoryLearningSettings settings;
  settings.total_recall_enabled = false;
  settings.total_recall_confirmed = false;
  settings.capture_scope = "wechat";
  settings.enabled_apps = std::vector<std::string>{"wechat"};
  settings.custom_apps = std::vector<MemoryLearningCustomApp>{};
  return settings;
}

CodexNetworkSettings default_codex_network_settings() {
  return CodexNetworkSettings{
      .proxy_mode = "auto",
      .proxy_url = "http://127.0.0.1:7897",
      .no_proxy = "127.0.0.1,localhost",
  };
}

AiConfig default_ai_section() {
  return AiConfig{
      .correction = default_ai_correction_settings(),
      .providers = ai_provider_presets(),
      .input_assistant = InputAssistantSettings{},
      .chat = ChatModelSettings{},
      .memory_learning = default_memory_learning_settings(),
      .codex_network = default_codex_network_settings(),
      .personal_preference = std::nullopt,
      .personal_preference_enabled = true,
  };
}

}  // namespace orvane::config
