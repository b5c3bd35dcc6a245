#include "config/hotkey/hotkey_config.h"

#include <tuple>

namespace orvane::config {
namespace {

HotkeyPressMode effective_mode(const HotkeyConfig& config) {
  return config.unified_hotkey_mode.value_or(HotkeyPressMode::ShortPressRecord);
}

}  // namespace

HotkeyConfig default_hotkey_config() {
  HotkeyConfig config;
  config.unified_hotkey_mode = HotkeyPressMode::ShortPressRecord;
  config.unified_hotkey = HotkeyCombo{{KeySpec::RAlt}, true};
  config.short_press_action = HotkeyPressAction::VoiceInput;
  config.long_press_action = HotkeyPressAction::VoiceAssistant;
  return config;
}

HotkeyPressAction resolve_short_press_action(const HotkeyConfig& config) {
  if (config.short_press_action) return *config.short_press_action;
  return effective_mode(config) == HotkeyPressMode::ShortPressRecord ? HotkeyPressAction::VoiceInput
                                                                      : HotkeyPressAction::VoiceAssistant;
}

HotkeyPressAction resolve_long_press_action(const HotkeyConfig& config) {
  if (config.long_press_action) return *config.long_press_action;
  return effective_mode(config) == HotkeyPressMode::ShortPressRecord ? HotkeyPressAction::VoiceAssistant
                                                                      : HotkeyPressAction::VoiceInput;
}

bool monitored_hotkeys_differ(const HotkeyConfig& a, const HotkeyConfig& b) {
  auto monitored = [](const HotkeyConfig& c) {
    return std::tie(c.recording_hotkey, c.freemode_hotkey, c.unified_hotkey, c.windows_recording_key,
                    c.windows_freemode_key, c.unified_hotkey_mode, c.short_press_action, c.long_press_action);
  };
  return monitored(a) != monitored(b);
}

bool has_usable_hotkey(const HotkeyConfig& config) {
  if (config.unified_hotkey_mode) return has_any_key(config.unified_hotkey);
  return has_any_key(config.recording_hotkey) || has_any_key(config.freemode_hotkey);
}

std::optional<std::string> hotkey_config_errors(const HotkeyConfig& config) {
  if (config.unified_hotkey_mode) {
    if (!config.unified_hotkey) return "统一快捷键未设置";
    return validate_hotkey_combo(config.unified_hotkey->keys);
  }
  if (config.recording_hotkey) {
    if (auto error = validate_hotkey_combo(config.recording_hotkey->keys)) return error;
  }
  if (!config.freemode_hotkey) return std::nullopt;
  if (auto error = validate_hotkey_combo(config.freemode_hotkey->keys)) return error;
  if (config.recording_hotkey && config.recording_hotkey->keys == config.freemode_hotkey->keys) {
    return "按着说快捷键和自由说快捷键不能相同";
  }
  return std::nullopt;
}

void copy_hotkey_settings(HotkeyConfig& target, const HotkeyConfig& source) {
  HotkeyConfig copy = source;
  copy.hotkey = std::move(target.hotkey);
  copy.esc_cancel_enabled = target.esc_cancel_enabled;
  target = std::move(copy);
}

void ensure_usable_hotkey(HotkeyConfig& config) {
  if (has_usable_hotkey(config)) return;
  HotkeyConfig repaired = default_hotkey_config();
  repaired.hotkey = std::move(config.hotkey);
  repaired.esc_cancel_enabled = config.esc_cancel_enabled;
  if (config.short_press_action) repaired.short_press_action = config.short_press_action;
  if (config.long_press_action) repaired.long_press_action = config.long_press_action;
  config = std::move(repaired);
}

}  // namespace orvane::config
