/*
 * Repairs a configuration in place and then decides whether it may be saved. Hotkeys are settled
 * before they are validated, and only that validation can fail; the mouse trigger and key names
 * are normalised afterwards.
 */
#include "config/store/config_validation.h"

#include "config/hotkey/hotkey_migration.h"
#include "config/store/config_file_state.h"
#include "log/log.h"

namespace orvane::config {

namespace {

void keep_usable_hotkeys(HotkeyConfig& next, const HotkeyConfig& previous) {
  // Wins even when `next` has a usable hotkey of its own: losing the unified mode marks the whole
  // snapshot as old.
  if (previous.unified_hotkey_mode && !next.unified_hotkey_mode) {
    log::warn(kConfigLogTarget, "[Config] Ignoring stale hotkey snapshot that would revert unified hotkey onboarding");
    copy_hotkey_settings(next, previous);
    return;
  }
  if (has_usable_hotkey(next)) return;
  if (has_usable_hotkey(previous)) {
    log::warn(kConfigLogTarget, "[Config] Incoming config has no usable hotkey; preserving current hotkey config");
    copy_hotkey_settings(next, previous);
  } else {
    log::warn(kConfigLogTarget, "[Config] Incoming and current config have no usable hotkey; restoring platform default");
    ensure_usable_hotkey(next);
  }
}

}  // namespace

Result<void> check_saved_config(AppConfig& next, const AppConfig& previous) {
  keep_usable_hotkeys(next.hotkeys, previous.hotkeys);
  if (auto message = hotkey_config_errors(next.hotkeys)) return fail(*message);

  // An explicit flag beats the legacy one: unset with legacy true gives on, false with legacy true
  // gives off. Must be read before mouse_trigger is overwritten below.
  const bool mouse_on = next.enable_mouse_trigger
                            ? *next.enable_mouse_trigger
                            : next.mouse_trigger && next.mouse_trigger->legacy_enabled.value_or(false);
  next.enable_mouse_trigger = mouse_on;
  next.mouse_trigger = mouse_on ? std::optional(default_mouse_trigger_config()) : std::nullopt;

  HotkeyConfig& hotkeys = next.hotkeys;
  // Key names are kept only alongside their hotkey.
  hotkeys.windows_recording_key =
      hotkeys.recording_hotkey ? legacy_hotkey_key_names(hotkeys.windows_recording_key) : std::nullopt;
  hotkeys.windows_freemode_key =
      hotkeys.freemode_hotkey ? legacy_hotkey_key_names(hotkeys.windows_freemode_key) : std::nullopt;
  return {};
}

}  // namespace orvane::config
