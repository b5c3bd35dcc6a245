#pragma once
// The hotkey settings: twelve keys that config.json keeps at its top level.
// Unset `unified_hotkey_mode` means dual mode (hold-to-record `recording_hotkey`
// and free-mode `freemode_hotkey`); set means unified mode (`unified_hotkey`
// with a short- and a long-press action).
#include <optional>
#include <string>

#include "config/hotkey/hotkey_combo.h"
#include "config/hotkey/hotkey_press.h"

namespace orvane::config {

struct HotkeyConfig {
  std::string hotkey = "Alt+Space";  // legacy text; carried, never interpreted
  std::optional<HotkeyCombo> recording_hotkey;
  std::optional<HotkeyCombo> freemode_hotkey;
  std::optional<std::string> macos_recording_key;
  std::optional<std::string> windows_recording_key;
  std::optional<std::string> macos_freemode_key;
  std::optional<std::string> windows_freemode_key;
  std::optional<HotkeyPressMode> unified_hotkey_mode;
  std::optional<HotkeyCombo> unified_hotkey;
  std::optional<HotkeyPressAction> short_press_action;
  std::optional<HotkeyPressAction> long_press_action;
  std::optional<bool> esc_cancel_enabled;  // unset counts as true

  bool operator==(const HotkeyConfig&) const = default;
};

// Unified mode on the right Alt key: short press dictates, long press asks the assistant.
HotkeyConfig default_hotkey_config();

// A set action wins ("None" included); an unset one follows the mode, an unset
// mode counting as ShortPressRecord.
HotkeyPressAction resolve_short_press_action(const HotkeyConfig& config);
HotkeyPressAction resolve_long_press_action(const HotkeyConfig& config);

// Whether the keyboard monitor would run differently: the combinations, the
// Windows key names, the mode and the press actions. `hotkey`, the macOS key
// names and `esc_cancel_enabled` do not count.
bool monitored_hotkeys_differ(const HotkeyConfig& a, const HotkeyConfig& b);

// Dual mode: a dual-mode combination with at least one key; unified mode:
// `unified_hotkey` with at least one key.
bool has_usable_hotkey(const HotkeyConfig& config);

// Nothing when the settings may be saved, else the first problem's message.
std::optional<std::string> hotkey_config_errors(const HotkeyConfig& config);

// Copies combinations, legacy key names, mode and press actions from `source`;
// `target` keeps its own `hotkey` and `esc_cancel_enabled`.
void copy_hotkey_settings(HotkeyConfig& target, const HotkeyConfig& source);

// Restores the default combinations and mode when the settings have no usable
// hotkey; set press actions, `hotkey` and `esc_cancel_enabled` stay.
void ensure_usable_hotkey(HotkeyConfig& config);

}  // namespace orvane::config
