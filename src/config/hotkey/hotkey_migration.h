#pragma once
// Brings hotkey settings written by earlier versions to the current form: legacy
// single-key names become combinations, unified-mode defaults and press actions
// are filled in, and legacy key names that collide are corrected at start-up.
#include <optional>
#include <string>
#include <string_view>

#include "config/hotkey/hotkey_config.h"

namespace orvane::config {

// One legacy Windows key name ("RightAlt", "CapsLock", "CtrlWin" and their
// spellings) as a blocking combination; an unknown name gives LCtrl+LWin with
// a warning.
HotkeyCombo legacy_hotkey_keys(std::string_view name);

// Never fails; what it changes is logged.
HotkeyConfig migrate_hotkey_config(HotkeyConfig given);

}  // namespace orvane::config

namespace orvane::config {

// A stored legacy Windows key name in its canonical form: "RightAlt",
// "CapsLock" or "CtrlWin" (lower-cased, spaces, "-", "_" and "+" ignored);
// absent stays absent.
std::optional<std::string> legacy_hotkey_key_names(const std::optional<std::string>& name);

}  // namespace orvane::config
