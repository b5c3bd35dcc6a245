#pragma once
// A hotkey combination as the tests write it: its keys, held back from the
// focused window unless a test says otherwise.
#include <utility>
#include <vector>

#include "config/hotkey/hotkey_config.h"

namespace orvane::config::test {

inline HotkeyCombo combo(std::vector<KeySpec> keys, bool block_keys = true) { return {std::move(keys), block_keys}; }

}  // namespace orvane::config::test
