#include "config/ai/ai_defaults.h"
#include "config/ai/builtin_prompts.h"
#include "config/config_utilities.h"
#include "config/migration/ai_normalization.h"
#include "config/store/config_file_state.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::config {

const std::string_view default_correction_prompt = BUILTIN_CORRECTION_PROMPT;

namespace {

const char* flag_text(const std::optional<bool>& value) { return value.value_or(false) ? "true" : "false"; }

}  // namespace

bool is_custom_correction_prompt(const std::optional<std::string>& prompt) {
  return prompt && core::trim_white_space(*prompt) != core::trim_white_space(default_correction_prompt);
}

AiCorrectionSettings migrate_nested_correction_switches(AiCorrectionSettings settings) {
  if (settings.enabled_presshold || settings.enabled_toggle) {
    if (settings.enabled.value_or(false) && settings.enabled_presshold.value_or(false) &&
        settings.enabled_toggle.value_or(false)) {
      settings.enabled = true;
      log::info(kConfigLogTarget, "[Config Migration] AI correction (nested): all switches were enabled, keeping enabled");
    } else {
      log::info(kConfigLogTarget,
                "[Config Migration] AI correction (nested): not all switches enabled (global={}, presshold={}, "
                "toggle={}), disabling",
                flag_text(settings.enabled), flag_text(settings.enabled_presshold), flag_text(settings.enabled_toggle));
      settings.enabled = false;
    }
  } else if (!settings.enabled) {
    settings.enabled = true;
  }
  settings.enabled_presshold.reset();
  settings.enabled_toggle.reset();
  if (!settings.use_function_call) settings.use_function_call = is_custom_correction_prompt(settings.system_prompt);
  return settings;
}

MemoryLearningSettings normalize_memory_learning(MemoryLearningSettings settings) {
  const MemoryLearningSettings defaults = default_memory_learning_settings();
  if (!settings.total_recall_enabled) settings.total_recall_enabled = defaults.total_recall_enabled;
  if (!settings.total_recall_confirmed) settings.total_recall_confirmed = defaults.total_recall_confirmed;
  if (!settings.enabled_apps) {
    const std::string scope = settings.capture_scope.value_or("");
    if (scope == "all_apps") settings.enabled_apps = std::vector<std::string>{"wechat", "wecom", "feishu", "dingtalk"};
    else if (scope == "communication_apps") settings.enabled_apps = std::vector<std::string>{"wechat", "wecom", "feishu"};
    else settings.enabled_apps = defaults.enabled_apps;
  }
  if (!settings.capture_scope) settings.capture_scope = defaults.capture_scope;
  if (!settings.custom_apps) settings.custom_apps = std::vector<MemoryLearningCustomApp>{};
  return settings;
}

CodexNetworkSettings normalize_codex_network(CodexNetworkSettings settings) {
  const CodexNetworkSettings defaults = default_codex_network_settings();
  settings.proxy_mode = settings.proxy_mode ? normalize_codex_proxy_mode(settings.proxy_mode) : std::string("auto");
  if (!settings.proxy_url) settings.proxy_url = defaults.proxy_url;
  if (!settings.no_proxy) settings.no_proxy = defaults.no_proxy;
  return settings;
}

}  // namespace orvane::config
