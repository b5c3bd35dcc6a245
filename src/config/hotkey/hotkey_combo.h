#pragma once
// One global hotkey: one to three keys (validation's limit; reading accepts any
// number) and whether the keyboard hook swallows its key events.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/hotkey/key_spec.h"

namespace orvane::config {

struct HotkeyCombo {
  std::vector<KeySpec> keys;  // in the order given; never sorted or de-duplicated
  bool block_keys = true;     // true: the focused application does not see the keys

  bool operator==(const HotkeyCombo&) const = default;
};

// A combination that is set and names at least one key.
inline bool has_any_key(const std::optional<HotkeyCombo>& combo) { return combo && !combo->keys.empty(); }

// Nothing when the key list may be used as a hotkey, else the first problem as
// the message the interface shows. `block_keys` plays no part.
std::optional<std::string> validate_hotkey_combo(std::span<const KeySpec> keys);

}  // namespace orvane::config
