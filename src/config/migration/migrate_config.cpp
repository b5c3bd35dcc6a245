/*
 * Fills the gaps of a loaded configuration and moves values from retired keys to the ones now in
 * use. The AI section is settled first, from itself, from the flat legacy keys or from defaults,
 * and is held in a local. Text normalisation then reads the same legacy keys, so that record is
 * rewritten only afterwards. For text normalisation, the clipboard and the mouse switch, a value
 * under the current key wins over a legacy one, which wins over the default.
 */
#include "config/migration/migrate_config.h"

#include "config/ai/ai_defaults.h"
#include "config/hotkey/hotkey_migration.h"
#include "config/migration/ai_normalization.h"
#include "config/migration/legacy_ai_section.h"
#include "config/migration/migrate_speech_section.h"
#include "config/migration/migration_defaults.h"
#include "config/store/config_file_state.h"
#include "log/log.h"

namespace orvane::config {

namespace {

// The one rule line older files kept as a pattern and a replacement.
std::optional<std::string> legacy_normalization_rule(const LegacyAiCorrectionKeys& legacy) {
  // Half a rule is no rule: with either key missing, the caller goes on to the default rules.
  if (!legacy.text_normalization_pattern || !legacy.text_normalization_replacement) return std::nullopt;
  // Leaves no trailing space: "foo" with an empty replacement gives "foo =>", with "bar" it gives
  // "foo => bar".
  if (legacy.text_normalization_replacement->empty()) return *legacy.text_normalization_pattern + " =>";
  return *legacy.text_normalization_pattern + " => " + *legacy.text_normalization_replacement;
}

}  // namespace

AppConfig migrate_config(AppConfig config) {
  const AppConfig defaults = default_app_config();
  // Zero counts as version 1, so such a file takes the older-file branches below.
  const std::uint32_t version = config.config_version == 0 ? 1 : config.config_version;
  const bool old = version < kCurrentConfigVersion;
  if (old)
    log::info(kConfigLogTarget, "[Config Migration] Migrating from version {} to {}", version, kCurrentConfigVersion);

  AiConfig ai;
  // A nested section wins even in an older file; the flat keys are then not used to build one.
  if (config.ai) {
    ai = normalize_ai_config(std::move(*config.ai));
  } else if (old) {
    log::info(kConfigLogTarget, "[Config Migration] Migrating from v{} to v3 (nested AI config)", version);
    ai = normalize_ai_config(build_ai_config_from_legacy(config, config.legacy_ai_correction.enabled_providers));
  } else {
    // Normalised too, so that a second load of the written result changes nothing.
    ai = normalize_ai_config(default_ai_section());
  }

  const LegacyAiCorrectionKeys& legacy = config.legacy_ai_correction;
  // The test is for presence, so a legacy false is carried over too. A current file skips the
  // legacy key, because its record is only derived from the AI section.
  if (!config.text_normalization_enabled)
    config.text_normalization_enabled =
        old && legacy.text_normalization_enabled ? legacy.text_normalization_enabled : defaults.text_normalization_enabled;
  if (!config.text_normalization_rules) {
    std::optional<std::string> rules;
    if (old) rules = legacy.text_normalization_rules ? legacy.text_normalization_rules : legacy_normalization_rule(legacy);
    config.text_normalization_rules = rules ? rules : defaults.text_normalization_rules;
  }

  // The two keys have opposite senses: preserve_clipboard true becomes
  // save_transcription_to_clipboard false.
  if (!config.save_transcription_to_clipboard)
    config.save_transcription_to_clipboard =
        config.preserve_clipboard ? std::optional<bool>(!*config.preserve_clipboard) : defaults.save_transcription_to_clipboard;
  config.preserve_clipboard.reset();

  // Has to be read before the section is replaced below, since the former switch lives in it. With
  // neither switch set the trigger is off.
  const bool mouse_on = config.enable_mouse_trigger
                            ? *config.enable_mouse_trigger
                            : config.mouse_trigger && config.mouse_trigger->legacy_enabled.value_or(false);
  config.enable_mouse_trigger = mouse_on;
  // The section is rebuilt, not merged: on stores the default buttons, off stores no section.
  config.mouse_trigger = mouse_on ? std::optional<MouseTriggerConfig>(default_mouse_trigger_config()) : std::nullopt;

  default_if_absent(config.audio_device, defaults.audio_device);
  default_if_absent(config.language, defaults.language);
  default_if_absent(config.chat, defaults.chat);
  config.hotkeys = migrate_hotkey_config(std::move(config.hotkeys));

  // Needs the normalised section before it is moved away. It overwrites the legacy keys, so code
  // that reads their loaded values must stay above this line.
  config.legacy_ai_correction = derive_legacy_ai_fields(ai);
  config.ai = std::move(ai);

  if (!config.remove_trailing_period) config.remove_trailing_period = false;
  default_if_absent(config.voice_input_organize_level, defaults.voice_input_organize_level);
  default_if_absent(config.silent_start, defaults.silent_start);
  default_if_absent(config.enable_logging, defaults.enable_logging);
  default_if_absent(config.use_direct_input, defaults.use_direct_input);
  default_if_absent(config.mute_while_recording, defaults.mute_while_recording);
  migrate_speech_section(*config.asr, *defaults.asr);
  default_if_absent(config.theme, defaults.theme);
  default_if_absent(config.debug_mode, defaults.debug_mode);
  // With this stamp the next run skips the older-file branches.
  config.config_version = kCurrentConfigVersion;
  return config;
}

}  // namespace orvane::config
