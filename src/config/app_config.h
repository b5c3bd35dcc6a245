#pragma once
// The whole user configuration: the one JSON object stored in config.json.
// Members are declared in the order the writer emits their keys. The hotkey
// settings and the legacy correction keys are flattened groups: their keys
// stand directly in the root object. A copy of AppConfig is a deep copy that
// shares nothing with its source (credentials included).
//
// The speech section stands behind a forward declaration: it grows with every
// speech service, and only the code that reads it (including
// config/asr/asr_config.h) should rebuild when it does.
#include <cstdint>
#include <optional>
#include <string>

#include "config/ai/ai_config.h"
#include "config/hotkey/hotkey_config.h"
#include "config/legacy/legacy_ai_correction_keys.h"
#include "config/mouse_trigger.h"
#include "config/sections/auth_state.h"
#include "config/sections/chat_settings.h"
#include "config/sections/network_settings.h"
#include "config/sections/ui_state.h"
#include "core/indirect.h"

namespace orvane::config {

struct AsrConfig;

struct AppConfig {
  // Defined where AsrConfig is complete. A fresh AppConfig holds
  // default_asr_config().
  AppConfig();
  AppConfig(const AppConfig&);
  AppConfig(AppConfig&&) noexcept;
  AppConfig& operator=(const AppConfig&);
  AppConfig& operator=(AppConfig&&) noexcept;
  ~AppConfig();
  bool operator==(const AppConfig&) const;

  std::uint32_t config_version = 0;  // files below 3 are migrated; 0 counts as 1
  std::string injection_mode = "paste";
  std::optional<std::string> audio_device;  // unset, "system", "follow_system": the default input
  std::optional<std::string> language;      // recognition language code ("zh", "en", "auto" ...)
  HotkeyConfig hotkeys;
  std::optional<AiConfig> ai;
  LegacyAiCorrectionKeys legacy_ai_correction;  // read from old files, never written
  std::optional<bool> text_normalization_enabled;
  std::optional<std::string> text_normalization_rules;  // one "pattern => replacement" a line
  std::optional<bool> remove_trailing_period;
  std::optional<std::string> voice_input_organize_level;  // "raw", "strong"; anything else: light
  std::optional<bool> silent_start;
  std::optional<bool> enable_logging;
  std::optional<bool> preserve_clipboard;  // older, inverted save_transcription_to_clipboard
  std::optional<bool> save_transcription_to_clipboard;
  std::optional<bool> use_direct_input;
  std::optional<bool> mute_while_recording;
  std::optional<std::string> theme;  // "light", "dark", "system"
  std::optional<bool> enable_mouse_trigger;
  std::optional<MouseTriggerConfig> mouse_trigger;
  core::Indirect<AsrConfig> asr;
  std::optional<bool> test_plan;
  std::optional<bool> debug_mode;
  std::optional<ChatSettings> chat;
  std::optional<AuthState> auth;
  std::optional<UiState> ui;
  std::optional<NetworkSettings> network;
};

// The configuration of a first start, of a reset, and the base of migration.
AppConfig default_app_config();

// The copy every reader of the live configuration works on.
AppConfig clone_app_config(const AppConfig& config);

// The speech provider id the speech section selects (`asr.provider`), for code
// that reads nothing else of the section and so need not include it.
const std::string& asr_provider_id(const AppConfig& config);

// Whether the configuration holds a signed-in account's user.
bool signed_in(const AppConfig& config);

}  // namespace orvane::config
