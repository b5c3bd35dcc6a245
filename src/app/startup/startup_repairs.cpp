#include "app/startup/startup_repairs.h"

#include "app/log_target.h"
#include "config/ai/provider_settings_rules.h"
#include "core/text.h"
#include "log/log.h"
#include "platform/app_identity.h"

namespace orvane::app::startup {

namespace {

bool is_true(const std::optional<bool>& flag) { return flag.value_or(false); }

const std::optional<std::string>* correction_provider(const config::AppConfig& config) {
  if (!config.ai || !config.ai->correction) return nullptr;
  return &config.ai->correction->provider;
}

bool provider_is(const std::optional<std::string>* provider, std::string_view id) {
  return provider && *provider && **provider == id;
}

const std::optional<std::string>* input_assistant_provider(const config::AppConfig& config) {
  if (!config.ai || !config.ai->input_assistant) return nullptr;
  return &config.ai->input_assistant->provider;
}

// Removes `preset_model` from an unused, unchanged slot.
bool clear_preset_model(const config::AppConfig& config, std::optional<config::AiProviderConfig>& slot,
                        std::string_view provider_id, std::string_view preset_model) {
  if (provider_is(correction_provider(config), provider_id) ||
      provider_is(input_assistant_provider(config), provider_id)) {
    return false;
  }
  if (!slot || slot->model != std::optional<std::string>(preset_model) || is_true(slot->enabled)) return false;
  if (slot->custom_models && !slot->custom_models->empty()) return false;
  slot->model.reset();
  return true;
}

// The provider keeps its settings in the `xai` slot, whose models the Grok
// migration rewrites on load.
bool settings_in_xai_slot(const std::optional<std::string>& provider) {
  const config::ProviderSettingsRule* rule = provider ? config::find_provider_settings_rule(*provider) : nullptr;
  return rule && rule->slot == &config::AiProviders::xai;
}

}  // namespace

Result<bool> fix_autostart_registry(platform::Autostart& autostart) {
  auto command_line = autostart.read_command_line();
  if (!command_line) return fail("Failed to read registry value: " + command_line.error());
  if (!*command_line) return false;
  const std::string& old_line = **command_line;
  if (old_line.find(platform::kAutostartArgument) != std::string::npos) return false;
  const std::string new_line = std::string(core::trim_white_space(old_line)) + " " +
                               std::string(platform::kAutostartArgument);
  log::info(kLogTarget, "[AutostartFix] Fixing registry: '{}' -> '{}'", old_line, new_line);
  if (auto written = autostart.write_command_line(new_line); !written) {
    return fail("Failed to write registry value: " + written.error());
  }
  return true;
}

bool fix_orphaned_function_call_flag(config::AppConfig& config) {
  auto& legacy = config.legacy_ai_correction.corrector_use_function_call;
  config::AiCorrectionSettings* correction = config.ai && config.ai->correction ? &*config.ai->correction : nullptr;
  bool reset = false;
  if (correction && is_true(correction->use_custom_prompt)) return false;
  if (correction && correction->use_function_call) {
    reset = legacy ? (*correction->use_function_call || *legacy) : *correction->use_function_call;
  } else {
    reset = is_true(legacy);
  }
  if (!reset) return false;
  log::info(kLogTarget,
            "[Config Fix] Resetting orphaned use_function_call (custom prompt disabled but FC was still true)");
  if (correction) correction->use_function_call = false;
  legacy = false;
  return true;
}

bool clear_unused_preset_models(config::AppConfig& config) {
  if (!config.ai || !config.ai->providers) return false;
  auto& providers = *config.ai->providers;
  const bool openrouter = clear_preset_model(config, providers.openrouter, "openrouter", "openai/gpt-4o-mini");
  const bool ollama = clear_preset_model(config, providers.ollama, "ollama", "llama3.2");
  if (!openrouter && !ollama) return false;
  log::info(kLogTarget, "[Config Fix] Cleared unused unchanged OpenRouter/Ollama preset default models");
  return true;
}

StartupModelSnapshot startup_model_snapshot(const config::AppConfig& config) {
  StartupModelSnapshot snapshot;
  if (!config.ai) return snapshot;
  const auto& ai = *config.ai;
  if (ai.providers && ai.providers->xai) snapshot.xai_slot_model = ai.providers->xai->model;
  if (ai.input_assistant && settings_in_xai_slot(ai.input_assistant->provider)) {
    snapshot.input_assistant_xai_model = ai.input_assistant->model;
  }
  if (ai.chat && settings_in_xai_slot(ai.chat->provider)) snapshot.chat_xai_model = ai.chat->model;
  return snapshot;
}

}  // namespace orvane::app::startup
