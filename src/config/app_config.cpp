#include "config/app_config.h"

#include "config/ai/builtin_prompts.h"
#include "config/asr/asr_config.h"

namespace orvane::config {

AppConfig::AppConfig() : asr(default_asr_config()) {}
AppConfig::AppConfig(const AppConfig&) = default;
AppConfig::AppConfig(AppConfig&&) noexcept = default;
AppConfig& AppConfig::operator=(const AppConfig&) = default;
AppConfig& AppConfig::operator=(AppConfig&&) noexcept = default;
AppConfig::~AppConfig() = default;
bool AppConfig::operator==(const AppConfig&) const = default;

AppConfig default_app_config() {
  AppConfig config;
  config.config_version = 3;
  config.injection_mode = "paste";
  config.audio_device = "system";
  config.language = "zh";
  config.hotkeys = default_hotkey_config();
  config.ai = default_ai_section();
  config.legacy_ai_correction = default_legacy_ai_correction_settings();
  config.text_normalization_enabled = false;
  config.text_normalization_rules = std::string(DEFAULT_NORMALIZATION_RULES);
  config.remove_trailing_period = true;
  config.voice_input_organize_level = "light";
  config.silent_start = false;
  config.enable_logging = true;
  config.save_transcription_to_clipboard = false;
  config.use_direct_input = false;
  config.mute_while_recording = false;
  config.theme = "system";
  config.enable_mouse_trigger = false;
  config.asr = default_asr_config();
  config.debug_mode = false;
  return config;
}

AppConfig clone_app_config(const AppConfig& config) { return config; }

const std::string& asr_provider_id(const AppConfig& config) { return config.asr->provider; }

bool signed_in(const AppConfig& config) { return config.auth && config.auth->user.has_value(); }

}  // namespace orvane::config
