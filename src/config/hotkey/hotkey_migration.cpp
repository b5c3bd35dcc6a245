#include "config/hotkey/hotkey_migration.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "log/log.h"

namespace orvane::config {
namespace {

constexpr std::string_view kHotkeyConfigTarget = "orvane_desktop_lib::config::hotkey_config";

bool is_any_of(std::string_view text, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (text == name) return true;
  }
  return false;
}

// The combination a dual-mode role ends up with: the stored one when it has
// keys, else the one made from the legacy Windows key name.
std::optional<HotkeyCombo> migrated_combo(const std::optional<HotkeyCombo>& stored,
                                          const std::optional<std::string>& windows_key,
                                          std::string_view log_prefix) {
  if (has_any_key(stored)) return stored;
  if (!windows_key) return std::nullopt;
  log::info(kHotkeyConfigTarget, "{}{}", log_prefix, *windows_key);
  return legacy_hotkey_keys(*windows_key);
}

std::optional<std::string> normalize_windows_key_name(const std::optional<std::string>& name) {
  if (!name) return name;
  std::string lower = core::unicode_lower(*name);
  if (is_any_of(lower, {"ralt", "rightalt", "right_alt"})) return "RightAlt";
  if (is_any_of(lower, {"caps", "capslock", "caps_lock"})) return "CapsLock";
  if (is_any_of(lower, {"ctrlwin", "ctrl+win", "win+ctrl"})) return "CtrlWin";
  return name;
}

std::string find_alternative_macos_key(std::string_view key) {
  if (key == "Option") {
    log::info(kHotkeyConfigTarget, "[Hotkey Conflict] Special case: current key is Option, returning Fn");
    return "Fn";
  }
  std::string alternative = "Option";
  log::info(kHotkeyConfigTarget, "[Hotkey Conflict] Found alternative macOS key: {}", alternative);
  return alternative;
}

// The first of RightAlt and CapsLock that differs from the key. When the
// free-mode combination is to be made again from the alternative, `avoid` holds
// the recording keys: a key spelt otherwise that still means the right Alt key
// ("alt", " RightAlt ") would get RightAlt, the same combination, so it gets
// CapsLock instead.
std::string find_alternative_windows_key(std::string_view key, const std::vector<KeySpec>* avoid) {
  std::string alternative = key == "RightAlt" ? "CapsLock" : "RightAlt";
  if (avoid && legacy_hotkey_keys(alternative).keys == *avoid) alternative = "CapsLock";
  log::info(kHotkeyConfigTarget, "[Hotkey Conflict] Found alternative Windows key: {}", alternative);
  return alternative;
}

// Legacy users only. `freemode_from_windows_key` tells whether the free-mode
// combination was made from `windows_freemode_key`. When the correction renames
// that key while the two combinations are equal, the free-mode combination is
// made again from the new name: otherwise the corrected settings would keep two
// equal combinations, and every later save would be refused.
void correct_hotkey_conflicts(HotkeyConfig& config, bool freemode_from_windows_key) {
  bool corrected = false;
  if (config.macos_recording_key && config.macos_freemode_key &&
      *config.macos_recording_key == *config.macos_freemode_key) {
    log::warn(kHotkeyConfigTarget, "[Hotkey Conflict] macOS recording and freemode keys conflict: both set to '{}'",
              *config.macos_recording_key);
    config.macos_freemode_key = find_alternative_macos_key(*config.macos_recording_key);
    log::info(kHotkeyConfigTarget, "[Hotkey Conflict] Auto-corrected macOS freemode key to: {}", *config.macos_freemode_key);
    corrected = true;
  }
  if (config.windows_recording_key && config.windows_freemode_key &&
      *config.windows_recording_key == *config.windows_freemode_key) {
    log::warn(kHotkeyConfigTarget, "[Hotkey Conflict] Windows recording and freemode keys conflict: both set to '{}'",
              *config.windows_recording_key);
    const bool rebuild_freemode = freemode_from_windows_key && config.recording_hotkey && config.freemode_hotkey &&
                                  config.recording_hotkey->keys == config.freemode_hotkey->keys;
    config.windows_freemode_key = find_alternative_windows_key(
        *config.windows_recording_key, rebuild_freemode ? &config.recording_hotkey->keys : nullptr);
    log::info(kHotkeyConfigTarget, "[Hotkey Conflict] Auto-corrected Windows freemode key to: {}",
              *config.windows_freemode_key);
    if (rebuild_freemode) config.freemode_hotkey = legacy_hotkey_keys(*config.windows_freemode_key);
    corrected = true;
  }
  if (corrected) {
    log::info(kHotkeyConfigTarget, "[Hotkey Conflict] Startup conflict detection completed, conflicts auto-corrected");
  }
}

}  // namespace

HotkeyCombo legacy_hotkey_keys(std::string_view name) {
  std::string key = core::ascii_lower(core::trim_white_space(name));
  if (is_any_of(key, {"alt", "rightalt"})) return HotkeyCombo{{KeySpec::RAlt}, true};
  if (is_any_of(key, {"caps", "capslock"})) return HotkeyCombo{{KeySpec::CapsLock}, true};
  if (!is_any_of(key, {"ctrl", "ctrlwin", "ctrl+win"})) {
    log::warn(kHotkeyConfigTarget, "Unknown legacy Windows hotkey: {}, defaulting to LCtrl+LWin", name);
  }
  return HotkeyCombo{{KeySpec::LCtrl, KeySpec::LWin}, true};
}

HotkeyConfig migrate_hotkey_config(HotkeyConfig given) {
  const HotkeyConfig defaults = default_hotkey_config();
  HotkeyConfig result = given;

  result.recording_hotkey = migrated_combo(given.recording_hotkey, given.windows_recording_key,
                                           "[Config Migration] Migrating Windows recording key: ");
  result.freemode_hotkey = migrated_combo(given.freemode_hotkey, given.windows_freemode_key,
                                          "[Config Migration] Migrating Windows freemode key: ");
  const bool freemode_from_windows_key = !has_any_key(given.freemode_hotkey) && given.windows_freemode_key;

  const bool legacy_user =
      !given.unified_hotkey_mode && (has_any_key(result.recording_hotkey) || has_any_key(result.freemode_hotkey));
  if (legacy_user) {
    log::debug(kHotkeyConfigTarget,
               "[Config Migration] Legacy user detected (has old hotkey config), keeping unified_hotkey_mode = None");
    if (!result.unified_hotkey) result.unified_hotkey = result.freemode_hotkey ? result.freemode_hotkey
                                                                              : defaults.unified_hotkey;
  } else {
    log::debug(kHotkeyConfigTarget, "[Config Migration] New user or upgraded user, applying unified mode defaults");
    if (!result.unified_hotkey) result.unified_hotkey = defaults.unified_hotkey;
    if (!result.unified_hotkey_mode) result.unified_hotkey_mode = defaults.unified_hotkey_mode;
    const bool short_records = *result.unified_hotkey_mode == HotkeyPressMode::ShortPressRecord;
    if (!result.short_press_action) {
      result.short_press_action = short_records ? HotkeyPressAction::VoiceInput : HotkeyPressAction::VoiceAssistant;
      log::info(kHotkeyConfigTarget, "[Config Migration v4->v5] Migrating short_press_action from unified_hotkey_mode: {}",
                fmt_hotkey_press_action(*result.short_press_action));
    }
    if (!result.long_press_action) {
      result.long_press_action = short_records ? HotkeyPressAction::VoiceAssistant : HotkeyPressAction::VoiceInput;
      log::info(kHotkeyConfigTarget, "[Config Migration v4->v5] Migrating long_press_action from unified_hotkey_mode: {}",
                fmt_hotkey_press_action(*result.long_press_action));
    }
  }

  result.windows_recording_key = normalize_windows_key_name(result.windows_recording_key);
  if (!result.unified_hotkey_mode) correct_hotkey_conflicts(result, freemode_from_windows_key);
  return result;
}

}  // namespace orvane::config

namespace orvane::config {

std::optional<std::string> legacy_hotkey_key_names(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  std::string folded;
  for (char c : *name) {
    if (c == ' ' || c == '-' || c == '_' || c == '+') continue;
    folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (folded == "alt" || folded == "option" || folded == "rightalt" || folded == "optionalt") return "RightAlt";
  if (folded == "caps" || folded == "capslock" || folded == "capslockkey") return "CapsLock";
  return "CtrlWin";
}

}  // namespace orvane::config
