#pragma once
// The checks every save of a whole configuration runs before it is written
// (the front end's save and the agent's configuration tool).
#include "config/app_config.h"
#include "core/result.h"

namespace orvane::config {

// Keeps usable hotkeys (a stale or empty hotkey snapshot takes `previous`'s
// settings, or the defaults), validates them, stores the mouse trigger in its
// one preset and canonicalises the legacy Windows key names. Returns the
// hotkey validation message when the hotkeys cannot be saved.
Result<void> check_saved_config(AppConfig& next, const AppConfig& previous);

}  // namespace orvane::config
